#pragma once
// The files of one clone command, held while it writes them. Every clone's
// lock is taken before anything is written, so that a clone another program
// has open (a class still running an earlier set) is refused and nothing is
// written over under it; and what each clone's project and lattice files were
// is kept until the command is done, so that a command that fails partway
// puts every clone back as it found it and leaves no half set.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class TProjectLock;

class TCloneSet {
public:
  enum class TProblem {
    None,
    OwnProject,    // a clone would be the open project or share its lattice file
    HeldElsewhere, // another program has the clone open
    NoLock,        // no lock can be held where the clone goes
    NotAFile,      // something else than a file stands at a clone's name
  };
  struct TRefusal {
    TProblem problem = TProblem::None;
    QString clone;
    // The lattice file (OwnProject).
    QString other;
    std::string why;
    explicit operator bool() const { return problem != TProblem::None; }
  };

  explicit TCloneSet(const QStringList& clones);
  ~TCloneSet();
  TCloneSet(const TCloneSet&) = delete;
  TCloneSet& operator=(const TCloneSet&) = delete;

  // Takes the lock of every clone and keeps what stands at its names; the
  // open project (its file and its lock, null where it holds none) is never a
  // clone. On a refusal nothing is held and nothing has changed.
  TRefusal Take(const QString& ownProject, const TProjectLock* ownLock);
  // The clones whose project file is there already.
  QStringList Existing() const;
  QString SideFileOf(int index) const;

  // A write that takes the clone's lock itself (the project writer's) gets it
  // for its length and gives it back.
  void Lend(int index);
  TRefusal TakeBack(int index);

  // Every clone was written: what they replaced goes.
  void Commit();
  // The command failed: every clone back as Take found it (its files, or
  // none). The names that could not be put back.
  QStringList RollBack();

private:
  struct TClone;
  TRefusal TakeLock(TClone& clone);

  std::vector<std::unique_ptr<TClone>> clones;
};
