#pragma once
// The X display of a batch run that shows its windows there: the run ends
// within a bound whatever becomes of it. A display that stops answering
// (TDisplayWatch) ends the run with status 1 and a line that names it and
// says how to run the project again without a display. A display that goes
// (its server dies, its forwarding breaks) is one the toolkit learns of and
// ends the program for, in its own way and with its own words: the run adds
// the same advice as it ends. Steps already written stay whole, as they do
// at a kill: each goes to its name only once it is on the disk.

#include "shell/platform/DisplayWatch.h"

#include <QString>

#include <atomic>
#include <memory>
#include <string>

class TBatchRunDisplay {
public:
  // The display as the run named it (DISPLAY), asked as server; the project
  // as its command line named it.
  TBatchRunDisplay(const TServerProbe& server, const QString& display, const QString& project,
                   std::chrono::milliseconds bound = TDisplayWatch::Bound,
                   std::chrono::milliseconds period = TDisplayWatch::Period);
  ~TBatchRunDisplay();
  TBatchRunDisplay(const TBatchRunDisplay&) = delete;
  TBatchRunDisplay& operator=(const TBatchRunDisplay&) = delete;

  // What the run says of a display that stopped answering, and of one that
  // went.
  static QString SilentLine(const QString& display, const QString& project, std::chrono::milliseconds bound);
  static QString GoneLine(const QString& display, const QString& project);
  // What it says where the toolkit could not open its windows there at all.
  static QString UnopenedLine(const QString& display, const QString& project);

private:
  void Lost(TDisplayWatch::TLoss loss);
  void Tell(TDisplayWatch::TLoss loss);
  // An exit before the run's end: a toolkit's handler for a display that went.
  static void AtExit();

  // Made beforehand: they are written while the program ends.
  std::string silentLine;
  std::string goneLine;
  std::atomic<bool> told{false};
  std::unique_ptr<TDisplayWatch> watch;
  static std::atomic<TBatchRunDisplay*> active;
};
