#include "data/qt/IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariant>

#include <algorithm>

// The rules below are those by which QSettings reads and writes its INI
// files, so that a file either program wrote reads the same in the other.

namespace {

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }

bool IsSpecial(char ch) { return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\'; }

bool IsHexDigit(char16_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

int HexValue(char16_t ch) {
  if (ch >= '0' && ch <= '9')
    return ch - '0';
  return (ch >= 'a' ? ch - 'a' : ch - 'A') + 10;
}

// One logical line from dataPos on: an entry, a section header, or nothing
// but comments. A line ends at a line break or an unquoted ";"; quotes and a
// backslash carry it over a line break.
struct TLine {
  qsizetype start = 0;
  qsizetype length = 0;
  qsizetype equals = -1;
  // Where the line runs to the end of the text still open (in quotes, or
  // carried over a line break), what ends it without changing what it reads
  // as; anything joining the text else would become part of it.
  QByteArray closer;
};

// The line reached the end of the text: what ends it, if it is open.
// carriedBy is the line break a backslash carried it over at the very end.
QByteArray Closer(bool inQuotes, bool danglingBackslash, QByteArrayView carriedBy) {
  if (!inQuotes && !danglingBackslash && carriedBy.isEmpty())
    return QByteArray();
  QByteArray closer;
  // A line break after it carries the line over and adds nothing to it.
  if (danglingBackslash)
    closer += '\n';
  if (inQuotes)
    closer += '"';
  // A LF right after the CR that carried the line would make one line
  // break of the two, and carry the line on: a CR of its own ends it.
  if (closer.isEmpty() && carriedBy == "\r")
    closer += '\r';
  return closer + '\n';
}

bool ReadLine(const QByteArray& data, qsizetype& dataPos, TLine& line) {
  const qsizetype size = data.size();
  bool inQuotes = false;
  bool danglingBackslash = false;
  // Where the last line break the line was carried over starts and ends.
  qsizetype carriedFrom = -1;
  qsizetype carriedTo = -1;
  line.equals = -1;
  line.closer.clear();
  line.start = dataPos;
  while (line.start < size && IsSpace(data[line.start]))
    ++line.start;
  qsizetype i = line.start;
  while (i < size) {
    char ch = data[i];
    if (!IsSpecial(ch)) {
      ++i;
      continue;
    }
    ++i;
    if (ch == '=') {
      if (!inQuotes && line.equals == -1)
        line.equals = i - 1;
    } else if (ch == '\n' || ch == '\r') {
      if (i == line.start + 1) {
        ++line.start;
      } else if (!inQuotes) {
        --i;
        break;
      }
    } else if (ch == '\\') {
      danglingBackslash = i == size;
      if (i < size) {
        const qsizetype escapedAt = i;
        const char escaped = data[i++];
        if (i < size) {
          const char next = data[i];
          if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
            ++i;
        }
        if (escaped == '\n' || escaped == '\r') {
          carriedFrom = escapedAt;
          carriedTo = i;
        }
      }
    } else if (ch == '"') {
      inQuotes = !inQuotes;
    } else if (i == line.start + 1) { // ';' opening a comment line
      while (i < size && data[i] != '\n' && data[i] != '\r')
        ++i;
      while (i < size && IsSpace(data[i]))
        ++i;
      line.start = i;
    } else if (!inQuotes) {
      --i;
      break;
    }
  }
  if (i >= size)
    line.closer = Closer(inQuotes, danglingBackslash,
                         carriedTo == size ? QByteArrayView(data).sliced(carriedFrom) : QByteArrayView());
  dataPos = i;
  line.length = i - line.start;
  return line.length > 0;
}

// "%20" and "%U0418" stand for a character, "\" for the "/" of a subgroup.
QString UnescapeKey(QByteArrayView key) {
  const QString decoded = QString::fromUtf8(key);
  const qsizetype size = decoded.size();
  QString result;
  qsizetype i = 0;
  while (i < size) {
    const char16_t ch = decoded[i].unicode();
    if (ch == '\\') {
      result += u'/';
      ++i;
      continue;
    }
    if (ch != '%' || i == size - 1) {
      result += QChar(ch);
      ++i;
      continue;
    }
    const bool wide = decoded[i + 1] == u'U';
    const qsizetype first = wide ? i + 2 : i + 1;
    const qsizetype digits = wide ? 4 : 2;
    bool ok = first + digits <= size;
    char16_t value = 0;
    for (qsizetype d = first; ok && d < first + digits; ++d) {
      ok = IsHexDigit(decoded[d].unicode());
      value = static_cast<char16_t>(value * 16 + (ok ? HexValue(decoded[d].unicode()) : 0));
    }
    if (!ok) {
      result += u'%';
      ++i;
      continue;
    }
    result += QChar(value);
    i = first + digits;
  }
  return result;
}

QByteArray EscapeKey(const QString& key) {
  static const char hexDigits[] = "0123456789ABCDEF";
  QByteArray result;
  for (const QChar qch : key) {
    uint ch = qch.unicode();
    if (ch == '/') {
      result += '\\';
    } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
               ch == '-' || ch == '.') {
      result += static_cast<char>(ch);
    } else if (ch <= 0xFF) {
      result += '%';
      result += hexDigits[ch / 16];
      result += hexDigits[ch % 16];
    } else {
      result += "%U";
      for (int shift = 12; shift >= 0; shift -= 4)
        result += hexDigits[(ch >> shift) & 0xF];
    }
  }
  return result;
}

// The text of a value: its escapes resolved, its quotes taken off, and, for
// commas outside quotes, a list of texts.
class TValueReader {
public:
  explicit TValueReader(QByteArrayView text) : str(text) {}

  // False for a list.
  bool Read(QString& text) {
    Run();
    text = result;
    return !isList;
  }

private:
  enum class TState { SkipSpaces, Normal, Hex, Octal };

  void Run() {
    for (;;) {
      switch (state) {
      case TState::SkipSpaces:
        while (i < str.size() && (str[i] == ' ' || str[i] == '\t'))
          ++i;
        EnterNormal();
        break;
      case TState::Hex:
      case TState::Octal:
        if (i >= str.size()) {
          result += QChar(escapeValue);
          return End();
        }
        TakeDigit();
        break;
      case TState::Normal:
        if (i >= str.size()) {
          if (!currentQuoted)
            ChopTrailingSpaces();
          return End();
        }
        if (!TakeNormal())
          return End();
        break;
      }
    }
  }
  void EnterNormal() {
    chopLimit = result.size();
    state = TState::Normal;
  }
  void End() {
    if (isList)
      list.append(result);
  }
  void TakeDigit() {
    char ch = str[i];
    const bool hex = state == TState::Hex;
    if (hex ? IsHexDigit(static_cast<unsigned char>(ch)) : (ch >= '0' && ch <= '7')) {
      escapeValue = static_cast<char16_t>(hex ? (escapeValue << 4) + HexValue(static_cast<unsigned char>(ch))
                                              : (escapeValue << 3) + (ch - '0'));
      ++i;
      return;
    }
    result += QChar(escapeValue);
    EnterNormal();
  }
  // False where the value ends.
  bool TakeNormal() {
    switch (str[i]) {
    case '\\': return TakeEscape();
    case '"':
      ++i;
      currentQuoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes)
        state = TState::SkipSpaces;
      return true;
    case ',':
      if (!inQuotes) {
        if (!currentQuoted)
          ChopTrailingSpaces();
        if (!isList) {
          isList = true;
          list.clear();
        }
        list.append(result);
        result.clear();
        currentQuoted = false;
        ++i;
        state = TState::SkipSpaces;
        return true;
      }
      [[fallthrough]];
    default: {
      qsizetype j = i + 1;
      while (j < str.size() && str[j] != '\\' && str[j] != '"' && str[j] != ',')
        ++j;
      result += QString::fromUtf8(str.sliced(i, j - i));
      i = j;
      return true;
    }
    }
  }
  bool TakeEscape() {
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    ++i;
    if (i >= str.size())
      return false;
    const char ch = str[i++];
    for (const auto& code : codes) {
      if (ch == code[0]) {
        result += QLatin1Char(code[1]);
        EnterNormal();
        return true;
      }
    }
    if (ch == 'x') {
      escapeValue = 0;
      if (i >= str.size())
        return false;
      if (IsHexDigit(static_cast<unsigned char>(str[i]))) {
        state = TState::Hex;
        return true;
      }
    } else if (ch >= '0' && ch <= '7') {
      escapeValue = static_cast<char16_t>(ch - '0');
      state = TState::Octal;
      return true;
    } else if ((ch == '\n' || ch == '\r') && i < str.size()) {
      // A backslash at the end of a line carries the value on.
      const char next = str[i];
      if ((next == '\n' || next == '\r') && next != ch)
        ++i;
    }
    chopLimit = result.size();
    return true;
  }
  void ChopTrailingSpaces() {
    while (result.size() > chopLimit && (result.back() == u' ' || result.back() == u'\t'))
      result.chop(1);
  }

  QByteArrayView str;
  qsizetype i = 0;
  TState state = TState::SkipSpaces;
  QString result;
  QStringList list;
  bool isList = false;
  bool inQuotes = false;
  bool currentQuoted = false;
  char16_t escapeValue = 0;
  qsizetype chopLimit = 0;
};

