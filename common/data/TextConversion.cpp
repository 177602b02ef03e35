/*
 * Turns doubles into text in the class library's five float formats, and reads numbers and
 * integers from text without using the locale. ToDecimal first spells a double out as a digit
 * string with an exponent. RoundDigits cuts that string to the digits a format keeps, and
 * ScientificText or PositionalText lays out the result. FloatToStrSep picks the format and clamps
 * its arguments before any of this. Reading goes through from_chars once blanks, a leading "+" and
 * "," separators have been handled by hand, since from_chars accepts none of them.
 */
#include "data/TextConversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "data/Cp1251.h"

namespace {

// Decimal digits of |value|, as 0.d1d2d3... x 10^exponent, exact to 40 places.
struct TDecimal {
  std::string digits; // no leading zeros; empty for zero
  int exponent = 0;
  bool negative = false;
};

// 1234.5 prints as "1.2345000…e+03". The digits without the point become "12345000…", 41 of them
// with the trailing zeros kept, and the exponent becomes 3 + 1 = 4, that is 0.12345 x 10^4.
// Negative zero keeps its sign and has no digits.
TDecimal ToDecimal(double value) {
  TDecimal d;
  d.negative = std::signbit(value);
  value = std::fabs(value);
  if (value == 0.0)
    return d;
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 40);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = text.find('e');
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.')
      d.digits += text[i];
  int sciExponent = 0;
  // from_chars does not accept a leading "+", so it is stepped over; a "-" is parsed as part of
  // the exponent.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), sciExponent);
  d.exponent = sciExponent + 1;
  return d;
}

// Keeps count significant digits, rounding half away from zero. A count of 0
// keeps nothing but may round up to one unit at the first place; below 0 gives zero.
void RoundDigits(TDecimal& d, int count) {
  if (d.digits.empty())
    return;
  if (count < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<size_t>(count) >= d.digits.size())
    return;
  // Example: digits "9996" with count 3. The fourth digit, 6, rounds up, and "999" carries to
  // "000" with no digit left to take the carry. So "1" is put in front and the string is cut back
  // to "100" with the exponent one higher. The trailing zeros then go, leaving "1".
  const bool up = d.digits[static_cast<size_t>(count)] >= '5';
  d.digits.resize(static_cast<size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') {
      d.digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      d.digits[static_cast<size_t>(i)]++;
    } else {
      d.digits.insert(d.digits.begin(), '1');
      // With count 0 the carry still leaves one digit: 0.6 (digits "6", exponent 0) becomes "1"
      // with exponent 1, that is 1.
      d.digits.resize(static_cast<size_t>(std::max(count, 1)));
      d.exponent++;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
}

// Exponent -5 with minDigits 2 gives "-05"; exponent 7 with a plus sign gives "+07".
std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string text = exponent < 0 ? "-" : (plusSign ? "+" : "");
  std::string number = std::to_string(std::abs(exponent));
  while (static_cast<int>(number.size()) < minDigits)
    number.insert(number.begin(), '0');
  return text + number;
}

// d1[.d2...]E[sign]exp, the mantissa padded to padTo digits.
std::string ScientificText(const TDecimal& d, int padTo, int expDigits, bool plusSign) {
  std::string mantissa = d.digits.empty() ? "0" : d.digits;
  while (static_cast<int>(mantissa.size()) < padTo)
    mantissa += '0';
  std::string text = mantissa.substr(0, 1);
  if (mantissa.size() > 1) {
    text += '.';
    text.append(mantissa, 1);
  }
  // The digits stand for 0.d1d2... x 10^exponent, so the d1.d2... form shows exponent - 1; zero
  // shows exponent 0.
  const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  return text + "E" + ExponentText(exponent, expDigits, plusSign);
}

// Integer and fraction parts of a rounded decimal, the fraction padded to decimals.
std::string PositionalText(const TDecimal& d, int decimals, bool trimFraction, const char* thousands) {
  std::string whole;
  std::string fraction;
  // 0.00123 is digits "123" with exponent -2, giving whole "0" and fraction "00123". 1234.5 has
  // exponent 4, giving "1234" and "5". The run of zeros is capped at 400 characters.
  if (d.exponent <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(std::min(-d.exponent, 400)), '0') + d.digits;
  } else {
    whole = d.digits.substr(0, std::min<size_t>(d.digits.size(), static_cast<size_t>(d.exponent)));
    while (static_cast<int>(whole.size()) < d.exponent)
      whole += '0';
    if (static_cast<int>(d.digits.size()) > d.exponent)
      fraction = d.digits.substr(static_cast<size_t>(d.exponent));
  }
  if (d.digits.empty()) {
    whole.assign(1, '0');
    fraction.clear();
  }
  if (thousands) {
    // Separators go in from the right every three digits: "1234567" becomes "1234 567", then "1
    // 234 567".
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
      whole.insert(static_cast<size_t>(i), thousands);
  }
  // Fixed output has exactly decimals places, padded with zeros or cut; FormatFixed has already
  // rounded the digits to fit.
  if (!trimFraction) {
    while (static_cast<int>(fraction.size()) < decimals)
      fraction += '0';
    fraction.resize(static_cast<size_t>(decimals));
  }
  return fraction.empty() ? whole : whole + "." + fraction;
}

