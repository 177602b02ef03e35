#include "shell/platform/SessionServers.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TEndpoint = TServerProbe::TEndpoint;
using TKind = TEndpoint::TKind;

// D-Bus authentication opens with a zero byte; "AUTH" alone asks for the
// server's mechanisms, which it lists in its answer.
const std::string BusAuthRequest("\0AUTH\r\n", 7);
const uint16_t XTcpPort = 6000;

// Wayland's wl_display.sync (object 1, request 0, new callback 2), in the
// machine's byte order as the protocol has it: the compositor answers with
// the callback's done event.
std::string WaylandSyncRequest() {
  const uint32_t words[] = {1, (12u << 16) | 0u, 2};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

bool IsFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// "<number>" or "<number>.<number>": the display's number.
std::optional<unsigned> DisplayNumber(const std::string& text) {
  const std::string number = text.substr(0, text.find('.'));
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  if (number.size() < text.size()) {
    const std::string screen = text.substr(number.size() + 1);
    if (screen.empty() || screen.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
  }
  return static_cast<unsigned>(std::strtoul(number.c_str(), nullptr, 10));
}

// "%xx" escapes of a bus address's values.
std::string Unescaped(const std::string& value) {
  std::string plain;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size() && std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
      plain += static_cast<char>(std::strtoul(value.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      plain += value[i];
    }
  }
  return plain;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.push_back(text.substr(from));
  return parts;
}

// One address of the bus ("unix:path=/run/user/1000/bus,guid=…"); nothing
// where it is of a kind the probe does not read.
std::optional<TEndpoint> BusEndpoint(const std::string& address, const std::string& runtimeFolder) {
  const size_t colon = address.find(':');
  if (colon == std::string::npos)
    return std::nullopt;
  const std::string transport = address.substr(0, colon);
  std::string path, abstract, runtime, host = "localhost", port;
  for (const std::string& pair : Split(address.substr(colon + 1), ',')) {
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string key = pair.substr(0, equals);
    const std::string value = Unescaped(pair.substr(equals + 1));
    if (key == "path")
      path = value;
    else if (key == "abstract")
      abstract = value;
    else if (key == "runtime")
      runtime = value;
    else if (key == "host")
      host = value;
    else if (key == "port")
      port = value;
  }
  if (transport == "unix") {
    if (!path.empty())
      return TEndpoint{TKind::Path, path};
    if (!abstract.empty())
      return TEndpoint{TKind::Abstract, abstract};
    if (runtime == "yes" && !runtimeFolder.empty())
      return TEndpoint{TKind::Path, runtimeFolder + "/bus"};
    return std::nullopt;
  }
  if (transport == "tcp" && !port.empty() && port.find_first_not_of("0123456789") == std::string::npos &&
      port.size() <= 5)
    return TEndpoint{TKind::Tcp, host, static_cast<uint16_t>(std::strtoul(port.c_str(), nullptr, 10))};
  return std::nullopt;
}

} // namespace

TServerProbe XDisplayServer(const std::string& display, const std::string& authorityFile) {
  if (display.empty())
    return TServerProbe();
  // A name the client library cannot read: it fails at once.
  const auto unreadable = [&] { return TServerProbe({}, 0, authorityFile); };
  // A full path to the socket, the screen's number after it or not.
  if (display[0] == '/') {
    if (IsFile(display))
      return TServerProbe({{TKind::Path, display}}, 0, authorityFile);
    const size_t dot = display.rfind('.');
    if (dot != std::string::npos && IsFile(display.substr(0, dot)))
      return TServerProbe({{TKind::Path, display.substr(0, dot)}}, 0, authorityFile);
    return unreadable();
  }
  // [protocol/]host:display[.screen]
  const size_t slash = display.rfind('/');
  const std::string protocol = slash == std::string::npos ? std::string() : display.substr(0, slash);
  const std::string name = slash == std::string::npos ? display : display.substr(slash + 1);
  const size_t colon = name.rfind(':');
  const std::optional<unsigned> number =
      colon == std::string::npos ? std::nullopt : DisplayNumber(name.substr(colon + 1));
  if (!number || *number + XTcpPort > 65535)
    return unreadable();
  std::string host = name.substr(0, colon);
  // DECnet ("host::0") is not read here: left to the toolkit.
  if (!host.empty() && host.back() == ':')
    return TServerProbe();
  const auto port = static_cast<uint16_t>(XTcpPort + *number);
  if (protocol != "unix" && !host.empty() && host != "unix") {
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
      return unreadable();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    return TServerProbe({{TKind::Tcp, host, port}}, *number, authorityFile);
  }
  // The local socket: its abstract name first (Linux servers listen there),
  // then the file, then the local TCP port where nothing names the way.
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(*number);
  std::vector<TEndpoint> endpoints = {{TKind::Abstract, socket}, {TKind::Path, socket}};
  if (protocol.empty() && host.empty())
    endpoints.push_back({TKind::Tcp, "localhost", port});
  return TServerProbe(std::move(endpoints), *number, authorityFile);
}

TServerProbe WaylandServer(const std::string& display, const std::string& runtimeFolder) {
  const std::string name = display.empty() ? "wayland-0" : display;
  if (name[0] == '/')
    return TServerProbe({{TKind::Path, name}}, WaylandSyncRequest());
  // Without the runtime folder the client finds no socket and fails at once.
  if (runtimeFolder.empty())
    return TServerProbe({}, WaylandSyncRequest());
  return TServerProbe({{TKind::Path, runtimeFolder + "/" + name}}, WaylandSyncRequest());
}

TServerProbe SessionBusServer(const std::string& address, const std::string& runtimeFolder) {
  // Without an address the library takes the runtime folder's bus where it
  // is this user's socket (and starts a bus of its own otherwise).
  if (address.empty()) {
    const std::string bus = runtimeFolder + "/bus";
    struct stat status {};
    if (runtimeFolder.empty() || ::stat(bus.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != ::getuid())
      return TServerProbe();
    return TServerProbe({{TKind::Path, bus}}, BusAuthRequest);
  }
  std::vector<TEndpoint> endpoints;
  for (const std::string& one : Split(address, ';')) {
    if (one.empty())
      continue;
    const std::optional<TEndpoint> endpoint = BusEndpoint(one, runtimeFolder);
    // An address of another kind (launchd, autolaunch, a program to start)
    // may be the one the library ends up with: left to it.
    if (!endpoint)
      return TServerProbe();
    endpoints.push_back(*endpoint);
  }
  return TServerProbe(std::move(endpoints), BusAuthRequest);
}
