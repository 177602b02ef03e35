/*
 * Converts between text and day counts in the class library's date-time form: whole days plus the
 * time of day as a fraction. It also converts between text and time values in numbered unit codes.
 * DaysFromCivil and CivilFromDays map civil dates to days and back, shifted by kEpochOffset.
 * SplitDateTime splits a value into whole days and milliseconds for DecodeDate, DecodeTime and
 * DateTimeToStr. Parsing splits text into date and time parts for ParseDate and ParseTime, and
 * FormatDateTime renders values from a pattern. DateToText and TextToDate choose among these by
 * code, and the Time variants do the same on seconds by scaling to days.
 */
#include "data/TimeConversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kMsPerDay = 86400000;
// TDateTime 0 is 30.12.1899; days_from_civil counts from 1.1.1970.
constexpr int64_t kEpochOffset = 25569;

// Days since 1.1.1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so the leap day comes last. Example 1.1.1970: y 1969, era 4, yoe
  // 369, doy 306, doe 135080; 4 x 146097 + 135080 = 719468, which the final subtraction brings to
  // day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // This inverts DaysFromCivil with the same 400-year eras of 146097 days and March-based years,
  // so 0 gives 1.1.1970 again.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Whole day and milliseconds of the day, with the class library's convention for
// negative values: the day is truncated and the time of day is |fraction|.
void SplitDateTime(double value, int64_t& day, int64_t& ms) {
  // A value that is not finite or lies beyond 3e6 days decodes as day 0 at midnight, so the
  // millisecond count never overflows.
  if (!std::isfinite(value) || std::fabs(value) > 3e6) {
    day = 0;
    ms = 0;
    return;
  }
  if (value >= 0) {
    // Rounding to whole milliseconds first means a value within half a millisecond of the next day
    // counts as that day with ms 0.
    const int64_t total = std::llround(value * kMsPerDay);
    day = total / kMsPerDay;
    ms = total % kMsPerDay;
    return;
  }
  // Example -1.25: day -1, and ms from the fraction 0.25 is 21600000 (06:00). The clamp stops
  // rounding from producing a full day.
  day = static_cast<int64_t>(std::trunc(value));
  ms = std::llround(std::fabs(value - std::trunc(value)) * kMsPerDay);
  if (ms >= kMsPerDay)
    ms = kMsPerDay - 1;
}

std::string Two(int v) { return PadLeftZeros(std::to_string(v), 2); }

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts.tm_year + 1900;
}

// Two-digit years fall within the 50 years around now.
int ExpandYear(int year, size_t digitCount) {
  // Years written with three or more digits are kept; one or two digits ("5" or "05") are
  // expanded.
  if (digitCount > 2)
    return year;
  // The year takes the century of the pivot P and moves up a century when it falls below P, so it
  // lands in P..P+99. If P were 1980, "85" would give 1985 and "05" would give 2005.
  int pivot = CurrentYear() - 50;
  int expanded = year + pivot / 100 * 100;
  if (expanded < pivot)
    expanded += 100;
  return expanded;
}

// Splits text into unsigned numbers separated by sep; false on anything else.
bool SplitNumbers(const std::string& text, char sep, std::vector<int>& numbers, std::vector<size_t>& widths) {
  numbers.clear();
  widths.clear();
  size_t i = 0;
  while (true) {
    const size_t start = i;
    int64_t value = 0;
    // Each field is capped at 99999 while its digits are read, so long digit runs cannot overflow.
    // An empty field, as in "1..2" or after a trailing separator, fails.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      value = value * 10 + (text[i] - '0');
      if (value > 99999)
        return false;
      ++i;
    }
    if (i == start)
      return false;
    numbers.push_back(static_cast<int>(value));
    // The width counts leading zeros, so "05" (width 2) is expanded while "0005" (width 4) stays
    // year 5.
    widths.push_back(i - start);
    if (i == text.size())
      return true;
    if (text[i] != sep)
      return false;
    ++i;
  }
}

bool ParseDate(const std::string& text, double& date) {
  std::vector<int> n;
  std::vector<size_t> w;
  // The day comes first, then the month and an optional year; a date without a year takes the
  // current year. The day is checked against its month, so 29.02 in a non-leap year fails.
  if (!SplitNumbers(text, '.', n, w) || n.size() < 2 || n.size() > 3)
    return false;
  const int day = n[0];
  const int month = n[1];
  const int year = n.size() == 3 ? ExpandYear(n[2], w[2]) : CurrentYear();
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  date = EncodeDate(year, month, day);
  return true;
}

