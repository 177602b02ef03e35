// The servers of the session asked before Qt connects to them: a server that
// answers answers, one that takes the connection, or has no room for it, and
// says nothing is silent within the bound, and one that is not there or hangs
// up is absent. The places are found where the client libraries go, and the
// first words are the ones real servers answer. An X display is asked with
// the cookie the X library would send there, found in the authority file
// read whole as that library reads it, and its answer read as that library
// reads it: accepted, refused with a reason or by hanging up, or no X
// server's. The watch of a batch run's display hears a display that
// answers, whatever the thread that made it does, and tells one that stops
// or goes.
#include "support/SessionServerFakes.h"

#include "shell/platform/BatchRunDisplay.h"
#include "shell/platform/DisplayWatch.h"
#include "shell/platform/ServerProbe.h"
#include "shell/platform/SessionServers.h"
#include "shell/platform/XAuthority.h"
#include "shell/platform/XConnectionSetup.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "../../../support/CaseName.h"
#include "../../../support/EnvironmentVariable.h"

namespace serverprobe {
namespace {

using sessionfakes::TRelayedDisplay;
using sessionfakes::TServingSocket;
using sessionfakes::TSilentServer;
using sessionfakes::TXvfb;
using TAnswer = TServerProbe::TAnswer;
using TEntry = TXAuthority::TEntry;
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
    worker = std::thread([this, answers] {
      pollfd waiting{fd, POLLIN, 0};
      if (::poll(&waiting, 1, 5000) <= 0)
        return;
      const int client = ::accept(fd, nullptr, nullptr);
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
    worker.join();
    ::close(fd);
  }
  TTalkingServer(const TTalkingServer&) = delete;
  TTalkingServer& operator=(const TTalkingServer&) = delete;

private:
  int fd;
  std::thread worker;
};

enum class TServer {
  SilentFile,     // takes the connection at a socket file, says nothing
  SilentAbstract, // the same at an abstract socket
  SilentTcp,      // the same at a TCP port
  QueueFull,      // takes no more connections (a stopped server)
  Answering,      // answers what is said
  HangingUp,      // closes the connection at once
  Nobody,         // no socket there
  NobodyThenSilent,
};

struct TProbeCase {
  const char* name;
  TServer server;
  TAnswer answer;
};

class ServerAnswers : public ::testing::TestWithParam<TProbeCase> {
protected:
  QTemporaryDir dir;
};

TEST_P(ServerAnswers, AreFoundWithinTheBound) {
  ASSERT_TRUE(dir.isValid());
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
    endpoints.push_back({TKind::Path, silent->Name().mid(QString("unix:path=").size()).toStdString()});
    break;
  case TServer::SilentAbstract:
    silent = std::make_unique<TSilentServer>(TSilentServer::TKind::XLocal);
    endpoints.push_back({TKind::Abstract, "/tmp/.X11-unix/X" + silent->Name().mid(1).toStdString()});
    break;
  case TServer::SilentTcp:
    silent = std::make_unique<TSilentServer>(TSilentServer::TKind::XTcp);
    endpoints.push_back(
        {TKind::Tcp, "127.0.0.1", static_cast<uint16_t>(6000 + silent->Name().section(':', 1).toInt())});
    break;
  case TServer::QueueFull: {
    queueFull = ListenAt(file, 0);
    ASSERT_GE(queueFull, 0);
    // Fill its queue: the next client has no room.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.data(), file.size());
    for (int i = 0; i < 4; ++i) {
      const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(client);
        break;
      }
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
    endpoints.push_back({TKind::Path, nobody});
    endpoints.push_back({TKind::Abstract, nobody});
    break;
  }
  if (silent) {
    ASSERT_TRUE(silent->Listening());
  }

  const TServerProbe probe(endpoints, "hello");
  EXPECT_EQ(probe.Ask(TServerProbe::TClock::now() + Bound).answer, GetParam().answer);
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
  EXPECT_EQ(TServerProbe().Ask(TServerProbe::TClock::now()).answer, TAnswer::Unknown);
}

// --- where the client libraries go -------------------------------------------

struct TNameCase {
  const char* name;
  TServerProbe server;
  bool known;
  std::vector<TEndpoint> endpoints;
};

class ServerPlaces : public ::testing::TestWithParam<TNameCase> {};

TEST_P(ServerPlaces, AreTheClientLibrarysOwn) {
  const TNameCase& c = GetParam();
  ASSERT_EQ(c.server.Known(), c.known);
  ASSERT_EQ(c.server.Endpoints().size(), c.endpoints.size());
  for (size_t i = 0; i < c.endpoints.size(); ++i) {
    EXPECT_EQ(c.server.Endpoints()[i].kind, c.endpoints[i].kind) << i;
    EXPECT_EQ(c.server.Endpoints()[i].where, c.endpoints[i].where) << i;
    EXPECT_EQ(c.server.Endpoints()[i].port, c.endpoints[i].port) << i;
  }
}

const std::string X5 = "/tmp/.X11-unix/X5";

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerPlaces,
    ::testing::Values(
        TNameCase{"a local display",
                  XDisplayServer(":5.0", {}),
                  true,
                  {{TKind::Abstract, X5}, {TKind::Path, X5}, {TKind::Tcp, "localhost", 6005}}},
        TNameCase{"a local display by its socket only",
                  XDisplayServer("unix:5", {}),
                  true,
                  {{TKind::Abstract, X5}, {TKind::Path, X5}}},
        TNameCase{"a forwarded display", XDisplayServer("localhost:10.0", {}), true, {{TKind::Tcp, "localhost", 6010}}},
        TNameCase{"a display over TCP by name", XDisplayServer("tcp/lab-3:1", {}), true, {{TKind::Tcp, "lab-3", 6001}}},
        TNameCase{"an IPv6 display", XDisplayServer("[::1]:2", {}), true, {{TKind::Tcp, "::1", 6002}}},
        TNameCase{"a display name no client reads", XDisplayServer("lab-3", {}), true, {}},
        TNameCase{"a DECnet display", XDisplayServer("lab-3::0", {}), false, {}},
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

// A message bus answers the start of the authentication the probe sends.
TEST(RealServers, AMessageBusAnswers) {
  const QString program = QStandardPaths::findExecutable("dbus-daemon");
  if (program.isEmpty())
    GTEST_SKIP() << "dbus-daemon is not installed";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess bus;
  bus.start(program, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                      "--address=unix:path=" + dir.filePath("bus")});
  ASSERT_TRUE(bus.waitForReadyRead(10000)) << bus.readAllStandardError().toStdString();
  const std::string address = bus.readAllStandardOutput().trimmed().toStdString();
  EXPECT_EQ(SessionBusServer(address, "").Ask(TServerProbe::TClock::now() + std::chrono::seconds(10)).answer,
            TAnswer::Answers)
      << address;
  bus.kill();
  bus.waitForFinished(10000);
}

// --- the authorization an X client sends ------------------------------------

const std::string LabHost = "lab-host";
const TEntry HostsCookie{TXAuthority::Local, LabHost, "5", TXAuthority::Cookie, "a"};
const TEntry OtherHostsCookie{TXAuthority::Local, "lab-2", "5", TXAuthority::Cookie, "b"};
const TEntry OtherDisplaysCookie{TXAuthority::Local, LabHost, "6", TXAuthority::Cookie, "c"};
const TEntry AnyDisplaysCookie{TXAuthority::Local, LabHost, "", TXAuthority::Cookie, "d"};
const TEntry WildCookie{TXAuthority::Wild, "", "5", TXAuthority::Cookie, "e"};
const TEntry RemoteCookie{TXAuthority::Internet, std::string("\x0a\x01\x02\x03", 4), "5", TXAuthority::Cookie, "f"};
const TEntry Remote6Cookie{TXAuthority::Internet6, std::string("\x20\x01\x0d\xb8\0\0\0\0\0\0\0\0\0\0\0\x07", 16), "5",
                           TXAuthority::Cookie, "g"};
const TEntry LoopbackAddressCookie{TXAuthority::Internet, std::string("\x7f\0\0\x01", 4), "5", TXAuthority::Cookie,
                                   "h"};
const TEntry HostsXdm{TXAuthority::Local, LabHost, "5", TXAuthority::XdmAuthorization, "i"};
const TEntry HostsSunDes{TXAuthority::Local, LabHost, "5", "SUN-DES-1", "j"};

// Where the client met the server.
enum class TPeer { Socket, Loopback, Loopback6, MappedLoopback, Remote, Remote6, MappedRemote };

sockaddr_storage PeerAddress(TPeer peer) {
  sockaddr_storage address{};
  const auto inet = [&](const char* text) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    ::inet_pton(AF_INET, text, &in->sin_addr);
  };
  const auto inet6 = [&](const char* text) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, text, &in6->sin6_addr);
  };
  switch (peer) {
  case TPeer::Socket: address.ss_family = AF_UNIX; break;
  case TPeer::Loopback: inet("127.0.0.1"); break;
  case TPeer::Loopback6: inet6("::1"); break;
  case TPeer::MappedLoopback: inet6("::ffff:127.0.0.1"); break;
  case TPeer::Remote: inet("10.1.2.3"); break;
  case TPeer::Remote6: inet6("2001:db8::7"); break;
  case TPeer::MappedRemote: inet6("::ffff:10.1.2.3"); break;
  }
  return address;
}

