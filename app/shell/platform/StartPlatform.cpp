#include "shell/platform/StartPlatform.h"

#include "base/Utf8Text.h"
#include "shell/FormMain.h"
#include "shell/platform/PlatformPlugins.h"
#include "shell/platform/SessionServers.h"
#include "shell/platform/XAuthority.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>

namespace {

using TAnswer = TStartPlatform::TAnswer;

const char* const PlatformVariable = "QT_QPA_PLATFORM";
// Qt's offscreen platform makes its OpenGL contexts on the X display of
// DISPLAY where there is one, unless this says no.
const char* const OffscreenWithoutX = "QT_QPA_OFFSCREEN_NO_GLX";
const char* const BusVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address of no kind the bus library knows: it gives up at once.
const char* const NoBus = "disabled:";

// The value of one of Qt's options on the command line ("-name value" or
// "--name value"), which Qt takes before the environment.
std::optional<QString> OptionValue(const QStringList& arguments, const char* name) {
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
    if (arguments[i] == QString("-") + name || arguments[i] == QString("--") + name)
      return arguments[i + 1];
  return std::nullopt;
}

// The platforms the user chose, as Qt reads them; empty where none.
QByteArray UserPlatforms(const TStartPlatform::TSurroundings& around) {
  const std::optional<QString> onCommandLine = OptionValue(around.arguments, "platform");
  return onCommandLine ? onCommandLine->toLocal8Bit() : around.chosenPlatform;
}

bool IsWayland(const QByteArray& platform) { return platform.startsWith("wayland"); }

// Qt takes Wayland's display from WAYLAND_DISPLAY, "wayland-0" without it.
QString WaylandName(const TStartPlatform::TSurroundings& around) {
  return around.waylandDisplay.isEmpty() ? QString("wayland-0") : QString::fromLocal8Bit(around.waylandDisplay);
}

// The displays named, in quotation marks, with what is said of them: "экран
// ":0" недоступен", "экраны "wayland-0", ":0" не ответили за 5 с".
QString Said(const QStringList& displays, const char* one, const char* many) {
  const bool single = displays.size() == 1;
  return (single ? Text("экран") : Text("экраны")) + " \"" + displays.join("\", \"") + "\" " +
         Text(single ? one : many);
}

QString NoAnswer(const QStringList& displays) {
  return Said(displays, "не ответил", "не ответили") + " " + Text("за") + " " +
         QString::number(TStartPlatform::AnswerBound.count()) + " " + Text("с");
}

// What the program brought to a display that refused it: the cookie of
// which file, or why none.
QString CookieSaid(const TXAuthority::TFile& file, bool sent) {
  using TFileState = TXAuthority::TFileState;
  const QString name = "\"" + QFile::decodeName(file.path.c_str()) + "\"";
  const QString inPlace = Text("на месте файла ключей") + " " + name + " ";
  switch (file.state) {
  case TFileState::Read:
    return sent ? Text("ключ из файла") + " " + name
                : Text("в файле") + " " + name + " " + Text("нет ключа для этого экрана");
  case TFileState::Unnamed:
    return Text("файл ключей не задан (переменная XAUTHORITY пуста, или не заданы ни она, ни HOME)");
  case TFileState::Missing: return Text("файла ключей") + " " + name + " " + Text("нет");
  case TFileState::Unreadable:
    return Text("файл ключей") + " " + name + " " + Text("не читается:") + " " +
           QString::fromLocal8Bit(std::strerror(file.error));
  case TFileState::Folder: return inPlace + Text("папка");
  case TFileState::Fifo: return inPlace + Text("канал (FIFO), а не файл");
  case TFileState::Device:
  case TFileState::Special: return inPlace + Text("не обычный файл");
  }
  return {};
}

// "экран ":7" отказал программе в доступе (ответ сервера: "…"; ключ из файла "…")"
QString Refused(const TStartPlatform::TSurroundings& around) {
  QStringList why;
  if (around.xHungUp)
    why << Text("закрыл соединение без ответа");
  else if (!around.xRefusal.isEmpty())
    why << Text("ответ сервера:") + " \"" + around.xRefusal + "\"";
  why << CookieSaid(around.xAuthority, around.xCookieSent);
  return Said({QString::fromLocal8Bit(around.display)}, "отказал программе в доступе", "") + " (" + why.join("; ") +
         ")";
}

// Whether the X library would wait on the authority file for ever: it reads
// the file once the display took the connection, before it asks, and a FIFO
// waits for a writer, a terminal for input, /dev/zero never ends. What it
// cannot open, or that holds nothing for the display, it goes past.
bool HoldsTheXLibrary(const TXAuthority::TFile& file) {
  return file.state == TXAuthority::TFileState::Fifo || file.state == TXAuthority::TFileState::Device;
}

// "экран ":0" не открыть: библиотека X ждала бы ключа к нему без конца (на
// месте файла ключей "…" канал (FIFO), а не файл)"
QString Held(const TStartPlatform::TSurroundings& around) {
  return Said({QString::fromLocal8Bit(around.display)}, "не открыть: библиотека X ждала бы ключа к нему без конца",
              "") +
         " (" + CookieSaid(around.xAuthority, around.xCookieSent) + ")";
}

// What is checked where a display refused the program, or its key cannot be
// read.
QString CheckTheCookie() { return Text("Проверьте ключ доступа к экрану (переменная XAUTHORITY, команда xauth list)"); }

QString NotX(const QString& display) {
  return Text("по адресу экрана") + " \"" + display + "\" " + Text("ответил не X-сервер");
}

} // namespace