bool ParseTime(std::string text, double& time) {
  bool pm = false, am = false;
  auto endsWith = [&](const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0) {
      text.resize(text.size() - n);
      while (!text.empty() && text.back() == ' ')
        text.pop_back();
      return true;
    }
    return false;
  };
  // The suffix is matched case-insensitively and removed together with the blanks before it, so
  // "7:30 pm" becomes "7:30" with pm set.
  pm = endsWith("PM");
  if (!pm)
    am = endsWith("AM");
  int ms = 0;
  const size_t dot = text.find('.');
  if (dot != std::string::npos) {
    const std::string fraction = text.substr(dot + 1);
    text.resize(dot);
    // The part after "." must be one to three digits and becomes the millisecond count.
    if (fraction.empty() || fraction.size() > 3 || !std::all_of(fraction.begin(), fraction.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        }))
      return false;
    ms = std::stoi(fraction);
  }
  std::vector<int> n;
  std::vector<size_t> w;
  if (!SplitNumbers(text, ':', n, w) || n.size() < 2 || n.size() > 3)
    return false;
  int hour = n[0];
  const int minute = n[1];
  const int second = n.size() == 3 ? n[2] : 0;
  if (am || pm) {
    // With AM or PM the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    if (hour < 1 || hour > 12)
      return false;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  if (hour > 23 || minute > 59 || second > 59)
    return false;
  // The result is a fraction of a day: 06:00 gives 21600000 / 86400000 = 0.25.
  time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + ms) / kMsPerDay;
  return true;
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
    ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
    --e;
  return text.substr(b, e - b);
}

// Days per unit of the number codes (the reading column): a number n of the unit
// is n x this many days.
bool DaysPerUnit(int code, double& days, bool& multiply) {
  // For days, months and years, the number is multiplied by days per unit; a month is 365.25 / 12
  // = 30.4375 days. For the other codes, days holds units per day and the number is divided: 36
  // hours is 36 / 24 = 1.5 days. An unknown code returns false and leaves days unset.
  multiply = false;
  switch (code) {
  case TimeCodeDays:
    days = 1.0;
    multiply = true;
    return true;
  case TimeCodeMonths:
    days = 30.4375;
    multiply = true;
    return true;
  case TimeCodeYears:
    days = 365.25;
    multiply = true;
    return true;
  case TimeCodeHours: days = 24.0; return true;
  case TimeCodeMinutes: days = 1440.0; return true;
  case TimeCodeSeconds: days = 86400.0; return true;
  case TimeCodeMilliseconds: days = 86400000.0; return true;
  case TimeCodeMicroseconds: days = 8.64e10; return true;
  case TimeCodeNanoseconds: days = 8.64e13; return true;
  case TimeCodePicoseconds: days = 8.64e16; return true;
  default: return false;
  }
}

// Units per day for writing: the reciprocal of the reading column.
double UnitsPerDay(int code) {
  // Months and years use the exact reciprocals of their reading factors. Other codes reuse
  // DaysPerUnit, so days give 1 and hours give 24. An unknown code leaves d at 1 and so gives 1.
  switch (code) {
  case TimeCodeMonths: return 12.0 / 365.25;
  case TimeCodeYears: return 1.0 / 365.25;
  default: {
    double d = 1.0;
    bool multiply = false;
    DaysPerUnit(code, d, multiply);
    return multiply ? 1.0 / d : d;
  }
  }
}

} // namespace

double EncodeDate(int year, int month, int day) {
  // 1.1.1970 is day 0 for DaysFromCivil, so it encodes as 25569.
  return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
}

