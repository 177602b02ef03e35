#pragma once
// What the command line asks of the program at start.

#include <QString>
#include <QStringList>

struct TStartOptions {
  // The project path taken from the command line (empty without arguments).
  QString project;
  // The path names an existing file.
  bool projectFound = false;
  // "-r" came with a path: open the project and start the calculation.
  bool run = false;
  // "-r" came with a path that names no file: the program closes at once.
  bool closeAtStart = false;
};

// The arguments after the program name. Argument 1 is the path, unless it is
// exactly "-r" and a second argument exists, which is then the path; a lone
// "-r" is a file name like any other.
TStartOptions ParseStartOptions(const QStringList& arguments);

// The path by which a batch run names its project on every line: the file
// itself where it is there (links resolved), else the path made absolute, so
// that the lines of runs started from other folders cannot be confused.
QString StartProjectFullPath(const QString& project);
// What every line a batch run of the project prints begins with: the
// program's name and the project's ("Kestovar: /home/s/опыт_1.vzt: ").
QString BatchRunLead(const QString& project);
