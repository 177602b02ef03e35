#include "data/qt/SettingsGuard.h"

#include "data/qt/ErrorOutput.h"

#include <set>

namespace {

struct TReporting {
  const void* owner = nullptr;
  TSettingsGuard::TReporter reporter;
  std::set<ERegistryError::TKind> told;
};

// The settings are used from the GUI thread only.
TReporting& Reporting() {
  static TReporting reporting;
  return reporting;
}

} // namespace

void TSettingsGuard::InstallReporter(const void* owner, TReporter reporter) {
  Reporting() = TReporting{owner, std::move(reporter), {}};
}

void TSettingsGuard::RemoveReporter(const void* owner) {
  TReporting& reporting = Reporting();
  if (reporting.owner != owner)
    return;
  reporting.owner = nullptr;
  reporting.reporter = nullptr;
}

void TSettingsGuard::Tell(const ERegistryError& error) {
  TReporting& reporting = Reporting();
  // The same trouble meets every later write: once a run is enough. A file
  // that cannot be read cannot be written either: one notice tells both.
  const ERegistryError::TKind kind =
      error.Kind() == ERegistryError::TKind::NotRead ? ERegistryError::TKind::NotWritten : error.Kind();
  if (!reporting.told.insert(kind).second)
    return;
  const QString text = Text(error);
  if (reporting.reporter) {
    reporting.reporter(text);
    return;
  }
  // A batch run's lines begin with its lead, this one too.
  TErrorOutput::Write(text);
}

QString TSettingsGuard::Text(const ERegistryError& error) {
  const QString what = QString::fromStdString(error.what());
  if (error.Kind() == ERegistryError::TKind::NotText)
    return what + " " +
           QString::fromUtf8("Вместо него взято значение по умолчанию, работа не прервана. "
                             "Исправьте или удалите это значение в файле.");
  const char* goesOn = error.Kind() == ERegistryError::TKind::NotRead
                           ? "Работа не прервана; последние папки, список проектов и положение окон взяты по "
                             "умолчанию и не запоминаются."
                           : "Работа не прервана; не запоминаются только последние папки, список проектов и "
                             "положение окон.";
  // Every failure of the store says what to do about it.
  QString text = what + " " + QString::fromUtf8(goesOn);
  if (!error.Advice().isEmpty())
    text += " " + error.Advice();
  return text;
}
