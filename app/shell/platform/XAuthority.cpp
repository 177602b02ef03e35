#include "shell/platform/XAuthority.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TEntry = TXAuthority::TEntry;
using TFileState = TXAuthority::TFileState;
using TStream = std::unique_ptr<FILE, int (*)(FILE*)>;

// The null device reads as an empty file: a name for no cookies at all.
bool IsNullDevice(const struct stat& status) {
  struct stat null {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == status.st_rdev;
}

// The file at its name where it is a regular file, the state of its name
// told either way. A FIFO opens at once without a writer, and is never read.
TStream Open(TXAuthority::TFile& file) {
  TStream none(nullptr, &std::fclose);
  if (file.path.empty()) {
    file.state = TFileState::Unnamed;
    return none;
  }
  const int fd = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    file.error = errno;
    file.state = errno == ENOENT || errno == ENOTDIR ? TFileState::Missing : TFileState::Unreadable;
    return none;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    file.error = errno;
    file.state = TFileState::Unreadable;
  } else if (S_ISDIR(status.st_mode)) {
    file.state = TFileState::Folder;
  } else if (S_ISFIFO(status.st_mode)) {
    file.state = TFileState::Fifo;
  } else if ((S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) && !IsNullDevice(status)) {
    file.state = TFileState::Device;
  } else if (!S_ISREG(status.st_mode)) {
    file.state = TFileState::Special;
  } else if (FILE* stream = ::fdopen(fd, "rb")) {
    file.state = TFileState::Read;
    return TStream(stream, &std::fclose);
  } else {
    file.error = errno;
    file.state = TFileState::Unreadable;
  }
  ::close(fd);
  return none;
}

// The file's big-endian fields.
bool ReadNumber(FILE* stream, uint16_t& value) {
  std::array<unsigned char, 2> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size())
    return false;
  value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
  return true;
}

bool ReadCounted(FILE* stream, std::string& value) {
  uint16_t size = 0;
  if (!ReadNumber(stream, size))
    return false;
  value.resize(size);
  return size == 0 || std::fread(value.data(), 1, size, stream) == size;
}

// An entry whole; none at the end or where it is cut short.
bool ReadEntry(FILE* stream, TEntry& entry) {
  return ReadNumber(stream, entry.family) && ReadCounted(stream, entry.address) && ReadCounted(stream, entry.number) &&
         ReadCounted(stream, entry.name) && ReadCounted(stream, entry.data);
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

// Whether the entry is sent rather than best, the one chosen so far.
bool Better(const TEntry& entry, const std::optional<TEntry>& best, const TXAuthority::TPeer& peer,
            const std::string& number) {
  const bool host = entry.family == TXAuthority::Wild || (entry.family == peer.family && entry.address == peer.address);
  const bool numbered = entry.number.empty() || entry.number == number;
  const int preference = Preference(entry.name);
  return host && numbered && preference >= 0 && (!best || preference < Preference(best->name));
}

} // namespace

std::string TXAuthority::FileName() {
  if (const char* named = std::getenv("XAUTHORITY"))
    return named;
  const char* home = std::getenv("HOME");
  return home ? std::string(home) + "/.Xauthority" : std::string();
}

TXAuthority::TFound TXAuthority::Find(const std::string& path, const TPeer& peer, unsigned display) {
  TFound found;
  found.file.path = path;
  const TStream stream = Open(found.file);
  if (!stream)
    return found;
  const std::string number = std::to_string(display);
  TEntry entry;
  while (ReadEntry(stream.get(), entry)) {
    if (!Better(entry, found.entry, peer, number))
      continue;
    found.entry = entry;
    // None is preferred to it: the client reads no further.
    if (Preference(entry.name) == 0)
      break;
  }
  return found;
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
  for (const TEntry& entry : entries)
    if (Better(entry, best, peer, number))
      best = entry;
  return best;
}