TStartPlatform::TStartPlatform(const TSurroundings& around) {
  busSilent = around.busAnswer == TAnswer::Silent;
  const bool xSilent = around.xAnswer == TAnswer::Silent;
  const QString xDisplay = QString::fromLocal8Bit(around.display);
  const bool xHeld = HoldsTheXLibrary(around.xAuthority);
  const auto usable = [](TAnswer answer) { return answer == TAnswer::Answers || answer == TAnswer::Unknown; };
  if (around.xAnswer == TAnswer::Refuses) {
    cookieDisplay = xDisplay;
    cookieTrouble = Refused(around);
  } else if (xHeld && usable(around.xAnswer)) {
    cookieDisplay = xDisplay;
    cookieTrouble = Held(around);
  }
  if (around.xAnswer == TAnswer::Foreign)
    foreignDisplay = xDisplay;
  // The offscreen platform's OpenGL would wait on it too, or be refused
  // with a line of the X library's.
  offscreenOffX = (xSilent || !cookieDisplay.isEmpty() || !foreignDisplay.isEmpty()) &&
                  qEnvironmentVariableIsEmpty(OffscreenWithoutX);
  const QByteArrayList candidates = Candidates(around);
  if (!UserPlatforms(around).isEmpty()) {
    if (xSilent)
      silentDisplays << xDisplay;
    // The user's platforms stand. Only one that would wait for ever, on a
    // display or on the X library's reading of its authority file, ends the
    // start; one whose display is not there Qt passes over.
    for (const QByteArray& platform : candidates) {
      const bool wayland = IsWayland(platform);
      if (!wayland && platform != "xcb")
        break;
      const TAnswer answer = wayland ? around.waylandAnswer : around.xAnswer;
      if (answer == TAnswer::Silent || (!wayland && xHeld)) {
        waitingChoice = QString::fromLocal8Bit(platform);
        waitsOnFile = answer != TAnswer::Silent;
        waitingWhy = waitsOnFile ? Held(around) : NoAnswer({wayland ? WaylandName(around) : xDisplay});
        break;
      }
      // Qt passes over a display that fails it at once.
      if (answer != TAnswer::Absent && answer != TAnswer::Refuses && answer != TAnswer::Foreign) {
        xFirst = platform == "xcb";
        break;
      }
    }
    return;
  }
  if (!around.waylandDisplay.isEmpty())
    displays << QString::fromLocal8Bit(around.waylandDisplay);
  if (!around.display.isEmpty())
    displays << QString::fromLocal8Bit(around.display);
  if (around.waylandAnswer == TAnswer::Silent)
    silentDisplays << WaylandName(around);
  if (xSilent)
    silentDisplays << xDisplay;
  for (const QString& silent : silentDisplays)
    if (!displays.contains(silent))
      displays << silent;
  QByteArrayList order;
  for (const QByteArray& platform : candidates) {
    const TAnswer answer = platform == "wayland" ? around.waylandAnswer : around.xAnswer;
    // Nobody there, or nobody answering: Qt would only fail and say so, or
    // wait; so would it on the X display's authority file.
    if (platform != Offscreen && usable(answer) && !(platform == "xcb" && xHeld))
      order << platform;
  }
  order << Offscreen;
  xFirst = order.first() == "xcb";
  platforms = order.join(';');
}

