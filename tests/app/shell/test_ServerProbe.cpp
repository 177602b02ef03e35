// The servers of the session asked before Qt connects to them: a server that
// answers (if only to refuse) answers, one that takes the connection, or has
// no room for it, and says nothing is silent within the bound, and one that
// is not there or hangs up is absent. The places are found where the client
// libraries go, and the first words are the ones real servers answer.
#include "support/SessionServerFakes.h"

#include "shell/platform/ServerProbe.h"
#include "shell/platform/SessionServers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "../../support/CaseName.h"

namespace serverprobe {
namespace {

using sessionfakes::TSilentServer;
using TAnswer = TServerProbe::TAnswer;
using TEndpoint = TServerProbe::TEndpoint;
using TKind = TEndpoint::TKind;

// Short: every silent case waits it out.
constexpr std::chrono::milliseconds Bound{300};

int ListenAt(const std::string& path, int queue) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, queue) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A server at a socket file that takes one client and answers it with a
// byte once it has said something, or hangs up on it at once.
class TTalkingServer {
public:
  TTalkingServer(const std::string& path, bool answers) : fd(ListenAt(path, 4)) {
    // The worker thread starts here and reads fd, which is set first because it is declared before
    // worker; accepting happens on this thread, so the test's probe on the main thread can connect
    // without blocking.
    worker = std::thread([this, answers] {
      pollfd waiting{fd, POLLIN, 0};
      // Waits up to 5 s for a client; if none comes the thread ends without accepting, so the
      // destructor's join still returns.
      if (::poll(&waiting, 1, 5000) <= 0)
        return;
      const int client = ::accept(fd, nullptr, nullptr);
      // An answering server replies with one byte only after the client has sent something, then
      // keeps the connection open up to 1 s so the reply is read before the close; a hanging-up
      // server skips all this and closes at once.
      if (answers) {
        char said[64];
        if (::recv(client, said, sizeof said, 0) > 0)
          ::send(client, "x", 1, MSG_NOSIGNAL);
        pollfd hold{client, POLLIN, 0};
        ::poll(&hold, 1, 1000);
      }
      ::close(client);
    });
  }
  ~TTalkingServer() {
    // Joined before the close, because the worker still polls and accepts on fd.
    worker.join();
    ::close(fd);
  }
  TTalkingServer(const TTalkingServer&) = delete;
  TTalkingServer& operator=(const TTalkingServer&) = delete;

private:
  int fd;
  std::thread worker;
};

// Chooses which server the test sets up and which endpoints the probe is given.
enum class TServer {
  SilentFile,     // takes the connection at a socket file, says nothing
  SilentAbstract, // the same at an abstract socket
  SilentTcp,      // the same at a TCP port
  QueueFull,      // takes no more connections (a stopped server)
  Answering,      // answers what is said
  HangingUp,      // closes the connection at once
  Nobody,         // no socket there
  // A path with nothing bound, then a silent server, so the answer of the second place decides the
  // outcome.
  NobodyThenSilent,
};

struct TProbeCase {
  const char* name;
  TServer server;
  TAnswer answer;
};

class ServerAnswers : public ::testing::TestWithParam<TProbeCase> {
protected:
  // A fresh folder for each case holds the socket files "server" and "nobody"; the latter is never
  // bound.
  QTemporaryDir dir;
};

TEST_P(ServerAnswers, AreFoundWithinTheBound) {
  ASSERT_TRUE(dir.isValid());
  // encodeName gives the local 8-bit bytes that the socket calls take as a path.
  const std::string file = QFile::encodeName(dir.filePath("server")).toStdString();
  const std::string nobody = QFile::encodeName(dir.filePath("nobody")).toStdString();
  std::unique_ptr<TSilentServer> silent;
  std::unique_ptr<TTalkingServer> talking;
  int queueFull = -1;
  std::vector<int> waitingClients;
  std::vector<TEndpoint> endpoints;
  switch (GetParam().server) {
  case TServer::SilentFile:
  case TServer::NobodyThenSilent:
    silent = std::make_unique<TSilentServer>(TSilentServer::TKind::BusPath, dir.path());
    if (GetParam().server == TServer::NobodyThenSilent)
      endpoints.push_back({TKind::Path, nobody});
    // Drops as many leading characters as "unix:path=" has from the bus address, leaving the
    // socket file path.
    endpoints.push_back({TKind::Path, silent->Name().mid(QString("unix:path=").size()).toStdString()});
    break;
  case TServer::SilentAbstract:
    silent = std::make_unique<TSilentServer>(TSilentServer::TKind::XLocal);
    // The abstract name is "/tmp/.X11-unix/X" followed by the server's name past its first
    // character.
    endpoints.push_back({TKind::Abstract, "/tmp/.X11-unix/X" + silent->Name().mid(1).toStdString()});
    break;
  case TServer::SilentTcp:
    silent = std::make_unique<TSilentServer>(TSilentServer::TKind::XTcp);
    endpoints.push_back(
        {TKind::Tcp, "127.0.0.1", static_cast<uint16_t>(6000 + silent->Name().section(':', 1).toInt())});
    break;
  case TServer::QueueFull: {
    // A backlog of 0 keeps the queue as short as the system allows, so few waiting clients fill
    // it.
    queueFull = ListenAt(file, 0);
    ASSERT_GE(queueFull, 0);
    // Fill its queue: the next client has no room.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.data(), file.size());
    for (int i = 0; i < 4; ++i) {
      // Non-blocking, so a connect that finds no room fails at once instead of waiting; the loop
      // stops at the first failure, after at most 4 clients.
      const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        break;
      }
      // The waiting clients stay open so the queue is still full while the probe asks; they are
      // closed only after Ask.
      waitingClients.push_back(client);
    }
    endpoints.push_back({TKind::Path, file});
    break;
  }
  case TServer::Answering:
  case TServer::HangingUp:
    talking = std::make_unique<TTalkingServer>(file, GetParam().server == TServer::Answering);
    endpoints.push_back({TKind::Path, file});
    break;
  case TServer::Nobody:
    // Both a file path and an abstract name with nothing behind them, so Absent is expected only
    // when every place fails.
    endpoints.push_back({TKind::Path, nobody});
    endpoints.push_back({TKind::Abstract, nobody});
    break;
  }
  if (silent) {
    // Checked before the probe, so a server that failed to start reports as a setup failure rather
    // than as a wrong answer.
    ASSERT_TRUE(silent->Listening());
  }

