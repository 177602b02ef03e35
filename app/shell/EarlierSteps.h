#pragma once
// The step files of an earlier run of a project, found beside it before a new
// run writes its own: the step files ("run_0003.vzt" of "run.vzt") and their
// lattice side files ("run_0003.hex"), each kept with the file it was found to
// be (device and inode). Once the new run's first step is in place they go; a
// name counts only while it still is the file found, so a step of the new run
// that took an earlier step's name stays.
//
// The new first step and the removal cannot be one move on the disk, so before
// the first step goes in place a note beside the project (".run.vzt.steps")
// names the files that go and the step that replaces them. A program killed
// after the step went in place and before the last earlier file went leaves
// the note, and the next open of the project finishes the removal: the folder
// then holds the earlier series whole or only the new run's files, never both.

#include <QString>

#include <sys/types.h>

#include <vector>

class TEarlierSteps {
public:
  // The earlier run's files in the folder of the project at projectName, from
  // step firstStep on (a run continued from a step keeps the steps before it).
  static TEarlierSteps Find(const QString& projectName, int firstStep = 0);

  // The project whose run left the files: only its own new series replaces them.
  const QString& Project() const { return project; }
  bool IsEmpty() const { return found.empty(); }

  // Writes the note, whole and flushed, before the new series' first step
  // goes in place; false (failure names the file and the system's reason)
  // when it could not be written: that step must not go in place then.
  bool Announce(QString& failure) const;
  // The first step did not go in place: the earlier series stays, and so
  // does nothing of the note.
  void Withdraw() const;
  // Removes every file that is still the one found, from the last step down,
  // so that what a failure leaves is the start of the earlier series, then the
  // note. False when a file could not be removed: failure then names it with
  // the system's reason; the others are tried all the same, and the note stays
  // for the next open to try again.
  bool Remove(QString& failure) const;

  // What a killed program left beside the project at projectName: with the
  // new first step in place, the earlier files it replaced go; without it,
  // they stay. Either way the note goes. Only for a program that holds the
  // project.
  static void FinishReplacement(const QString& projectName);
  // The note's name beside the project.
  static QString NoteName(const QString& projectName);

private:
  struct TFound {
    QString path;
    QString step; // the step number's digits
    dev_t device;
    ino_t inode;
  };
  // Whether the file at the new first step's name is none of the files found.
  bool FirstStepInPlace() const;

  QString project;
  QString firstStep; // the new series' first step file
  std::vector<TFound> found;
};
