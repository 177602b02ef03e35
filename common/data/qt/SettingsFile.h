#pragma once

#include "data/qt/IniText.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

// The settings file: read without waiting for anything, and replaced whole
// under a bounded lock, so that neither a leftover lock, another program nor
// something at the file's name that is no file can hold the program. Every
// failure throws ESettingsFailure naming the step, the path and the system's
// reason; nothing of a failed write is left behind.
class TSettingsFile {
public:
  // What a settings file may hold, read or written.
  static constexpr qsizetype MaxBytes = 1 << 20;

  explicit TSettingsFile(QString path);

  // The file's text, empty where there is no file.
  QByteArray Read() const;
  // Under the lock: reads the file again, applies the change and, when it
  // changed anything, puts the new text in place of the file (of the file a
  // link names, keeping its mode). The folder is made when missing. A file
  // the user made read-only, or another user's, is not replaced: that write
  // fails.
  void Update(const std::function<void(TIniText&)>& change) const;

private:
  struct TContent {
    QByteArray bytes;
    bool exists = false;
    mode_t mode = 0;
    uid_t owner = 0;
  };

  TContent ReadContent() const;
  // Removes what writes killed before their end left beside the file.
  void ClearLeftovers() const;
  void Replace(const QByteArray& bytes, const TContent& before, const QByteArray& target) const;
  // The file at the end of the links at path (path itself when it is none).
  QByteArray LinkTarget() const;

  QByteArray path;
};
