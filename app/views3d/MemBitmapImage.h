#pragma once
// An off-screen bitmap of the drawing library as a top-down Qt image.
#include "MeliscoTypes.h"
#include "melisco.h"

#include <QImage>

// Null when the bitmap has no pixels yet.
inline QImage ImageOfBitmap(const TMemBitmap& bitmap) {
  if (!bitmap.dib || bitmap.width <= 0 || bitmap.height <= 0)
    return QImage();
  QImage image(bitmap.width, bitmap.height, QImage::Format_RGB32);
  TWindowSurface target{image.bits(), bitmap.width, bitmap.height, static_cast<int32_t>(image.bytesPerLine()), 32, 0};
  DrawBitmap(&target, &bitmap);
  return image;
}
