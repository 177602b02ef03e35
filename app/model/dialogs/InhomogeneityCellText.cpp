/*
 * Turns raw table cells into display texts; a cell that is not a whole number takes a fallback
 * value.
 */
#include "model/dialogs/InhomogeneityCellText.h"

#include "data/TextConversion.h"

namespace {

int IntegerOr(const std::string& text, int fallback) {
  try {
    return StrToIntStrict(text);
  } catch (const EConvertError&) {
    return fallback;
  }
}

} // namespace

std::string ShapeCellText(const std::string& cell) { return IntegerOr(cell, 0) == 1 ? "эллипсоид" : "\"кубик\""; }

// An unreadable cell takes 65536, which integer division by 655 makes 100, so it shows "0%".
std::string AlphaCellText(const std::string& cell) { return std::to_string(100 - IntegerOr(cell, 65536) / 655) + "%"; }
