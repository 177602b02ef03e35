#include "shell/platform/XConnectionSetup.h"

namespace {

using TAnswer = TServerProbe::TAnswer;
using TIo = TBoundedSocket::TIo;

// What the first byte of the server's answer says.
enum TSetupStatus : unsigned char { SetupFailed = 0, SetupSuccess = 1, SetupAuthenticate = 2 };

const uint16_t XProtocolMajor = 11;

void PutLittle16(std::string& bytes, size_t value) {
  bytes += static_cast<char>(value & 0xff);
  bytes += static_cast<char>((value >> 8) & 0xff);
}

size_t Little16(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]) | (static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8);
}

std::string Padded(const std::string& bytes) { return bytes + std::string((4 - bytes.size() % 4) % 4, '\0'); }

// The server's words without the padding and line ends after them.
std::string Reason(std::string text) {
  const size_t end = text.find_last_not_of(std::string("\0\r\n ", 4));
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

} // namespace

std::string TXConnectionSetup::Request(const std::optional<TXAuthority::TEntry>& authorization) {
  const std::string name = authorization ? authorization->name : std::string();
  const std::string data = authorization ? authorization->data : std::string();
  std::string request("l\0", 2);
  PutLittle16(request, XProtocolMajor);
  PutLittle16(request, 0);
  PutLittle16(request, name.size());
  PutLittle16(request, data.size());
  PutLittle16(request, 0);
  return request + Padded(name) + Padded(data);
}

TServerProbe::TReply TXConnectionSetup::ReadAnswer(const TBoundedSocket& socket,
                                                   TBoundedSocket::TClock::time_point deadline) {
  std::string header;
  switch (socket.Receive(8, deadline, header)) {
  case TIo::TimedOut: return {TAnswer::Silent, {}};
  // Closed without a word on the setup: refused, as an ssh forwarding refuses
  // a wrong or missing cookie.
  case TIo::Closed:
    return header.empty() ? TServerProbe::TReply{.answer = TAnswer::Refuses, .reason = {}, .hungUp = true}
                          : TServerProbe::TReply{TAnswer::Foreign, {}};
  case TIo::Done: break;
  }
  const auto status = static_cast<unsigned char>(header[0]);
  // "authenticate" leaves the version out.
  if (status > SetupAuthenticate || (status != SetupAuthenticate && Little16(header, 2) != XProtocolMajor))
    return {TAnswer::Foreign, {}};
  // The client reads the whole answer before it decides.
  std::string rest;
  switch (socket.Receive(4 * Little16(header, 6), deadline, rest)) {
  case TIo::TimedOut: return {TAnswer::Silent, {}};
  case TIo::Closed: return {TAnswer::Foreign, {}};
  case TIo::Done: break;
  }
  if (status == SetupSuccess)
    return {TAnswer::Answers, {}};
  // A refusal names its reason's length; a request for more authentication
  // fills its answer with the reason.
  const auto said = static_cast<unsigned char>(header[1]);
  return {TAnswer::Refuses, Reason(status == SetupFailed ? rest.substr(0, said) : rest)};
}