std::string FormatGeneral(TDecimal d, int precision, int expDigits) {
  RoundDigits(d, precision);
  if (d.digits.empty())
    return "0";
  // In the 0.d x 10^e form an exponent below -3 means a value under 0.0001. So 0.0001 (exponent
  // -3) stays positional, 1.5e-7 (exponent -6) gives "1.5E-7", and 1e20 (exponent 21 > 15) gives
  // "1E20". A value that rounds to nothing prints "0" with no sign.
  std::string text = (d.exponent > precision || d.exponent < -3) ? ScientificText(d, 0, expDigits, false)
                                                                 : PositionalText(d, 0, true, nullptr);
  return d.negative ? "-" + text : text;
}

std::string FormatExponent(TDecimal d, int precision, int expDigits) {
  RoundDigits(d, precision);
  // The mantissa is padded to precision digits: 1234.5 with precision 3 and 2 exponent digits
  // rounds to "123" and prints "1.23E+03".
  const std::string text = ScientificText(d, precision, expDigits, true);
  return d.negative && !d.digits.empty() ? "-" + text : text;
}

std::string FormatFixed(TDecimal d, int precision, int decimals, const char* thousands) {
  // A whole part with more digits than precision allows cannot be shown in fixed form, so it falls
  // back to exponent form with an unpadded exponent.
  if (d.exponent > precision)
    return FormatExponent(d, precision, 0);
  // The digits kept are those of the whole part plus decimals, at most precision. For 3.14159 with
  // 2 decimals: exponent 1, so 3 digits are kept, giving "3.14". For 0.006 the count is 0 and
  // rounding up gives 0.01. For 0.0004 the count is -1 and the value becomes "0.00".
  RoundDigits(d, std::min(precision, d.exponent + decimals));
  const std::string text = PositionalText(d, decimals, false, thousands);
  return d.negative && !d.digits.empty() ? "-" + text : text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

char GetDecimalSeparator() { return '.'; }

void CommaToPoint(std::string& text) { std::replace(text.begin(), text.end(), ',', '.'); }

// While the separator is '.', this does the same as CommaToPoint.
void FixDecimalSeparator(std::string& text) { std::replace(text.begin(), text.end(), ',', GetDecimalSeparator()); }

namespace {

// The number at the start of the text, as StrToFloatAny reads it; false when
// that number is beyond the range of a double (magnitude then the largest one,
// or zero for one too small, with its sign).
bool ReadLeadingNumber(const std::string& text, double& value) {
  value = 0.0;
  std::string s = text;
  CommaToPoint(s);
  size_t i = 0;
  // Only a leading sign, digits, one "." and an exponent are copied into number. Reading stops at
  // the first character that does not fit, so "12abc" reads 12. A "+" is dropped because
  // from_chars rejects it.
  while (i < s.size() && IsBlank(s[i]))
    ++i;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-')
      number += '-';
    ++i;
  }
  size_t mantissaDigits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
    number += s[i++], ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
      number += s[i++], ++mantissaDigits;
  }
  // A text with no digit at all, such as "", "-" or ".", reads as 0.0 and counts as success.
  if (mantissaDigits == 0)
    return true;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
      exponent += s[j++];
    const size_t digitsStart = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
      exponent += s[j++];
    // An "e" without digits is not part of the number, so "3e" and "3e+" both read as 3.
    if (j > digitsStart)
      number += exponent;
  }
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large gives the largest magnitude, too small gives zero.
    const bool tiny = number.find("e-") != std::string::npos;
    // Whether a number is too small is judged only by a negative exponent: "1e-999" gives 0.0 and
    // true, while "1e999" gives HUGE_VAL and false.
    const double magnitude = tiny ? 0.0 : HUGE_VAL;
    value = number[0] == '-' ? -magnitude : magnitude;
    return tiny;
  }
  return true;
}

} // namespace

