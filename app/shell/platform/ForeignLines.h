#pragma once
// What others write on a batch run's error output. The X library writes its
// own lines straight there ("XIO: fatal IO error…" when its display dies,
// "Authorization required…" when it is refused), and so may a driver; runs
// that share one error output are told apart by the lead of every line. So
// from the start of a batch run the error output is a pipe that the program
// reads: each line that comes through it goes out with the run's lead
// (TErrorOutput), and what is in it goes out before the program ends,
// whichever way it ends (its own end, an exit from a library's handler, a
// fatal message of the toolkit, the display's watch).

class TForeignLines {
public:
  // From now on; the program's own lines go straight to the error output as
  // it was.
  static void Catch();
  // Writes out what came so far.
  static void Drain();
  // Writes out what came and gives the error output back as it was: the
  // program ends (what comes at its very end, a sanitizer's report, goes out
  // as it is rather than be lost), or the start is no batch run after all.
  static void Release();
};
