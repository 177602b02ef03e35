/*
 * Stands in for a word processor in tests: each overridden command appends one text line, the
 * command name followed by its arguments, to log through Note. Note throws EWordBasicError instead
 * when the log already holds failAt lines, so the failing command is never recorded. FontName
 * answers the last name given to Font, starting at Times New Roman, and GetSelStartPos counts up
 * from 0. Text rebuilds the inserted text from the Insert lines. On destruction the log is copied
 * into keep, so a test can read it after the report code has destroyed the processor.
 */
#pragma once
// A word processor that notes every command with its arguments, and can fail
// at a chosen command.
#include "shell/report/WordBasic.h"

#include <QStringList>

class TRecordingWordBasic : public TWordBasic {
public:
  // One line per command, in call order: the name, then the arguments joined with ", ", each
  // string argument in double quotes.
  QStringList log;
  // The 0-based number of the command that fails; -1: none.
  int failAt = -1;
  // Where the log goes when the processor is destroyed (the report owns it).
  QStringList* keep = nullptr;

  TRecordingWordBasic() = default;
  TRecordingWordBasic(const TRecordingWordBasic&) = delete;
  TRecordingWordBasic& operator=(const TRecordingWordBasic&) = delete;
  // Once a command has thrown, every later command throws too, since the log no longer grows; keep
  // therefore receives exactly failAt lines, or the whole log when nothing failed.
  ~TRecordingWordBasic() override {
    if (keep)
      *keep = log;
  }

  void FileNew(const QString& t) override { Note("FileNew " + Q(t)); }
  void FilePageSetup(int a, int b, const QString& c, const QString& d, const QString& e, const QString& f) override {
    Note(QString("FilePageSetup %1, %2, %3, %4, %5, %6").arg(a).arg(b).arg(Q(c), Q(d), Q(e), Q(f)));
  }
  void InsertPageNumbers(int a, int b, int c) override {
    Note(QString("InsertPageNumbers %1, %2, %3").arg(a).arg(b).arg(c));
  }
  void ViewHeader() override { Note("ViewHeader"); }
  void CloseViewHeaderFooter() override { Note("CloseViewHeaderFooter"); }
  void Font(const QString& name, std::optional<int> points) override {
    // The point size is noted only when given, so Font "Arial", 10 differs from Font "Symbol"; the
    // name is stored for FontName only after Note has not thrown.
    Note("Font " + Q(name) + (points ? QString(", %1").arg(*points) : QString()));
    font = name;
  }
  QString FontName() override {
    Note("Font$");
    return font;
  }
  void RightPara() override { Note("RightPara"); }
  void Insert(const QString& text) override { Note("Insert " + Q(text)); }
  void Underline() override { Note("Underline"); }
  void Italic() override { Note("Italic"); }
  void Subscript() override { Note("Subscript"); }
  void Superscript() override { Note("Superscript"); }
  void TableInsertTable(int a, int b, int c) override {
    Note(QString("TableInsertTable %1, %2, %3").arg(a).arg(b).arg(c));
  }
  void FormatBordersAndShading(int a, int b, int c, int d, int e, int f, int g, int h) override {
    Note(QString("FormatBordersAndShading %1, %2, %3, %4, %5, %6, %7, %8")
             .arg(a)
             .arg(b)
             .arg(c)
             .arg(d)
             .arg(e)
             .arg(f)
             .arg(g)
             .arg(h));
  }
  void TableSelectTable() override { Note("TableSelectTable"); }
  void TableSelectRow() override { Note("TableSelectRow"); }
  void TableColumnWidth(const QString& a, const QString& b, int c, int d, int e, int f) override {
    Note(QString("TableColumnWidth %1, %2, %3, %4, %5, %6").arg(Q(a), Q(b)).arg(c).arg(d).arg(e).arg(f));
  }
  void FormatTabs(const QString& a, const QString& b, int c, int d, int e) override {
    Note(QString("FormatTabs %1, %2, %3, %4, %5").arg(Q(a), Q(b)).arg(c).arg(d).arg(e));
  }
  void StartOfColumn() override { Note("StartOfColumn"); }
  void StartOfRow() override { Note("StartOfRow"); }
  void NextCell() override { Note("NextCell"); }
  void LineDown() override { Note("LineDown"); }
  void CharRight() override { Note("CharRight"); }
  void Cancel() override { Note("Cancel"); }
  void BorderLineStyle(int a) override { Note(QString("BorderLineStyle %1").arg(a)); }
  void BorderBottom(int a) override { Note(QString("BorderBottom %1").arg(a)); }
  int GetSelStartPos() override {
    Note("GetSelStartPos");
    // Post-increment: the first call gives 0 and the next 1, so a picture pasted between two calls
    // is later selected as SetSelRange 0, 1.
    return position++;
  }
  void EditPaste(const QImage&) override { Note("EditPaste"); }
  void SetSelRange(int a, int b) override { Note(QString("SetSelRange %1, %2").arg(a).arg(b)); }
  void FormatPicture(int a, const QString& b, const QString& c, const QString& d, const QString& e, int f, int g,
                     const QString& h, const QString& i) override {
    Note(QString("FormatPicture %1, %2, %3, %4, %5, %6, %7, %8, %9")
             .arg(a)
             .arg(Q(b), Q(c), Q(d), Q(e))
             .arg(f)
             .arg(g)
             .arg(Q(h), Q(i)));
  }
  void AppShow() override { Note("AppShow"); }
  void FilePrint() override { Note("Fileprint"); }
  void FileClose(int a) override { Note(QString("FileClose %1").arg(a)); }
  void FileExit() override { Note("FileExit"); }

  // The inserted texts in order, joined.
  QString Text() const {
    QString text;
    // Only lines that begin with Insert and a quote count. mid(8, size − 9) drops the eight
    // leading characters and the closing quote: Insert "ab" is 11 characters long and gives mid(8,
    // 2), which is ab.
    for (const QString& line : log)
      if (line.startsWith("Insert \""))
        text += line.mid(8, line.size() - 9);
    return text;
  }

private:
  // No escaping: a quote inside the text stays as it is, and Text still drops only the outer two.
  static QString Q(const QString& text) { return "\"" + text + "\""; }
  void Note(const QString& line) {
    // The check comes before the append: with failAt 0 the very first command throws and the log
    // stays empty; with -1 the size can never match.
    if (static_cast<int>(log.size()) == failAt)
      throw EWordBasicError("rejected");
    log << line;
  }
  QString font = "Times New Roman";
  int position = 0;
};
