// The program itself on a machine where no display can be reached (a server,
// a compute node, ssh with a stale DISPLAY), or whose display takes the
// connection and never answers (an X server that hangs, a forwarding whose
// other end is gone): a batch run ("-r") runs there without its windows,
// writes its steps and ends with its own status, saying nothing but its own
// lines; a start to show the windows ends at once with one line that says
// what to do. Many batch runs at once, sharing one home, each end with their
// own status. On a display of its own (Xvfb) the same run is not held by a
// message bus that never answers, and a display killed under it leaves a
// status and a line that says why. A display that asks for a cookie (its
// own, or an ssh forwarding's) shows the windows of a program that brings
// it, its entry found however long the authority file; one that refuses
// the program, or is no X server, is no display, and says so, naming for a
// refusal the authority file or what is wrong with it; so is one that asks
// no cookie where the X library would wait on that file for ever (a FIFO, a
// device), and says so, naming it. A display that stops answering under a
// batch run ends it within a bound, at any moment from the toolkit's connect
// on, with a line that says what became of the run: its written steps whole
// where it computed. A run whose window stays for the person once its
// calculation has ended is not ended by it. Every line a batch run prints,
// the X library's too, carries the run's lead.
#include "support/ProjectTestSupport.h"
#include "support/SessionServerFakes.h"

#include "base/WindowKind.h"
#include "shell/platform/DisplayWatch.h"
#include "shell/platform/XAuthority.h"
#include "shell/PlotWindowMakers.h"
#include "shell/StepFiles.h"
#include "shell/ViewMakers.h"
#include "views3d/Form3DView.h"
#include "views3d/FrameCubuiqe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../../../support/CaseName.h"

