#pragma once
// The authorization an X client sends with its connection setup, found as
// libxcb finds it: an ssh X11 forwarding (or a server started with a cookie
// file) closes, or refuses, a connection that brings none. The entries are
// those of the file XAUTHORITY names, else of ~/.Xauthority; the one sent is
// the best of those that name the display as the client reaches it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>

class TXAuthority {
public:
  // How an entry names the host of its display.
  enum TFamily : uint16_t {
    Internet = 0,  // the 4 bytes of an IPv4 address
    Internet6 = 6, // the 16 bytes of an IPv6 address
    Local = 256,   // the host's name: a local socket, or TCP to this host's loopback
    Wild = 65535,  // any host
  };

  struct TEntry {
    uint16_t family = Wild;
    std::string address;
    std::string number; // the display's number in decimal; empty: any
    std::string name;   // "MIT-MAGIC-COOKIE-1"
    std::string data;   // the cookie
  };

  // The host of a display as the client reached it, named as entries name it.
  struct TPeer {
    uint16_t family = Local;
    std::string address;
  };

  // What stood at the file's name, for the user whose display refused what
  // was sent, and for the start, which keeps the toolkit off a file its
  // client library would wait on: only a regular file is read.
  enum class TFileState {
    Read,
    Unnamed,    // neither XAUTHORITY nor HOME names one
    Missing,    // nothing there
    Unreadable, // it could not be opened (error says why)
    Folder,
    Fifo,    // never waited on for a writer
    Device,  // whose read may wait (a terminal) or never end (/dev/zero)
    Special, // a socket, or the null device, which reads as nothing
  };

  struct TFile {
    std::string path;
    TFileState state = TFileState::Unnamed;
    int error = 0;
  };

  // What the file gave for a display.
  struct TFound {
    TFile file;
    std::optional<TEntry> entry;
  };

  // The authorizations the client knows, in its order of preference. The
  // second needs DES, which the program does not have: a display whose best
  // entry is of that kind is left to the toolkit.
  static inline const char* const XdmAuthorization = "XDM-AUTHORIZATION-1";
  static inline const char* const Cookie = "MIT-MAGIC-COOKIE-1";

  // XAUTHORITY (even empty, as the client takes it), else $HOME/.Xauthority;
  // empty where neither is set.
  static std::string FileName();
  // The entry sent for the display at the peer, from the file read whole as
  // the client library reads it: each entry a big-endian 16-bit family, then
  // address, number, name and data, each a big-endian 16-bit length and the
  // bytes, up to the end or the first one cut short. Only the best entry so
  // far is kept, whatever the file's size.
  static TFound Find(const std::string& path, const TPeer& peer, unsigned display);

  // The host of the server at the other end of the address; nothing for an
  // address of a family the client does not authorize.
  static std::optional<TPeer> PeerOf(const sockaddr* address, const std::string& hostName);
  // The same for a connected socket, with this machine's name.
  static std::optional<TPeer> PeerOf(int connectedSocket);
  static std::string HostName();

  // The entry sent for the display at the peer: among those whose family
  // and address match (a wild one matches any) and whose number is empty or
  // the display's, the first of the most preferred kind; none where none
  // matches.
  static std::optional<TEntry> Choose(const std::vector<TEntry>& entries, const TPeer& peer, unsigned display);
};
