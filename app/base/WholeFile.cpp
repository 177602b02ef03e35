#include "base/WholeFile.h"

#include <QSaveFile>

namespace {

// A medium that fills part way takes only part of a write, and says nothing
// of why: the rest is written again, so that the refusal that follows brings
// the system's reason (a full medium), as a write refused at once does.
bool WriteAll(QSaveFile& file, const QByteArray& bytes) {
  for (qint64 done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
    if (written <= 0)
      return false;
    done += written;
  }
  return true;
}

} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& why) {
  QSaveFile file(path);
  // The flush first: commit() would put a file in place whose buffered bytes
  // the medium refused (a full one), empty.
  if (file.open(QIODevice::WriteOnly) && WriteAll(file, bytes) && file.flush() && file.commit())
    return true;
  why = file.errorString();
  return false;
}