  const TServerProbe probe(endpoints, "hello");
  // The deadline is Bound from now; each silent case spends the whole 300 ms before Silent is
  // returned.
  EXPECT_EQ(probe.Ask(TServerProbe::TClock::now() + Bound), GetParam().answer);
  if (queueFull >= 0)
    ::close(queueFull);
  for (const int client : waitingClients)
    ::close(client);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerAnswers,
    ::testing::Values(TProbeCase{"silent at a socket file", TServer::SilentFile, TAnswer::Silent},
                      TProbeCase{"silent at an abstract socket", TServer::SilentAbstract, TAnswer::Silent},
                      TProbeCase{"silent at a TCP port", TServer::SilentTcp, TAnswer::Silent},
                      TProbeCase{"a server with no room for the connection", TServer::QueueFull, TAnswer::Silent},
                      TProbeCase{"a server that answers", TServer::Answering, TAnswer::Answers},
                      TProbeCase{"a server that hangs up", TServer::HangingUp, TAnswer::Absent},
                      TProbeCase{"nobody there", TServer::Nobody, TAnswer::Absent},
                      TProbeCase{"nobody at the first place, silence at the next", TServer::NobodyThenSilent,
                                 TAnswer::Silent}),
    CaseName());

TEST(ServerAnswers, NamedInAWayNotReadAreLeftToTheToolkit) {
  // A probe built with no arguments has no places, and answers Unknown even with a deadline that
  // has already passed.
  EXPECT_EQ(TServerProbe().Ask(TServerProbe::TClock::now()), TAnswer::Unknown);
}

// --- where the client libraries go -------------------------------------------

struct TNameCase {
  const char* name;
  TServerProbe server;
  // Whether the name was read at all; a name not read has no endpoints.
  bool known;
  std::vector<TEndpoint> endpoints;
};

class ServerPlaces : public ::testing::TestWithParam<TNameCase> {};

TEST_P(ServerPlaces, AreTheClientLibrarysOwn) {
  const TNameCase& c = GetParam();
  // Known is checked first, so a name that was not read fails here rather than on the count.
  ASSERT_EQ(c.server.Known(), c.known);
  ASSERT_EQ(c.server.Endpoints().size(), c.endpoints.size());
  // Endpoints are compared in order, field by field; the streamed index marks the entry that
  // differs.
  for (size_t i = 0; i < c.endpoints.size(); ++i) {
    EXPECT_EQ(c.server.Endpoints()[i].kind, c.endpoints[i].kind) << i;
    EXPECT_EQ(c.server.Endpoints()[i].where, c.endpoints[i].where) << i;
    EXPECT_EQ(c.server.Endpoints()[i].port, c.endpoints[i].port) << i;
  }
}

