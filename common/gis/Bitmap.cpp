/*
 * Holds a picture as the bytes of a BMP file. Those bytes are what gets written to and read from
 * streams, and they are decoded into a QImage only when first asked for.
 */
#include "gis/Bitmap.h"

#include <QBuffer>

#include "data/Stream.h"

TBitmap::TBitmap(std::vector<std::uint8_t> bmpFile) : bytes(std::move(bmpFile)) {}

std::unique_ptr<TBitmap> TBitmap::FromImage(const QImage& image) {
  if (image.isNull())
    return nullptr;
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  // Pictures are stored without alpha, like the class library's bitmaps.
  if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
    return nullptr;
  return std::make_unique<TBitmap>(std::vector<std::uint8_t>(encoded.begin(), encoded.end()));
}

void TBitmap::SaveToStream(TStream& stream) const {
  if (!bytes.empty())
    stream.WriteExact(bytes.data(), bytes.size());
}

void TBitmap::LoadFromStream(TStream& stream) {
  // The rest of the stream is taken as the whole picture, so the stream must be positioned on the
  // bitmap's bytes and hold nothing after them.
  bytes.assign(static_cast<size_t>(stream.Remaining()), 0);
  if (!bytes.empty())
    stream.ReadExact(bytes.data(), bytes.size());
  decoded = QImage();
  decodeTried = false;
}

// Decodes only once per load: `decodeTried` stays set even when decoding fails. Bytes that cannot
// be decoded therefore give a null image without being parsed again.
const QImage& TBitmap::Image() const {
  if (!decodeTried) {
    decodeTried = true;
    QImage image;
    if (!bytes.empty() && image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP"))
      decoded = image.convertToFormat(QImage::Format_RGB32);
  }
  return decoded;
}
