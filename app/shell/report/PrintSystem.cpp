#include "shell/report/PrintSystem.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

std::function<QString()>& InstalledProbe() {
  static std::function<QString()> probe;
  return probe;
}

// "lpstat -d" of CUPS: "system default destination: <name>", or a line that
// says there is none. Without lpstat there is no print system to print to.
QString AskCups() {
  const QString lpstat = QStandardPaths::findExecutable("lpstat");
  if (lpstat.isEmpty())
    return QString();
  QProcess process;
  // The untranslated answer, whatever the user's language.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LC_ALL", "C");
  process.setProcessEnvironment(environment);
  process.start(lpstat, {"-d"});
  // A scheduler that does not answer has no printer for us either.
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(1000);
    return QString();
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QString();
  static const QRegularExpression line("system default destination:\\s*(\\S+)");
  const QRegularExpressionMatch match = line.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString DefaultPrinter() {
  const auto& probe = InstalledProbe();
  return probe ? probe() : AskCups();
}

void SetDefaultPrinterProbe(std::function<QString()> probe) { InstalledProbe() = std::move(probe); }

QString OfficeProgram() {
  const QString office = QStandardPaths::findExecutable("soffice");
  return office.isEmpty() ? QStandardPaths::findExecutable("libreoffice") : office;
}

bool StartOfficeShow(const QString& office, const QString& file) { return QProcess::startDetached(office, {file}); }

void StartOfficePrint(const QString& office, const QString& file, std::function<void(const TPrintRunEnd&)> done) {
  // Owned by nobody: it lives until its run has ended, also past the report.
  auto* process = new QProcess;
  auto finish = [process, done = std::move(done)](const TPrintRunEnd& end) {
    process->disconnect();
    process->deleteLater();
    if (done)
      done(end);
  };
  QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
    finish({true, status != QProcess::NormalExit, exitCode});
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      finish({false, false, 0});
  });
  process->start(office, {"--headless", "-p", file});
}
