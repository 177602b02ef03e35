#pragma once
// Servers of a session as the tests of the start need them: one that takes
// connections and never says a word (an X server that hangs or is stopped, a
// forwarding whose other end is gone, a message bus whose daemon is stopped),
// a real X server (Xvfb, with a cookie file or without) that a test can stop
// or kill under the program, a forwarding that behaves as ssh's X11
// forwarding, a display passed on to a real one that shows the program's
// connections and freezes at one of them, something other than an X server
// at an X display's place, and a look at the windows an X display shows.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include "shell/platform/XAuthority.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sessionfakes {

// A listening socket that nobody accepts on: the system takes the client's
// connection into its queue, and nothing ever comes back.
class TSilentServer {
public:
  enum class TKind {
    XLocal,  // an X display's abstract socket ("@/tmp/.X11-unix/X<n>"), named ":<n>"
    XTcp,    // an X display's TCP port on 127.0.0.1 (6000 + n), named "127.0.0.1:<n>"
    BusPath, // a message bus at a socket file in the folder given, named "unix:path=…"
  };

  explicit TSilentServer(TKind kind, const QString& folder = {}) {
    for (int n = 4300; n < 4400 && fd < 0; ++n)
      Listen(kind, n, folder);
  }
  ~TSilentServer() {
    if (fd >= 0)
      ::close(fd);
    if (!socketFile.isEmpty())
      QFile::remove(socketFile);
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  bool Listening() const { return fd >= 0; }
  // The DISPLAY or DBUS_SESSION_BUS_ADDRESS that leads to it.
  const QString& Name() const { return name; }

private:
  void Listen(TKind kind, int n, const QString& folder) {
    const bool tcp = kind == TKind::XTcp;
    const int socket = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
      return;
    bool bound = false;
    if (tcp) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(6000 + n));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    } else {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // A display whose socket file is there is somebody's.
      const std::string path = kind == TKind::XLocal ? "/tmp/.X11-unix/X" + std::to_string(n)
                                                     : QFile::encodeName(QDir(folder).filePath("bus")).toStdString();
      if (kind == TKind::XLocal && QFileInfo::exists(QString::fromStdString(path))) {
        ::close(socket);
        return;
      }
      const size_t at = kind == TKind::XLocal ? 1 : 0;
      std::memcpy(address.sun_path + at, path.data(), std::min(path.size(), sizeof address.sun_path - 1 - at));
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
      bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), size) == 0;
      if (bound && kind == TKind::BusPath)
        socketFile = QString::fromStdString(path);
    }
    if (!bound || ::listen(socket, 64) != 0) {
      ::close(socket);
      return;
    }
    fd = socket;
    switch (kind) {
    case TKind::XLocal: name = QString(":%1").arg(n); break;
    case TKind::XTcp: name = QString("127.0.0.1:%1").arg(n); break;
    case TKind::BusPath: name = "unix:path=" + socketFile; break;
    }
  }

  int fd = -1;
  QString name;
  QString socketFile;
};

// The bytes of an authority file with the entries, as the X client
// libraries read them.
inline std::string AuthorityFileBytes(const std::vector<TXAuthority::TEntry>& entries) {
  std::string bytes;
  const auto number = [&](size_t value) {
    bytes += static_cast<char>((value >> 8) & 0xff);
    bytes += static_cast<char>(value & 0xff);
  };
  for (const TXAuthority::TEntry& entry : entries) {
    number(entry.family);
    for (const std::string* field : {&entry.address, &entry.number, &entry.name, &entry.data}) {
      number(field->size());
      bytes += *field;
    }
  }
  return bytes;
}

