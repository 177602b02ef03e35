// Where the program's windows go: the window systems the session names, whose
// plugins are there and whose displays did not fail to answer, and after them
// Qt's offscreen platform, unless the user chose a platform; a start to show
// windows that found no display is refused, a batch run is not; an X display
// whose authority file the X library would wait on is none; the user's
// platform that would wait on a silent display, or on that file, ends the
// start. Qt's own messages are held back until the start is settled.
#include "data/qt/ErrorOutput.h"
#include "shell/platform/ForeignLines.h"
#include "shell/platform/StartPlatform.h"
#include "shell/platform/ToolkitMessages.h"
#include "shell/platform/XAuthority.h"

#include <QLoggingCategory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../../../support/CaseName.h"
#include "../../../support/EnvironmentVariable.h"

namespace startplatform {
namespace {

using TAnswer = TStartPlatform::TAnswer;
using TSurroundings = TStartPlatform::TSurroundings;

const QByteArrayList AllPlugins = {"xcb", "wayland", "offscreen"};
const QByteArrayList NoWaylandPlugin = {"xcb", "offscreen", "vnc"};

// What the session names.
struct TNamed {
  QByteArray chosenPlatform;
  QByteArray display;
  QByteArray waylandDisplay;
  QByteArray sessionType;
  QStringList arguments;
};

// The surroundings with the platforms' plugins and what the servers said.
TSurroundings With(const TNamed& named, QByteArrayList installed = AllPlugins, TAnswer x = TAnswer::Unknown,
                   TAnswer wayland = TAnswer::Unknown, TAnswer bus = TAnswer::Unknown, const char* xRefusal = "") {
  TSurroundings around;
  around.chosenPlatform = named.chosenPlatform;
  around.display = named.display;
  around.waylandDisplay = named.waylandDisplay;
  around.sessionType = named.sessionType;
  around.arguments = named.arguments;
  around.installed = std::move(installed);
  around.xAnswer = x;
  around.waylandAnswer = wayland;
  around.busAnswer = bus;
  around.xRefusal = QString::fromUtf8(xRefusal);
  return around;
}

// The same where the X display refused the program: by hanging up or not,
// the authority file as the probe found it, an entry of it sent or not.
TSurroundings Refusing(TSurroundings around, bool hungUp, TXAuthority::TFileState state, const char* file,
                       bool sent = false, int error = 0) {
  around.xHungUp = hungUp;
  around.xAuthority = {file, state, error};
  around.xCookieSent = sent;
  return around;
}

using TFileState = TXAuthority::TFileState;

// The same with what stands at the name of the authority file the X library
// would read.
TSurroundings WithAuthority(TSurroundings around, TFileState state, const char* file) {
  around.xAuthority = {file, state, 0};
  return around;
}

const TNamed Forwarded = {{}, "localhost:10.0", {}, {}, {}};
const char* const Required = "Authorization required, but no authorization protocol specified";

struct TPlatformCase {
  const char* name;
  TSurroundings around;
  // What Qt is asked for; empty where the user's choice stands.
  const char* asked;
  // A window start that ended on the offscreen platform is refused.
  bool refused;
  // The displays said to be silent (refusal and batch line), and the user's
  // platform that would wait on one.
  QStringList silent = {};
  const char* waitingChoice = "";
  // What both lines say of an X display that refused or is none.
  const char* said = "";
  // The user's platform would wait on the X library's reading of the
  // authority file, which the line that ends the start names.
  bool waitsOnFile = false;
};

// Where the X library would wait on the authority file for ever.
bool FileHolds(const TSurroundings& around) {
  return around.xAuthority.state == TFileState::Fifo || around.xAuthority.state == TFileState::Device;
}

class PlatformChoice : public ::testing::TestWithParam<TPlatformCase> {
protected:
  void SetUp() override { noGlx.Set(QByteArray()); }