void DecodeDate(double dateTime, int& year, int& month, int& day) {
  int64_t d, ms;
  SplitDateTime(dateTime, d, ms);
  CivilFromDays(d - kEpochOffset, year, month, day);
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& millisecond) {
  int64_t d, ms;
  SplitDateTime(dateTime, d, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

std::string FormatDateTime(const std::string& format, double dateTime) {
  int year, month, day, hour, minute, second, ms;
  DecodeDate(dateTime, year, month, day);
  DecodeTime(dateTime, hour, minute, second, ms);
  std::string out;
  bool afterHour = false;
  size_t i = 0;
  // The format is read in runs of one letter with case ignored ("dd", "YYYY"); the run's length
  // picks padded or short output.
  while (i < format.size()) {
    const char c = format[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == lower)
      ++run;
    // Quoted text is copied without its quotes; an unclosed quote copies the rest of the format.
    if (c == '"' || c == '\'') {
      const size_t close = format.find(c, i + 1);
      const size_t end = close == std::string::npos ? format.size() : close;
      out += format.substr(i + 1, end - i - 1);
      i = end == format.size() ? end : end + 1;
      continue;
    }
    switch (lower) {
    case 'd': out += run >= 2 ? Two(day) : std::to_string(day); break;
    // "m" means minutes when it follows an "h" run with no other letter in between, as in "hh:mm".
    // Otherwise it means months, as in "dd.mm".
    case 'm':
      if (afterHour)
        out += run >= 2 ? Two(minute) : std::to_string(minute);
      else
        out += run >= 2 ? Two(month) : std::to_string(month);
      break;
    // Three or more "y" give the full year padded to four digits; one or two give its last two
    // digits.
    case 'y': out += run >= 3 ? PadLeftZeros(std::to_string(year), 4) : Two(year % 100); break;
    case 'h': out += run >= 2 ? Two(hour) : std::to_string(hour); break;
    case 'n': out += run >= 2 ? Two(minute) : std::to_string(minute); break;
    case 's': out += run >= 2 ? Two(second) : std::to_string(second); break;
    case 'z': out += run >= 3 ? PadLeftZeros(std::to_string(ms), 3) : std::to_string(ms); break;
    // Any other run of characters, separators included, is copied as written.
    default: out.append(format, i, run); break;
    }
    if (lower == 'h')
      afterHour = true;
    else if (std::isalpha(static_cast<unsigned char>(lower)))
      afterHour = false;
    i += run;
  }
  return out;
}

std::string DateTimeToStr(double dateTime) {
  int64_t day, ms;
  SplitDateTime(dateTime, day, ms);
  // Day 0 covers every value whose whole part is 0, negative ones above -1 included, and these
  // show only the time. A value that is exactly a whole day shows only the date.
  if (day == 0)
    return FormatDateTime("hh:nn:ss", dateTime);
  if (ms == 0)
    return FormatDateTime("dd.mm.yyyy", dateTime);
  return FormatDateTime("dd.mm.yyyy hh:nn:ss", dateTime);
}

bool TryStrToDateTime(const std::string& text, double& dateTime) {
  const std::string s = Trim(text);
  if (s.empty())
    return false;
  const size_t blank = s.find(' ');
  double date = 0.0, time = 0.0;
  // A single word, or a first word that holds ":" (as in "12:30 PM"), is one value: a time when it
  // has ":", a date otherwise. Otherwise the first word is the date and the rest is the time.
  if (blank == std::string::npos || s.substr(0, blank).find(':') != std::string::npos) {
    if (s.find(':') != std::string::npos) {
      if (!ParseTime(s, time))
        return false;
    } else if (!ParseDate(s, date)) {
      return false;
    }
  } else {
    if (!ParseDate(s.substr(0, blank), date) || !ParseTime(Trim(s.substr(blank + 1)), time))
      return false;
  }
  // Before day 0 the time is subtracted, to match SplitDateTime: date -1 with 06:00 gives -1.25,
  // which decodes back to day -1 at 06:00.
  dateTime = date >= 0 ? date + time : date - time;
  return true;
}

double StrToDateTime(const std::string& text) {
  double value = 0.0;
  if (!TryStrToDateTime(text, value))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return value;
}

double TextToDateTime(const std::string& text) {
  std::string s = text;
  // A date without a time gets midnight so that it takes the date-and-time path. A failed parse
  // gives 0.0 rather than raising.
  if (s.find(':') == std::string::npos)
    s += " 00:00";
  double value = 0.0;
  return TryStrToDateTime(s, value) ? value : 0.0;
}

std::string DateToText(double days, int code, double shiftLength, int precision) {
  switch (code) {
  case TimeCodeDateTime: return FormatDateTime("dd.mm.yyyy hh:nn:ss", days);
  case TimeCodeDate: return FormatDateTime("dd.mm.yyyy", days);
  case TimeCodeDateMinutes: return FormatDateTime("dd.mm.yyyy hh:nn", days);
  case TimeCodeMonth: return FormatDateTime("mm.yyyy", days);
  case TimeCodeYear: return FormatDateTime("yyyy", days);
  case TimeCodeShift: {
    // A shift length of zero or less would divide by zero: one shift per day then.
    const double length = shiftLength > 0 ? shiftLength : 1.0;
    // Shift numbers start at 1. With 8-hour shifts (length 1/3 day), noon gives 0.5 / 0.3333 =
    // 1.5, floor 1, so shift 2. The added 0.000001 keeps a time exactly at a shift start in that
    // shift when the division lands just below a whole number.
    const double shift = std::floor((days - std::floor(days)) / length + 0.000001) + 1;
    return FormatDateTime("dd.mm.yyyy", days) + " " + FloatToStrGeneral(shift);
  }
  default: {
    double unit;
    bool multiply;
    // An unknown code gives an empty text. Otherwise the days are scaled to the code's unit and
    // written in general format with precision significant digits: 1.5 days in hours is "36".
    if (!DaysPerUnit(code, unit, multiply))
      return {};
    return FloatToStrSep(days * UnitsPerDay(code), ffGeneral, precision, 0);
  }
  }
}

double TextToDate(const std::string& text, int code, double shiftLength) {
  switch (code) {
  case TimeCodeDateTime:
  // The date-time codes return 0.0 for text that does not parse. The date, month, year and shift
  // codes raise EConvertError through StrToDateTime.
  case TimeCodeDateMinutes: return TextToDateTime(text);
  case TimeCodeDate: return StrToDateTime(text);
  // A month is written mm.yyyy and a year yyyy, so the first day of the month or year is put in
  // front to make a full date.
  case TimeCodeMonth: return StrToDateTime("01." + text);
  case TimeCodeYear: return StrToDateTime("01.01." + text);
  case TimeCodeShift: {
    const std::string s = Trim(text);
    // The last blank separates the date from the shift number. Shift n starts (n - 1) shift
    // lengths after midnight, the inverse of DateToText: shift 2 with an 8-hour length is the date
    // plus 1/3.
    const size_t blank = s.rfind(' ');
    if (blank == std::string::npos)
      return StrToDateTime(s); // no shift number: the first shift of the day
    const double date = StrToDateTime(s.substr(0, blank));
    const double shift = StrToFloatAny(s.substr(blank + 1));
    return date + (shift - 1) * shiftLength;
  }
  default: {
    double unit;
    bool multiply;
    const double number = StrToFloatAny(text);
    // The number is read leniently; an unknown code returns it unchanged as days.
    if (!DaysPerUnit(code, unit, multiply))
      return number;
    return multiply ? number * unit : number / unit;
  }
  }
}

std::string TimeToText(double seconds, int code, double shiftLengthSeconds, int precision) {
  // Both the value and the shift length are scaled from seconds to days, so the day-based
  // conversions also serve values kept in seconds.
  return DateToText(seconds / kSecondsPerDay, code, shiftLengthSeconds / kSecondsPerDay, precision);
}

double TextToTime(const std::string& text, int code, double shiftLengthSeconds) {
  return TextToDate(text, code, shiftLengthSeconds / kSecondsPerDay) * kSecondsPerDay;
}

std::string DurationToText(double seconds, int form, int style) {
  // Forms other than 1, 100 and 200 show the value as a date and time through DateTimeToStr.
  if (form != 1 && form != 100 && form != 200)
    return DateTimeToStr(seconds / kSecondsPerDay);
  // Beyond what a 64-bit count of minutes holds the text shows that bound.
  constexpr double MinuteBound = 9.2e18;
  // Minutes are floored and clamped. A NaN stays NaN through clamp and becomes 0 minutes at the
  // isfinite test, while an infinity is clamped to the bound.
  const double totalMinutes = std::clamp(std::floor(seconds / 60.0), -MinuteBound, MinuteBound);
  int64_t minutes = std::isfinite(totalMinutes) ? static_cast<int64_t>(totalMinutes) : 0;
  const double secs = std::fmod(seconds, 60.0);
  int64_t hours = minutes / 60;
  minutes %= 60;
  int64_t days = 0;
  // Form 200 keeps all the hours together; forms 1 and 100 split off whole days.
  if (form != 200) {
    days = hours / 24;
    hours %= 24;
  }
  std::string text;
  // Form 1 puts a 1-based day number before every time. Form 100 puts a day count with its unit in
  // front only when there is at least one whole day.
  if (form == 1)
    text = std::to_string(days + 1) + ", ";
  else if (days > 0)
    text = std::to_string(days) + " сут, ";
  text += PadLeftZeros(std::to_string(hours), 2) + ":" + PadLeftZeros(std::to_string(minutes), 2);
  // Style 1 adds the seconds rounded to a whole number and style 2 adds none. Any other style adds
  // them as two fixed decimals for form 1, or in general format with 3 significant digits for the
  // other forms. Example, form 100 with style 0 and 90061.5 s: 1501 minutes and 1.5 s, so 25
  // hours, which is one day and "01:01:1.5" after the day count.
  if (style == 1) {
    text += ':';
    text += FloatToStrSep(secs, ffFixed, 4, 0);
  } else if (style != 2) {
    text += ':';
    text += form == 1 ? FloatToStrSep(secs, ffFixed, 4, 2) : FloatToStrSep(secs, ffGeneral, 3, 1);
  }
  return text;
}