inline bool WriteAuthorityFile(const QString& path, const std::vector<TXAuthority::TEntry>& entries) {
  QFile file(path);
  const std::string bytes = AuthorityFileBytes(entries);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Cookies of other hosts' displays, about size bytes of them in a file: an
// authority file grown long, as one that gathered the sessions of many
// machines. None of them is for a display of this machine.
inline std::vector<TXAuthority::TEntry> OtherHostsCookies(size_t size) {
  std::vector<TXAuthority::TEntry> entries;
  for (size_t written = 0; written < size;) {
    TXAuthority::TEntry entry{TXAuthority::Local, "other-host-" + std::to_string(entries.size()) + ".invalid", "0",
                              TXAuthority::Cookie, std::string(16, '\x2a')};
    written += AuthorityFileBytes({entry}).size();
    entries.push_back(std::move(entry));
  }
  return entries;
}

// A cookie for the display of that number on this machine, as ssh and xauth
// write it: named by the host's name, reached by its socket or by TCP to the
// loopback.
inline TXAuthority::TEntry LocalCookie(const std::string& number, const std::string& cookie) {
  return {TXAuthority::Local, TXAuthority::HostName(), number, TXAuthority::Cookie, cookie};
}

// An X server of the test's own (Xvfb on a display number it picks itself),
// stopped, let go on and killed when the test says, killed when it goes.
// With a cookie file it lets in only the clients that bring a cookie of it.
// Its TCP port is open where asked (as for a display on another machine).
class TXvfb {
public:
  explicit TXvfb(const QString& cookieFile = {}, bool tcp = false) {
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty()) {
      why = "Xvfb is not installed";
      return;
    }
    // The number of the display goes to the output once the server takes
    // clients. Without its last client the server would reset, closing the
    // connections that come meanwhile: a test's own looks at it come and go.
    QStringList arguments = {"-displayfd", "1",         tcp ? "-listen" : "-nolisten", "tcp", "-noreset", "-screen",
                             "0",          "800x600x24"};
    if (!cookieFile.isEmpty())
      arguments << "-auth" << cookieFile;
    server.start(program, arguments);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QByteArray told;
    while (!told.contains('\n') && std::chrono::steady_clock::now() < until && server.state() != QProcess::NotRunning)
      if (server.waitForReadyRead(500))
        told += server.readAllStandardOutput();
    if (!told.contains('\n')) {
      why = "Xvfb did not start: " + QString::fromLocal8Bit(server.readAllStandardError());
      Kill();
      return;
    }
    display = ":" + QString::fromLatin1(told.trimmed());
  }
  ~TXvfb() { Kill(); }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // The display, empty where the server could not start (why says why).
  const QString& Display() const { return display; }
  const QString& WhyNot() const { return why; }
  // Its TCP port on the loopback, where it listens there.
  uint16_t Port() const { return static_cast<uint16_t>(6000 + display.mid(1).toInt()); }
  // As a server that hangs: it takes connections and answers nothing.
  void Stop() { Signal(SIGSTOP); }
  void Continue() { Signal(SIGCONT); }
  void Kill() {
    if (server.state() == QProcess::NotRunning)
      return;
    server.kill();
    server.waitForFinished(10000);
  }

private:
  void Signal(int signal) {
    if (server.state() != QProcess::NotRunning)
      ::kill(static_cast<pid_t>(server.processId()), signal);
  }

  QProcess server;
  QString display;
  QString why;
};

// Reads exactly size bytes from the client unless the server goes (stop
// readable) or the client hangs up first.
inline bool ReadClient(int client, int stop, size_t size, std::string& into) {
  char buffer[4096];
  while (size > 0) {
    pollfd watched[] = {{client, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(watched, 2, 10000) <= 0 || (watched[1].revents & POLLIN))
      return false;
    const ssize_t got = ::recv(client, buffer, std::min(sizeof buffer, size), 0);
    if (got <= 0)
      return false;
    into.append(buffer, static_cast<size_t>(got));
    size -= static_cast<size_t>(got);
  }
  return true;
}

// A server of the test's own that takes the clients of a listening socket
// and serves each on a thread of its own, until it goes.
class TServingSocket {
public:
  // serve(client, stop): stop becomes readable when the server goes; the
  // client is closed after it.
  using TServe = std::function<void(int client, int stop)>;

  TServingSocket(int listening, TServe serve)
      : listening(listening), stop(::eventfd(0, EFD_CLOEXEC)), serve(std::move(serve)) {
    acceptor = std::thread([this] { Accept(); });
  }
  ~TServingSocket() {
    const uint64_t one = 1;
    (void)!::write(stop, &one, sizeof one);
    acceptor.join();
    for (std::thread& client : clients)
      client.join();
    ::close(stop);
    ::close(listening);
  }
  TServingSocket(const TServingSocket&) = delete;
  TServingSocket& operator=(const TServingSocket&) = delete;

private:
  void Accept() {
    for (;;) {
      pollfd watched[] = {{listening, POLLIN, 0}, {stop, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN))
        return;
      const int client = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0)
        continue;
      clients.emplace_back([this, client] {
        serve(client, stop);
        ::close(client);
      });
    }
  }

  int listening;
  int stop;
  TServe serve;
  std::thread acceptor;
  std::vector<std::thread> clients;
};

