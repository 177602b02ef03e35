#include "shell/ApplicationMain.h"
#include "shell/StartOptions.h"
#include "shell/platform/StartPlatform.h"
#include "shell/platform/ToolkitMessages.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  TToolkitMessages toolkit;
  const TStartPlatform platform(TStartPlatform::OfProcess(argc, argv));
  platform.Ask();
  QApplication app(argc, argv);
  platform.Forget();
  // Qt has taken its own options off the command line by now.
  const bool batchRun = ParseStartOptions(app.arguments().mid(1)).run;
  if (platform.RefusesWindowStart(QGuiApplication::platformName(), batchRun)) {
    toolkit.Settle(TToolkitMessages::TWay::Drop);
    std::fprintf(stderr, "%s\n", platform.RefusalLine().toLocal8Bit().constData());
    return EXIT_FAILURE;
  }
  toolkit.Settle(batchRun ? TToolkitMessages::TWay::Drop : TToolkitMessages::TWay::PassOn);
  PrepareApplication(app);
  return ApplicationMain(app, platform.NoScreen(QGuiApplication::platformName()));
}
