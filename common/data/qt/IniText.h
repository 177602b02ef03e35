#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The text of a settings file in the INI form that Qt's QSettings reads and
// writes, edited in place: a value that is set replaces the text of its own
// entry, a new one joins the end of its section, and every other byte of the
// file (values of other types, comments, lines this program does not know)
// stays as it stands. Keys are "Group/name", or "name" at the top level.
class TIniText {
public:
  struct TValue {
    enum class TKind {
      Missing,
      Text,
      // "@Invalid()": a value written for nothing.
      Empty,
      // A list, a point, a size, a rectangle, a date or another serialised value.
      OtherType,
    };
    TKind kind = TKind::Missing;
    QString text;
  };

  explicit TIniText(QByteArray bytes = QByteArray());

  const QByteArray& Bytes() const { return bytes; }
  // What QSettings would read under the key.
  TValue Value(const QString& key) const;
  // Whether any key lies in the group.
  bool HasGroup(const QString& group) const;
  void SetText(const QString& key, const QString& text);
  // Every entry of the key goes.
  void Remove(const QString& key);

private:
  struct TEntry {
    QString key;
    // The group part of the key as its section names it; entries are read
    // section by section in the order of these names.
    QString section;
    qsizetype lineStart = 0;
    qsizetype valueStart = 0;
    qsizetype lineEnd = 0;
  };
  struct TSection {
    QString name;
    // Where the next entry of the section may go: after its last entry,
    // else after its header.
    qsizetype insertAt = 0;
    bool hasEntries = false;
  };

  void Parse();
  const TEntry* Winner(const QString& key) const;
  void Splice(qsizetype from, qsizetype to, const QByteArray& with);

  QByteArray bytes;
  // Where the text starts after a byte-order mark.
  qsizetype start = 0;
  // Where the last line runs to the end of the text still open, what ends it.
  QByteArray openEnd;
  std::vector<TEntry> entries;
  std::vector<TSection> sections;
};
