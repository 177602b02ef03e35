#pragma once
// The step files of an earlier run of a project, found beside it before a new
// run writes its own: the step files ("run_0003.vzt" of "run.vzt") and their
// lattice side files ("run_0003.hex"), each kept with the file it was found to
// be (device and inode). Once the new run's first step is in place they go; a
// name counts only while it still is the file found, so a step of the new run
// that took an earlier step's name stays.

#include <QString>

#include <sys/types.h>

#include <vector>

class TEarlierSteps {
public:
  // The earlier run's files in the folder of the project at projectName, from
  // step firstStep on (a run continued from a step keeps the steps before it).
  static TEarlierSteps Find(const QString& projectName, int firstStep = 0);

  bool IsEmpty() const { return found.empty(); }
  // Removes every file that is still the one found, from the last step down,
  // so that what a failure leaves is the start of the earlier series. False
  // when a file could not be removed: failure then names it with the system's
  // reason; the others are tried all the same.
  bool Remove(QString& failure) const;

private:
  struct TFound {
    QString path;
    QString step; // the step number's digits
    dev_t device;
    ino_t inode;
  };
  std::vector<TFound> found;
};
