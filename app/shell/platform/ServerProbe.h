#pragma once
// Whether a server of the session (a display, the message bus) answers, found
// within a bound before the toolkit connects to it. The toolkit's own
// connects wait without end for a server that takes the connection and never
// answers (a hung or stopped X server, a forwarding whose other end is gone)
// and for the system's connect timeout where a host drops packets. The probe
// goes where the toolkit's client library would go, in its order, and says
// what that library says first. A Wayland compositor or a message bus
// answers with any byte. An X display is asked with the authorization the
// client would send (an ssh forwarding closes a connection that brings none)
// and its answer is read as the client reads it: an acceptance, a refusal
// with its reason, or bytes that are no X server's. A hang-up on the setup
// is a refusal without a word, told with the authority file read for it.

#include "shell/platform/BoundedSocket.h"
#include "shell/platform/XAuthority.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TServerProbe {
public:
  using TClock = std::chrono::steady_clock;

  enum class TAnswer {
    Answers, // it answered (an X server: it accepted the client)
    Absent,  // nobody is there, or it hung up at once: the toolkit fails at once as well
    Silent,  // it took the connection, or the connect, and said nothing within the bound
    Unknown, // a server named in a way the probe does not read, or asked in a way it cannot: left to the toolkit
    Refuses, // an X server that refused the client (saying why, or hanging up): it refuses the toolkit too
    Foreign, // what answered at an X display's place is no X server
  };

  struct TReply {
    TAnswer answer = TAnswer::Absent;
    // A refusal's reason, as the server worded it.
    std::string reason;
    // A refusal without a word: the connection closed after the setup, as
    // an ssh forwarding closes it on a wrong or missing cookie.
    bool hungUp = false;
    // Of an X display asked: the authority file and what stood there, and
    // whether an entry of it was sent.
    TXAuthority::TFile authority = {};
    bool cookieSent = false;
  };

  // A place where the server may listen.
  struct TEndpoint {
    enum class TKind { Path, Abstract, Tcp };
    TKind kind;
    // The socket file, the abstract socket's name (without its leading zero
    // byte), or the host.
    std::string where;
    uint16_t port = 0;
  };

  // A server named in a way the probe does not read.
  TServerProbe() = default;
  // The places are tried in order until one takes the connection; the
  // greeting is what the client says first.
  TServerProbe(std::vector<TEndpoint> endpoints, std::string greeting);
  // An X display of that number, asked with the authorization of the file
  // (none where it is empty or has no entry for the display).
  TServerProbe(std::vector<TEndpoint> endpoints, unsigned xDisplayNumber, std::string authorityFile);

  bool Known() const { return known; }
  const std::vector<TEndpoint>& Endpoints() const { return endpoints; }

  // Asks the server, giving up at the deadline.
  TReply Ask(TClock::time_point deadline) const;
  // The same, keeping the connection in connection where the server answers.
  TReply Open(TClock::time_point deadline, TBoundedSocket& connection) const;

private:
  TReply Greet(const TBoundedSocket& socket, TClock::time_point deadline) const;
  TReply GreetX(const TBoundedSocket& socket, TClock::time_point deadline) const;

  bool known = false;
  std::vector<TEndpoint> endpoints;
  std::string greeting;
  bool xDisplay = false;
  unsigned xNumber = 0;
  std::string xAuthorityFile;
};
