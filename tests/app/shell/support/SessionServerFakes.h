#pragma once
// Servers of a session as the tests of the start need them: one that takes
// connections and never says a word (an X server that hangs or is stopped, a
// forwarding whose other end is gone, a message bus whose daemon is stopped),
// and a real X server (Xvfb) that a test can kill under the program.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include <netinet/in.h>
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

// An X server of the test's own (Xvfb on a display number it picks itself),
// killed when the test says or when it goes.
class TXvfb {
public:
  TXvfb() {
    const QString program = QStandardPaths::findExecutable("Xvfb");
    if (program.isEmpty()) {
      why = "Xvfb is not installed";
      return;
    }
    // The number of the display goes to the output once the server takes clients.
    server.start(program, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"});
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
  void Kill() {
    if (server.state() == QProcess::NotRunning)
      return;
    server.kill();
    server.waitForFinished(10000);
  }

private:
  QProcess server;
  QString display;
  QString why;
};

} // namespace sessionfakes