namespace rundisplay {
namespace {

using namespace projecttest;

using sessionfakes::TSilentServer;
using sessionfakes::TXvfb;
using TEntry = TXAuthority::TEntry;

// The cookie of the tests' displays, and one that is not.
const std::string DisplayCookie("\x5e\x17\x42\x09\xa1\x33\x7c\x00\x10\xfe\x81\x2d\x64\x58\x19\xc0", 16);
const std::string WrongCookie(16, '\x77');
// An ssh forwarding's own.
const std::string ForwardingCookie(16, '\x3c');

// The display's number in its name ("localhost:4401.0": "4401").
std::string DisplayNumber(const QString& display) { return display.section(':', 1).section('.', 0, 0).toStdString(); }

// What Qt's platform layer and its folders say, which is none of the
// program's business on its error output.
const char* const ToolkitTexts[] = {"raise()",           "propagateSizeHints", "QStandardPaths", "XDG_RUNTIME_DIR",
                                    "could not connect", "platform plugin",    "Reinstalling",   "QOpenGL"};

// The messages of a run: nothing of Qt's harmless chatter, and every line,
// continuation lines too, the program's own (the lead in front).
void ExpectOnlyOwnLines(const QString& told, const QString& lead = "Kestovar: ") {
  for (const char* text : ToolkitTexts)
    EXPECT_FALSE(told.contains(text)) << told.toStdString();
  for (const QString& line : told.split('\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.startsWith(lead)) << line.toStdString() << "\nin\n" << told.toStdString();
}

enum class TStart {
  BatchToClose,   // "-r" of a project set to close when stopped
  BatchToStay,    // "-r" of a project that stays open when stopped: nobody could close it here
  BatchOfMissing, // "-r" of a project that is not there
  Window,         // the project named alone: open it in the window
};

// A display whose server takes the connection and never says a word.
enum class TSilentDisplay {
  None,
  Local, // at the abstract socket of an X display
  Tcp,   // at an X display's TCP port
};

struct TScreenCase {
  const char* name;
  TScreen screen;
  TStart start;
  TSilentDisplay silent = TSilentDisplay::None;
};

// The windows of a real project: a copy of one saved by an earlier build with
// its 230 time plots, and a 3D view that draws with OpenGL, which no context
// can serve without a display.
class ProgramRunTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    main->SetViewFactory(&store.Views());
  }
  // The copy, as a student names it, stopping once its calculation has set
  // up (its first stop test), with a step file at its start; or, for a long
  // run, going on as its case goes, with a step file at each growth of its
  // tree.
  void PrepareProject(const QString& project, bool closeWhenStopped, bool longRun = false) {
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(KESTOVAR_SHELL_CASES "/project-230-windows.vzt"), project));
    ASSERT_TRUE(QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    OpenFromMenu(project);
    auto* view = dynamic_cast<TF3DView*>(main->NewViewWindow(WindowKindBit3DView, QString()));
    ASSERT_NE(view, nullptr);
    // As on a machine whose display serves OpenGL, whatever this one's does.
    view->Viewer->UseGL = true;
    if (!longRun) {
      main->Model()->SetStopMode(TFModel::StopAtTime);
      main->Model()->SetStopTime(0.0);
      main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
      main->Model()->SetSaveStageCount(100000);
    }
    main->SetCloseWhenStopped(closeWhenStopped ? 1 : 0);
    main->Actions().MISave->trigger();
    // Only what this machine's own display does with OpenGL may have been told.
    for (const auto& message : calls.messages)
      ASSERT_EQ(message.caption, "GetLastError") << message.text.toStdString();
    // The batch run is another program: this one lets the project go.
    main.reset();
  }
};

class RunWithoutDisplay : public ProgramRunTest, public ::testing::WithParamInterface<TScreenCase> {};

TEST_P(RunWithoutDisplay, EndsWithItsOwnStatusAndLines) {
  const TScreenCase& c = GetParam();
  std::unique_ptr<TSilentServer> silent;
  QStringList environment;
  if (c.silent != TSilentDisplay::None) {
    silent = std::make_unique<TSilentServer>(c.silent == TSilentDisplay::Tcp ? TSilentServer::TKind::XTcp
                                                                             : TSilentServer::TKind::XLocal);
    ASSERT_TRUE(silent->Listening());
    environment << "DISPLAY=" + silent->Name();
  }
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  QStringList arguments;
  switch (c.start) {
  case TStart::BatchToClose:
  case TStart::BatchToStay:
    ASSERT_NO_FATAL_FAILURE(PrepareProject(project, c.start == TStart::BatchToClose));
    arguments = QStringList{"-r", project};
    break;
  case TStart::BatchOfMissing: arguments = QStringList{"-r", project}; break;
  case TStart::Window: arguments = QStringList{project}; break;
  }

  const TProgramRun run = RunProgram(arguments, Path("config"), WaitTimeout, {}, false, c.screen, environment);
  ASSERT_TRUE(run.finished) << "the program waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
  // A display that did not answer is named, and said to be silent.
  const QString notAnswered = QString::fromUtf8("не ответил");
  if (silent) {
    EXPECT_TRUE(run.told.contains("\"" + silent->Name() + "\" " + notAnswered)) << run.told.toStdString();
  } else {
    EXPECT_FALSE(run.told.contains(notAnswered)) << run.told.toStdString();
  }
  switch (c.start) {
  case TStart::BatchToClose:
  case TStart::BatchToStay:
    EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
    ExpectOnlyOwnLines(run.told, BatchLineLead(project));
    // A run that did its work has nothing to say, but where its display did not answer.
    EXPECT_EQ(run.told.count('\n'), silent ? 1 : 0) << run.told.toStdString();
    EXPECT_TRUE(QFileInfo(StepFileName(project, 0)).isFile());
    break;
  case TStart::BatchOfMissing:
    EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << run.told.toStdString();
    // Its message is of several lines (the file's name on one of its own).
    EXPECT_GT(run.told.count('\n'), 1) << run.told.toStdString();
    ExpectOnlyOwnLines(run.told, BatchLineLead(project));
    break;
  case TStart::Window:
    EXPECT_EQ(run.exitCode, 1) << run.told.toStdString();
    ExpectOnlyOwnLines(run.told);
    EXPECT_EQ(run.told.count('\n'), 1) << "one line: " << run.told.toStdString();
    EXPECT_TRUE(run.told.contains(QString::fromUtf8("экран"))) << run.told.toStdString();
    EXPECT_TRUE(run.told.contains(" -r ")) << "a run without windows is offered: " << run.told.toStdString();
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunWithoutDisplay,
    ::testing::Values(
        TScreenCase{"batch run without a display", TScreen::None, TStart::BatchToClose},
        TScreenCase{"batch run not set to close without a display", TScreen::None, TStart::BatchToStay},
        TScreenCase{"batch run of a missing project without a display", TScreen::None, TStart::BatchOfMissing},
        TScreenCase{"window start without a display", TScreen::None, TStart::Window},
        TScreenCase{"batch run with a display nobody answers", TScreen::Unreachable, TStart::BatchToClose},
        TScreenCase{"batch run of a missing project with a display nobody answers", TScreen::Unreachable,
                    TStart::BatchOfMissing},
        TScreenCase{"window start with a display nobody answers", TScreen::Unreachable, TStart::Window},
        TScreenCase{"batch run on the offscreen platform the user chose", TScreen::Offscreen, TStart::BatchToClose},
        TScreenCase{"batch run with a display that never answers", TScreen::None, TStart::BatchToClose,
                    TSilentDisplay::Local},
        TScreenCase{"window start with a display that never answers", TScreen::None, TStart::Window,
                    TSilentDisplay::Local},
        TScreenCase{"batch run with a TCP display that never answers", TScreen::None, TStart::BatchToClose,
                    TSilentDisplay::Tcp},
        TScreenCase{"window start with a TCP display that never answers", TScreen::None, TStart::Window,
                    TSilentDisplay::Tcp}),
    CaseName());

// --- on a display of its own -------------------------------------------------------

// What the session around the display holds besides it.
enum class TAroundTheDisplay {
  Nothing,
  SilentBus,    // a message bus that takes the connection and never answers
  WaylandNamed, // a Wayland display named where no compositor, or no plugin of Qt's for it, is
};

struct TDisplayCase {
  const char* name;
  TAroundTheDisplay around;
};

class RunOnADisplay : public ProgramRunTest, public ::testing::WithParamInterface<TDisplayCase> {};

// A batch run set to close, with its windows on the display: it ends with
// its steps and status 0, and has nothing to say.
TEST_P(RunOnADisplay, EndsWithItsStepsAndNothingToSay) {
  const TXvfb xvfb;
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  QStringList environment = {"DISPLAY=" + xvfb.Display()};
  std::unique_ptr<TSilentServer> bus;
  switch (GetParam().around) {
  case TAroundTheDisplay::Nothing: break;
  case TAroundTheDisplay::SilentBus:
    bus = std::make_unique<TSilentServer>(TSilentServer::TKind::BusPath, dir.path());
    ASSERT_TRUE(bus->Listening());
    environment << "DBUS_SESSION_BUS_ADDRESS=" + bus->Name();
    break;
  case TAroundTheDisplay::WaylandNamed: environment << "WAYLAND_DISPLAY=kestovar-no-compositor"; break;
  }
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, true));

