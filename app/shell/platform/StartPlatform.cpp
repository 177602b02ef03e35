#include "shell/platform/StartPlatform.h"

#include "base/Utf8Text.h"
#include "shell/FormMain.h"

namespace {

const char* const PlatformVariable = "QT_QPA_PLATFORM";

// Qt takes its platform from "-platform name" (or "--platform name") on the
// command line before the environment.
bool PlatformOnCommandLine(const QStringList& arguments) {
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == "-platform" || arguments[i] == "--platform")
      return true;
  return false;
}

} // namespace

TStartPlatform::TStartPlatform(const TSurroundings& around) {
  if (!around.chosenPlatform.isEmpty() || PlatformOnCommandLine(around.arguments))
    return;
  // The order Qt itself prefers: Wayland, then X11, where the session names them.
  QList<QByteArray> order;
  if (!around.waylandDisplay.isEmpty() || around.sessionType == "wayland")
    order << "wayland";
  if (!around.waylandDisplay.isEmpty())
    displays << QString::fromLocal8Bit(around.waylandDisplay);
  if (!around.display.isEmpty()) {
    order << "xcb";
    displays << QString::fromLocal8Bit(around.display);
  }
  order << Offscreen;
  platforms = order.join(';');
}

TStartPlatform::TSurroundings TStartPlatform::OfProcess(int argc, char** argv) {
  TSurroundings around;
  around.chosenPlatform = qgetenv(PlatformVariable);
  around.display = qgetenv("DISPLAY");
  around.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
  around.sessionType = qgetenv("XDG_SESSION_TYPE");
  for (int i = 1; i < argc; ++i)
    around.arguments << QString::fromLocal8Bit(argv[i]);
  return around;
}

void TStartPlatform::Ask() const {
  if (!platforms.isEmpty())
    qputenv(PlatformVariable, platforms);
}

void TStartPlatform::Forget() const {
  if (!platforms.isEmpty())
    qunsetenv(PlatformVariable);
}

bool TStartPlatform::RefusesWindowStart(const QString& platformTaken, bool batchRun) const {
  return !batchRun && NoScreen(platformTaken);
}

bool TStartPlatform::NoScreen(const QString& platformTaken) const {
  return !platforms.isEmpty() && platformTaken == Offscreen;
}

QString TStartPlatform::RefusalLine() const {
  const bool one = displays.size() == 1;
  const QString where = displays.isEmpty() ? Text("экран не задан (переменные DISPLAY и WAYLAND_DISPLAY пусты)")
                                           : (one ? Text("экран") : Text("экраны")) + " \"" + displays.join("\", \"") +
                                                 "\" " + (one ? Text("недоступен") : Text("недоступны"));
  return QString(TFMain::ProgramName) + ": " + where + ": " + Text("окна программы показать негде.") + " " +
         Text("Запустите программу там, где есть экран, или рассчитайте проект без окон:") + " " + TFMain::ProgramName +
         " -r " + Text("проект.vzt");
}
