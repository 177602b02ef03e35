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
// began: its files go back, nothing is removed. Notes of the earlier
// formats (which name no sizes, or no hidden names) are acted on as they
// always were.
//
// A folder copied elsewhere ("cp -a", "cp -r"), moved to another medium, or
// whose medium is mounted again (a USB stick plugged in once more; FAT
// numbers its files anew at each mount) holds none of the files the note
// names as the files found: every identity differs there. So the note also
// keeps what survives a copy: the size of each earlier file, and the size and
// content of the new first step. Where no file the note names is the very
// file found, a file aside is known by its hidden name (with the mark only
// this replacement took) and its size, and the replacement began only where
// the file at the first step's name has the new first step's size and
// content and nothing stands at the names of the later earlier steps, which
// all went aside before the new step went in place; only then do the files
// aside go, and only those at their hidden names. The earlier step at the
// first step's name is the first file moved aside, so that content there
// tells the new step also from an earlier one of the very same bytes (a
// project run again unchanged), as long as those names are free: an open
// that could put back only part of the files aside fills them, and so does
// an older series that the folder was copied over. A file aside that cannot
// go back because a file of other bytes stands at its name is the only copy
// of its step: it stays, and the open tells of it with that file. The later
// names tell nothing where the earlier series is its first step alone: so
// wherever the content at the first step's name may be the earlier step's
// too, the earlier first step's files aside go only where their very bytes
// stand at their names, go back where those are free, and stay, told, where
// other bytes stand there. An open that chose to put the files aside back
// and could not put back all of them withdraws the replacement for good: its
// note names no new first step from then on, so that once the student has
// moved the files in their way elsewhere, as told, the next open puts them
// back, though the folder may then look like one where the new first step
// went in place. A file aside whose very bytes already stand at its name is
// no step's only copy: an open that puts back lets it go. The note goes only
// once no file it names is left aside.
//
// Anyone who can list the folder can compute those identities, and anyone who
// can write it can put a file at the note's name. So the note is written
// readable and writable by its owner alone, and only acted on while it is a
// regular file of the user the program runs as that nobody else may write,
// no larger than the largest note the program writes; and of the files it
// names, only those that are, at that moment, the very files found (in a
// copy: those at its hidden names, of their sizes) go or move, and of those
// only the project's steps by the rule above go.
// Anything else at the note's name is left where it is, removing nothing,
// and no run writes its own note over it: that may be the only record of
// files aside, which the run names instead.

#include "data/Stream.h"

#include <QString>

#include <cstdint>
#include <set>
#include <utility>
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
  // from a copy, gets another. With size, its size too (-1 for no file).
  static uint64_t FileIdentity(const QString& path, int64_t* size = nullptr);

  // The earlier run's files in the folder of the project at projectName, from
  // step firstStep on (a run continued from a step keeps the steps before it).
  static TEarlierSteps Find(const QString& projectName, int firstStep = 0);

  // The project whose run left the files: only its own new series replaces them.
  const QString& Project() const { return project; }
  bool IsEmpty() const { return found.empty(); }
  // Whether the search found the step's file to be the project's step.
  bool Holds(int step) const;

  // What keeps the series from being replaced, as far as the advice goes.
  enum class TObstacle {
    Movable, // what stands in the way can be moved away by hand: the earlier
             // steps themselves, or what stands at the note's name
    Kept,    // the permissions or the system keep an earlier file where it
             // is (another user's file, an immutable file, a mount point):
             // no move by hand takes it away
    Full,    // the medium of the project's folder has no room left
  };

  // Whether this user could replace the series now: a note of its own could
  // take the note's name, no replacement begun earlier is left unsettled, and
  // every file found could go: by the permissions first (another user's file
  // in a shared folder, or any in a folder it may not write, cannot), then
  // by moving each file aside and straight back, which finds what the system
  // refuses whatever the permissions say. Every file is as it was after it
  // (a kill in between leaves a note that the next open settles). False names
  // the first file that could not go, with the system's reason, and
  // obstacle what kind of thing kept it. Checked before a run that must not
  // leave the earlier series mixed with the new one.
  bool Replaceable(QString& failure, TObstacle& obstacle) const;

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
  // back named too, where some of them stayed aside for the next open);
  // obstacle tells what kind of thing kept it.
  TAnnounced Announce(const QString& firstStepWritten, QString& failure, bool& earlierWhole, TObstacle& obstacle) const;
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
  // project. Returns what the student is to be told, empty where nothing:
  // the files left aside because files of other bytes stand at their names
  // (they are the only copies of their steps), each with the file in its
  // way, and what to do.
  static QString FinishReplacement(const QString& projectName);
  // The project at projectName was saved over by another: the replacement
  // its note described is no longer its own. The files it moved aside are
  // settled as an open would settle them, so that none is left hidden, and
  // the note goes; one that cannot go back keeps it, for a later open.
  static void DropNote(const QString& projectName);
  // The note's name beside the project.
  static QString NoteName(const QString& projectName);
  // Whether files of the project's steps lie aside under a note this program
  // does not act on (one that others may write, another user's): nothing
  // would put them back once a new series took their names. failure then
  // names the note, why it is not acted on, and the files aside.
  static bool AsideUnderANoteNotActedOn(const QString& projectName, QString& failure);
  // The hidden name beside the file at path under which a replacement with
  // the mark keeps it aside (".run_0003.vzt.Ab12Cd" of "run_0003.vzt").
  static QString AsideName(const QString& path, const QString& mark);
  // How many letters or digits a mark has.
  static constexpr int MarkLength = UniqueSuffixLength;