  const TProgramRun run =
      RunProgram({"-r", project}, Path("config"), WaitTimeout, {}, false, TScreen::None, environment);
  ASSERT_TRUE(run.finished) << "the program waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
  EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
  EXPECT_TRUE(run.told.isEmpty()) << run.told.toStdString();
  EXPECT_TRUE(QFileInfo(StepFileName(project, 0)).isFile());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOnADisplay,
    ::testing::Values(TDisplayCase{"a display alone", TAroundTheDisplay::Nothing},
                      TDisplayCase{"a message bus that never answers", TAroundTheDisplay::SilentBus},
                      TDisplayCase{"a Wayland display nobody serves", TAroundTheDisplay::WaylandNamed}),
    CaseName());

// The X server dies under a batch run whose windows are on it: the run ends
// with a failure status and says why, in a line of its own.
TEST_F(ProgramRunTest, DisplayKilledUnderABatchRunLeavesAStatusAndALine) {
  TXvfb xvfb;
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  // It would stay open on the display when its run stops; it is still
  // computing when the display goes (a window left for the person after its
  // calculation is the toolkit's alone, as a window start is).
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, false, true));
  // The toolkit ends the program from its connection's thread, in the middle
  // of whatever the others were doing: what a leak check would find at that
  // instant is no leak. Under AddressSanitizer the run is checked for its
  // status and lines alone.
  const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
  TProgramProcess program(
      {"-r", project}, Path("config"), {}, false, TScreen::None,
      {"DISPLAY=" + xvfb.Display(), "ASAN_OPTIONS=" + sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0"});
  // Its first step is written once it runs there.
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(StepFileName(project, 0)).isFile(); }, Nap));
  xvfb.Kill();

  const TProgramRun run = program.Finish();
  ASSERT_TRUE(run.finished) << "the program waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
  EXPECT_NE(run.exitCode, 0) << run.told.toStdString();
  EXPECT_FALSE(run.told.isEmpty()) << "a failed run says why";
  ExpectOnlyOwnLines(run.told, BatchLineLead(project));
  // Besides the toolkit's words, the run's own, with what to do.
  EXPECT_EQ(run.told.count(QString::fromUtf8("связь с экраном \"") + xvfb.Display() + "\""), 1)
      << run.told.toStdString();
  EXPECT_TRUE(run.told.contains(QString::fromUtf8("расчет прерван, записанные шаги целы"))) << run.told.toStdString();
  EXPECT_TRUE(run.told.contains("QT_QPA_PLATFORM=offscreen Kestovar -r")) << run.told.toStdString();
}

// The X server stops under a batch run set to close (as a hung server, or a
// forwarding whose far end is gone): the run ends within the bound with
// status 1 and a line that names the display and says what to do, and
// every step it wrote opens.
TEST_F(ProgramRunTest, DisplayStoppedUnderABatchRunEndsItWithinTheBound) {
  TXvfb xvfb;
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, true, true));
  TProgramProcess program({"-r", project}, Path("config"), {}, false, TScreen::None, {"DISPLAY=" + xvfb.Display()});
  // A few seconds into the run, its first steps written.
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(StepFileName(project, 1)).isFile(); }, Nap));
  xvfb.Stop();

  const TProgramRun run = program.Finish(TDisplayWatch::Bound + WaitTimeout);
  xvfb.Continue();
  ASSERT_TRUE(run.finished) << "the run waits on its display: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
  EXPECT_EQ(run.exitCode, 1) << run.told.toStdString();
  ExpectOnlyOwnLines(run.told, BatchLineLead(project));
  EXPECT_EQ(run.told.count('\n'), 1) << run.told.toStdString();
  EXPECT_TRUE(run.told.contains(QString::fromUtf8("экран \"") + xvfb.Display() + QString::fromUtf8("\" не отвечает")))
      << run.told.toStdString();
  EXPECT_TRUE(run.told.contains(QString::fromUtf8("расчет прерван, записанные шаги целы"))) << run.told.toStdString();
  EXPECT_TRUE(run.told.contains("QT_QPA_PLATFORM=offscreen Kestovar -r")) << run.told.toStdString();

  const QStringList steps = QDir(dir.path()).entryList({QString::fromUtf8("опыт_1_*.vzt")}, QDir::Files, QDir::Name);
  ASSERT_GE(steps.size(), 2) << steps.join(' ').toStdString();
  for (const QString& step : steps) {
    Restart();
    calls.messages.clear();
    OpenFromMenu(Path(step));
    ASSERT_NE(main->Model(), nullptr) << step.toStdString();
    EXPECT_NE(main->CalcState(), CalcNoProject) << step.toStdString();
    // Only what this machine's own display does with OpenGL may have been told.
    for (const auto& message : calls.messages)
      EXPECT_EQ(message.caption, "GetLastError") << step.toStdString() << ": " << message.text.toStdString();
  }
}

