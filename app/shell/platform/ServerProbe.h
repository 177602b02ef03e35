#pragma once
// Whether a server of the session (a display, the message bus) answers, found
// within a bound before the toolkit connects to it. The toolkit's own
// connects wait without end for a server that takes the connection and never
// answers (a hung or stopped X server, a forwarding whose other end is gone)
// and for the system's connect timeout where a host drops packets. The probe
// goes where the toolkit's client library would go, in its order, says what
// that library says first, and waits for the first byte of any answer: a
// refusal of the server (no authorization) is an answer too.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class TServerProbe {
public:
  using TClock = std::chrono::steady_clock;

  enum class TAnswer {
    Answers, // it answered
    Absent,  // nobody is there, or it hung up at once: the toolkit fails at once as well
    Silent,  // it took the connection, or the connect, and said nothing within the bound
    Unknown, // a server named in a way the probe does not read: left to the toolkit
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

  bool Known() const { return known; }
  const std::vector<TEndpoint>& Endpoints() const { return endpoints; }
  const std::string& Greeting() const { return greeting; }

  // Asks the server, giving up at the deadline.
  TAnswer Ask(TClock::time_point deadline) const;

private:
  bool known = false;
  std::vector<TEndpoint> endpoints;
  std::string greeting;
};