private:
  // A file as it was found: its identity (0: no file) and its size (-1: not
  // known, in a note of an earlier format).
  struct TFile {
    uint64_t identity = 0;
    int64_t size = -1;
  };
  // The files of one step of the earlier series.
  struct TFound {
    int step;
    TFile stepFile;
    TFile sideFile;
  };
  struct TNote;
  // The note beside the project at projectName, when a regular file of this
  // user's that nobody else may write, no larger than the largest note,
  // holds one.
  static bool ReadNote(const QString& projectName, TNote& note);
  // Files aside, each with the file at its name that keeps it there (its
  // hidden name, then that file's).
  using TFilesInTheWay = std::vector<std::pair<QString, QString>>;
  // Settles the replacement that the note beside the project describes
  // (FinishReplacement); false, failure naming the file and the reason, when
  // a file could not be removed or go back: the note then stays. True also
  // where no note of this program's stands there. With inTheWay, the files
  // left aside where a file of other bytes stands at their names are added.
  static bool Settle(const QString& projectName, QString& failure, TFilesInTheWay* inTheWay = nullptr);
  // Writes the note, the new first step being the file written at
  // firstStepWritten (empty: none written yet). False, failure naming the
  // note and obstacle what kept it, when it could not be written.
  bool WriteNote(const QString& firstStepWritten, QString& failure, TObstacle& obstacle) const;
  // Writes the note of this replacement over what stands at its name, with
  // first (identity 0: none) and its content as the new first step.
  bool StoreNote(const TFile& first, const QByteArray& content, QString& failure, TObstacle& obstacle) const;
  // An open put back what it could of the files aside the note describes
  // and kept others: from now on the replacement is withdrawn, and its note
  // names no new first step.
  void Withdrawn(const TNote& note) const;
  // Moves the files of every step aside, or each straight back with
  // andBack; on a refusal those aside go back. False (failure naming the
  // file, obstacle what kept it) when refused; earlierWhole false where one
  // could not go back.
  bool MoveAside(bool andBack, QString& failure, bool& earlierWhole, TObstacle& obstacle) const;
  // Puts the files aside back at their names where they are free, and lets
  // go of those whose very bytes already stand at their names; false,
  // failure naming each file that stayed aside, when one could not go back.
  // With inTheWay, those that stayed where a file of other bytes stands at
  // their names are added.
  bool MoveBack(QString& failure, TFilesInTheWay* inTheWay = nullptr) const;
  // Whether the file at path is the one found: the very file, or in a folder
  // that is not the one the note was written in, a regular file of its size.
  bool IsTheFile(const QString& path, const TFile& found) const;
  // Puts the file found, aside at hidden, back at its name (file) while the
  // name is free: a name that still holds the very file (a move made by a
  // link, cut short before the old name went) only loses the hidden one.
  // False, the file named in failure, when it could not go back.
  bool PutBack(const QString& file, const QString& hidden, const TFile& found, QString& failure) const;
  // Removes the file at path while it is the file found; the first failure
  // is kept in failure.
  void RemoveIfStill(const QString& path, const TFile& found, QString& failure) const;
  // In a copy of the folder (elsewhere): whether the file at the first
  // step's name is the new first step that the note names, by its content.
  bool NewFirstStepInACopy(const TNote& note) const;
  // In a copy, where the file at the first step's name has the new first
  // step's content: whether that may be the earlier first step's content
  // too (a project run again unchanged), which then tells nothing of whether
  // the new step is there. The note keeps only the earlier step's size; its
  // content is known while its file is aside.
  bool FirstStepMayBeTheEarlierOne(const TNote& note) const;
  // Where the content at the first step's name may be either step's: the
  // earlier first step's files aside go back where their names are free;
  // where a file of other bytes stands at its name, a file aside may be the
  // only copy of its step: it stays, failure names it and inTheWay gets it
  // with that file. True when nothing aside stays but what has its very
  // bytes at its name, which the removal may take.
  bool FirstStepsFilesAsideSettled(QString& failure, TFilesInTheWay* inTheWay) const;
  // Whether a note could take its name beside the project at projectName,
  // naming that many steps: nothing stands there, or a note this program
  // acts on. False, failure naming the note, why it is none, and the files
  // aside beside the project, where it could not.
  static bool NotePlaceFree(const QString& projectName, size_t steps, QString& failure);
  // Whether any file the note names stands in the folder as the very file
  // found, at its name or aside: false in a copy of the folder, or on a
  // medium mounted again, where none does.
  bool AnyFileAsFound() const;
  // Whether anything stands at a name of an earlier step after the first
  // (its step file's or its side file's).
  bool LaterStepNamesTaken() const;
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
  // The folder is not the one the note was written in: its files are known
  // by what a copy keeps of them (IsTheFile).
  bool elsewhere = false;
};