QByteArray EscapeText(const QString& text) {
  QByteArray result;
  bool needsQuotes = false;
  bool escapeNextIfDigit = false;
  QString plain; // characters written as they are, in UTF-8
  auto flush = [&] {
    result += plain.toUtf8();
    plain.clear();
  };
  for (const QChar qch : text) {
    const char16_t ch = qch.unicode();
    if (ch == ';' || ch == ',' || ch == '=')
      needsQuotes = true;
    if (escapeNextIfDigit && IsHexDigit(ch)) {
      flush();
      result += "\\x" + QByteArray::number(ch, 16);
      continue;
    }
    escapeNextIfDigit = false;
    const char* named = ch == '\0'   ? "\\0"
                        : ch == '\a' ? "\\a"
                        : ch == '\b' ? "\\b"
                        : ch == '\f' ? "\\f"
                        : ch == '\n' ? "\\n"
                        : ch == '\r' ? "\\r"
                        : ch == '\t' ? "\\t"
                        : ch == '\v' ? "\\v"
                        : ch == '"'  ? "\\\""
                        : ch == '\\' ? "\\\\"
                                     : nullptr;
    if (named || ch <= 0x1F)
      flush();
    if (named) {
      result += named;
      escapeNextIfDigit = ch == '\0';
    } else if (ch <= 0x1F) {
      result += "\\x" + QByteArray::number(ch, 16);
      escapeNextIfDigit = true;
    } else {
      plain += qch;
    }
  }
  flush();
  if (needsQuotes || (!result.isEmpty() && (result.front() == ' ' || result.back() == ' ')))
    result = '"' + result + '"';
  return result;
}