struct TChoiceCase {
  const char* name;
  TPeer peer;
  std::vector<TEntry> entries;
  // The entry sent for display 5; -1: none.
  int chosen;
};

class XAuthorityChoice : public ::testing::TestWithParam<TChoiceCase> {};

TEST_P(XAuthorityChoice, IsTheClientLibrarysOwn) {
  const TChoiceCase& c = GetParam();
  const sockaddr_storage address = PeerAddress(c.peer);
  const std::optional<TXAuthority::TPeer> peer =
      TXAuthority::PeerOf(reinterpret_cast<const sockaddr*>(&address), LabHost);
  ASSERT_TRUE(peer);
  const std::optional<TEntry> chosen = TXAuthority::Choose(c.entries, *peer, 5);
  ASSERT_EQ(chosen.has_value(), c.chosen >= 0);
  if (chosen) {
    EXPECT_EQ(chosen->data, c.entries[c.chosen].data);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XAuthorityChoice,
    ::testing::Values(
        TChoiceCase{"a local socket takes the host's entry for the display",
                    TPeer::Socket,
                    {OtherHostsCookie, OtherDisplaysCookie, HostsCookie},
                    2},
        TChoiceCase{"an entry for any display of the host", TPeer::Socket, {OtherDisplaysCookie, AnyDisplaysCookie}, 1},
        TChoiceCase{"no entry for this host and display", TPeer::Socket, {OtherHostsCookie, OtherDisplaysCookie}, -1},
        TChoiceCase{"a wild entry matches any host", TPeer::Remote, {HostsCookie, WildCookie}, 1},
        TChoiceCase{"TCP to the loopback is this host's, as ssh's forwarding has it",
                    TPeer::Loopback,
                    {LoopbackAddressCookie, HostsCookie},
                    1},
        TChoiceCase{"the IPv6 loopback likewise", TPeer::Loopback6, {LoopbackAddressCookie, HostsCookie}, 1},
        TChoiceCase{"the IPv4 loopback in IPv6 form likewise", TPeer::MappedLoopback, {HostsCookie}, 0},
        TChoiceCase{"a remote host by its address", TPeer::Remote, {HostsCookie, RemoteCookie}, 1},
        TChoiceCase{"a remote IPv4 host in IPv6 form by its IPv4 address", TPeer::MappedRemote, {RemoteCookie}, 0},
        TChoiceCase{"a remote IPv6 host by its address", TPeer::Remote6, {RemoteCookie, Remote6Cookie}, 1},
        TChoiceCase{"XDM-AUTHORIZATION-1 before a cookie", TPeer::Socket, {HostsCookie, HostsXdm}, 1},
        TChoiceCase{"the first of equals", TPeer::Socket, {AnyDisplaysCookie, HostsCookie}, 0},
        TChoiceCase{"a kind the client does not send", TPeer::Socket, {HostsSunDes}, -1}),
    CaseName());

// The file is XAUTHORITY's, even empty, else the home's.
TEST(XAuthorityFile, IsNamedAsTheClientLibraryNamesIt) {
  const TEnvironmentVariable authority("XAUTHORITY");
  const TEnvironmentVariable home("HOME");
  struct TNaming {
    const char* authority; // null: unset
    const char* home;
    const char* file;
  };
  for (const TNaming& naming : {TNaming{"/tmp/x.auth", "/home/s", "/tmp/x.auth"}, TNaming{"", "/home/s", ""},
                                TNaming{nullptr, "/home/s", "/home/s/.Xauthority"}, TNaming{nullptr, nullptr, ""}}) {
    authority.Set(naming.authority ? QByteArray(naming.authority) : QByteArray());
    home.Set(naming.home ? QByteArray(naming.home) : QByteArray());
    EXPECT_EQ(TXAuthority::FileName(), naming.file) << (naming.authority ? naming.authority : "unset");
  }
}

using TState = TXAuthority::TFileState;

// What stands at the file's name.
enum class TAtName { Entries, Fifo, Folder, Nothing, Unreadable, Unnamed, Zero, Null };

struct TFileCase {
  const char* name;
  TAtName at;
  std::string bytes; // the file's, where it is one
  TState state;
  // The data of the entry found for display 5 of the lab's host; null: none.
  const char* found;
};

class XAuthorityFile : public ::testing::TestWithParam<TFileCase> {};

// The file is read whole, as long as it is, up to an entry cut short, the
// best entry for the display kept; nothing at its name but a regular file is
// read, and none is waited on. What stood there is told: a device apart from
// the null device, which the client library reads as an empty file.
TEST_P(XAuthorityFile, IsReadAsTheClientLibraryReadsIt) {
  const TFileCase& c = GetParam();
  if (c.at == TAtName::Unreadable && ::geteuid() == 0)
    GTEST_SKIP() << "every file is readable to root";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("cookies");
  const std::string path = QFile::encodeName(file).toStdString();
  switch (c.at) {
  case TAtName::Entries:
  case TAtName::Unreadable: {
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    ASSERT_EQ(written.write(c.bytes.data(), static_cast<qint64>(c.bytes.size())), static_cast<qint64>(c.bytes.size()));
    written.close();
    if (c.at == TAtName::Unreadable) {
      ASSERT_TRUE(written.setPermissions({}));
    }
    break;
  }
  // A FIFO nobody writes.
  case TAtName::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
  case TAtName::Folder: ASSERT_TRUE(QDir(dir.path()).mkdir("cookies")); break;
  case TAtName::Nothing:
  case TAtName::Unnamed:
  case TAtName::Zero:
  case TAtName::Null: break;
  }
  const std::string named = c.at == TAtName::Unnamed ? std::string()
                            : c.at == TAtName::Zero  ? "/dev/zero"
                            : c.at == TAtName::Null  ? "/dev/null"
                                                     : path;

  auto reading = std::make_shared<std::promise<TXAuthority::TFound>>();
  std::future<TXAuthority::TFound> read = reading->get_future();
  std::thread([reading, named] {
    reading->set_value(TXAuthority::Find(named, {TXAuthority::Local, LabHost}, 5));
  }).detach();
  ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the file is waited on";
  const TXAuthority::TFound found = read.get();
  EXPECT_EQ(found.file.path, named);
  EXPECT_EQ(found.file.state, c.state);
  EXPECT_EQ(found.file.error, c.state == TState::Unreadable ? EACCES : c.state == TState::Missing ? ENOENT : 0);
  ASSERT_EQ(found.entry.has_value(), c.found != nullptr);
  if (found.entry) {
    EXPECT_EQ(found.entry->data, c.found);
  }
}

std::string Bytes(const std::vector<TEntry>& entries, size_t cut = 0) {
  const std::string bytes = sessionfakes::AuthorityFileBytes(entries);
  return bytes.substr(0, bytes.size() - cut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XAuthorityFile,
    ::testing::Values(TFileCase{"the display's entry among others", TAtName::Entries,
                                Bytes({OtherHostsCookie, HostsCookie, RemoteCookie}), TState::Read, "a"},
                      TFileCase{"the display's entry last after 2 MiB of others", TAtName::Entries,
                                Bytes(sessionfakes::OtherHostsCookies(2 << 20)) + Bytes({HostsCookie}), TState::Read,
                                "a"},
                      TFileCase{"the display's entry cut short at the end", TAtName::Entries,
                                Bytes({OtherHostsCookie, HostsCookie}, 3), TState::Read, nullptr},
                      TFileCase{"another entry cut short after the display's", TAtName::Entries,
                                Bytes({HostsCookie, RemoteCookie}, 3), TState::Read, "a"},
                      TFileCase{"a preferred kind cut short after a cookie", TAtName::Entries,
                                Bytes({HostsCookie, HostsXdm}, 1), TState::Read, "a"},
                      TFileCase{"an entry whose family alone is there", TAtName::Entries, Bytes({HostsCookie}) + '\x01',
                                TState::Read, "a"},
                      TFileCase{"an empty file", TAtName::Entries, "", TState::Read, nullptr},
                      TFileCase{"a FIFO nobody writes", TAtName::Fifo, "", TState::Fifo, nullptr},
                      TFileCase{"a device whose bytes never end", TAtName::Zero, "", TState::Device, nullptr},
                      TFileCase{"the null device", TAtName::Null, "", TState::Special, nullptr},
                      TFileCase{"a folder", TAtName::Folder, "", TState::Folder, nullptr},
                      TFileCase{"nothing", TAtName::Nothing, "", TState::Missing, nullptr},
                      TFileCase{"a file the user may not read", TAtName::Unreadable, Bytes({HostsCookie}),
                                TState::Unreadable, nullptr},
                      TFileCase{"no name", TAtName::Unnamed, "", TState::Unnamed, nullptr}),
    CaseName());

// --- an X server's answer ------------------------------------------------------

// The answer to a setup: its status, the byte after it, the protocol
// version, then the rest in 4-byte words.
std::string SetupAnswer(char status, char second, char major, const std::string& rest) {
  const std::string padded = rest + std::string((4 - rest.size() % 4) % 4, '\0');
  const auto words = static_cast<char>(padded.size() / 4);
  return std::string{status, second, major, '\0', '\0', '\0', words, '\0'} + padded;
}

// An X server at a socket file that keeps the setup request it is sent,
// answers it with the bytes given and hangs up, or holds the connection.
class TScriptedXServer {
public:
  TScriptedXServer(const std::string& path, std::string answer, bool holds)
      : serving(ListenAt(path, 4),
                [this, answer, holds](int client, int stop) { Serve(client, stop, answer, holds); }) {}

  std::string Request() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return request;
  }

private:
  void Serve(int client, int stop, const std::string& answer, bool holds) {
    std::string said;
    if (!sessionfakes::ReadClient(client, stop, 12, said))
      return;
    const auto padded = [&](size_t at) {
      return (static_cast<unsigned char>(said[at]) + (static_cast<unsigned char>(said[at + 1]) << 8) + 3) / 4 * 4;
    };
    if (!sessionfakes::ReadClient(client, stop, padded(6) + padded(8), said))
      return;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      request = said;
    }
    ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    pollfd hold[] = {{client, POLLIN, 0}, {stop, POLLIN, 0}};
    if (holds)
      ::poll(hold, 2, 10000);
  }

  mutable std::mutex mutex;
  std::string request;
  TServingSocket serving;
};

