#include "shell/platform/ServerProbe.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TAnswer = TServerProbe::TAnswer;
using TClock = TServerProbe::TClock;
using TEndpoint = TServerProbe::TEndpoint;

// A socket closed when it goes.
struct TSocket {
  explicit TSocket(int descriptor = -1) : fd(descriptor) {}
  ~TSocket() {
    if (fd >= 0)
      ::close(fd);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int fd;
};

// Milliseconds left until the deadline, for poll.
int Left(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
}

// Waits for the events on the socket until the deadline: the events that
// came, 0 when none did.
short WaitFor(int fd, short events, TClock::time_point deadline) {
  for (;;) {
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, Left(deadline));
    if (ready > 0)
      return watched.revents;
    if (ready == 0 || errno != EINTR)
      return 0;
  }
}

enum class TConnect { Connected, Refused, TimedOut };

// A connect that did not complete at once.
TConnect Completed(int fd, TClock::time_point deadline) {
  if (WaitFor(fd, POLLOUT, deadline) == 0)
    return TConnect::TimedOut;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
    return TConnect::Refused;
  return TConnect::Connected;
}

TConnect ConnectLocal(const TEndpoint& endpoint, TClock::time_point deadline, TSocket& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool abstract = endpoint.kind == TEndpoint::TKind::Abstract;
  // An abstract name begins with a zero byte; a path ends with one.
  const size_t room = sizeof address.sun_path - 1;
  if (endpoint.where.size() > room)
    return TConnect::Refused;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), endpoint.where.data(), endpoint.where.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.where.size() + 1);
  socket.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket.fd < 0)
    return TConnect::Refused;
  for (;;) {
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
      return TConnect::Connected;
    if (errno == EINTR)
      continue;
    if (errno == EINPROGRESS)
      return Completed(socket.fd, deadline);
    // A server that takes no more connections (stopped, its queue full):
    // a client's blocking connect waits there.
    if (errno != EAGAIN)
      return TConnect::Refused;
    if (TClock::now() >= deadline)
      return TConnect::TimedOut;
    std::this_thread::sleep_for(std::min<TClock::duration>(std::chrono::milliseconds(20), deadline - TClock::now()));
  }
}

// A host's addresses, looked up on a thread of their own: a name server that
// does not answer holds the lookup for the resolver's own timeouts. The
// lookup ends on its own after the probe gave up on it.
struct TLookup {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<sockaddr_storage> addresses;
  std::vector<socklen_t> sizes;
};

enum class TFound { Found, NotFound, TimedOut };

TFound LookUp(const std::string& host, uint16_t port, TClock::time_point deadline, TLookup& result) {
  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int failed = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    const std::lock_guard<std::mutex> lock(lookup->mutex);
    for (addrinfo* at = failed ? nullptr : found; at; at = at->ai_next) {
      sockaddr_storage address{};
      std::memcpy(&address, at->ai_addr, std::min<size_t>(at->ai_addrlen, sizeof address));
      lookup->addresses.push_back(address);
      lookup->sizes.push_back(at->ai_addrlen);
    }
    if (found)
      ::freeaddrinfo(found);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
    return TFound::TimedOut;
  result.addresses = lookup->addresses;
  result.sizes = lookup->sizes;
  return result.addresses.empty() ? TFound::NotFound : TFound::Found;
}

TConnect ConnectTcp(const TEndpoint& endpoint, TClock::time_point deadline, TSocket& socket) {
  TLookup found;
  switch (LookUp(endpoint.where, endpoint.port, deadline, found)) {
  case TFound::TimedOut: return TConnect::TimedOut;
  case TFound::NotFound: return TConnect::Refused;
  case TFound::Found: break;
  }
  // The client tries the host's addresses in order, waiting at each.
  for (size_t i = 0; i < found.addresses.size(); ++i) {
    const auto* address = reinterpret_cast<const sockaddr*>(&found.addresses[i]);
    TSocket attempt(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (attempt.fd < 0)
      continue;
    TConnect result = TConnect::Refused;
    if (::connect(attempt.fd, address, found.sizes[i]) == 0)
      result = TConnect::Connected;
    else if (errno == EINPROGRESS || errno == EINTR)
      result = Completed(attempt.fd, deadline);
    if (result == TConnect::Refused)
      continue;
    std::swap(socket.fd, attempt.fd);
    return result;
  }
  return TConnect::Refused;
}

TConnect Connect(const TEndpoint& endpoint, TClock::time_point deadline, TSocket& socket) {
  return endpoint.kind == TEndpoint::TKind::Tcp ? ConnectTcp(endpoint, deadline, socket)
                                                : ConnectLocal(endpoint, deadline, socket);
}

// Says the greeting and waits for the first byte of the answer.
TAnswer Greet(int fd, const std::string& greeting, TClock::time_point deadline) {
  for (size_t sent = 0; sent < greeting.size();) {
    const ssize_t now = ::send(fd, greeting.data() + sent, greeting.size() - sent, MSG_NOSIGNAL);
    if (now > 0) {
      sent += static_cast<size_t>(now);
      continue;
    }
    if (now < 0 && errno == EINTR)
      continue;
    if (now < 0 && errno != EAGAIN)
      return TAnswer::Absent;
    if (WaitFor(fd, POLLOUT, deadline) == 0)
      return TAnswer::Silent;
  }
  if (WaitFor(fd, POLLIN, deadline) == 0)
    return TAnswer::Silent;
  char first = 0;
  for (;;) {
    const ssize_t got = ::recv(fd, &first, 1, 0);
    if (got > 0)
      return TAnswer::Answers;
    if (got < 0 && errno == EINTR)
      continue;
    // Hung up without a word: the client learns so at once.
    return TAnswer::Absent;
  }
}

} // namespace

TServerProbe::TServerProbe(std::vector<TEndpoint> endpoints, std::string greeting)
    : known(true), endpoints(std::move(endpoints)), greeting(std::move(greeting)) {}

TServerProbe::TAnswer TServerProbe::Ask(TClock::time_point deadline) const {
  if (!known)
    return TAnswer::Unknown;
  for (const TEndpoint& endpoint : endpoints) {
    TSocket socket;
    switch (Connect(endpoint, deadline, socket)) {
    case TConnect::Refused: continue;
    case TConnect::TimedOut: return TAnswer::Silent;
    case TConnect::Connected: return Greet(socket.fd, greeting, deadline);
    }
  }
  return TAnswer::Absent;
}