double StrToFloatAny(const std::string& text) {
  double value = 0.0;
  // The range flag is ignored here, so "1e999" gives HUGE_VAL.
  ReadLeadingNumber(text, value);
  return value;
}

bool TryStrToFloatAny(const std::string& text, double& value) {
  double read = 0.0;
  // The result goes to read first, so value stays untouched on failure.
  if (!ReadLeadingNumber(text, read))
    return false;
  value = read;
  return true;
}

int32_t StrToIntStrict(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  const char* first = text.data() + begin;
  const char* last = text.data() + end;
  // One "+" is skipped for from_chars, and the whole trimmed text must be consumed. A value beyond
  // int32, such as "3000000000", fails through result.ec.
  if (first < last && *first == '+')
    ++first;
  int32_t value = 0;
  const auto result = std::from_chars(first, last, value);
  if (first == last || result.ec != std::errc() || result.ptr != last)
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

int32_t StrToIntOr(const std::string& text, int32_t fallback) {
  try {
    return StrToIntStrict(text);
  } catch (const EConvertError&) {
    return fallback;
  }
}

bool TryStrToFloatStrict(const std::string& text, double& value) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  std::string number = text.substr(begin, end - begin);
  CommaToPoint(number);
  const char* first = number.data();
  const char* last = first + number.size();
  if (first < last && *first == '+')
    ++first;
  double parsed = 0;
  const auto result = std::from_chars(first, last, parsed);
  // from_chars also parses "inf" and "nan"; the isfinite test rejects these along with
  // out-of-range numbers.
  if (first == last || result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed))
    return false;
  value = parsed;
  return true;
}

std::string FloatToStrGeneral(double value) { return FloatToStrSep(value, ffGeneral, 15, 0); }

std::string FloatToStrSep(double value, int format, int precision, int digits) {
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  // Precision is clamped to 1..18 significant digits. Digits is clamped to 0..4 exponent digits,
  // or to 0..18 decimals for the fixed formats.
  precision = std::clamp(precision, 1, 18);
  const TDecimal d = ToDecimal(value);
  switch (format) {
  case ffExponent: return FormatExponent(d, precision, std::clamp(digits, 0, 4));
  case ffFixed: return FormatFixed(d, precision, std::clamp(digits, 0, 18), nullptr);
  case ffNumber: return FormatFixed(d, precision, std::clamp(digits, 0, 18), " ");
  // Currency is the number format with the currency suffix after a blank.
  case ffCurrency: return FormatFixed(d, precision, std::clamp(digits, 0, 18), " ") + " р.";
  default: return FormatGeneral(d, precision, std::clamp(digits, 0, 4));
  }
}

std::string FirstLine(std::string& text) {
  const size_t feed = text.find('\n');
  std::string line;
  // Without a feed, swap moves the whole text into line and leaves text empty. A "\r" before a
  // feed stays at the end of the returned line.
  if (feed == std::string::npos) {
    line.swap(text);
    return line;
  }
  line = text.substr(0, feed);
  text.erase(0, feed + 1);
  return line;
}

std::string CapitalizeFirst(const std::string& text) {
  if (text.empty())
    return text;
  size_t end = 0;
  const char32_t first = DecodeUtf8(text, end);
  // Cyrillic U+0430..U+044F map to U+0410..U+042F by subtracting 0x20. Any other first character,
  // or one already upper-case, returns the text unchanged.
  char32_t upper = first;
  if (first >= U'a' && first <= U'z')
    upper = first - U'a' + U'A';
  else if (first >= 0x0430 && first <= 0x044F) // а..я
    upper = first - 0x20;
  if (upper == first)
    return text;
  std::string result;
  AppendUtf8(result, upper);
  return result + text.substr(end);
}

void CapitalizeFirstInPlace(char* cp1251) {
  if (!cp1251)
    return;
  auto& c = reinterpret_cast<unsigned char&>(cp1251[0]);
  // In code page 1251 the bytes E0..FF lie 0x20 above C0..DF. An empty buffer, whose first byte is
  // NUL, is left alone.
  if (c >= 'a' && c <= 'z')
    c = static_cast<unsigned char>(c - 'a' + 'A');
  else if (c >= 0xE0)
    c = static_cast<unsigned char>(c - 0x20);
}

std::string PadLeftZeros(const std::string& text, int width) {
  // A width at or below the length, including a negative width, returns the text unchanged.
  if (static_cast<int>(text.size()) >= width)
    return text;
  return std::string(static_cast<size_t>(width) - text.size(), '0') + text;
}