// The moments of the start at which the display freezes: the connection
// that meets a frozen server.
struct TFreezeCase {
  const char* name;
  int connection; // after the start's own question (the first)
};

class RunOnAFreezingDisplay : public ProgramRunTest, public ::testing::WithParamInterface<TFreezeCase> {};

// The display answers the start's question, then the whole server freezes
// (old connections and new) as the program connects again: the batch run
// ends within the bound with status 1 and a line that names the display and
// says that the calculation was not done, with what to do.
TEST_P(RunOnAFreezingDisplay, EndsTheRunBeforeItsCalculationWithinTheBound) {
  TXvfb xvfb({}, true);
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  sessionfakes::TRelayedDisplay display(xvfb, GetParam().connection);
  ASSERT_TRUE(display.Listening());
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, true));

  const TProgramRun run = RunProgram({"-r", project}, Path("config"), TDisplayWatch::Bound + WaitTimeout, {}, false,
                                     TScreen::None, {"DISPLAY=" + display.Display()});
  EXPECT_TRUE(display.Frozen()) << "connections: " << display.Came();
  ASSERT_TRUE(run.finished) << "the run waits on its display: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
  EXPECT_EQ(run.exitCode, 1) << run.told.toStdString();
  ExpectOnlyOwnLines(run.told, BatchLineLead(project));
  EXPECT_EQ(run.told.count('\n'), 1) << run.told.toStdString();
  EXPECT_TRUE(
      run.told.contains(QString::fromUtf8("экран \"") + display.Display() + QString::fromUtf8("\" не отвечает")))
      << run.told.toStdString();
  EXPECT_TRUE(run.told.contains(QString::fromUtf8("расчет не выполнен"))) << run.told.toStdString();
  EXPECT_FALSE(run.told.contains(QString::fromUtf8("прерван"))) << run.told.toStdString();
  EXPECT_TRUE(run.told.contains("QT_QPA_PLATFORM=offscreen Kestovar -r")) << run.told.toStdString();
  EXPECT_FALSE(QFileInfo::exists(StepFileName(project, 0)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOnAFreezingDisplay,
                         ::testing::Values(TFreezeCase{"as the run's watch connects", 2},
                                           TFreezeCase{"as the toolkit connects", 3}),
                         CaseName());

// A batch run not set to close keeps its window for the person at the
// screen once its calculation has ended: the display is no longer watched
// for it, so a server stopped for longer than the bound (a laptop asleep
// under its ssh session) and let go on finds the program there with its
// window, nothing said, as it would find a window start.
TEST_F(ProgramRunTest, WindowLeftAfterTheCalculationOutlastsAStoppedDisplay) {
  TXvfb xvfb({}, true);
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  sessionfakes::TRelayedDisplay display(xvfb);
  ASSERT_TRUE(display.Listening());
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, false));
  TProgramProcess program({"-r", project}, Path("config"), {}, false, TScreen::None, {"DISPLAY=" + display.Display()});
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  // Its calculation has ended once one of its two connections (the toolkit's
  // and the watch's, after the start's question) has gone.
  ASSERT_TRUE(WaitFor(
      [&] { return display.Came() >= 3 && display.Open() == 1 && QFileInfo(StepFileName(project, 0)).isFile(); },
      pause))
      << "connections: " << display.Came() << ", open: " << display.Open();
  xvfb.Stop();
  // Longer than the watch would take: its next round trip, its bound and more.
  const bool ended = WaitFor([&] { return !program.Running(); }, pause,
                             TDisplayWatch::Period + TDisplayWatch::Bound + std::chrono::seconds(10));
  xvfb.Continue();
  EXPECT_FALSE(ended);
  EXPECT_TRUE(WaitFor([&] { return sessionfakes::ShowsWindowOf(xvfb.Display(), {}, program.ProcessId()); }, pause));
  const TProgramRun run = program.Finish(std::chrono::milliseconds(0));
  EXPECT_FALSE(run.finished) << "it ended: " << run.told.toStdString();
  EXPECT_TRUE(run.told.isEmpty()) << run.told.toStdString();
}