// A text that would read as a value of another type keeps its own form.
QString TextAsValue(const QString& text) {
  if (text.contains(QChar::Null))
    return "@String(" + text + ")";
  if (text.startsWith(u'@'))
    return "@" + text;
  return text;
}

// The numbers of "@Point(1 2)" as QSettings splits them.
qsizetype ArgumentCount(QStringView s, qsizetype open) {
  qsizetype count = 0;
  for (qsizetype i = open + 1; i < s.size(); ++i)
    if (s[i] == u')' || s[i] == u' ')
      ++count;
  return count;
}

TIniText::TValue Classify(const QString& s) {
  using TKind = TIniText::TValue::TKind;
  if (s.startsWith(u'@')) {
    if (s.endsWith(u')')) {
      if (s.startsWith(QLatin1String("@ByteArray(")))
        return {TKind::Text, QString::fromUtf8(QStringView(s).sliced(11).chopped(1).toLatin1())};
      if (s.startsWith(QLatin1String("@String(")))
        return {TKind::Text, s.sliced(8).chopped(1)};
      if (s.startsWith(QLatin1String("@Variant("))) {
        QByteArray data = QStringView(s).sliced(9).chopped(1).toLatin1();
        QDataStream stream(&data, QIODevice::ReadOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        QVariant value;
        stream >> value;
        if (!value.isValid())
          return {TKind::Empty, QString()};
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
          return {TKind::Text, value.toString()};
        return {TKind::OtherType, QString()};
      }
      if (s.startsWith(QLatin1String("@DateTime(")))
        return {TKind::OtherType, QString()};
      if ((s.startsWith(QLatin1String("@Rect(")) && ArgumentCount(s, 5) == 4) ||
          (s.startsWith(QLatin1String("@Size(")) && ArgumentCount(s, 5) == 2) ||
          (s.startsWith(QLatin1String("@Point(")) && ArgumentCount(s, 6) == 2))
        return {TKind::OtherType, QString()};
      if (s == QLatin1String("@Invalid()"))
        return {TKind::Empty, QString()};
    }
    if (s.startsWith(QLatin1String("@@")))
      return {TKind::Text, s.sliced(1)};
  }
  return {TKind::Text, s};
}

// Where the physical line that holds pos ends, with its line break.
qsizetype PhysicalLineEnd(const QByteArray& data, qsizetype pos) {
  while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
    ++pos;
  if (pos < data.size() && data[pos] == '\r')
    ++pos;
  if (pos < data.size() && data[pos] == '\n')
    ++pos;
  return pos;
}

QString SectionOfKey(const QString& key) {
  const qsizetype slash = key.indexOf(u'/');
  return slash < 0 ? QString() : key.left(slash + 1);
}

} // namespace

