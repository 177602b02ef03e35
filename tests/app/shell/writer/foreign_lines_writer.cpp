// A process that takes its error output over as a batch run does, writes on
// it as a library or a driver would, and ends in the way asked:
//
//   foreign_lines_writer <lead> <end> <write>...
//
// Each write is written as it stands (no line feed added), "@wait" waits for
// a byte on the standard input instead. The end is one of "exit" (an exit
// with status 3), "_exit" (the same without exit handlers, as a library's
// handler may end), "fault" (a write where no page is), "segv" and "abort" (the
// signal raised), or "start:<command>" (the shell command started as the
// program starts the office program, "%pid" in it this process's id; then
// an exit with status 0).
#include "data/qt/ErrorOutput.h"
#include "shell/platform/ForeignLines.h"

#include <QProcess>
#include <QString>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void Write(const char* bytes) {
  for (size_t size = std::strlen(bytes); size > 0;) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, size);
    if (written <= 0)
      std::_Exit(4);
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}

void WaitForAByte() {
  char byte = 0;
  if (::read(STDIN_FILENO, &byte, 1) != 1)
    std::_Exit(5);
}

[[noreturn]] void End(const std::string& way) {
  if (way == "exit")
    std::exit(3);
  if (way == "_exit")
    ::_exit(3);
  if (way == "fault") {
    // Not 0, which a sanitizer's check of null pointers would take before
    // the fault: no page is there either.
    volatile uintptr_t nowhere = 16;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
  }
  if (way == "segv")
    std::raise(SIGSEGV);
  if (way == "abort")
    std::abort();
  const std::string start = "start:";
  if (way.rfind(start, 0) == 0) {
    QString command = QString::fromStdString(way.substr(start.size()));
    command.replace("%pid", QString::number(::getpid()));
    std::exit(QProcess::startDetached("/bin/sh", {"-c", command}) ? 0 : 6);
  }
  std::_Exit(7);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  TErrorOutput::SetLead(QString::fromLocal8Bit(argv[1]));
  TForeignLines::Catch();
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "@wait") == 0)
      WaitForAByte();
    else
      Write(argv[i]);
  }
  End(argv[2]);
}
