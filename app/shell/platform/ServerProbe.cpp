#include "shell/platform/ServerProbe.h"

#include "shell/platform/XAuthority.h"
#include "shell/platform/XConnectionSetup.h"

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
using TReply = TServerProbe::TReply;

enum class TConnect { Connected, Refused, TimedOut };

// A connect that did not complete at once.
TConnect Completed(const TBoundedSocket& socket, TClock::time_point deadline) {
  if (socket.WaitFor(POLLOUT, deadline) == 0)
    return TConnect::TimedOut;
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(socket.Fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
    return TConnect::Refused;
  return TConnect::Connected;
}

TConnect ConnectLocal(const TEndpoint& endpoint, TClock::time_point deadline, TBoundedSocket& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const bool abstract = endpoint.kind == TEndpoint::TKind::Abstract;
  // An abstract name begins with a zero byte; a path ends with one.
  const size_t room = sizeof address.sun_path - 1;
  if (endpoint.where.size() > room)
    return TConnect::Refused;
  std::memcpy(address.sun_path + (abstract ? 1 : 0), endpoint.where.data(), endpoint.where.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + endpoint.where.size() + 1);
  socket.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.Fd() < 0)
    return TConnect::Refused;
  for (;;) {
    if (::connect(socket.Fd(), reinterpret_cast<const sockaddr*>(&address), size) == 0)
      return TConnect::Connected;
    if (errno == EINTR)
      continue;
    if (errno == EINPROGRESS)
      return Completed(socket, deadline);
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

TConnect ConnectTcp(const TEndpoint& endpoint, TClock::time_point deadline, TBoundedSocket& socket) {
  TLookup found;
  switch (LookUp(endpoint.where, endpoint.port, deadline, found)) {
  case TFound::TimedOut: return TConnect::TimedOut;
  case TFound::NotFound: return TConnect::Refused;
  case TFound::Found: break;
  }
  // The client tries the host's addresses in order, waiting at each.
  for (size_t i = 0; i < found.addresses.size(); ++i) {
    const auto* address = reinterpret_cast<const sockaddr*>(&found.addresses[i]);
    TBoundedSocket attempt(::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (attempt.Fd() < 0)
      continue;
    TConnect result = TConnect::Refused;
    if (::connect(attempt.Fd(), address, found.sizes[i]) == 0)
      result = TConnect::Connected;
    else if (errno == EINPROGRESS || errno == EINTR)
      result = Completed(attempt, deadline);
    if (result == TConnect::Refused)
      continue;
    socket = std::move(attempt);
    return result;
  }
  return TConnect::Refused;
}

TConnect Connect(const TEndpoint& endpoint, TClock::time_point deadline, TBoundedSocket& socket) {
  return endpoint.kind == TEndpoint::TKind::Tcp ? ConnectTcp(endpoint, deadline, socket)
                                                : ConnectLocal(endpoint, deadline, socket);
}

} // namespace

TServerProbe::TServerProbe(std::vector<TEndpoint> endpoints, std::string greeting)
    : known(true), endpoints(std::move(endpoints)), greeting(std::move(greeting)) {}

TServerProbe::TServerProbe(std::vector<TEndpoint> endpoints, unsigned xDisplayNumber, std::string authorityFile)
    : known(true), endpoints(std::move(endpoints)), xDisplay(true), xNumber(xDisplayNumber),
      xAuthorityFile(std::move(authorityFile)) {}

TServerProbe::TReply TServerProbe::Ask(TClock::time_point deadline) const {
  TBoundedSocket connection;
  return Open(deadline, connection);
}

TServerProbe::TReply TServerProbe::Open(TClock::time_point deadline, TBoundedSocket& connection) const {
  if (!known)
    return {TAnswer::Unknown, {}};
  for (const TEndpoint& endpoint : endpoints) {
    TBoundedSocket socket;
    switch (Connect(endpoint, deadline, socket)) {
    case TConnect::Refused: continue;
    case TConnect::TimedOut: return {TAnswer::Silent, {}};
    case TConnect::Connected: break;
    }
    const TReply reply = xDisplay ? GreetX(socket, deadline) : Greet(socket, deadline);
    if (reply.answer == TAnswer::Answers)
      connection = std::move(socket);
    return reply;
  }
  return {TAnswer::Absent, {}};
}

// Says the greeting and waits for the first byte of the answer.
TServerProbe::TReply TServerProbe::Greet(const TBoundedSocket& socket, TClock::time_point deadline) const {
  switch (socket.Send(greeting, deadline)) {
  case TBoundedSocket::TIo::Closed: return {TAnswer::Absent, {}};
  case TBoundedSocket::TIo::TimedOut: return {TAnswer::Silent, {}};
  case TBoundedSocket::TIo::Done: break;
  }
  std::string first;
  switch (socket.Receive(1, deadline, first)) {
  // Hung up without a word: the client learns so at once.
  case TBoundedSocket::TIo::Closed: return {TAnswer::Absent, {}};
  case TBoundedSocket::TIo::TimedOut: return {TAnswer::Silent, {}};
  case TBoundedSocket::TIo::Done: break;
  }
  return {TAnswer::Answers, {}};
}

// The X connection setup with the authorization the client would send to
// the server at the other end of this very socket. A hang-up after it is the
// server's, or a forwarding's, refusal of what it brought.
TServerProbe::TReply TServerProbe::GreetX(const TBoundedSocket& socket, TClock::time_point deadline) const {
  const std::optional<TXAuthority::TPeer> peer = TXAuthority::PeerOf(socket.Fd());
  // What the client would send cannot be known.
  if (!peer)
    return {TAnswer::Unknown, {}};
  const TXAuthority::TFound found = TXAuthority::Find(xAuthorityFile, *peer, xNumber);
  // That one needs DES: the toolkit's library is left to send it.
  if (found.entry && found.entry->name == TXAuthority::XdmAuthorization)
    return {TAnswer::Unknown, {}};
  switch (socket.Send(TXConnectionSetup::Request(found.entry), deadline)) {
  case TBoundedSocket::TIo::Closed: return {TAnswer::Absent, {}};
  case TBoundedSocket::TIo::TimedOut: return {TAnswer::Silent, {}};
  case TBoundedSocket::TIo::Done: break;
  }
  TReply reply = TXConnectionSetup::ReadAnswer(socket, deadline);
  reply.authority = found.file;
  reply.cookieSent = found.entry.has_value();
  return reply;
}
