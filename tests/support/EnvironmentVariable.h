#pragma once
// An environment variable a test sets for a while, put back as it was, unset
// where it was unset, however the test ends: the sanitizer passes run a test
// program's cases in one process, where a variable left set (or set empty)
// would reach every case after it.

#include <QByteArray>
#include <QtGlobal>

class TEnvironmentVariable {
public:
  explicit TEnvironmentVariable(const char* name)
      : name(name), wasSet(qEnvironmentVariableIsSet(name)), before(qgetenv(name)) {}
  TEnvironmentVariable(const char* name, const QByteArray& value) : TEnvironmentVariable(name) { Set(value); }
  ~TEnvironmentVariable() { Set(wasSet ? before : QByteArray()); }
  TEnvironmentVariable(const TEnvironmentVariable&) = delete;
  TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

  // A null value unsets it.
  void Set(const QByteArray& value) const {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }

private:
  const char* name;
  bool wasSet;
  QByteArray before;
};
