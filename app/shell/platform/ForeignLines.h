#pragma once
// What others write on a batch run's error output. The X library writes its
// own lines straight there ("XIO: fatal IO error…" when its display dies,
// "Authorization required…" when it is refused), and so may a driver; runs
// that share one error output are told apart by the lead of every line. So
// from the start of a batch run the error output is a pipe, and a relay
// process (TForeignLineRelay) writes each line that comes through it out
// with the run's lead.
//
// The relay outlives the program: the lines a library writes just before the
// program dies at once are the ones that say why, and a program the run
// starts (the office program, the desktop's opener) writes on the same pipe
// after the run has ended. It ends when the pipe's last writer has closed
// it. What is in the pipe is out before the program's end is seen, whichever
// way it ends: its own end, an exit from a library's handler, a fatal
// message of the toolkit, the display's watch, a fatal signal (a fault, an
// abort). Only an exit that runs no handlers (_exit from a library) leaves
// the relay to write them out a moment after the program has gone.
//
// Where no relay can be made, the error output stays as it is: a line
// without the lead rather than a lost one. A relay killed on its own gives
// the error output back the same way.

class TForeignLines {
public:
  // From now on, in the program's first lines: the relay is a fork of the
  // process, made before its threads. The program's own lines go straight to
  // the error output as it was.
  static void Catch();
  // Writes out what came so far, a line without its end too, and waits for
  // it within a bound.
  static void Drain();
  // Writes out what came and gives the error output back as it was: the
  // program ends (what comes at its very end, a sanitizer's report, goes out
  // as it is rather than be lost), or the start is no batch run after all.
  // The relay goes on for the programs this one started.
  static void Release();
};
