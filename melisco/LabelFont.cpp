/*
 * Renders label text with FreeType into a DIB. CreateLabelFont opens a face at a pixel height and
 * stores its rounded ascent and line height. MeasureText adds up rounded glyph advances. DrawText
 * lays glyphs along a rotated baseline and blends their coverage into the picture in one colour.
 * Both text calls clear the face's transform before loading glyphs for metrics, and DrawText
 * clears it again when it finishes, so the face is unrotated between calls. Each font owns its own
 * FreeType library and face, and DeleteLabelFont releases both.
 */
#include "LabelFont.h"

#include "GdiObjects.h"
#include "PixelWriters.h"
#include "melisco.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <new>

struct MeliscoFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int lineHeight = 0;
  int ascent = 0;
};

namespace melisco {
namespace {

constexpr double kFarAway = 1e9;

// FreeType lengths are 26.6 fixed point, and adding 32 rounds to the nearest pixel: 800 (12.5 px)
// gives 832 >> 6 = 13.
int RoundedPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

// Loads one glyph into the face's slot; false for characters the face lacks.
bool LoadGlyph(FT_Face face, unsigned char c, bool bold, FT_Int32 flags) {
  if (FT_Load_Char(face, c, flags) != 0) {
    return false;
  }
  if (bold) {
    // MeasureText applies the same emboldening, so measured and drawn advances agree for bold
    // labels.
    FT_GlyphSlot_Embolden(face->glyph);
  }
  return true;
}

void BlendCoverage(const MeliscoDib& target, const FT_Bitmap& bitmap, int left, int top, int r, int g, int b) {
  const int bytesPerPixel = target.bitCount / 8;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < 0 || y >= target.height) {
      continue;
    }
    // Rows and columns outside the picture are skipped one by one, so a glyph that lies partly off
    // the picture is clipped rather than dropped.
    const unsigned char* coverage = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
    uint8_t* line = target.PictureRow(y);
    for (unsigned col = 0; col < bitmap.width; ++col) {
      const int x = left + static_cast<int>(col);
      if (x < 0 || x >= target.width || coverage[col] == 0) {
        continue;
      }
      // Scales 8-bit coverage by 257 into the blend weight range, so 128 becomes 32896; full
      // coverage uses kWeightOne directly.
      const int alpha = coverage[col] == 255 ? kWeightOne : coverage[col] * 257;
      uint8_t* p = line + static_cast<long>(x) * bytesPerPixel;
      BlendBGR(p, r, g, b, alpha);
      if (bytesPerPixel == 4) {
        // On 32-bit pixels the fourth byte is blended towards 255 with the same weight as the
        // colour.
        p[3] = BlendChannel(p[3], 255, alpha);
      }
    }
  }
}

} // namespace

TextSize MeasureText(HFONT font, const char* text, bool bold) {
  TextSize size;
  if (font == nullptr || text == nullptr) {
    return size;
  }
  // Clears any transform left on the face, so the advances come out unrotated.
  FT_Set_Transform(font->face, nullptr, nullptr);
  for (const char* c = text; *c != '\0'; ++c) {
    if (LoadGlyph(font->face, static_cast<unsigned char>(*c), bold, FT_LOAD_DEFAULT)) {
      size.width += RoundedPixels(font->face->glyph->advance.x);
    }
  }
  // The height is the font's line height whatever the text, even for an empty string.
  size.height = font->lineHeight;
  return size;
}