// Display 5's socket, used both as an abstract name and as a file path.
const std::string X5 = "/tmp/.X11-unix/X5";

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPlaces,
    ::testing::Values(
        TNameCase{"a local display",
                  XDisplayServer(":5.0"),
                  true,
                  {{TKind::Abstract, X5}, {TKind::Path, X5}, {TKind::Tcp, "localhost", 6005}}},
        TNameCase{"a local display by its socket only",
                  XDisplayServer("unix:5"),
                  true,
                  {{TKind::Abstract, X5}, {TKind::Path, X5}}},
        TNameCase{"a forwarded display", XDisplayServer("localhost:10.0"), true, {{TKind::Tcp, "localhost", 6010}}},
        TNameCase{"a display over TCP by name", XDisplayServer("tcp/lab-3:1"), true, {{TKind::Tcp, "lab-3", 6001}}},
        TNameCase{"an IPv6 display", XDisplayServer("[::1]:2"), true, {{TKind::Tcp, "::1", 6002}}},
        TNameCase{"a display name no client reads", XDisplayServer("lab-3"), true, {}},
        TNameCase{"a DECnet display", XDisplayServer("lab-3::0"), false, {}},
        TNameCase{"a Wayland display",
                  WaylandServer("wayland-1", "/run/user/1000"),
                  true,
                  {{TKind::Path, "/run/user/1000/wayland-1"}}},
        TNameCase{"a Wayland display by its path", WaylandServer("/tmp/w", ""), true, {{TKind::Path, "/tmp/w"}}},
        TNameCase{"a Wayland display without a runtime folder", WaylandServer("", ""), true, {}},
        TNameCase{"a bus at a socket file",
                  SessionBusServer("unix:path=/run/user/1000/bus", ""),
                  true,
                  {{TKind::Path, "/run/user/1000/bus"}}},
        TNameCase{"buses in turn, escaped",
                  SessionBusServer("unix:abstract=/tmp/dbus-a%2cb,guid=7;tcp:host=h,port=9", ""),
                  true,
                  {{TKind::Abstract, "/tmp/dbus-a,b"}, {TKind::Tcp, "h", 9}}},
        TNameCase{"the runtime folder's bus",
                  SessionBusServer("unix:runtime=yes", "/run/user/7"),
                  true,
                  {{TKind::Path, "/run/user/7/bus"}}},
        TNameCase{"a bus started on demand", SessionBusServer("autolaunch:", ""), false, {}}),
    CaseName());

// --- real servers -------------------------------------------------------------

// An X server answers the connection setup the probe sends (with its refusal
// where it wants authorization).
TEST(RealServers, AnXServerAnswers) {
  const sessionfakes::TXvfb xvfb;
  // An empty display means the X server could not be started, and WhyNot gives the reason for the
  // skip.
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  // A real server gets a 10 s deadline instead of the short Bound.
  EXPECT_EQ(XDisplayServer(xvfb.Display().toStdString()).Ask(TServerProbe::TClock::now() + std::chrono::seconds(10)),
            TAnswer::Answers);
}

// A message bus answers the start of the authentication the probe sends.
TEST(RealServers, AMessageBusAnswers) {
  const QString program = QStandardPaths::findExecutable("dbus-daemon");
  if (program.isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess bus;
  // --nofork keeps the daemon as this QProcess's child so kill stops it, and --print-address=1
  // writes its address to standard output.
  bus.start(program, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                      "--address=unix:path=" + dir.filePath("bus")});
  // The first output is the printed address; on timeout, the daemon's error output is shown.
  ASSERT_TRUE(bus.waitForReadyRead(10000)) << bus.readAllStandardError().toStdString();
  // trimmed drops the trailing newline from the printed address.
  const std::string address = bus.readAllStandardOutput().trimmed().toStdString();
  EXPECT_EQ(SessionBusServer(address, "").Ask(TServerProbe::TClock::now() + std::chrono::seconds(10)), TAnswer::Answers)
      << address;
  bus.kill();
  // Waiting reaps the killed daemon before bus and then dir are destroyed.
  bus.waitForFinished(10000);
}

} // namespace
} // namespace serverprobe
