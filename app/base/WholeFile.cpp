#include "base/WholeFile.h"

#include <QSaveFile>

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString& why) {
  QSaveFile file(path);
  // The flush first: commit() would put a file in place whose buffered bytes
  // the medium refused (a full one), empty.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() && file.commit())
    return true;
  why = file.errorString();
  return false;
}