void DrawText(HFONT font, const MeliscoDib& target, int x, int y, double angleRadians, const char* text, bool bold,
              int r, int g, int b) {
  if (font == nullptr || text == nullptr || target.bits == nullptr) {
    return;
  }
  const double cosA = std::cos(angleRadians);
  const double sinA = std::sin(angleRadians);
  // FreeType's y axis points up, the picture's down: a counter-clockwise turn
  // on the screen is the same matrix in both.
  FT_Matrix matrix;
  // FT_Matrix is 16.16 fixed point, so cos 0 = 1.0 becomes 65536.
  matrix.xx = static_cast<FT_Fixed>(std::lround(cosA * 65536.0));
  matrix.xy = static_cast<FT_Fixed>(std::lround(-sinA * 65536.0));
  matrix.yx = static_cast<FT_Fixed>(std::lround(sinA * 65536.0));
  matrix.yy = static_cast<FT_Fixed>(std::lround(cosA * 65536.0));
  int advance = 0; // along the baseline, in whole pixels as the extent counts them
  for (const char* c = text; *c != '\0'; ++c) {
    const auto code = static_cast<unsigned char>(*c);
    // Loads the glyph untransformed first to read its advance the way MeasureText does, so the
    // drawn spacing matches the measured width.
    FT_Set_Transform(font->face, nullptr, nullptr);
    if (!LoadGlyph(font->face, code, bold, FT_LOAD_DEFAULT)) {
      continue;
    }
    const int glyphAdvance = RoundedPixels(font->face->glyph->advance.x);
    // The pen on the baseline, in picture coordinates.
    const double penX = x + advance * cosA + font->ascent * sinA;
    const double penY = y - advance * sinA + font->ascent * cosA;
    advance += glyphAdvance;
    // The pen splits into a whole pixel and a fraction, and FreeType renders the fraction as a
    // 26.6 offset. penY 10.25 gives baseY 10 and delta.y = -16, negated because FreeType's y
    // points up.
    const double baseX = std::floor(penX);
    const double baseY = std::floor(penY);
    // Far off the picture (a label point out of range): nothing to write.
    if (!(std::fabs(baseX) < kFarAway && std::fabs(baseY) < kFarAway)) {
      continue;
    }
    FT_Vector delta;
    delta.x = static_cast<FT_Pos>(std::lround((penX - baseX) * 64.0));
    delta.y = static_cast<FT_Pos>(std::lround(-(penY - baseY) * 64.0));
    FT_Set_Transform(font->face, &matrix, &delta);
    // The second load applies the rotation and subpixel offset without hinting, then renders an
    // 8-bit coverage bitmap.
    if (!LoadGlyph(font->face, code, bold, FT_LOAD_NO_HINTING) ||
        FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      continue;
    }
    const FT_GlyphSlot slot = font->face->glyph;
    // bitmap_top counts upward from the baseline, so it is subtracted from the downward picture y.
    BlendCoverage(target, slot->bitmap, static_cast<int>(baseX) + slot->bitmap_left,
                  static_cast<int>(baseY) - slot->bitmap_top, r, g, b);
  }
  FT_Set_Transform(font->face, nullptr, nullptr);
}

} // namespace melisco

extern "C" {

HFONT CreateLabelFont(const char* fontFile, int pixelHeight) {
  if (fontFile == nullptr || pixelHeight <= 0) {
    return nullptr;
  }
  auto* font = new (std::nothrow) MeliscoFont();
  if (font == nullptr) {
    return nullptr;
  }
  // A library per font keeps fonts independent of each other, so distinct
  // fonts can be used from different threads.
  if (FT_Init_FreeType(&font->library) != 0) {
    delete font;
    return nullptr;
  }
  // When a step after library initialisation fails, DeleteLabelFont releases whatever has been
  // created; it checks face and library for null itself.
  if (FT_New_Face(font->library, fontFile, 0, &font->face) != 0 ||
      FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    DeleteLabelFont(font);
    return nullptr;
  }
  const FT_Size_Metrics& metrics = font->face->size->metrics;
  font->ascent = melisco::RoundedPixels(metrics.ascender);
  // The descender is at or below the baseline and so not positive, which makes the line height the
  // ascent plus its magnitude.
  font->lineHeight = font->ascent - melisco::RoundedPixels(metrics.descender);
  return font;
}

void DeleteLabelFont(HFONT font) {
  if (font == nullptr) {
    return;
  }
  if (font->face != nullptr) {
    FT_Done_Face(font->face);
  }
  if (font->library != nullptr) {
    FT_Done_FreeType(font->library);
  }
  delete font;
}

} // extern "C"