// A library writes its lines on the error output of a batch run and the run
// dies at once of a fatal signal: the lines say why, and they are out, with
// the run's lead, by the time its end is seen.
class FatalSignalUnderABatchRun : public ProgramRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(FatalSignalUnderABatchRun, LeavesTheLinesWrittenBeforeIt) {
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, true, true));
  // Ended in the middle of its work: what a leak check would find then is no leak.
  const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
  TProgramProcess program({"-r", project}, Path("config"), {}, false, TScreen::Offscreen,
                          {"ASAN_OPTIONS=" + sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0"});
  ASSERT_TRUE(WaitFor([&] { return QFileInfo(StepFileName(project, 0)).isFile(); }, Nap));
  // As a library of the program's writes there: on the error output it has.
  const QByteArray written = "libGL error: MESA-LOADER: failed to open swrast\n"
                             "libGL error: failed to load driver: swrast\n"
                             "a line without its end";
  const int errorOutput =
      ::open(QString("/proc/%1/fd/2").arg(program.ProcessId()).toLocal8Bit().constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(errorOutput, 0);
  ASSERT_EQ(::write(errorOutput, written.constData(), static_cast<size_t>(written.size())), written.size());
  ::close(errorOutput);
  ASSERT_EQ(::kill(program.ProcessId(), GetParam()), 0);

  const TProgramRun run = program.Finish();
  ASSERT_TRUE(run.finished) << "the program waits: " << run.told.toStdString();
  EXPECT_FALSE(run.exitStatus == QProcess::NormalExit && run.exitCode == 0) << run.told.toStdString();
  const QString lead = BatchLineLead(project);
  EXPECT_TRUE(run.told.startsWith(lead + "libGL error: MESA-LOADER: failed to open swrast\n" + lead +
                                  "libGL error: failed to load driver: swrast\n" + lead + "a line without its end\n"))
      << run.told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignalUnderABatchRun, ::testing::Values(SIGSEGV, SIGABRT, SIGBUS),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string("SIG") + sigabbrev_np(info.param);
                         });

// --- on a display that asks for a cookie ------------------------------------------

// Where the program finds the display's cookie.
enum class TCookieWay {
  Forwarding, // "localhost:<n>.0" of a forwarding as ssh's, its own cookie in XAUTHORITY's file
  Authority,  // the server's own display, its cookie in XAUTHORITY's file
  Home,       // the same in ~/.Xauthority, XAUTHORITY unset
};

struct TCookieCase {
  const char* name;
  TCookieWay way;
  bool batchRun; // "-r" of a project not set to close, else a window start
  // The display's entry last after 2 MiB of other hosts' cookies, which the
  // X library reads through.
  bool longFile = false;
};

class RunOnAnAuthorizedDisplay : public ProgramRunTest, public ::testing::WithParamInterface<TCookieCase> {};

// The program shows its main window there and stays up (until the test ends
// it): a start that took the display for none would show nothing there, end
// a window start at once and close a batch run at its stop.
TEST_P(RunOnAnAuthorizedDisplay, ShowsItsWindowThereAndStaysOpen) {
  const TCookieCase& c = GetParam();
  const QString serverCookies = Path("server-cookies");
  ASSERT_TRUE(sessionfakes::WriteAuthorityFile(serverCookies,
                                               {{TXAuthority::Wild, "", "", TXAuthority::Cookie, DisplayCookie}}));
  TXvfb xvfb(serverCookies, c.way == TCookieWay::Forwarding);
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  std::unique_ptr<sessionfakes::TX11Forwarding> forwarding;
  QString display = xvfb.Display();
  std::string cookie = DisplayCookie;
  if (c.way == TCookieWay::Forwarding) {
    forwarding = std::make_unique<sessionfakes::TX11Forwarding>(xvfb, ForwardingCookie, DisplayCookie);
    ASSERT_TRUE(forwarding->Listening());
    display = forwarding->Display();
    cookie = ForwardingCookie;
  }
  QStringList environment = {"DISPLAY=" + display};
  QString cookies = Path("cookies");
  if (c.way == TCookieWay::Home) {
    ASSERT_TRUE(QDir().mkpath(Path("home")));
    cookies = Path("home/.Xauthority");
    environment << "HOME=" + Path("home") << "XAUTHORITY";
  } else {
    environment << "XAUTHORITY=" + cookies;
  }
  std::vector<TEntry> entries = c.longFile ? sessionfakes::OtherHostsCookies(2 << 20) : std::vector<TEntry>{};
  entries.push_back(sessionfakes::LocalCookie(DisplayNumber(display), cookie));
  ASSERT_TRUE(sessionfakes::WriteAuthorityFile(cookies, entries));
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, false));

  TProgramProcess program(c.batchRun ? QStringList{"-r", project} : QStringList{project}, Path("config"), {}, false,
                          TScreen::None, environment);
  // Asked now and then: each look is a client of the display's.
  const auto shown = [&] {
    return sessionfakes::ShowsWindowOf(xvfb.Display(), DisplayCookie, program.ProcessId()) &&
           (!c.batchRun || QFileInfo(StepFileName(project, 0)).isFile());
  };
  EXPECT_TRUE(WaitFor(shown, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }));
  EXPECT_TRUE(program.Running());
  const TProgramRun run = program.Finish(std::chrono::milliseconds(0));
  EXPECT_FALSE(run.finished) << "it ended: " << run.told.toStdString();
  EXPECT_FALSE(run.told.contains(QString::fromUtf8("экран"))) << run.told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOnAnAuthorizedDisplay,
    ::testing::Values(TCookieCase{"window start through an ssh forwarding", TCookieWay::Forwarding, false},
                      TCookieCase{"batch run through an ssh forwarding", TCookieWay::Forwarding, true},
                      TCookieCase{"window start with XAUTHORITY", TCookieWay::Authority, false},
                      TCookieCase{"batch run with XAUTHORITY", TCookieWay::Authority, true},
                      TCookieCase{"window start with the home's cookies", TCookieWay::Home, false},
                      TCookieCase{"batch run with the home's cookies", TCookieWay::Home, true},
                      TCookieCase{"window start through an ssh forwarding, its cookie last in a long file",
                                  TCookieWay::Forwarding, false, true},
                      TCookieCase{"batch run through an ssh forwarding, its cookie last in a long file",
                                  TCookieWay::Forwarding, true, true}),
    CaseName());

