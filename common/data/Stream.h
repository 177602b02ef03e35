#pragma once
// Byte streams of the persistence layer: an abstract stream, a memory stream and
// file streams. The exact reads and writes raise EStreamError when a stream is
// short, like the stream class every persistent object was written against.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class EStreamError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A stored image that is whole but holds a value its reader cannot take (a
// size beyond what the reader can hold, a number that is no number); the
// text names what is wrong, for the user.
class EDamagedImage : public EStreamError {
public:
  using EStreamError::EStreamError;
};

// A file that cannot be opened or created.
class EFileOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TStream {
public:
  virtual ~TStream() = default;

  // Reads at most n bytes at the position; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t n) = 0;
  // Writes at most n bytes at the position; fewer than n means the device failed.
  virtual size_t Write(const void* buffer, size_t n) = 0;
  virtual int64_t GetSize() const = 0;
  // Cuts or extends the stream; raises EStreamError when the device refuses.
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t position) = 0;

  // Bytes between the position and the end, never negative.
  int64_t Remaining() const;
  void ReadExact(void* buffer, size_t n);
  void WriteExact(const void* buffer, size_t n);
  // Copies the rest of the source from its position; returns the bytes copied.
  int64_t CopyFrom(TStream& source);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t GetSize() const override { return static_cast<int64_t>(bytes_.size()); }
  void SetSize(int64_t size) override;
  int64_t GetPosition() const override { return position_; }
  void SetPosition(int64_t position) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes();
  void Reserve(size_t n) { bytes_.reserve(n); }

private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// ReadOwn reads only a file under its own name: a symbolic link is refused
// like anything else that is not a regular file.
enum class TFileMode { Read, ReadOwn, Create };

// A file opened for reading, or created (emptied) for writing in place.
class TFileStream : public TStream {
public:
  // Raises EFileOpenError when the file cannot be opened or created; for
  // reading, also when it is not a regular file (a FIFO, a folder, a device).
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  size_t Read(void* buffer, size_t n) override;
  size_t Write(const void* buffer, size_t n) override;
  int64_t GetSize() const override;
  void SetSize(int64_t size) override;
  int64_t GetPosition() const override;
  void SetPosition(int64_t position) override;

  // Puts everything written so far on the disk itself (not only into the
  // system's cache), so that it outlasts a power cut; false when that fails
  // or any write since opening failed.
  bool Sync();
  // Flushes and closes; false when any write since opening failed.
  bool Close();
  // Whether a write failed, and the system's error number of the first failure.
  bool Failed() const { return failed_; }
  int Error() const { return error_; }
  const std::string& Path() const { return path_; }

  // Opens openPath and names it displayPath in messages (a temporary file that
  // stands for another).
  TFileStream(const std::string& openPath, const std::string& displayPath, TFileMode mode);

private:
  // Regular files only: raises EFileOpenError for anything else, at once.
  static std::FILE* OpenRegularForReading(const std::string& openPath, const std::string& displayPath, bool followLink);
  void Fail(int error);

  std::FILE* file_ = nullptr;
  std::string path_;
  bool writable_ = false;
  bool failed_ = false;
  int error_ = 0;
};

// The system calls that make a saved file last and put it in place. Tests
// replace them to fail one or to see their order, a benchmark to leave the
// flushes out; an empty member stands for the system's own call (fsync of the
// file, rename, fsync of the folder, and the move that takes a name only
// while it is free: a rename that does not replace, or a link where the file
// system has no such rename). Each returns 0, or -1 with errno set (EEXIST
// when a free name was taken since).
struct TFileCommitCalls {
  std::function<int(int fd, const std::string& path)> syncFile;
  std::function<int(const std::string& from, const std::string& to)> rename;
  std::function<int(const std::string& folder)> syncFolder;
  std::function<int(const std::string& from, const std::string& to)> renameNoReplace = {};
};
// Installs calls for the whole process (while no save runs); returns those
// they replace.
TFileCommitCalls SetFileCommitCalls(TFileCommitCalls calls);
// The system's own calls, for a replacement that wraps them.
TFileCommitCalls SystemFileCommitCalls();

// Renames from onto to and flushes the folder, so that the new name outlasts a
// power cut; false (errno set) when either fails.
bool MoveIntoPlace(const std::string& from, const std::string& to);

// Renames from to to only while no file stands at to (false, errno EEXIST,
// when one does), through the installed calls; the folder is not flushed.
bool MoveToFreeName(const std::string& from, const std::string& to);

// How many characters UniqueSuffix gives.
constexpr int UniqueSuffixLength = 6;
// Letters and digits, as mkstemp puts them at the end of a name: for a name of
// the program's own beside a file, which it takes only while still free.
std::string UniqueSuffix();

// The file that a move into place replaces, kept under a second name beside
// it ("~gfm." + its name + a unique suffix, a hard link, locked like the
// temporary file of a save under way) until the save it belongs to is whole:
// when a later step of that save fails, Restore puts it back. Destroyed, it
// lets the second name go.
class TReplacedFile {
public:
  TReplacedFile() = default;
  ~TReplacedFile();
  TReplacedFile(const TReplacedFile&) = delete;
  TReplacedFile& operator=(const TReplacedFile&) = delete;