QByteArrayList TStartPlatform::Candidates(const TSurroundings& around) {
  const QByteArray chosen = UserPlatforms(around);
  QByteArrayList candidates;
  if (!chosen.isEmpty()) {
    // Qt tries them in order while their displays cannot be reached.
    for (const QByteArray& entry : chosen.split(';')) {
      const QByteArray platform = entry.split(':').first().trimmed().toLower();
      candidates << platform;
      if (!IsWayland(platform) && platform != "xcb")
        break;
    }
    return candidates;
  }
  // The order Qt itself prefers: Wayland, then X11, where the session names
  // them and their plugins are there (where the plugins could not be read at
  // all, as they are named).
  const auto installed = [&](const char* platform) {
    return around.installed.isEmpty() || around.installed.contains(platform);
  };
  if ((!around.waylandDisplay.isEmpty() || around.sessionType == "wayland") && installed("wayland"))
    candidates << "wayland";
  if (!around.display.isEmpty() && installed("xcb"))
    candidates << "xcb";
  candidates << Offscreen;
  return candidates;
}

TStartPlatform::TSurroundings TStartPlatform::OfProcess(int argc, char** argv) {
  TSurroundings around;
  around.chosenPlatform = qgetenv(PlatformVariable);
  for (int i = 1; i < argc; ++i)
    around.arguments << QString::fromLocal8Bit(argv[i]);
  const std::optional<QString> display = OptionValue(around.arguments, "display");
  around.display = display ? display->toLocal8Bit() : qgetenv("DISPLAY");
  around.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
  around.sessionType = qgetenv("XDG_SESSION_TYPE");
  around.installed = InstalledPlatforms(PlatformPluginFolders(around.arguments));

  // The servers Qt would meet, all asked at once within the one bound.
  const QByteArrayList candidates = Candidates(around);
  const auto deadline = TServerProbe::TClock::now() + AnswerBound;
  const auto ask = [deadline](TServerProbe server) {
    return std::async(std::launch::async, [deadline, server = std::move(server)] { return server.Ask(deadline); });
  };
  const std::string runtimeFolder = qgetenv("XDG_RUNTIME_DIR").toStdString();
  std::future<TServerProbe::TReply> x, wayland, bus;
  // The offscreen platform meets the X display as well, for OpenGL.
  if (!around.display.isEmpty() && (candidates.contains("xcb") || candidates.contains(Offscreen)))
    x = ask(XDisplayServer(around.display.toStdString(), TXAuthority::FileName()));
  // A socket the session handed over is Qt's to use, nobody's to ask.
  const bool waylandCandidate = std::any_of(candidates.begin(), candidates.end(), IsWayland);
  if (waylandCandidate && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
    wayland = ask(WaylandServer(around.waylandDisplay.toStdString(), runtimeFolder));
  // Qt meets the bus only where it shows windows.
  if (candidates.contains("xcb") || waylandCandidate)
    bus = ask(SessionBusServer(qgetenv(BusVariable).toStdString(), runtimeFolder));
  const TServerProbe::TReply xReply = x.valid() ? x.get() : TServerProbe::TReply{TAnswer::Unknown, {}};
  around.xAnswer = xReply.answer;
  around.xRefusal = QString::fromLocal8Bit(xReply.reason.c_str());
  around.xHungUp = xReply.hungUp;
  around.xAuthority = xReply.authority;
  around.xCookieSent = xReply.cookieSent;
  around.waylandAnswer = wayland.valid() ? wayland.get().answer : TAnswer::Unknown;
  around.busAnswer = bus.valid() ? bus.get().answer : TAnswer::Unknown;
  return around;
}

void TStartPlatform::Ask() const {
  if (!platforms.isEmpty())
    qputenv(PlatformVariable, platforms);
  if (offscreenOffX)
    qputenv(OffscreenWithoutX, "1");
}

void TStartPlatform::Forget() const {
  if (!platforms.isEmpty())
    qunsetenv(PlatformVariable);
  // Read as the platform starts.
  if (offscreenOffX)
    qunsetenv(OffscreenWithoutX);
}

void TStartPlatform::KeepOffSilentBus() const {
  if (busSilent)
    qputenv(BusVariable, NoBus);
}

QString TStartPlatform::WaitingLine() const {
  const QString advice = waitsOnFile ? CheckTheCookie() + " " + Text("или рассчитайте проект без окон:")
                                     : Text("Запустите ее там, где экран отвечает, или рассчитайте проект без окон:");
  return waitingWhy + ", " + Text("а платформа") + " \"" + waitingChoice + "\" " +
         Text("задана явно (QT_QPA_PLATFORM или -platform): программа не запущена.") + " " + advice +
         " QT_QPA_PLATFORM=" + Offscreen + " " + TFMain::ProgramName + " -r " + Text("проект.vzt");
}

bool TStartPlatform::RefusesWindowStart(const QString& platformTaken, bool batchRun) const {
  return !batchRun && NoScreen(platformTaken);
}

bool TStartPlatform::NoScreen(const QString& platformTaken) const {
  return !platforms.isEmpty() && platformTaken == Offscreen;
}

QString TStartPlatform::RefusalLine() const {
  QStringList said;
  QStringList absent = displays;
  for (const QString& unusable : silentDisplays + QStringList{cookieDisplay, foreignDisplay})
    absent.removeAll(unusable);
  if (!absent.isEmpty())
    said << Said(absent, "недоступен", "недоступны");
  said << UnusableDisplays();
  const QString where =
      displays.isEmpty() ? Text("экран не задан (переменные DISPLAY и WAYLAND_DISPLAY пусты)") : said.join(", ");
  // A refusal is mended where the program starts: its key.
  const QString advice = cookieDisplay.isEmpty()
                             ? Text("Запустите программу там, где есть экран, или рассчитайте проект без окон:")
                             : CheckTheCookie() + " " + Text("или рассчитайте проект без окон:");
  return where + ": " + Text("окна программы показать негде.") + " " + advice + " " + TFMain::ProgramName + " -r " +
         Text("проект.vzt");
}

QString TStartPlatform::UnusableDisplaysLine() const {
  const QStringList said = UnusableDisplays();
  if (said.isEmpty())
    return {};
  const QString line = said.join(", ") + ": " + Text("программа работает без окон.");
  return cookieDisplay.isEmpty() ? line : line + " " + CheckTheCookie() + ".";
}

QStringList TStartPlatform::UnusableDisplays() const {
  QStringList said;
  if (!silentDisplays.isEmpty())
    said << NoAnswer(silentDisplays);
  if (!cookieDisplay.isEmpty())
    said << cookieTrouble;
  if (!foreignDisplay.isEmpty())
    said << NotX(foreignDisplay);
  return said;
}
