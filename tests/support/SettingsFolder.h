#pragma once
// While it lives, the program's settings belong in a folder of the test's
// choice: XDG_CONFIG_HOME names it, and the settings look there at every
// read and write. The variable is as it was afterwards.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

class TSettingsFolder {
public:
  explicit TSettingsFolder(const QString& folder)
      : wasSet(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), before(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
  }
  ~TSettingsFolder() {
    if (wasSet)
      qputenv("XDG_CONFIG_HOME", before);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  TSettingsFolder(const TSettingsFolder&) = delete;
  TSettingsFolder& operator=(const TSettingsFolder&) = delete;

private:
  bool wasSet;
  QByteArray before;
};
