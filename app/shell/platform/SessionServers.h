#pragma once
// The servers of the session that the toolkit connects to as it starts, found
// as their client libraries find them: the X display (libxcb's reading of
// DISPLAY or "-display"), the Wayland display (libwayland's of
// WAYLAND_DISPLAY) and the session message bus (libdbus's of
// DBUS_SESSION_BUS_ADDRESS), each with the first words its client says.

#include "shell/platform/ServerProbe.h"

#include <string>

// ":0", "unix:0", "host:0.1", "tcp/host:0", "[::1]:0", "/path/to/socket";
// asked with the display's entry in the authority file (TXAuthority::FileName),
// none where that is empty.
TServerProbe XDisplayServer(const std::string& display, const std::string& authorityFile);
// "wayland-0" in the runtime folder, or a full path; empty: "wayland-0".
TServerProbe WaylandServer(const std::string& display, const std::string& runtimeFolder);
// "unix:path=…", "unix:abstract=…", "unix:runtime=yes", "tcp:host=…,port=…", several
// separated by ";", tried in order; empty: the runtime folder's "bus" where it
// is this user's socket.
TServerProbe SessionBusServer(const std::string& address, const std::string& runtimeFolder);