  // Keeps what target is now: its file, or that there is none. False when a
  // file is there that cannot be kept (no regular file, or a folder that gives
  // no second name): Restore then refuses.
  bool Keep(const std::string& target);
  // Puts target back as Keep found it (its file, or no file) and flushes the
  // folder; false when refused or when nothing was kept.
  bool Restore();
  // The save is whole: the second name goes.
  void Release();
  // Leaves the second name where it is, as a program killed at this point
  // would (a later open of the project removes it).
  void Abandon();

private:
  enum class TState { None, KeptFile, KeptNoFile };
  void Unlock();

  TState state_ = TState::None;
  std::string target_;
  std::string kept_;
  int lock_ = -1;
};

// A temporary file beside a target, in the target's folder so that it can be
// renamed onto it: "~gfm." + the target's name + a unique suffix. It is locked
// while the object lives, so that a later save in the folder can tell what a
// killed program left (unlocked and older than the running program; removed
// then) from the file of a save under way. Raises EFileOpenError when the file
// cannot be created. The file is removed unless MoveTo put it in place.
class TSiblingTempFile {
public:
  static constexpr const char* Prefix = "~gfm.";
  // The half of a pair of files that goes in place second (a project's lattice
  // after its project file): a program killed between the two moves leaves the
  // only whole copy of it here, so sweeps spare it while it is newer than the
  // file it would replace, and a reader may still take it (FindPairHalves).
  static constexpr const char* PairPrefix = "~gfm.pair.";
  enum class TKind { Plain, PairHalf };
  // Who may read and write the file once in place: as the file it replaces
  // or a plain create would have it, or its owner alone (0600, whatever the
  // umask), for a file that others must not be able to change.
  enum class TAccess { AsCreated, OwnerOnly };
  // Whether the move may replace a file at the target's name, or takes the
  // name only while no file stands there (one that came since the name was
  // found free is never written over: the move then fails with EEXIST).
  enum class TPlace { Replace, OnlyIfFree };

  explicit TSiblingTempFile(const std::string& target, TKind kind = TKind::Plain, TAccess access = TAccess::AsCreated);
  ~TSiblingTempFile();
  TSiblingTempFile(const TSiblingTempFile&) = delete;
  TSiblingTempFile& operator=(const TSiblingTempFile&) = delete;

  // "" once the file was moved into place (or lost on the way).
  const std::string& Path() const { return path_; }
  // Renames the file onto target and flushes the folder. False (errno set)
  // when either is refused: target then holds what it held before (as far as
  // it could be put back) and the file stays here. With replaced, the file
  // that target held is kept there for the caller, to put back should a later
  // step of the save fail. Its contents must be on the disk already
  // (TFileStream::Sync): the name must never come before them.
  bool MoveTo(const std::string& target, TReplacedFile* replaced = nullptr, TPlace place = TPlace::Replace);
  void Remove();
  // Leaves the file where it is and lets it go, as a program killed at this
  // point would: what a save interrupted there leaves behind.
  void Abandon();

private:
  std::string path_;
  int lock_ = -1;
};

// Removes the leftovers of killed saves from a folder (see TSiblingTempFile);
// a pair half newer than its target (or without one) is kept.
void RemoveStaleSiblingTemps(const std::string& folder);

// The pair halves of target that killed saves left (regular files that no
// save holds), newest first.
std::vector<std::string> FindPairHalves(const std::string& target);

// Removes every temporary file of target, of either kind, that no save holds:
// what killed saves of that one file left, whatever their age.
void RemoveSiblingTempsOf(const std::string& target);

// Opens the file at path for writing and reading and removes its name at once:
// a temporary image that nobody needs by name cannot be left behind, not even by
// a program that is killed. Raises EFileOpenError when it cannot be opened.
std::unique_ptr<TFileStream> OpenUnnamedTemp(const std::string& path);

// Writes a file under a temporary name beside the target and moves it into place
// only on Commit, so a failed save never leaves a truncated file under the name,
// nor a power cut an empty one.
class TSaveFileStream : public TFileStream {
public:
  explicit TSaveFileStream(const std::string& path,
                           TSiblingTempFile::TAccess access = TSiblingTempFile::TAccess::AsCreated);
  ~TSaveFileStream() override;

  // Told the temporary name of the whole file, flushed and closed, before it
  // goes in place; false keeps it from its place.
  using TBeforeMove = std::function<bool(const std::string& written)>;

  // Flushes to the disk, closes and moves the file onto the target (see
  // TSiblingTempFile::MoveTo); false (errno set, no target change) when any
  // write, the flush, beforeMove or the move failed.
  bool Commit(TReplacedFile* replaced = nullptr, const TBeforeMove& beforeMove = {},
              TSiblingTempFile::TPlace place = TSiblingTempFile::TPlace::Replace);

private:
  TSaveFileStream(const std::string& path, std::unique_ptr<TSiblingTempFile> temp);
  std::string target_;
  std::unique_ptr<TSiblingTempFile> temp_;
  bool done_ = false;
};
