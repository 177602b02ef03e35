#include "data/qt/ErrorOutput.h"
#include "shell/ApplicationMain.h"
#include "shell/StartOptions.h"
#include "shell/platform/BatchRunDisplay.h"
#include "shell/platform/ForeignLines.h"
#include "shell/platform/SessionServers.h"
#include "shell/platform/StartPlatform.h"
#include "shell/platform/ToolkitMessages.h"
#include "shell/platform/XAuthority.h"

#include <QApplication>

#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// The project of a batch run as the command line names it before Qt has
// taken its own options off: the argument after "-r".
QString BatchProjectBeforeQt(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (QByteArray(argv[i]) == "-r")
      return QString::fromLocal8Bit(argv[i + 1]);
  return {};
}

// A batch run whose windows are on an X display that answered is watched:
// the toolkit would wait on it for ever once it stops answering, from its
// connect on. Before the toolkit starts, only where it goes to that display
// first; once it has started, where it took it.
std::unique_ptr<TBatchRunDisplay> WatchedDisplay(const TStartPlatform::TSurroundings& around, const QString& project,
                                                 bool onX) {
  if (project.isEmpty() || !onX || around.xAnswer != TServerProbe::TAnswer::Answers)
    return nullptr;
  return std::make_unique<TBatchRunDisplay>(XDisplayServer(around.display.toStdString(), TXAuthority::FileName()),
                                            QString::fromLocal8Bit(around.display), project);
}

} // namespace

int main(int argc, char** argv) {
  TToolkitMessages toolkit;
  const QString batchProject = BatchProjectBeforeQt(argc, argv);
  TErrorOutput::SetLead(BatchRunLead(batchProject));
  // What the libraries write on the error output is led as the run's own
  // lines, from before they are loaded.
  if (!batchProject.isEmpty())
    TForeignLines::Catch();
  toolkit.HoldForBatchRun(!batchProject.isEmpty());
  const TStartPlatform::TSurroundings around = TStartPlatform::OfProcess(argc, argv);
  const TStartPlatform platform(around);
  if (platform.WaitsForEver()) {
    toolkit.Settle(TToolkitMessages::TWay::Drop);
    TErrorOutput::Write(platform.WaitingLine());
    return EXIT_FAILURE;
  }
  platform.KeepOffSilentBus();
  platform.Ask();
  // Declared before the application: its end, the toolkit's disconnect, is
  // watched too.
  std::unique_ptr<TBatchRunDisplay> watched = WatchedDisplay(around, batchProject, platform.TakesXFirst());
  // A platform that cannot start ends the program with a fatal message of
  // the toolkit's.
  if (!batchProject.isEmpty())
    toolkit.AdviseOnFatal(TBatchRunDisplay::UnopenedLine(QString::fromLocal8Bit(around.display), batchProject));
  QApplication app(argc, argv);
  toolkit.AdviseOnFatal({});
  platform.Forget();
  // Qt has taken its own options off the command line by now.
  const TStartOptions start = ParseStartOptions(app.arguments().mid(1));
  TErrorOutput::SetLead(BatchRunLead(start.run ? start.project : QString()));
  if (!start.run)
    TForeignLines::Release();
  const bool onX = QGuiApplication::platformName() == "xcb";
  // Qt went elsewhere, or the command line was no batch run's after all.
  if (!start.run || !onX)
    watched.reset();
  if (!watched)
    watched = WatchedDisplay(around, start.run ? start.project : QString(), onX);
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
