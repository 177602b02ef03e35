// A batch run's display watch over the display at a TCP port of the
// loopback, with a bound of a second, at a stage of the run:
//
//   batch_display_stage <display number> <stage> <project>
//
// Once the watch has connected and the run has come to the stage (0 to 4,
// Starting to Attended), one more connection is made to the display, which
// a test's relay takes to freeze the whole server. The watch then ends the
// process as it ends a run, with its line and its status; a process it does
// not end exits with status 3 after five seconds.
#include "shell/platform/BatchRunDisplay.h"

#include <QString>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4)
    return 2;
  const int number = std::atoi(argv[1]);
  const auto port = static_cast<uint16_t>(6000 + number);
  const TServerProbe server({{TServerProbe::TEndpoint::TKind::Tcp, "127.0.0.1", port}}, static_cast<unsigned>(number),
                            std::string());
  using std::chrono::milliseconds;
  const TBatchRunDisplay display(server, QString("localhost:%1.0").arg(number), QString::fromLocal8Bit(argv[3]),
                                 milliseconds(1000), milliseconds(100));
  TBatchRunDisplay::Reached(static_cast<TBatchRunDisplay::TStage>(std::atoi(argv[2])));
  const int freezing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(freezing, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return 4;
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return 3;
}
