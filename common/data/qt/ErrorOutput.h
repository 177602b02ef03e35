#pragma once
// The program's own lines on the error output. Batch runs of a class often
// share one (clones started at once, "2>>log"), and their lines interleave:
// every line, a message's continuation lines too (file names, advice), begins
// with the lead the program set for its run, its name and its project's.
// A message goes out in one write, so that no other run's line falls inside
// one of its lines.

#include <QString>

#include <string>

class TErrorOutput {
public:
  // The lead of this process's lines from now on ("Kestovar: /home/s/опыт_1.vzt: ");
  // empty (as at the start) writes the lines as they are.
  static void SetLead(const QString& lead);
  static QString Lead();
  // The same lead as the bytes it is written as; it asks nothing of the
  // toolkit, so it serves while the program ends too.
  static std::string LeadBytes();
  // Where the lines go from now on: at the start the error output itself;
  // another descriptor of it where the program reads what others write
  // there, to lead their lines too.
  static void SetTarget(int fd);

  // The text as lines, each begun with lead and ended with a line feed.
  static QString Lines(const QString& lead, const QString& text);
  // Writes the text's lines, with this process's lead or the one given.
  static void Write(const QString& text);
  static void Write(const QString& lead, const QString& text);
  // Writes a line given as its bytes (without the line feed; another's as
  // they came) with this process's lead. It asks nothing of the toolkit, so
  // it serves while the program ends too.
  static void WriteLineBytes(const std::string& line);
};