TIniText::TIniText(QByteArray text) : bytes(std::move(text)) { Parse(); }

void TIniText::Parse() {
  entries.clear();
  sections.clear();
  start = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
  // Before any header: the top level, as "[General]".
  sections.push_back({QString(), start, false});
  QString section;
  qsizetype pos = start;
  TLine line;
  openEnd.clear();
  while (ReadLine(bytes, pos, line)) {
    openEnd = line.closer;
    const QByteArrayView text = QByteArrayView(bytes).sliced(line.start, line.length);
    if (text.startsWith('[')) {
      qsizetype close = text.indexOf(']');
      if (close < 0)
        close = text.size();
      const QByteArrayView name = text.first(close).sliced(1).trimmed();
      if (name.compare("general", Qt::CaseInsensitive) == 0)
        section.clear();
      else if (name.compare("%general", Qt::CaseInsensitive) == 0)
        section = QString::fromLatin1(name.sliced(1)) + u'/';
      else
        section = UnescapeKey(name) + u'/';
      sections.push_back({section, PhysicalLineEnd(bytes, pos), false});
      continue;
    }
    if (line.equals < 0)
      continue;
    const QByteArrayView key = QByteArrayView(bytes).sliced(line.start, line.equals - line.start).trimmed();
    entries.push_back({section + UnescapeKey(key), section, line.start, line.equals + 1, pos});
    sections.back().insertAt = PhysicalLineEnd(bytes, pos);
    sections.back().hasEntries = true;
  }
}

const TIniText::TEntry* TIniText::Winner(const QString& key) const {
  // QSettings reads the sections in the order of their names, each in file
  // order, and a later entry of a key replaces an earlier one.
  const TEntry* winner = nullptr;
  for (const TEntry& entry : entries)
    if (entry.key == key && (!winner || !(entry.section < winner->section)))
      winner = &entry;
  return winner;
}

TIniText::TValue TIniText::Value(const QString& key) const {
  const TEntry* entry = Winner(key);
  if (!entry)
    return {};
  QString text;
  if (!TValueReader(QByteArrayView(bytes).sliced(entry->valueStart, entry->lineEnd - entry->valueStart)).Read(text))
    return {TValue::TKind::OtherType, QString()};
  return Classify(text);
}

bool TIniText::HasGroup(const QString& group) const {
  const QString prefix = group + u'/';
  for (const TEntry& entry : entries)
    if (entry.key.startsWith(prefix))
      return true;
  return false;
}

void TIniText::Splice(qsizetype from, qsizetype to, const QByteArray& with) {
  bytes.replace(from, to - from, with);
  Parse();
}

void TIniText::SetText(const QString& key, const QString& text) {
  const QByteArray value = EscapeText(TextAsValue(text));
  if (const TEntry* entry = Winner(key)) {
    Splice(entry->valueStart, entry->lineEnd, value);
    return;
  }
  // A hand-edited file may end inside quotes: what joined it would read as
  // part of the user's last value, and this one never.
  if (!openEnd.isEmpty())
    Splice(bytes.size(), bytes.size(), openEnd);
  const QString section = SectionOfKey(key);
  QByteArray line = EscapeKey(key.sliced(section.size())) + '=' + value + '\n';
  // The last block of the section takes it; the lines before any header
  // only when they hold entries already.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    if (it->name != section || (it == sections.rend() - 1 && !it->hasEntries))
      continue;
    if (it->insertAt > start && bytes[it->insertAt - 1] != '\n' && bytes[it->insertAt - 1] != '\r')
      line.prepend('\n');
    Splice(it->insertAt, it->insertAt, line);
    return;
  }
  QByteArray header;
  if (section.isEmpty())
    header = "General";
  else if (section.chopped(1).compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
    header = "%General";
  else
    header = EscapeKey(section.chopped(1));
  QByteArray block = '[' + header + "]\n" + line;
  if (bytes.size() > start)
    block.prepend(bytes.endsWith('\n') || bytes.endsWith('\r') ? "\n" : "\n\n");
  Splice(bytes.size(), bytes.size(), block);
}

void TIniText::Remove(const QString& key) {
  for (;;) {
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.key == key; });
    if (entry == entries.end())
      return;
    qsizetype from = entry->lineStart;
    while (from > start && (bytes[from - 1] == ' ' || bytes[from - 1] == '\t'))
      --from;
    Splice(from, PhysicalLineEnd(bytes, entry->lineEnd), QByteArray());
  }
}
