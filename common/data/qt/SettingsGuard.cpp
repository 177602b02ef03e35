#include "data/qt/SettingsGuard.h"

#include <QFileInfo>

#include <cstdio>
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
  // The same trouble meets every later write: once a run is enough.
  if (!reporting.told.insert(error.Kind()).second)
    return;
  const QString text = Text(error);
  if (reporting.reporter) {
    reporting.reporter(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

QString TSettingsGuard::Text(const ERegistryError& error) {
  const QString what = QString::fromStdString(error.what());
  if (error.Kind() == ERegistryError::TKind::NotText)
    return what + " " +
           QString::fromUtf8("Вместо него взято значение по умолчанию, работа не прервана. "
                             "Исправьте или удалите это значение в файле.");
  return what + " " +
         QString::fromUtf8("Работа не прервана; не запоминаются только последние папки, список проектов и "
                           "положение окон. Освободите место на диске или проверьте, можно ли писать в папку \"%1\".")
             .arg(QFileInfo(error.File()).absolutePath());
}
