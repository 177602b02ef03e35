#pragma once
// The X display of a batch run that shows its windows there: the run ends
// within a bound whatever becomes of it, from the toolkit's connect at its
// start to the toolkit's disconnect at its end. A display that stops
// answering (TDisplayWatch) ends the run with a line that names it and says
// what became of the run; a display that goes (its server dies, its
// forwarding breaks) is one the toolkit learns of and ends the program for,
// in its own way and with its own words: the run adds the same line as it
// ends. What the line says, and the status, follow how far the run is
// (Reached): a run ended before its calculation did nothing, one ended while
// it computes keeps the steps it wrote whole, as it would at a kill (each
// goes to its name only once it is on the disk), one ended as it closes has
// done its work, or has its result still to write. A run whose window stays
// for the person at the screen once its calculation has ended is the
// person's, as a window start is: it is watched no more.

#include "shell/platform/DisplayWatch.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class TBatchRunDisplay {
public:
  // How far the run is.
  enum class TStage {
    Starting,  // its calculation has not begun
    Computing, // its calculation runs
    Finishing, // its calculation has ended and the program closes; its result is still to be written
    Done,      // its work is done: the program only closes
    Attended,  // its calculation has ended and its window stays for the person at the screen
  };

  // The display as the run named it (DISPLAY), asked as server; the project
  // as its command line named it.
  TBatchRunDisplay(const TServerProbe& server, const QString& display, const QString& project,
                   std::chrono::milliseconds bound = TDisplayWatch::Bound,
                   std::chrono::milliseconds period = TDisplayWatch::Period);
  ~TBatchRunDisplay();
  TBatchRunDisplay(const TBatchRunDisplay&) = delete;
  TBatchRunDisplay& operator=(const TBatchRunDisplay&) = delete;

  // The run has come so far (told from the interface thread); nothing where
  // no display of a batch run is watched. Attended is the last: the watch
  // ends there, and whatever the display does then is the toolkit's affair.
  static void Reached(TStage stage);

  // What the run says of a display that stopped answering, and of one that
  // went, at that stage of it.
  static QString SilentLine(const QString& display, const QString& project, std::chrono::milliseconds bound,
                            TStage stage);
  static QString GoneLine(const QString& display, const QString& project, TStage stage);
  // What it says where the toolkit could not open its windows there at all.
  static QString UnopenedLine(const QString& display, const QString& project);

private:
  static constexpr size_t StageCount = 4;
  void Enter(TStage next);
  void Lost(TDisplayWatch::TLoss loss);
  void Tell(TDisplayWatch::TLoss loss);
  // The status a run lost at its present stage ends with.
  int Status() const;
  // An exit before the run's end: a toolkit's handler for a display that went.
  static void AtExit();

  // Made beforehand, one for each stage but the last: they are written while
  // the program ends.
  std::array<std::string, StageCount> silentLines;
  std::array<std::string, StageCount> goneLines;
  std::atomic<TStage> stage{TStage::Starting};
  std::atomic<bool> told{false};
  // The watch ends while an exit may be asking it.
  std::mutex watchGuard;
  std::unique_ptr<TDisplayWatch> watch;
  static std::atomic<TBatchRunDisplay*> active;
};
