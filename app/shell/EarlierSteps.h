#pragma once
// The step files of an earlier run of a project, found beside it before a new
// run writes its own: the step files ("run_0003.vzt" of "run.vzt") with their
// lattice side files ("run_0003.hex"). A file is step k only when it is named
// as step k and stores the step counter k + 1, as the write of step k leaves
// it; a project merely named like a step ("run_0007.vzt" of another run) is
// none. Each file is kept with the file it was found to be (its identity:
// device, inode, size and time of change); a name counts only while it still
// is the file found, so a step of the new run that took an earlier step's
// name stays.
//
// The earlier series is replaced whole or not at all. The system may refuse
// to let a file go for reasons no permission shows (an immutable file, a
// mount point at a step's name, an owner the user namespace does not map), so
// once the new run's first step is written, and before it goes in place, a
// note beside the project (".run.vzt.steps") names the files that go, the
// hidden names they are moved aside to (".run_0003.vzt." and a mark of six
// letters or digits, taken only while free) and the very file that replaces
// them; then every earlier file is moved aside. Where one cannot be, those
// moved go back and the first step does not go in place. Only once it is in
// place are the files aside removed. A program killed at any instant leaves
// the note, and the next open of the project settles it: with the new first
// step in place the files aside go, otherwise they go back to their names.
// The folder then holds the earlier series whole or only the new run's
// files, never both. A note whose first step is not the file it names (a
// later run's, one put back from a copy) describes no replacement that
// began: its files go back, nothing is removed. A note of the earlier
// format, which names no hidden names, is acted on as it always was.
//
// Anyone who can list the folder can compute those identities, and anyone who
// can write it can put a file at the note's name. So the note is written
// readable and writable by its owner alone, and only acted on while it is a
// regular file of the user the program runs as that nobody else may write,
// no larger than the largest note the program writes; and of the files it
// names, only those that are, at that moment, the very files found go or
// move, and of those only the project's steps by the rule above go.
// Anything else at the note's name is left where it is, removing nothing.

#include "data/Stream.h"

#include <QString>

#include <cstdint>
#include <set>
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
  // take the note's name, no replacement begun earlier is left unsettled, and
  // every file found could go: by the permissions first (another user's file
  // in a shared folder, or any in a folder it may not write, cannot), then
  // by moving each file aside and straight back, which finds what the system
  // refuses whatever the permissions say. Every file is as it was after it
  // (a kill in between leaves a note that the next open settles). False names
  // the first file that could not go, with the system's reason. Checked
  // before a run that must not leave the earlier series mixed with the new
  // one.
  bool Replaceable(QString& failure) const;

  // What came of Announce.
  enum class TAnnounced {
    Done,           // the note is written and every earlier file is aside
    NoteNotWritten, // nothing changed
    Refused,        // a file could not be moved aside; the others went back
  };
  // Writes the note, whole and flushed, once the new series' first step is
  // written at firstStepWritten (its temporary name) and before it goes in
  // place, then moves every earlier file aside. Unless Done, that step must
  // not go in place, and failure names the file and the reason: the note's
  // (also where anything but a note of this user's stands at its name, or a
  // replacement begun earlier cannot be settled), or the file the system
  // would not move (with earlierWhole false, and the files that could not go
  // back named too, where some of them stayed aside for the next open).
  TAnnounced Announce(const QString& firstStepWritten, QString& failure, bool& earlierWhole) const;
  // The first step did not go in place: the earlier files go back to their
  // names, and the note goes (it stays, for the next open, while one of them
  // cannot go back). Where the step stayed in place all the same, nothing
  // changes: the replacement began.
  void Withdraw() const;
  // The first step is in place: removes every file aside that is still the
  // one found, with what of the series is still at its names (a step whose
  // move was cut short), beside a file that is still the project's step,
  // from the last step down, so that what a failure leaves is the start of
  // the earlier series, then the note. False when a file could not be
  // removed: failure then names it with the system's reason; the others are
  // tried all the same, and the note stays for the next open to try again.
  bool Remove(QString& failure) const;

  // What a killed program left beside the project at projectName: with the
  // new first step that the note names in place, the earlier files it
  // replaced go; otherwise those aside go back. The note goes once that is
  // done; anything else at its name stays. Only for a program that holds the
  // project.
  static void FinishReplacement(const QString& projectName);
  // The project at projectName was saved over by another: the replacement
  // its note described is no longer its own. The files it moved aside are
  // settled as an open would settle them, so that none is left hidden, and
  // the note goes.
  static void DropNote(const QString& projectName);
  // The note's name beside the project.
  static QString NoteName(const QString& projectName);
  // The hidden name beside the file at path under which a replacement with
  // the mark keeps it aside (".run_0003.vzt.Ab12Cd" of "run_0003.vzt").
  static QString AsideName(const QString& path, const QString& mark);
  // How many letters or digits a mark has.
  static constexpr int MarkLength = UniqueSuffixLength;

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
  // Settles the replacement that the note beside the project describes
  // (FinishReplacement); false, failure naming the file and the reason, when
  // a file could not be removed or go back: the note then stays. True also
  // where no note of this program's stands there.
  static bool Settle(const QString& projectName, QString& failure);
  // Writes the note, the new first step being the file of identity
  // firstStepFile (0: none written yet).
  bool WriteNote(uint64_t firstStepFile, QString& failure) const;
  // Moves the files of every step aside, or each straight back with
  // andBack; on a refusal those aside go back. False (failure naming the
  // file) when refused; earlierWhole false where one could not go back.
  bool MoveAside(bool andBack, QString& failure, bool& earlierWhole) const;
  // Puts the files aside back at their names where they are free; false,
  // failure naming each file that stayed aside, when one could not go back.
  bool MoveBack(QString& failure) const;
  // The note goes, when it is still the one this replacement wrote.
  void DropOwnNote() const;
  QString StepFile(int step) const;
  QString SideFile(int step) const;
  // The hidden names (file-name parts) in the project's folder that end in
  // the mark: one look at the folder, however many steps a note names.
  std::set<QString> AsideNamesThere() const;

  QString project;
  int firstStep = 0;
  // The mark of the hidden names; empty in a note of the earlier format,
  // whose files were never moved aside.
  QString mark;
  std::vector<TFound> found; // the last step first
};