// --- at a display that cannot be used --------------------------------------------

enum class TUnusable {
  Open,       // an X server that asks no cookie: the X library still reads the authority file
  Refusing,   // an X server that refuses the program's cookie
  Foreign,    // something other than an X server at the display's place
  Forwarding, // an ssh forwarding, which hangs up without a word on a setup that lacks its cookie
};

enum class TUnusableStart {
  Window,
  BatchRun,  // "-r" of a project set to close
  ChosenXcb, // the same with QT_QPA_PLATFORM=xcb, which Qt cannot start there
};

// What XAUTHORITY names.
enum class TCookies {
  WrongEntry,   // a file with an entry for the display that is not its cookie
  OtherEntries, // a file with no entry for the display (the session's removed)
  Missing,
  Folder,
  Fifo, // that nobody writes
  Unreadable,
  Zero, // /dev/zero, whose bytes never end
};

struct TUnusableCase {
  const char* name;
  TUnusable display;
  TUnusableStart start;
  TCookies cookies = TCookies::WrongEntry;
};

// What the line says of the cookie the program brought from the file.
QString CookieSaid(TCookies cookies, const QString& file) {
  const QString name = "\"" + file + "\"";
  switch (cookies) {
  case TCookies::WrongEntry: return QString::fromUtf8("ключ из файла ") + name;
  case TCookies::OtherEntries: return QString::fromUtf8("в файле ") + name + QString::fromUtf8(" нет ключа");
  case TCookies::Missing: return QString::fromUtf8("файла ключей ") + name + QString::fromUtf8(" нет");
  case TCookies::Folder: return QString::fromUtf8("на месте файла ключей ") + name + QString::fromUtf8(" папка");
  case TCookies::Fifo: return QString::fromUtf8("на месте файла ключей ") + name + QString::fromUtf8(" канал");
  case TCookies::Unreadable: return QString::fromUtf8("файл ключей ") + name + QString::fromUtf8(" не читается");
  case TCookies::Zero:
    return QString::fromUtf8("на месте файла ключей ") + name + QString::fromUtf8(" не обычный файл");
  }
  return {};
}

class RunAtAnUnusableDisplay : public ProgramRunTest, public ::testing::WithParamInterface<TUnusableCase> {};

