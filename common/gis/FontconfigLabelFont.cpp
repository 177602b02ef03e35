/*
 * Looks up the file of an installed scalable font that matches a label's family, weight and slant
 * through Fontconfig. The first function accepts only a face of the requested family itself. The
 * second falls back to the DejaVu lookup when no such face is found.
 */
#include "gis/FontconfigLabelFont.h"

#include "gis/ArrayLabelFont.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

// Lets a unique_ptr free Fontconfig patterns, so every early return releases them.
struct TPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternDeleter>;

const FcChar8* FcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

// Fontconfig needs the configuration and default substitutions applied to a request before
// FcFontMatch can take it.
TPattern RequestOf(const TFontRecord& font) {
  TPattern pattern(FcPatternCreate());
  if (!pattern)
    return pattern;
  FcPatternAddString(pattern.get(), FC_FAMILY, FcText(font.name));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                      (font.style & TFontRecord::Bold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT,
                      (font.style & TFontRecord::Italic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// A face lists every family name it answers to (DejaVu Serif Condensed is
// also DejaVu Serif).
bool HasFamily(FcPattern* face, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(name, FcText(family)) == 0)
      return true;
  return false;
}

} // namespace

std::string InstalledFamilyFile(const TFontRecord& font) {
  if (font.name.empty() || !FcInit())
    return {};
  TPattern request = RequestOf(font);
  if (!request)
    return {};
  FcResult result = FcResultNoMatch;
  TPattern match(FcFontMatch(nullptr, request.get(), &result));
  // FcFontMatch returns the closest face even when the family is missing, so a face that does not
  // list the requested family counts as no match.
  if (!match || result != FcResultMatch || !HasFamily(match.get(), font.name))
    return {};
  // The drawing library renders outlines; a bitmap-only face of the family
  // would draw nothing at a rotated angle.
  FcBool scalable = FcFalse;
  FcChar8* file = nullptr;
  if (FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
    return {};
  // The path is copied into the returned string before `match`, which owns it, is destroyed.
  return reinterpret_cast<const char*>(file);
}

std::string FontconfigLabelFontFile(const TFontRecord& font) {
  std::string file = InstalledFamilyFile(font);
  return file.empty() ? DejaVuLabelFontFile(font) : file;
}