  TEnvironmentVariable user{"QT_QPA_PLATFORM"};
  TEnvironmentVariable bus{"DBUS_SESSION_BUS_ADDRESS"};
  TEnvironmentVariable noGlx{"QT_QPA_OFFSCREEN_NO_GLX"};
};

TEST_P(PlatformChoice, AsksForTheSessionsDisplaysThenOffscreen) {
  const TPlatformCase& c = GetParam();
  user.Set(c.around.chosenPlatform.isEmpty() ? QByteArray() : c.around.chosenPlatform);
  const TStartPlatform platform(c.around);
  EXPECT_EQ(platform.Platforms(), QByteArray(c.asked));

  // Asked for Qt's start only: the programs this one starts later get the
  // environment the user set. The offscreen platform is kept off an X
  // display that did not answer, for its OpenGL.
  platform.Ask();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), *c.asked ? QByteArray(c.asked) : c.around.chosenPlatform);
  // A display that cannot be had for its cookie: it refused the program, or
  // the X library would wait on the authority file before asking it.
  const bool cookieTrouble =
      c.around.xAnswer == TAnswer::Refuses ||
      (FileHolds(c.around) && (c.around.xAnswer == TAnswer::Answers || c.around.xAnswer == TAnswer::Unknown));
  const bool xUnusable = c.around.xAnswer == TAnswer::Silent || c.around.xAnswer == TAnswer::Foreign || cookieTrouble;
  EXPECT_EQ(qgetenv("QT_QPA_OFFSCREEN_NO_GLX"), xUnusable ? QByteArray("1") : QByteArray());
  platform.Forget();
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.around.chosenPlatform);
  EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_OFFSCREEN_NO_GLX"));

  EXPECT_EQ(platform.RefusesWindowStart(TStartPlatform::Offscreen, false), c.refused);
  EXPECT_FALSE(platform.RefusesWindowStart(TStartPlatform::Offscreen, true)) << "a batch run goes without a display";
  EXPECT_FALSE(platform.RefusesWindowStart("xcb", false));

  // Only a bus that took the connection and said nothing is kept from Qt.
  const QByteArray busBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  platform.KeepOffSilentBus();
  EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"),
            c.around.busAnswer == TAnswer::Silent ? QByteArray("disabled:") : busBefore);

  const QString notAnswered = QString::fromUtf8("не ответил");
  const QString said = QString::fromUtf8(c.said);
  const QString unusableLine = platform.UnusableDisplaysLine();
  EXPECT_EQ(unusableLine.isEmpty(), c.silent.isEmpty() && said.isEmpty()) << unusableLine.toStdString();
  for (const QString& display : c.silent) {
    EXPECT_TRUE(unusableLine.contains("\"" + display + "\"")) << unusableLine.toStdString();
  }
  EXPECT_TRUE(unusableLine.contains(said)) << unusableLine.toStdString();
  if (c.around.xAuthority.state == TFileState::Unreadable) {
    EXPECT_TRUE(unusableLine.contains(QString::fromLocal8Bit(std::strerror(c.around.xAuthority.error))))
        << unusableLine.toStdString();
  }
  // A refusal is mended with the cookie: the batch line says where.
  EXPECT_EQ(unusableLine.contains("XAUTHORITY") && unusableLine.contains("xauth list"), cookieTrouble)
      << unusableLine.toStdString();
  EXPECT_EQ(platform.WaitsForEver(), *c.waitingChoice != 0);
  if (platform.WaitsForEver()) {
    const QString line = platform.WaitingLine();
    EXPECT_FALSE(line.contains('\n')) << line.toStdString();
    EXPECT_TRUE(line.contains(c.waitsOnFile ? said : notAnswered)) << line.toStdString();
    EXPECT_EQ(line.contains("XAUTHORITY") && line.contains("xauth list"), c.waitsOnFile) << line.toStdString();
    EXPECT_TRUE(line.contains(QString("\"") + c.waitingChoice + "\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("QT_QPA_PLATFORM=offscreen"))
        << "a run without windows is offered: " << line.toStdString();
  }
  if (!c.refused)
    return;
  const QString line = platform.RefusalLine();
  EXPECT_FALSE(line.contains('\n')) << line.toStdString();
  EXPECT_TRUE(line.contains("-r")) << "a run without windows is offered: " << line.toStdString();
  for (const QByteArray& display : {c.around.display, c.around.waylandDisplay}) {
    if (!display.isEmpty()) {
      EXPECT_TRUE(line.contains(QString::fromLocal8Bit(display))) << line.toStdString();
    }
  }
  EXPECT_EQ(line.contains(notAnswered), !c.silent.isEmpty()) << line.toStdString();
  EXPECT_TRUE(line.contains(said)) << line.toStdString();
  EXPECT_EQ(line.contains("XAUTHORITY") && line.contains("xauth list"), cookieTrouble) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformChoice,
    ::testing::Values(
        TPlatformCase{"no display named", With({}), "offscreen", true},
        TPlatformCase{"an X display", With({{}, ":10", {}, {}, {}}), "xcb;offscreen", true},
        TPlatformCase{"a Wayland display", With({{}, {}, "wayland-0", {}, {}}), "wayland;offscreen", true},
        TPlatformCase{"a Wayland session's own display", With({{}, {}, {}, "wayland", {}}), "wayland;offscreen", true},
        TPlatformCase{"both", With({{}, ":0", "wayland-1", "wayland", {"-r", "run.vzt"}}), "wayland;xcb;offscreen",
                      true},
        TPlatformCase{"the user's platform", With({"offscreen", ":0", {}, {}, {}}), "", false},
        TPlatformCase{"the user's platform on the command line", With({{}, {}, {}, {}, {"-platform", "offscreen"}}), "",
                      false},
        TPlatformCase{"the user's platform after the run",
                      With({{}, ":0", {}, {}, {"-r", "run.vzt", "--platform", "xcb"}}), "", false},
        // Plugins and servers.
        TPlatformCase{"a Wayland display without Qt's plugin for it",
                      With({{}, ":0", "wayland-0", {}, {}}, NoWaylandPlugin), "xcb;offscreen", true},
        TPlatformCase{"plugins that could not be read", With({{}, ":0", "wayland-0", {}, {}}, {}),
                      "wayland;xcb;offscreen", true},
        TPlatformCase{"an X display that answers", With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers),
                      "xcb;offscreen", true},
        TPlatformCase{"an X display nobody is at", With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Absent),
                      "offscreen", true},
        TPlatformCase{"an X display that never answers",
                      With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Silent),
                      "offscreen",
                      true,
                      {":7"}},
        TPlatformCase{"an X display that refuses the program",
                      With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown, TAnswer::Unknown,
                           "Invalid MIT-MAGIC-COOKIE-1 key"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "\":7\" отказал программе в доступе (ответ сервера: \"Invalid MIT-MAGIC-COOKIE-1 key\";"},
        TPlatformCase{"an X display that refuses the cookie of the file",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, "Invalid MIT-MAGIC-COOKIE-1 key"),
                               false, TFileState::Read, "/home/s/.Xauthority", true),
                      "offscreen",
                      true,
                      {},
                      "",
                      "\":7\" отказал программе в доступе (ответ сервера: \"Invalid MIT-MAGIC-COOKIE-1 key\"; ключ "
                      "из файла \"/home/s/.Xauthority\")"},
        TPlatformCase{"a forwarding that hangs up, no entry in the file",
                      Refusing(With(Forwarded, AllPlugins, TAnswer::Refuses), true, TFileState::Read, "/tmp/x.auth"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "\"localhost:10.0\" отказал программе в доступе (закрыл соединение без ответа; в файле "
                      "\"/tmp/x.auth\" нет ключа для этого экрана)"},
        TPlatformCase{
            "a forwarding that hangs up on the file's cookie",
            Refusing(With(Forwarded, AllPlugins, TAnswer::Refuses), true, TFileState::Read, "/tmp/x.auth", true),
            "offscreen",
            true,
            {},
            "",
            "(закрыл соединение без ответа; ключ из файла \"/tmp/x.auth\")"},
        TPlatformCase{"a forwarding that hangs up, the file missing",
                      Refusing(With(Forwarded, AllPlugins, TAnswer::Refuses), true, TFileState::Missing, "/tmp/gone"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "(закрыл соединение без ответа; файла ключей \"/tmp/gone\" нет)"},
        TPlatformCase{"an X display that refuses, the file a folder",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, Required),
                               false, TFileState::Folder, "/home/s"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "(ответ сервера: \"Authorization required, but no authorization protocol specified\"; на месте "
                      "файла ключей \"/home/s\" папка)"},
        TPlatformCase{"an X display that refuses, the file a FIFO",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, Required),
                               false, TFileState::Fifo, "/tmp/fifo"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "на месте файла ключей \"/tmp/fifo\" канал (FIFO), а не файл)"},
        TPlatformCase{"an X display that refuses, the file a device",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, Required),
                               false, TFileState::Special, "/dev/null"),
                      "offscreen",
                      true,
                      {},
                      "",
                      "на месте файла ключей \"/dev/null\" не обычный файл)"},
        TPlatformCase{"an X display that refuses, the file unreadable",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, Required),
                               false, TFileState::Unreadable, "/tmp/x.auth", false, EACCES),
                      "offscreen",
                      true,
                      {},
                      "",
                      "файл ключей \"/tmp/x.auth\" не читается: "},
        TPlatformCase{"an X display that refuses, no file named",
                      Refusing(With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Unknown,
                                    TAnswer::Unknown, Required),
                               false, TFileState::Unnamed, ""),
                      "offscreen",
                      true,
                      {},
                      "",
                      "; файл ключей не задан (переменная XAUTHORITY пуста, или не заданы ни она, ни HOME))"},
        // An X display that asks no cookie, where the X library would wait
        // on the authority file before it asks: what it skips counts not.
        TPlatformCase{
            "an X display that answers, the file a FIFO",
            WithAuthority(With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Fifo, "/tmp/fifo"),
            "offscreen",
            true,
            {},
            "",
            "\":0\" не открыть: библиотека X ждала бы ключа к нему без конца (на месте файла ключей "
            "\"/tmp/fifo\" канал (FIFO), а не файл)"},
        TPlatformCase{
            "an X display that answers, the file a device",
            WithAuthority(With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Device, "/dev/zero"),
            "offscreen",
            true,
            {},
            "",
            "\":0\" не открыть: библиотека X ждала бы ключа к нему без конца (на месте файла ключей "
            "\"/dev/zero\" не обычный файл)"},
        TPlatformCase{
            "an X display that answers, the file the null device",
            WithAuthority(With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Special, "/dev/null"),
            "xcb;offscreen", true},
        TPlatformCase{
            "an X display that answers, the file missing",
            WithAuthority(With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Missing, "/tmp/gone"),
            "xcb;offscreen", true},
        TPlatformCase{
            "an X display that answers, the file a folder",
            WithAuthority(With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Folder, "/home/s"),
            "xcb;offscreen", true},
        TPlatformCase{
            "a Wayland display that answers beside an X display whose file is a FIFO",
            WithAuthority(With({{}, ":0", "wayland-0", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Answers),
                          TFileState::Fifo, "/tmp/fifo"),
            "wayland;offscreen",
            true,
            {},
            "",
            "на месте файла ключей \"/tmp/fifo\" канал (FIFO), а не файл"},
        TPlatformCase{"no X server at the X display's place",
                      With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Foreign),
                      "offscreen",
                      true,
                      {},
                      "",
                      "\":7\" ответил не X-сервер"},
        TPlatformCase{"an X display that refuses beside a silent Wayland display",
                      With({{}, ":7", "wayland-1", {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Silent,
                           TAnswer::Unknown, "No protocol specified"),
                      "offscreen",
                      true,
                      {"wayland-1"},
                      "",
                      "No protocol specified"},
        TPlatformCase{"a silent Wayland display beside an X display that answers",
                      With({{}, ":0", "wayland-1", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Silent),
                      "xcb;offscreen",
                      true,
                      {"wayland-1"}},
        TPlatformCase{"a Wayland session's display and an X display, both silent",
                      With({{}, "host:3", {}, "wayland", {}}, AllPlugins, TAnswer::Silent, TAnswer::Silent),
                      "offscreen",
                      true,
                      {"wayland-0", "host:3"}},
        TPlatformCase{"a message bus that never answers",
                      With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Unknown, TAnswer::Silent),
                      "xcb;offscreen", true},
        TPlatformCase{"a message bus nobody is at",
                      With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Unknown, TAnswer::Absent),
                      "xcb;offscreen", true},
        // The user's platforms stand, but are not let wait for ever.
        TPlatformCase{"the user's xcb on a display that never answers",
                      With({"xcb", ":7", {}, {}, {}}, AllPlugins, TAnswer::Silent),
                      "",
                      false,
                      {":7"},
                      "xcb"},
        TPlatformCase{
            "the user's xcb on the command line, its display given there, never answering",
            With({"offscreen", ":7", {}, {}, {"-platform", "xcb", "-display", ":7"}}, AllPlugins, TAnswer::Silent),
            "",
            false,
            {":7"},
            "xcb"},
        TPlatformCase{"the user's list past a display nobody is at to a silent one",
                      With({"xcb;wayland", ":0", "wayland-2", {}, {}}, AllPlugins, TAnswer::Absent, TAnswer::Silent),
                      "",
                      false,
                      {},
                      "wayland"},
        TPlatformCase{"the user's offscreen with a display that never answers",
                      With({"offscreen;xcb", ":7", {}, {}, {}}, AllPlugins, TAnswer::Silent),
                      "",
                      false,
                      {":7"}},
        TPlatformCase{"the user's list past an X display that refuses to a silent one",
                      With({"xcb;wayland", ":0", "wayland-2", {}, {}}, AllPlugins, TAnswer::Refuses, TAnswer::Silent),
                      "",
                      false,
                      {},
                      "wayland",
                      "\":0\" отказал программе в доступе"},
        TPlatformCase{"the user's xcb on a display that answers",
                      With({"xcb", ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), "", false},
        TPlatformCase{
            "the user's xcb on a display that answers, the file a FIFO",
            WithAuthority(With({"xcb", ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), TFileState::Fifo, "/tmp/fifo"),
            "",
            false,
            {},
            "xcb",
            "на месте файла ключей \"/tmp/fifo\" канал (FIFO), а не файл",
            true},
        TPlatformCase{"the user's list past a Wayland display nobody is at to xcb, the file a FIFO",
                      Refusing(With({"wayland;xcb", ":0", "wayland-2", {}, {}}, AllPlugins, TAnswer::Refuses,
                                    TAnswer::Absent, TAnswer::Unknown, Required),
                               false, TFileState::Fifo, "/tmp/fifo"),
                      "",
                      false,
                      {},
                      "xcb",
                      "на месте файла ключей \"/tmp/fifo\" канал (FIFO), а не файл",
                      true},
        TPlatformCase{"the user's offscreen, an X display that answers, the file a FIFO",
                      WithAuthority(With({"offscreen", ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers),
                                    TFileState::Fifo, "/tmp/fifo"),
                      "",
                      false,
                      {},
                      "",
                      "на месте файла ключей \"/tmp/fifo\" канал (FIFO), а не файл"}),
    CaseName());

// Which servers are worth asking: those of the platforms Qt may try, in its
// order, and no other (a display nobody uses never costs the start its bound).
struct TCandidatesCase {
  const char* name;
  TSurroundings around;
  QByteArrayList candidates;
};

class PlatformCandidates : public ::testing::TestWithParam<TCandidatesCase> {};

TEST_P(PlatformCandidates, AreThoseQtMayTry) {
  EXPECT_EQ(TStartPlatform::Candidates(GetParam().around), GetParam().candidates);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformCandidates,
                         ::testing::Values(TCandidatesCase{"the session's displays",
                                                           With({{}, ":0", "wayland-0", {}, {}}),
                                                           {"wayland", "xcb", "offscreen"}},
                                           TCandidatesCase{"a display whose plugin is missing",
                                                           With({{}, ":0", "wayland-0", {}, {}}, NoWaylandPlugin),
                                                           {"xcb", "offscreen"}},
                                           TCandidatesCase{"the user's platform, options and all",
                                                           With({"xcb:nograb;offscreen;vnc", ":0", {}, {}, {}}),
                                                           {"xcb", "offscreen"}},
                                           TCandidatesCase{"the user's offscreen",
                                                           With({"offscreen", ":0", "wayland-0", {}, {}}),
                                                           {"offscreen"}},
                                           TCandidatesCase{"the command line before the environment",
                                                           With({"xcb", ":0", {}, {}, {"--platform", "wayland-egl"}}),
                                                           {"wayland-egl"}}),
                         CaseName());

// Whether Qt goes to the X display first as it starts: a batch run watches
// that display from before Qt's connect, and only then.
struct TXFirstCase {
  const char* name;
  TSurroundings around;
  bool xFirst;
};

class XDisplayFirst : public ::testing::TestWithParam<TXFirstCase> {};

TEST_P(XDisplayFirst, IsWhereQtTriesItBeforeAnyOtherPlatform) {
  EXPECT_EQ(TStartPlatform(GetParam().around).TakesXFirst(), GetParam().xFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XDisplayFirst,
    ::testing::Values(
        TXFirstCase{"an X display that answers", With({{}, ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), true},
        TXFirstCase{"a Wayland display before it",
                    With({{}, ":0", "wayland-0", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Answers), false},
        TXFirstCase{"a silent Wayland display before it",
                    With({{}, ":0", "wayland-0", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Silent), true},
        TXFirstCase{"an X display that never answers", With({{}, ":7", {}, {}, {}}, AllPlugins, TAnswer::Silent),
                    false},
        TXFirstCase{"the user's xcb", With({"xcb", ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers), true},
        TXFirstCase{"the user's list past a Wayland display nobody is at",
                    With({"wayland;xcb", ":0", "wayland-2", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Absent),
                    true},
        TXFirstCase{"the user's Wayland first",
                    With({"wayland;xcb", ":0", "wayland-2", {}, {}}, AllPlugins, TAnswer::Answers, TAnswer::Answers),
                    false},
        TXFirstCase{"the user's offscreen", With({"offscreen", ":0", {}, {}, {}}, AllPlugins, TAnswer::Answers),
                    false}),
    CaseName());

// --- Qt's own messages ------------------------------------------------------

struct TRecorded {
  QString text;
  QByteArray category;
};

std::vector<TRecorded> recorded;

void Record(QtMsgType, const QMessageLogContext& context, const QString& text) {
  recorded.push_back({text, context.category});
}

Q_LOGGING_CATEGORY(lcPlatformTest, "qt.qpa.test")

struct TMessagesCase {
  const char* name;
  TToolkitMessages::TWay way;
  // What reaches the handler there was before.
  std::vector<const char*> passed;
  // What the program writes as lines of its own.
  const char* written;
};

class ToolkitMessages : public ::testing::TestWithParam<TMessagesCase> {
protected:
  void SetUp() override { lead = TErrorOutput::Lead(); }
  void TearDown() override { TErrorOutput::SetLead(lead); }
  QString lead;
};

// A window start passes what Qt said at the start on, with its category, and
// all it says later. A batch run writes it as its own lines, each with the
// run's lead, but for the platform layer's known harmless lines; a display
// that broke under it is not among them. A refused start says none of it.
TEST_P(ToolkitMessages, GoWhereTheStartSettlesThem) {
  TErrorOutput::SetLead(QString::fromUtf8("Kestovar: /дом/опыт_1.vzt: "));
  recorded.clear();
  const QtMessageHandler before = qInstallMessageHandler(Record);
  ::testing::internal::CaptureStderr();
  {
    TToolkitMessages toolkit;
    qCWarning(lcPlatformTest, "at the start");
    qWarning("This plugin does not support raise()");
    EXPECT_TRUE(recorded.empty()) << "held until the start is settled";
    toolkit.Settle(GetParam().way);
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-kestovar'");
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    qWarning("later\nits second line");
  }
  const QString written = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr().c_str());
  qWarning("after");
  qInstallMessageHandler(before);

  std::vector<const char*> expected = GetParam().passed;
  expected.push_back("after");
  ASSERT_EQ(recorded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(recorded[i].text, QString(expected[i]));
  if (recorded.size() > 1) {
    EXPECT_EQ(recorded[0].category, QByteArray("qt.qpa.test"));
  }
  EXPECT_EQ(written.toStdString(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolkitMessages,
    ::testing::Values(TMessagesCase{"window start",
                                    TToolkitMessages::TWay::PassOn,
                                    {"at the start", "This plugin does not support raise()",
                                     "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-kestovar'",
                                     "The X11 connection broke (error 1). Did the X11 server die?",
                                     "later\nits second line"},
                                    ""},
                      TMessagesCase{"batch run",
                                    TToolkitMessages::TWay::Sift,
                                    {},
                                    "Kestovar: /дом/опыт_1.vzt: qt.qpa.test: at the start\n"
                                    "Kestovar: /дом/опыт_1.vzt: The X11 connection broke (error 1). Did the X11 "
                                    "server die?\n"
                                    "Kestovar: /дом/опыт_1.vzt: later\n"
                                    "Kestovar: /дом/опыт_1.vzt: its second line\n"},
                      TMessagesCase{"refused start", TToolkitMessages::TWay::Drop, {}, ""}),
    CaseName());

// --- what others write on a batch run's error output -------------------------

struct TForeignCase {
  const char* name;
  // What another writes on the error output, write by write.
  std::vector<std::string> writes;
  // What comes out of the program.
  const char* lines;
};

class ForeignLines : public ::testing::TestWithParam<TForeignCase> {};

// Each line of another's comes out with the run's lead, a line without its
// end too, once the program ends by an exit (as the X library's handler
// ends it). Run in a process of its own: the error output is taken over.
TEST_P(ForeignLines, ComeOutWithTheRunsLeadBeforeItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TForeignCase& c = GetParam();
  const auto catchAndExit = [&] {
    TErrorOutput::SetLead(QString::fromUtf8("Kestovar: /дом/опыт_1.vzt: "));
    TForeignLines::Catch();
    TErrorOutput::Write(QString::fromUtf8("своя строка"));
    for (const std::string& bytes : c.writes)
      if (::write(STDERR_FILENO, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::_Exit(4);
    std::exit(3);
  };
  // The child's test program may say things of its own before.
  const std::string expected = std::string(c.lines);
  EXPECT_EXIT(catchAndExit(), ::testing::ExitedWithCode(3),
              ::testing::HasSubstr("Kestovar: /дом/опыт_1.vzt: своя строка\n" + expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignLines,
    ::testing::Values(
        TForeignCase{"whole lines",
                     {"XIO:  fatal IO error 11 (Resource temporarily unavailable) on X server \":5\"\r\n",
                      "      after 211 requests (211 known processed) with 0 events remaining.\r\n"},
                     "Kestovar: /дом/опыт_1.vzt: XIO:  fatal IO error 11 (Resource temporarily unavailable) on X "
                     "server \":5\"\n"
                     "Kestovar: /дом/опыт_1.vzt:       after 211 requests (211 known processed) with 0 events "
                     "remaining.\n"},
        TForeignCase{"a line in pieces, a blank one and one without its end",
                     {"Authorization required, ", "but no authorization protocol specified\n\n", "libGL error: no"},
                     "Kestovar: /дом/опыт_1.vzt: Authorization required, but no authorization protocol specified\n"
                     "Kestovar: /дом/опыт_1.vzt: libGL error: no\n"}),
    CaseName());

} // namespace
} // namespace startplatform
