#include "data/qt/ErrorOutput.h"
#include "shell/ApplicationMain.h"
#include "shell/StartOptions.h"
#include "shell/platform/StartPlatform.h"
#include "shell/platform/ToolkitMessages.h"

#include <QApplication>

#include <cstdlib>
#include <exception>

namespace {

// The project of a batch run as the command line names it before Qt has
// taken its own options off: the argument after "-r".
QString BatchProjectBeforeQt(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "-r")
      return QString::fromLocal8Bit(argv[i + 1]);
  return {};
}

} // namespace

int main(int argc, char** argv) {
  TToolkitMessages toolkit;
  const QString batchProject = BatchProjectBeforeQt(argc, argv);
  TErrorOutput::SetLead(BatchRunLead(batchProject));
  toolkit.HoldForBatchRun(!batchProject.isEmpty());
  const TStartPlatform platform(TStartPlatform::OfProcess(argc, argv));
  if (platform.WaitsOnSilentDisplay()) {
    toolkit.Settle(TToolkitMessages::TWay::Drop);
    TErrorOutput::Write(platform.SilentChoiceLine());
    return EXIT_FAILURE;
  }
  platform.KeepOffSilentBus();
  platform.Ask();
  QApplication app(argc, argv);
  platform.Forget();
  // Qt has taken its own options off the command line by now.
  const TStartOptions start = ParseStartOptions(app.arguments().mid(1));
  TErrorOutput::SetLead(BatchRunLead(start.run ? start.project : QString()));
  if (platform.RefusesWindowStart(QGuiApplication::platformName(), start.run)) {
    toolkit.Settle(TToolkitMessages::TWay::Drop);
    TErrorOutput::Write(platform.RefusalLine());
    return EXIT_FAILURE;
  }
  const bool noScreen = platform.NoScreen(QGuiApplication::platformName());
  if (start.run) {
    toolkit.Settle(TToolkitMessages::TWay::Sift);
    if (QGuiApplication::platformName() == TStartPlatform::Offscreen && !platform.UnusableDisplaysLine().isEmpty())
      TErrorOutput::Write(platform.UnusableDisplaysLine());
  } else {
    toolkit.Settle(TToolkitMessages::TWay::PassOn);
  }
  PrepareApplication(app);
  try {
    return ApplicationMain(app, noScreen);
  } catch (const std::exception& e) {
    // Exceptions stay inside the event loop's handlers; what escapes the
    // forms' making or unmaking still ends the run with a line that says why.
    TErrorOutput::Write(QString::fromStdString(e.what()));
    return EXIT_FAILURE;
  }
}
