#include "shell/platform/XAuthority.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reader of the file's big-endian fields.
class TAuthorityFields {
public:
  explicit TAuthorityFields(const std::string& bytes) : bytes(bytes) {}
  bool AtEnd() const { return at >= bytes.size(); }
  bool Number(uint16_t& value) {
    if (bytes.size() - at < 2)
      return false;
    value =
        static_cast<uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]));
    at += 2;
    return true;
  }
  bool Counted(std::string& value) {
    uint16_t size = 0;
    if (!Number(size) || bytes.size() - at < size)
      return false;
    value = bytes.substr(at, size);
    at += size;
    return true;
  }

private:
  const std::string& bytes;
  size_t at = 0;
};

std::string ReadBounded(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return {};
  std::string bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    char buffer[8192];
    while (bytes.size() < TXAuthority::MaxFileSize) {
      const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, TXAuthority::MaxFileSize - bytes.size()));
      if (got > 0)
        bytes.append(buffer, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR)
        break;
    }
  }
  ::close(fd);
  return bytes;
}

// The kinds of authorization in the client's order of preference; an entry
// of another kind is never sent.
int Preference(const std::string& name) {
  if (name == TXAuthority::XdmAuthorization)
    return 0;
  if (name == TXAuthority::Cookie)
    return 1;
  return -1;
}

} // namespace

std::string TXAuthority::FileName() {
  if (const char* named = std::getenv("XAUTHORITY"))
    return named;
  const char* home = std::getenv("HOME");
  return home ? std::string(home) + "/.Xauthority" : std::string();
}

std::vector<TXAuthority::TEntry> TXAuthority::Read(const std::string& path) {
  std::vector<TEntry> entries;
  if (path.empty())
    return entries;
  const std::string bytes = ReadBounded(path);
  TAuthorityFields fields(bytes);
  while (!fields.AtEnd()) {
    TEntry entry;
    if (!fields.Number(entry.family) || !fields.Counted(entry.address) || !fields.Counted(entry.number) ||
        !fields.Counted(entry.name) || !fields.Counted(entry.data))
      break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<TXAuthority::TPeer> TXAuthority::PeerOf(const sockaddr* address, const std::string& hostName) {
  const TPeer local{Local, hostName};
  switch (address->sa_family) {
  case AF_UNIX: return local;
  case AF_INET: {
    const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
    if (inet->sin_addr.s_addr == htonl(INADDR_LOOPBACK))
      return local;
    return TPeer{Internet, std::string(reinterpret_cast<const char*>(&inet->sin_addr), 4)};
  }
  case AF_INET6: {
    const in6_addr& inet6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&inet6))
      return local;
    // An IPv4 address in IPv6 form is named as IPv4.
    if (IN6_IS_ADDR_V4MAPPED(&inet6)) {
      sockaddr_in inet{};
      inet.sin_family = AF_INET;
      std::memcpy(&inet.sin_addr, inet6.s6_addr + 12, 4);
      return PeerOf(reinterpret_cast<const sockaddr*>(&inet), hostName);
    }
    return TPeer{Internet6, std::string(reinterpret_cast<const char*>(inet6.s6_addr), 16)};
  }
  default: return std::nullopt;
  }
}

std::optional<TXAuthority::TPeer> TXAuthority::PeerOf(int connectedSocket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(connectedSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return std::nullopt;
  return PeerOf(reinterpret_cast<const sockaddr*>(&address), HostName());
}

std::string TXAuthority::HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0)
    return {};
  return name.data();
}

std::optional<TXAuthority::TEntry> TXAuthority::Choose(const std::vector<TEntry>& entries, const TPeer& peer,
                                                       unsigned display) {
  const std::string number = std::to_string(display);
  std::optional<TEntry> best;
  for (const TEntry& entry : entries) {
    const bool host = entry.family == Wild || (entry.family == peer.family && entry.address == peer.address);
    const bool numbered = entry.number.empty() || entry.number == number;
    const int preference = Preference(entry.name);
    if (host && numbered && preference >= 0 && (!best || preference < Preference(best->name)))
      best = entry;
  }
  return best;
}
