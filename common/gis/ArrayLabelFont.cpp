/*
 * Finds the font file used to draw array labels and keeps one native font handle made from it. A
 * resolver function can be installed; while none is installed, lookup falls back to the DejaVu
 * Sans files in a fixed system folder. TArrayLabelFont makes its handle on the first Handle call
 * and reuses it until a different font record is asked for.
 */
#include "gis/ArrayLabelFont.h"

#include <cmath>
#include <filesystem>

#include "melisco.h"

namespace {

constexpr const char* DejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

// A function-local static, so the resolver exists before any caller installs or reads it; an empty
// resolver means "use the DejaVu lookup".
TLabelFontFileResolver& InstalledResolver() {
  static TLabelFontFileResolver resolver;
  return resolver;
}

} // namespace

std::string DejaVuLabelFontFile(const TFontRecord& font) {
  const bool bold = (font.style & TFontRecord::Bold) != 0;
  const std::string preferred = std::string(DejaVuFolder) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
  std::error_code error;
  // The error_code overload keeps a folder that cannot be read from throwing; it then just counts
  // as missing.
  if (std::filesystem::exists(preferred, error))
    return preferred;
  const std::string plain = std::string(DejaVuFolder) + "DejaVuSans.ttf";
  // An empty result tells Handle to make no font at all.
  return std::filesystem::exists(plain, error) ? plain : std::string();
}

void SetLabelFontFileResolver(TLabelFontFileResolver resolver) { InstalledResolver() = std::move(resolver); }

std::string ResolveLabelFontFile(const TFontRecord& font) {
  const auto& resolver = InstalledResolver();
  return resolver ? resolver(font) : DejaVuLabelFontFile(font);
}

int LabelFontPixelHeight(const TFontRecord& font) {
  // A size that is not positive (or absurd, from a damaged record) draws at 8 points.
  const int points = font.size > 0 && font.size <= 1000 ? font.size : 8;
  // Converts points to pixels at 96 pixels per inch; for example, 8 points gives 8 * 96 / 72 =
  // 10.67, which rounds to 11 pixels.
  return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

TArrayLabelFont::~TArrayLabelFont() { Release(); }

HFONT TArrayLabelFont::Handle(const TFontRecord& font) {
  // `made` also caches a failed lookup, so a missing font file is not searched for again on every
  // call with the same record.
  if (made && font == madeFrom)
    return handle;
  Release();
  const std::string file = ResolveLabelFontFile(font);
  handle = file.empty() ? nullptr : CreateLabelFont(file.c_str(), LabelFontPixelHeight(font));
  made = true;
  madeFrom = font;
  return handle;
}

void TArrayLabelFont::Release() {
  if (handle != nullptr)
    DeleteLabelFont(handle);
  handle = nullptr;
  made = false;
}