// A window start ends with status 1 and a line naming the display and what
// it said, and for a refusal the cookie's file or what is wrong with it; so
// does one at a display that asks no cookie where the X library would wait
// on its authority file for ever (a FIFO, a device). A batch run runs
// without windows and says so in one line; where the user chose Qt's X11
// platform, the run ends in Qt's way, or before Qt where Qt would wait, every
// line of it (the X library's too) with the run's lead, and the run's advice.
TEST_P(RunAtAnUnusableDisplay, IsNoDisplayAndSaysWhy) {
  const TUnusableCase& c = GetParam();
  if (c.cookies == TCookies::Unreadable && ::geteuid() == 0)
    GTEST_SKIP() << "every file is readable to root";
  const QString serverCookies = Path("server-cookies");
  ASSERT_TRUE(sessionfakes::WriteAuthorityFile(serverCookies,
                                               {{TXAuthority::Wild, "", "", TXAuthority::Cookie, DisplayCookie}}));
  std::unique_ptr<TXvfb> xvfb;
  std::unique_ptr<sessionfakes::TX11Forwarding> forwarding;
  std::unique_ptr<sessionfakes::TForeignServer> foreign;
  QString display;
  QStringList said;
  if (c.display == TUnusable::Foreign) {
    foreign = std::make_unique<sessionfakes::TForeignServer>();
    ASSERT_TRUE(foreign->Listening());
    display = foreign->Display();
    said << QString::fromUtf8("\"") + display + QString::fromUtf8("\" ответил не X-сервер");
  } else {
    xvfb = std::make_unique<TXvfb>(c.display == TUnusable::Open ? QString() : serverCookies,
                                   c.display == TUnusable::Forwarding);
    if (xvfb->Display().isEmpty())
      GTEST_SKIP() << xvfb->WhyNot().toStdString();
    display = xvfb->Display();
    if (c.display != TUnusable::Open)
      said << (c.cookies == TCookies::WrongEntry ? "Invalid MIT-MAGIC-COOKIE-1 key" : "Authorization required");
  }
  if (c.display == TUnusable::Forwarding) {
    forwarding = std::make_unique<sessionfakes::TX11Forwarding>(*xvfb, ForwardingCookie, DisplayCookie);
    ASSERT_TRUE(forwarding->Listening());
    display = forwarding->Display();
    said = QStringList{QString::fromUtf8("закрыл соединение без ответа")};
  }
  const QString cookies = c.cookies == TCookies::Zero ? QString("/dev/zero") : Path("cookies");
  switch (c.cookies) {
  case TCookies::WrongEntry:
  case TCookies::Unreadable:
    ASSERT_TRUE(
        sessionfakes::WriteAuthorityFile(cookies, {sessionfakes::LocalCookie(DisplayNumber(display), WrongCookie)}));
    if (c.cookies == TCookies::Unreadable) {
      ASSERT_TRUE(QFile::setPermissions(cookies, {}));
    }
    break;
  case TCookies::OtherEntries:
    ASSERT_TRUE(sessionfakes::WriteAuthorityFile(
        cookies,
        {sessionfakes::LocalCookie(DisplayNumber(display) + "1", ForwardingCookie),
         {TXAuthority::Local, "other-host.invalid", DisplayNumber(display), TXAuthority::Cookie, ForwardingCookie}}));
    break;
  case TCookies::Missing: break;
  case TCookies::Folder: ASSERT_TRUE(QDir().mkdir(cookies)); break;
  case TCookies::Fifo: ASSERT_EQ(::mkfifo(QFile::encodeName(cookies).constData(), 0600), 0); break;
  case TCookies::Zero: break;
  }
  // The cookie is named where the display refused it, or where the X library
  // would wait on its file (Qt's own ending on the user's platform says what
  // Qt says).
  if (c.display != TUnusable::Foreign && (c.start != TUnusableStart::ChosenXcb || c.display == TUnusable::Open))
    said << CookieSaid(c.cookies, cookies) << "XAUTHORITY"
         << "xauth list";
  QStringList environment = {"DISPLAY=" + display, "XAUTHORITY=" + cookies};
  if (c.start == TUnusableStart::ChosenXcb)
    environment << "QT_QPA_PLATFORM=xcb";
  const QString project = Path(QString::fromUtf8("опыт_1.vzt"));
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project, true));

  const TProgramRun run =
      RunProgram(c.start == TUnusableStart::Window ? QStringList{project} : QStringList{"-r", project}, Path("config"),
                 WaitTimeout, {}, false, TScreen::None, environment);
  ASSERT_TRUE(run.finished) << "the program waits: " << run.told.toStdString();
  EXPECT_TRUE(run.told.contains("\"" + display + "\"")) << run.told.toStdString();
  for (const QString& words : said)
    EXPECT_TRUE(run.told.contains(words)) << words.toStdString() << " not in " << run.told.toStdString();
  switch (c.start) {
  case TUnusableStart::Window:
    EXPECT_EQ(run.exitCode, 1) << run.told.toStdString();
    ExpectOnlyOwnLines(run.told);
    EXPECT_EQ(run.told.count('\n'), 1) << run.told.toStdString();
    EXPECT_TRUE(run.told.contains(" -r ")) << "a run without windows is offered: " << run.told.toStdString();
    break;
  case TUnusableStart::BatchRun:
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
    ExpectOnlyOwnLines(run.told, BatchLineLead(project));
    EXPECT_EQ(run.told.count('\n'), 1) << run.told.toStdString();
    EXPECT_TRUE(run.told.contains(QString::fromUtf8("без окон"))) << run.told.toStdString();
    EXPECT_TRUE(QFileInfo(StepFileName(project, 0)).isFile());
    break;
  case TUnusableStart::ChosenXcb:
    EXPECT_FALSE(run.exitStatus == QProcess::NormalExit && run.exitCode == 0) << run.told.toStdString();
    for (const QString& line : run.told.split('\n', Qt::SkipEmptyParts))
      EXPECT_TRUE(line.startsWith(BatchLineLead(project).trimmed())) << line.toStdString();
    EXPECT_TRUE(run.told.contains("QT_QPA_PLATFORM=offscreen Kestovar -r")) << run.told.toStdString();
    break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunAtAnUnusableDisplay,
    ::testing::Values(
        TUnusableCase{"window start at a display that refuses", TUnusable::Refusing, TUnusableStart::Window},
        TUnusableCase{"batch run at a display that refuses", TUnusable::Refusing, TUnusableStart::BatchRun},
        TUnusableCase{"batch run on the user's xcb at a display that refuses", TUnusable::Refusing,
                      TUnusableStart::ChosenXcb},
        TUnusableCase{"window start at no X server", TUnusable::Foreign, TUnusableStart::Window},
        TUnusableCase{"batch run at no X server", TUnusable::Foreign, TUnusableStart::BatchRun},
        TUnusableCase{"window start at an ssh forwarding, the session's cookie removed", TUnusable::Forwarding,
                      TUnusableStart::Window, TCookies::OtherEntries},
        TUnusableCase{"batch run at an ssh forwarding, the session's cookie removed", TUnusable::Forwarding,
                      TUnusableStart::BatchRun, TCookies::OtherEntries},
        TUnusableCase{"window start at an ssh forwarding that refuses the file's cookie", TUnusable::Forwarding,
                      TUnusableStart::Window, TCookies::WrongEntry},
        TUnusableCase{"window start at an ssh forwarding, XAUTHORITY a missing file", TUnusable::Forwarding,
                      TUnusableStart::Window, TCookies::Missing},
        TUnusableCase{"window start at an ssh forwarding, XAUTHORITY a FIFO", TUnusable::Forwarding,
                      TUnusableStart::Window, TCookies::Fifo},
        TUnusableCase{"batch run at a display that refuses, XAUTHORITY a folder", TUnusable::Refusing,
                      TUnusableStart::BatchRun, TCookies::Folder},
        TUnusableCase{"window start at a display that refuses, XAUTHORITY unreadable", TUnusable::Refusing,
                      TUnusableStart::Window, TCookies::Unreadable},
        TUnusableCase{"window start at a display that asks no cookie, XAUTHORITY a FIFO", TUnusable::Open,
                      TUnusableStart::Window, TCookies::Fifo},
        TUnusableCase{"batch run at a display that asks no cookie, XAUTHORITY a FIFO", TUnusable::Open,
                      TUnusableStart::BatchRun, TCookies::Fifo},
        TUnusableCase{"batch run on the user's xcb at a display that asks no cookie, XAUTHORITY a FIFO",
                      TUnusable::Open, TUnusableStart::ChosenXcb, TCookies::Fifo},
        TUnusableCase{"window start at a display that asks no cookie, XAUTHORITY /dev/zero", TUnusable::Open,
                      TUnusableStart::Window, TCookies::Zero}),
    CaseName());

