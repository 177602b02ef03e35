/*
 * Encodes the picture as BMP into an in-memory buffer first, so the file itself is written in one
 * step by WriteWholeFile.
 */
#include "base/BitmapFile.h"

#include "base/Utf8Text.h"
#include "base/WholeFile.h"

#include <QBuffer>

bool WriteBitmapFile(const QImage& picture, const QString& fileName, QString& why) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) {
    why = Text("изображение не преобразовано в BMP");
    return false;
  }
  return WriteWholeFile(fileName, bytes, why);
}
