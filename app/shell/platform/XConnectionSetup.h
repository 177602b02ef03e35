#pragma once
// The X connection setup as the client library says it: the first words on
// a connection to an X display, with the authorization the client would
// send, and the server's answer to them, read whole (the connection can carry
// requests after an acceptance).

#include "shell/platform/BoundedSocket.h"
#include "shell/platform/ServerProbe.h"
#include "shell/platform/XAuthority.h"

#include <optional>
#include <string>

class TXConnectionSetup {
public:
  // Least significant byte first, protocol 11.0, with the authorization's
  // name and data (each padded to 4 bytes), or without one.
  static std::string Request(const std::optional<TXAuthority::TEntry>& authorization);
  // The answer by the deadline: Answers where the server accepted the client,
  // Refuses with its reason ("failed" or "authenticate") or where it hung up
  // without a word, Foreign for bytes that are no such answer, Silent.
  static TServerProbe::TReply ReadAnswer(const TBoundedSocket& socket, TBoundedSocket::TClock::time_point deadline);
};