struct TSetupCase {
  const char* name;
  std::string answer;
  bool holds; // the server keeps the connection after its answer
  TAnswer expected;
  const char* reason = "";
  bool hungUp = false;
};

class XSetupAnswers : public ::testing::TestWithParam<TSetupCase> {};

TEST_P(XSetupAnswers, AreReadAsTheClientLibraryReadsThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TSetupCase& c = GetParam();
  const std::string socket = QFile::encodeName(dir.filePath("X5")).toStdString();
  const TScriptedXServer server(socket, c.answer, c.holds);
  const QString cookies = dir.filePath("cookies");
  const TEntry cookie = sessionfakes::LocalCookie(
      "5", std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16));
  ASSERT_TRUE(sessionfakes::WriteAuthorityFile(cookies, {OtherDisplaysCookie, cookie}));

  const TServerProbe probe({{TKind::Path, socket}}, 5, QFile::encodeName(cookies).toStdString());
  const TServerProbe::TReply reply = probe.Ask(TServerProbe::TClock::now() + Bound);
  EXPECT_EQ(reply.answer, c.expected);
  EXPECT_EQ(reply.reason, c.reason);
  EXPECT_EQ(reply.hungUp, c.hungUp);
  // What the cookie was, for a refusal.
  EXPECT_EQ(reply.authority.path, QFile::encodeName(cookies).toStdString());
  EXPECT_EQ(reply.authority.state, TXAuthority::TFileState::Read);
  EXPECT_TRUE(reply.cookieSent);
  // Protocol 11.0, least significant byte first, with the display's cookie.
  EXPECT_EQ(server.Request(), std::string("l\0\x0b\0\0\0\x12\0\x10\0\0\0MIT-MAGIC-COOKIE-1\0\0", 32) + cookie.data);
}