// --- many at once ------------------------------------------------------------------

// A class's clones run at once on one machine without a display, sharing the
// settings of one home, each in a folder of its own; one of them finds a
// folder at its first step's name and ends failed before it computes. Each
// ends with its own status and its own steps.
TEST_F(ProjectWindowTest, BatchRunsAtOnceWithoutADisplayEndEachWithItsOwnStatus) {
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  main->Model()->SetSaveStageCount(100000);
  main->SetCloseWhenStopped(1);
  const QString first = Path("clone1/run.vzt");
  ASSERT_TRUE(QDir().mkpath(Path("clone1")));
  SaveAsFromMenu(first);
  main.reset();
  constexpr int kClones = 4;
  constexpr int kFailing = 2;
  QStringList projects = {first};
  for (int i = 2; i <= kClones; ++i) {
    ASSERT_TRUE(QDir().mkpath(Path(QString("clone%1").arg(i))));
    projects << Path(QString("clone%1/run.vzt").arg(i));
    ASSERT_TRUE(QFile::copy(first, projects.last()));
  }
  const QString inTheWay = StepFileName(projects[kFailing], 0);
  ASSERT_TRUE(QDir().mkdir(inTheWay));

  std::vector<std::unique_ptr<TProgramProcess>> runs;
  for (const QString& project : projects)
    runs.push_back(std::make_unique<TProgramProcess>(QStringList{"-r", project}, Path("config"), QStringList{}, false,
                                                     TScreen::None));
  for (int i = 0; i < kClones; ++i) {
    const TProgramRun run = runs[i]->Finish();
    ASSERT_TRUE(run.finished) << "clone " << i + 1 << " waits: " << run.told.toStdString();
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << run.told.toStdString();
    // Each clone's lines name it, so a shared error output tells them apart.
    ExpectOnlyOwnLines(run.told, BatchLineLead(projects[i]));
    if (i == kFailing) {
      EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << run.told.toStdString();
      EXPECT_TRUE(run.told.contains(projects[i])) << run.told.toStdString();
      EXPECT_TRUE(QFileInfo(inTheWay).isDir());
      EXPECT_FALSE(QFileInfo::exists(StepFileName(projects[i], 1)));
    } else {
      EXPECT_EQ(run.exitCode, 0) << "clone " << i + 1 << ": " << run.told.toStdString();
      EXPECT_TRUE(QFileInfo(StepFileName(projects[i], 0)).isFile()) << "clone " << i + 1;
      EXPECT_TRUE(QFileInfo(StepFileName(projects[i], 1)).isFile()) << "clone " << i + 1;
    }
  }
}

} // namespace
} // namespace rundisplay