// A socket listening where the X display of that number listens on this
// machine: its abstract socket, or its TCP port on the loopback. -1 where it
// is taken.
inline int ListenAsXDisplay(int number, bool tcp) {
  const int fd = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool bound = false;
  if (tcp) {
    const int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  } else {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // A display whose socket file is there is somebody's.
    bound = !QFileInfo::exists(QString::fromStdString(path)) &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                   static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())) == 0;
  }
  if (!bound || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A server at the first free display number from first on (of a hundred),
// listening as ListenAsXDisplay does, each client served by serve; number
// gets its number. Null where none was free.
inline std::unique_ptr<TServingSocket> ServeAsXDisplay(int first, bool tcp, int& number, TServingSocket::TServe serve) {
  for (int n = first; n < first + 100; ++n) {
    const int listening = ListenAsXDisplay(n, tcp);
    if (listening < 0)
      continue;
    number = n;
    return std::make_unique<TServingSocket>(listening, std::move(serve));
  }
  return nullptr;
}

inline void WaitForStop(int stop) {
  pollfd end{stop, POLLIN, 0};
  while (::poll(&end, 1, -1) < 0 && errno == EINTR) {
  }
}

// Sends all the bytes, false where the other end went.
inline bool SendAll(int to, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(to, bytes, size, MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    bytes += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// Passes on what comes from one end to the other until either hangs up or
// the server goes (stop readable). Once held is set, nothing more goes: the
// bytes wait where they are, as at a server that is stopped.
inline void Pump(int from, int to, int stop, const std::atomic<bool>* held) {
  char buffer[65536];
  for (;;) {
    pollfd watched[] = {{from, POLLIN, 0}, {stop, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN))
      break;
    if (held && *held) {
      WaitForStop(stop);
      break;
    }
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0 || !SendAll(to, buffer, static_cast<size_t>(got)))
      break;
  }
  // The other way ends with this one.
  ::shutdown(from, SHUT_RDWR);
  ::shutdown(to, SHUT_RDWR);
}

// Both ways, each on a thread of its own (either end may send while the
// other does), until either end hangs up or the server goes.
inline void Relay(int client, int server, int stop, const std::atomic<bool>* held = nullptr) {
  std::thread back([=] { Pump(server, client, stop, held); });
  Pump(client, server, stop, held);
  back.join();
}

// An X11 forwarding as ssh makes it (DISPLAY "localhost:<n>.0", TCP on the
// loopback): a client whose setup brings the forwarding's own cookie is put
// through to the real display, the real cookie put in its place; any other
// connection is closed without a word. The display, listening on TCP, is
// reached there, as one on another machine: it lets the client share no
// memory with it, as it would not through ssh.
class TX11Forwarding {
public:
  TX11Forwarding(const TXvfb& display, std::string ownCookie, std::string realCookie)
      : port(display.Port()), ownCookie(std::move(ownCookie)), realCookie(std::move(realCookie)) {
    serving = ServeAsXDisplay(4400, true, number, [this](int client, int stop) { Forward(client, stop); });
  }

  bool Listening() const { return serving != nullptr; }
  QString Display() const { return QString("localhost:%1.0").arg(number); }
  std::string Number() const { return std::to_string(number); }

private:
  static size_t Padded(size_t size) { return (size + 3) / 4 * 4; }
  static size_t Little16(const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  }

  void Forward(int client, int stop) const {
    std::string setup;
    if (!ReadClient(client, stop, 12, setup) || setup[0] != 'l')
      return;
    const size_t nameSize = Little16(setup, 6);
    const size_t dataSize = Little16(setup, 8);
    std::string authorization;
    if (!ReadClient(client, stop, Padded(nameSize) + Padded(dataSize), authorization))
      return;
    // "X11 connection rejected because of wrong authentication."
    if (authorization.substr(0, nameSize) != TXAuthority::Cookie ||
        authorization.substr(Padded(nameSize), dataSize) != ownCookie)
      return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      setup[8] = static_cast<char>(realCookie.size());
      setup[9] = 0;
      const std::string real = setup + authorization.substr(0, Padded(nameSize)) + realCookie +
                               std::string(Padded(realCookie.size()) - realCookie.size(), '\0');
      if (::send(server, real.data(), real.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(real.size()))
        Relay(client, server, stop);
    }
    ::close(server);
  }

  uint16_t port;
  std::string ownCookie;
  std::string realCookie;
  int number = 0;
  std::unique_ptr<TServingSocket> serving;
};

// A display of its own number that passes every connection on to a real
// one, counting those it passes: the program's connections come and go
// where a test sees them. It is reached by TCP and reaches the display so,
// as a display on another machine: no file descriptor goes either way,
// which it could not pass on. Where told, the connection of that number
// freezes the whole server, as a server stopped at that moment would be:
// from then on nothing goes either way on any connection, old or new, and
// new ones are taken and never answered.
class TRelayedDisplay {
public:
  // freezingConnection: 1 for the first connection, 0 for none. The display
  // listens on TCP.
  explicit TRelayedDisplay(const TXvfb& display, int freezingConnection = 0)
      : target(display.Port()), freezeAt(freezingConnection) {
    serving = ServeAsXDisplay(4600, true, number, [this](int client, int stop) { Serve(client, stop); });
  }

  bool Listening() const { return serving != nullptr; }
  QString Display() const { return QString("localhost:%1.0").arg(number); }
  int Number() const { return number; }
  // The connections that came, and those being passed on now.
  int Came() const { return came; }
  int Open() const { return open; }
  bool Frozen() const { return frozen; }

private:
  void Serve(int client, int stop) {
    if (++came == freezeAt)
      frozen = true;
    if (frozen) {
      WaitForStop(stop);
      return;
    }
    const int server = ConnectTo(target);
    if (server < 0)
      return;
    ++open;
    Relay(client, server, stop, &frozen);
    --open;
    ::close(server);
  }
  // The display's TCP port on the loopback.
  static int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  uint16_t target;
  int freezeAt;
  int number = 0;
  std::atomic<int> came{0};
  std::atomic<int> open{0};
  std::atomic<bool> frozen{false};
  std::unique_ptr<TServingSocket> serving;
};

// Something other than an X server at a local X display's place (a web
// server a forwarded port ended up at): it answers the setup with words of
// its own and hangs up.
class TForeignServer {
public:
  TForeignServer() {
    serving = ServeAsXDisplay(4500, false, number, [](int client, int stop) {
      std::string said;
      if (ReadClient(client, stop, 12, said)) {
        const std::string answer = "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
    });
  }

  bool Listening() const { return serving != nullptr; }
  QString Display() const { return QString(":%1").arg(number); }

private:
  int number = 0;
  std::unique_ptr<TServingSocket> serving;
};

// Whether the X display shows a window of the process, mapped and viewable:
// a program that took its display for no display shows none there. The
// display is asked with the cookie (none where it is empty).
inline bool ShowsWindowOf(const QString& display, const std::string& cookie, qint64 process) {
  std::string name = TXAuthority::Cookie;
  std::string data = cookie;
  xcb_auth_info_t authorization{static_cast<int>(name.size()), name.data(), static_cast<int>(data.size()), data.data()};
  xcb_connection_t* connection = xcb_connect_to_display_with_auth_info(
      display.toLocal8Bit().constData(), cookie.empty() ? nullptr : &authorization, nullptr);
  bool shown = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char pidName[] = "_NET_WM_PID";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> pid(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof pidName - 1, pidName), nullptr),
        &std::free);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr), &std::free);
    const xcb_window_t* windows = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; pid && pid->atom != XCB_ATOM_NONE && i < (tree ? xcb_query_tree_children_length(tree.get()) : 0);
         ++i) {
      std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
          xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, windows[i]), nullptr),
          &std::free);
      std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> owner(
          xcb_get_property_reply(
              connection, xcb_get_property(connection, 0, windows[i], pid->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
          &std::free);
      if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && owner &&
          xcb_get_property_value_length(owner.get()) == 4 &&
          *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == static_cast<uint32_t>(process))
        shown = true;
    }
  }
  xcb_disconnect(connection);
  return shown;
}

} // namespace sessionfakes