const std::string Refusal = "Invalid MIT-MAGIC-COOKIE-1 key";

INSTANTIATE_TEST_SUITE_P(
    Cases, XSetupAnswers,
    ::testing::Values(TSetupCase{"accepted", SetupAnswer(1, 0, 11, std::string(32, 'v')), true, TAnswer::Answers},
                      TSetupCase{"refused", SetupAnswer(0, static_cast<char>(Refusal.size()), 11, Refusal), false,
                                 TAnswer::Refuses, "Invalid MIT-MAGIC-COOKIE-1 key"},
                      TSetupCase{"asked to authenticate further", SetupAnswer(2, 0, 0, "Needs more\n"), true,
                                 TAnswer::Refuses, "Needs more"},
                      TSetupCase{"a refusal cut short by silence", SetupAnswer(0, 30, 11, Refusal).substr(0, 20), true,
                                 TAnswer::Silent},
                      TSetupCase{"an acceptance cut short by hanging up",
                                 SetupAnswer(1, 0, 11, std::string(32, 'v')).substr(0, 20), false, TAnswer::Foreign},
                      TSetupCase{"a web server's answer", "HTTP/1.1 400 Bad Request\r\n\r\n", false, TAnswer::Foreign},
                      TSetupCase{"another protocol's version", SetupAnswer(1, 0, 12, ""), true, TAnswer::Foreign},
                      TSetupCase{"a few bytes, then hanging up", "abc", false, TAnswer::Foreign},
                      TSetupCase{"a few bytes, then silence", "abc", true, TAnswer::Silent},
                      TSetupCase{"hanging up without a word, as ssh does on a wrong cookie", "", false,
                                 TAnswer::Refuses, "", true},
                      TSetupCase{"silence", "", true, TAnswer::Silent}),
    CaseName());

