#pragma once
// The process that writes out what others write on a batch run's error
// output. It is a process of its own, not a thread of the program's, so that
// it outlives the program: lines written just before the program dies at
// once (a fault, an abort, an exit from a library) still come out, and so do
// those of a program the run started (the office program, the desktop's
// opener), which keeps writing on the same pipe after the run has ended. It
// ends when the pipe's last writer has closed it.
//
// The program talks to it over a socket of messages: a request asks it to
// write out everything in the pipe now, a line without its end too, and it
// answers with the request's number once that is done.

#include <cstddef>
#include <cstdint>

class TForeignLineRelay {
public:
  // A request: its kind, then its number (4 bytes as the machine holds them),
  // then, for WriteOutLed, the lead of the lines from now on.
  static constexpr char WriteOut = 'W';
  static constexpr char WriteOutLed = 'L';
  static constexpr size_t RequestHead = 1 + sizeof(uint32_t);
  // A lead longer than this is not sent; the one there was stays.
  static constexpr size_t LongestLead = 8192;

  // Writes the bytes whole where the output takes them, async-signal-safe: a
  // full or closed output only loses them.
  static void WriteAll(int fd, const char* bytes, size_t size);

  // Runs in a process just forked off: keeps only the pipe's reading end,
  // the real error output and its end of the socket, writes each line that
  // comes through the pipe there with the lead, and ends the process at the
  // pipe's end. Never returns.
  [[noreturn]] static void Run(int pipeEnd, int realOutput, int control, const char* lead, size_t leadSize);
};
