#pragma once
// The mark that a project is open in a running program: hidden lock files
// beside the project ("." + the file name + ".lock", holding the process id)
// with a flock on each while the object lives, one for the project file and
// one for the name of its lattice side file, which projects of one base name
// ("run.vzt", "run.bak") share. The system drops the flocks with the process,
// so the files of a program that died block nobody, and two programs never
// write the same project, its side file and its step files over each other.
//
// Only a lock actually held counts. A lock file that is there but cannot be
// opened or locked (another user's that this user may not read, a symlink, a
// folder or another object in its place) is taken as held elsewhere; where no
// lock file can be made or locked (a read-only medium, a folder this user may
// not write, a file system without locks) no lock can be held, and the reason
// says why. The lock files are readable by everyone whatever the umask, so
// that another user's program finds them locked.

#include <memory>
#include <string>
#include <vector>

class TProjectLock {
public:
  enum class TResult {
    Taken,
    HeldElsewhere, // another program (or another lock of this one) has the project open
    Unavailable,   // no lock can be held there: the project cannot be guarded
  };

  // Takes the locks of the project file at projectPath and of its side file's
  // name, all or none. For Unavailable, why tells the reason; for
  // HeldElsewhere, what stands in place of a lock file (empty when another
  // program holds the lock).
  static TResult Take(const std::string& projectPath, std::unique_ptr<TProjectLock>& lock, std::string* why = nullptr);

  ~TProjectLock();
  TProjectLock(const TProjectLock&) = delete;
  TProjectLock& operator=(const TProjectLock&) = delete;

  const std::string& ProjectPath() const { return project; }
  // Whether this lock is the one of the project file at path: its own name,
  // or another spelling of it (a relative name, a name through a symlinked
  // folder) that leads to the very lock files held here (the same device and
  // inode). The same file is the same project, however its path is written.
  bool Covers(const std::string& path) const;
  // The lock file of a file name (a project's, or its side file's).
  static std::string LockFileName(const std::string& path);

private:
  // The lock files of a project: its own and its side file's name's, once each.
  static std::vector<std::string> LockFileNames(const std::string& projectPath);

  struct THeld {
    std::string file;
    int fd;
  };
  explicit TProjectLock(std::string projectPath);
  void Release();

  std::string project;
  std::vector<THeld> held;
};