// --- real displays ---------------------------------------------------------------

const std::string RealCookie("\x5e\x17\x42\x09\xa1\x33\x7c\x00\x10\xfe\x81\x2d\x64\x58\x19\xc0", 16);
const std::string WrongCookie(16, '\x77');

enum class TWay {
  Direct,     // to the server itself
  Forwarding, // through a forwarding as ssh's, with a cookie of its own
  Foreign,    // to something other than an X server at a display's place
};

struct TRealCase {
  const char* name;
  bool serverCookie; // the server lets in only the clients that bring its cookie
  TWay way;
  const char* clientCookie; // "real", "wrong", "own" (the forwarding's) or "" (none)
  TAnswer expected;
  const char* reason = "";
};

class RealDisplays : public ::testing::TestWithParam<TRealCase> {};

// A display that lets the client in answers; one that refuses says why; a
// forwarding closes on a wrong cookie without a word.
TEST_P(RealDisplays, AnswerTheClientsSetup) {
  const TRealCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString serverCookies = dir.filePath("server");
  ASSERT_TRUE(
      sessionfakes::WriteAuthorityFile(serverCookies, {{TXAuthority::Wild, "", "", TXAuthority::Cookie, RealCookie}}));
  const TXvfb xvfb(c.serverCookie ? serverCookies : QString(), c.way == TWay::Forwarding);
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  const std::string ownCookie(16, '\x3c');
  std::unique_ptr<sessionfakes::TX11Forwarding> forwarding;
  std::unique_ptr<sessionfakes::TForeignServer> foreign;
  QString display = xvfb.Display();
  if (c.way == TWay::Forwarding) {
    forwarding = std::make_unique<sessionfakes::TX11Forwarding>(xvfb, ownCookie, RealCookie);
    ASSERT_TRUE(forwarding->Listening());
    display = forwarding->Display();
  } else if (c.way == TWay::Foreign) {
    foreign = std::make_unique<sessionfakes::TForeignServer>();
    ASSERT_TRUE(foreign->Listening());
    display = foreign->Display();
  }
  const std::string client = std::string(c.clientCookie) == "real"    ? RealCookie
                             : std::string(c.clientCookie) == "wrong" ? WrongCookie
                             : std::string(c.clientCookie) == "own"   ? ownCookie
                                                                      : std::string();
  const QString clientCookies = dir.filePath("client");
  const std::string number = display.section(':', 1).section('.', 0, 0).toStdString();
  ASSERT_TRUE(sessionfakes::WriteAuthorityFile(
      clientCookies,
      client.empty() ? std::vector<TEntry>{} : std::vector<TEntry>{sessionfakes::LocalCookie(number, client)}));

  const TServerProbe::TReply reply =
      XDisplayServer(display.toStdString(), QFile::encodeName(clientCookies).toStdString())
          .Ask(TServerProbe::TClock::now() + std::chrono::seconds(10));
  EXPECT_EQ(reply.answer, c.expected) << reply.reason;
  EXPECT_EQ(reply.reason, c.reason);
  // Without a word where a forwarding refuses.
  EXPECT_EQ(reply.hungUp, c.way == TWay::Forwarding && c.expected == TAnswer::Refuses);
  EXPECT_EQ(reply.cookieSent, !client.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealDisplays,
    ::testing::Values(TRealCase{"a server without cookies", false, TWay::Direct, "", TAnswer::Answers},
                      TRealCase{"a server with cookies, asked with its own", true, TWay::Direct, "real",
                                TAnswer::Answers},
                      TRealCase{"a server with cookies, asked with another", true, TWay::Direct, "wrong",
                                TAnswer::Refuses, "Invalid MIT-MAGIC-COOKIE-1 key"},
                      TRealCase{"a server with cookies, asked with none", true, TWay::Direct, "", TAnswer::Refuses,
                                "Authorization required, but no authorization protocol specified"},
                      TRealCase{"a forwarding, asked with its cookie", true, TWay::Forwarding, "own", TAnswer::Answers},
                      TRealCase{"a forwarding, asked with another", true, TWay::Forwarding, "real", TAnswer::Refuses},
                      TRealCase{"a forwarding, asked with none", true, TWay::Forwarding, "", TAnswer::Refuses},
                      TRealCase{"something else at the display's place", false, TWay::Foreign, "", TAnswer::Foreign}),
    CaseName());

// --- the watch of a batch run's display -----------------------------------------

enum class TDisplayFate {
  Answers, // it goes on answering
  Stopped, // it stops answering (SIGSTOP), the connection open
  Killed,  // it goes
  Refuses, // it refuses the watch's connection (a cookie the watch does not have)
};

struct TWatchCase {
  const char* name;
  TDisplayFate fate;
  // What the watch tells; nothing (Watched) where it is not to tell anything.
  std::optional<TDisplayWatch::TLoss> told;
};

class DisplayWatch : public ::testing::TestWithParam<TWatchCase> {};

// The watch makes its round trips on a connection of its own: the thread
// that made it waits here throughout and serves nothing, as an interface
// thread busy writing a large step, and the display is heard all the same.
TEST_P(DisplayWatch, HearsTheDisplayWhateverItsMakerDoesAndTellsItsLoss) {
  const TWatchCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString serverCookies = dir.filePath("server");
  ASSERT_TRUE(
      sessionfakes::WriteAuthorityFile(serverCookies, {{TXAuthority::Wild, "", "", TXAuthority::Cookie, RealCookie}}));
  TXvfb xvfb(c.fate == TDisplayFate::Refuses ? serverCookies : QString());
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  std::atomic<int> told{-1};
  std::atomic<int> tellings{0};
  // Short, so that the losses are told soon: a display answers a round trip
  // at once.
  const std::chrono::milliseconds bound{c.fate == TDisplayFate::Answers ? 20000 : 500};
  TDisplayWatch watch(
      XDisplayServer(xvfb.Display().toStdString(), {}),
      [&](TDisplayWatch::TLoss loss) {
        told = static_cast<int>(loss);
        ++tellings;
      },
      bound, std::chrono::milliseconds(20));
  const auto answered = [&](int count) { return WaitFor([&] { return watch.Answered() >= count; }, Nap); };
  switch (c.fate) {
  case TDisplayFate::Answers: ASSERT_TRUE(answered(10)) << watch.Answered(); break;
  case TDisplayFate::Stopped:
    ASSERT_TRUE(answered(1));
    xvfb.Stop();
    break;
  case TDisplayFate::Killed:
    ASSERT_TRUE(answered(1));
    EXPECT_FALSE(watch.Gone());
    xvfb.Kill();
    EXPECT_TRUE(WaitFor([&] { return watch.Gone(); }, Nap));
    break;
  case TDisplayFate::Refuses: EXPECT_FALSE(watch.Watching()); break;
  }
  if (c.told) {
    EXPECT_TRUE(WaitFor([&] { return told >= 0; }, Nap));
    EXPECT_EQ(told, static_cast<int>(*c.told));
  }
  xvfb.Continue();
  if (!c.told) {
    EXPECT_EQ(told, -1);
  }
  EXPECT_LE(tellings, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayWatch,
    ::testing::Values(TWatchCase{"a display that answers", TDisplayFate::Answers, std::nullopt},
                      TWatchCase{"a display that stops", TDisplayFate::Stopped, TDisplayWatch::TLoss::Silent},
                      TWatchCase{"a display that goes", TDisplayFate::Killed, TDisplayWatch::TLoss::Gone},
                      TWatchCase{"a display that refuses the watch", TDisplayFate::Refuses, std::nullopt}),
    CaseName());

struct TStageCase {
  const char* name;
  TBatchRunDisplay::TStage stage;
  int status;
  // What the line says of the run; empty: no line, the process is not ended.
  const char* left;
};

class BatchRunDisplayStage : public ::testing::TestWithParam<TStageCase> {};

// The whole server freezes at a stage of a batch run: the watch ends the run
// within its bound on one line that names the display and says what became
// of the run (with how to run it without a display where its work is not
// done), and a status that says whether it was done. A run whose window
// stays for the person at the screen is not ended.
TEST_P(BatchRunDisplayStage, EndsTheRunSayingWhatBecameOfIt) {
  const TStageCase& c = GetParam();
  TXvfb xvfb({}, true);
  if (xvfb.Display().isEmpty())
    GTEST_SKIP() << xvfb.WhyNot().toStdString();
  // The watch's connection, then the one that freezes the server.
  TRelayedDisplay display(xvfb, 2);
  ASSERT_TRUE(display.Listening());
  QProcess run;
  run.start(
      KESTOVAR_BATCH_DISPLAY_STAGE,
      {QString::number(display.Number()), QString::number(static_cast<int>(c.stage)), QString::fromUtf8("опыт_1.vzt")});
  ASSERT_TRUE(run.waitForFinished(20000)) << "the run waits on its display";
  const QString told = QString::fromLocal8Bit(run.readAllStandardError());
  EXPECT_TRUE(display.Frozen()) << "connections: " << display.Came();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << told.toStdString();
  EXPECT_EQ(run.exitCode(), c.status) << told.toStdString();
  const QString left = QString::fromUtf8(c.left);
  if (left.isEmpty()) {
    EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    return;
  }
  EXPECT_EQ(told.count('\n'), 1) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("экран \"") + display.Display() +
                            QString::fromUtf8("\" не отвечает 1 с: ") + left))
      << told.toStdString();
  EXPECT_EQ(told.contains(QString::fromUtf8("Рассчитайте проект без экрана:")), c.status != 0) << told.toStdString();
}

using TStage = TBatchRunDisplay::TStage;
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRunDisplayStage,
    ::testing::Values(TStageCase{"before the calculation", TStage::Starting, 1, "расчет не выполнен."},
                      TStageCase{"while it computes", TStage::Computing, 1, "расчет прерван, записанные шаги целы."},
                      TStageCase{"its result still to write", TStage::Finishing, 1,
                                 "расчет закончен, но его результат не записан; записанные шаги целы."},
                      TStageCase{"its work done", TStage::Done, 0,
                                 "расчет выполнен; программа закрыта, не дождавшись экрана."},
                      // The helper ends itself with 3 once nothing has ended it.
                      TStageCase{"its window left for the person", TStage::Attended, 3, ""}),
    CaseName());

} // namespace
} // namespace serverprobe
