#pragma once
// The step files of an earlier run of a project, found beside it before a new
// run writes its own: the step files ("run_0003.vzt" of "run.vzt") with their
// lattice side files ("run_0003.hex"). A file is step k only when it is named
// as step k and stores the step counter k + 1, as the write of step k leaves
// it; a project merely named like a step ("run_0007.vzt" of another run) is
// none. Each file is kept with the file it was found to be (its identity:
// device, inode, size and time of change); once the new run's first step is in
// place they go, and a name counts only while it still is the file found, so
// a step of the new run that took an earlier step's name stays.
//
// The new first step and the removal cannot be one move on the disk, so once
// that step is written, and before it goes in place, a note beside the project
// (".run.vzt.steps") names the files that go and the very file that replaces
// them. A program killed after the step went in place and before the last
// earlier file went leaves the note, and the next open of the project finishes
// the removal: the folder then holds the earlier series whole or only the new
// run's files, never both. A note whose first step is not the file it names
// (a later run's, one put back from a copy) describes nothing that happened:
// it goes, removing nothing.
//
// Anyone who can list the folder can compute those identities, and anyone who
// can write it can put a file at the note's name. So the note is written
// readable and writable by its owner alone, and only acted on while it is a
// regular file of the user the program runs as that nobody else may write,
// no larger than the largest note the program writes; and of the files it
// names, only those that are, at that moment, the project's steps by the
// rule above go.
// Anything else at the note's name is left where it is, removing nothing.

#include <QString>

#include <cstdint>
#include <vector>

class TEarlierSteps {
public:
  // The most steps of an earlier series that a note names: a replacement of
  // more is refused. The reader takes no note larger than the largest the
  // writer writes, which bounds what a note adds to an open.
  static constexpr int MaxSteps = 200000;

  // Which file stands at path: its device, inode, size and time of change in
  // one number, 0 when no regular file stands there (a link is not followed).
  // A file moved to another name keeps it; a file written anew, or put back
  // from a copy, gets another.
  static uint64_t FileIdentity(const QString& path);

  // The earlier run's files in the folder of the project at projectName, from
  // step firstStep on (a run continued from a step keeps the steps before it).
  static TEarlierSteps Find(const QString& projectName, int firstStep = 0);

  // The project whose run left the files: only its own new series replaces them.
  const QString& Project() const { return project; }
  bool IsEmpty() const { return found.empty(); }
  // Whether the search found the step's file to be the project's step.
  bool Holds(int step) const;

  // Whether this user could replace the series now: a note of its own could
  // take the note's name, and every file found could be removed (another
  // user's file in a shared folder, or any in a folder it may not write,
  // cannot). False names the first file that could not, with the reason the
  // system would give. Checked before a run that must not leave the earlier
  // series mixed with the new one.
  bool Replaceable(QString& failure) const;
  // Writes the note, whole and flushed, once the new series' first step is
  // written at firstStepWritten (its temporary name) and before it goes in
  // place; false (failure names the file and the reason) when it could not
  // be written (also where anything but a note of this user's stands at its
  // name): that step must not go in place then.
  bool Announce(const QString& firstStepWritten, QString& failure) const;
  // The first step did not go in place: the earlier series stays, and so
  // does nothing of the note.
  void Withdraw() const;
  // Removes every file that is still the one found, beside a file that is
  // still the project's step, from the last step down, so that what a failure
  // leaves is the start of the earlier series, then the note. False when a
  // file could not be removed: failure then names it with the system's
  // reason; the others are tried all the same, and the note stays for the
  // next open to try again.
  bool Remove(QString& failure) const;

  // What a killed program left beside the project at projectName: with the
  // new first step that the note names in place, the earlier files it
  // replaced go; otherwise they stay. Either way a note of the program's own
  // goes; anything else at its name stays. Only for a program that holds the
  // project.
  static void FinishReplacement(const QString& projectName);
  // The project at projectName was saved over by another: the replacement
  // its note described is no longer its own. The note goes, nothing else.
  static void DropNote(const QString& projectName);
  // The note's name beside the project.
  static QString NoteName(const QString& projectName);

private:
  // The files of one step of the earlier series; an identity of 0: no file.
  struct TFound {
    int step;
    uint64_t stepFile;
    uint64_t sideFile;
  };
  struct TNote;
  // The note beside the project at projectName, when a regular file of this
  // user's that nobody else may write, no larger than the largest note,
  // holds one.
  static bool ReadNote(const QString& projectName, TNote& note);
  QString StepFile(int step) const;
  QString SideFile(int step) const;

  QString project;
  int firstStep = 0;
  std::vector<TFound> found; // the last step first
};
