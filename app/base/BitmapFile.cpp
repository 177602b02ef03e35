#include "base/BitmapFile.h"

#include <QSaveFile>

bool WriteBitmapFile(const QImage& picture, const QString& fileName, QString& why) {
  QSaveFile file(fileName);
  // The flush first: commit() would put a file in place whose buffered bytes
  // the medium refused (a full one), empty.
  if (file.open(QIODevice::WriteOnly) && picture.save(&file, "BMP") && file.flush() && file.commit())
    return true;
  why = file.errorString();
  return false;
}
