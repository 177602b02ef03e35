#pragma once
// Files that stand where a project's series of step files would write: a
// file named as one of its steps ("run_0003.vzt" of "run.vzt") that is not
// that step of the project by the program's rule (HoldsStepOf): another
// project saved under that name, a file of other content, one that stores
// another step counter or none. Such a file is not the program's to replace,
// so no step of a run goes over it. A lattice side file ("run_0003.hex") is
// replaced only with the step it belongs to: beside a file that is not the
// project's step, or alone, it may be another project's paused lattice (its
// project file moved away) and stands in the way like any other file. A
// folder at a step's name is in the way too: a write cannot go in place over
// it. One at a side file's name is in the way when the series is decided,
// beside any step, so that a run learns of it before it computes; one that
// comes there during the run fails that step's write, which says so.

#include "shell/ShellAdvice.h"

#include <QString>
#include <QStringList>

class TEarlierSteps;

// Which of a step's two names stood free when its place was checked: the
// step's write takes those only while they are still free, so that a file
// that came there since is never written over.
struct TFreeStepNames {
  bool stepFileFree = false;
  bool sideFileFree = false;
};

class TStepSeriesInTheWay {
public:
  // The files in the way of the series of the project at projectName from
  // step firstStep on, beside the earlier series found there (which tells
  // which of the names are the project's steps).
  static TStepSeriesInTheWay Find(const QString& projectName, int firstStep, const TEarlierSteps& earlier);
  // The files in the way of step `step` alone, when any stand at its names
  // now; place tells which of its names are free.
  static TStepSeriesInTheWay AtStep(const QString& projectName, int step, TFreeStepNames* place = nullptr);
  // A file that came to a name of the project's step during its run, after
  // the name was found free.
  static TStepSeriesInTheWay CameDuringRun(const QString& projectName, const QString& file);

  bool IsEmpty() const { return files.isEmpty(); }
  // Their names in the project's folder, in the order of their steps.
  const QStringList& Files() const { return files; }
  // What the student is told: which files stand in the way (the first few
  // and how many in all), that the run goes without step files so as not
  // to write over them (with runEnds: that it ends instead), and what to do
  // about it, as the reader can.
  QString Explanation(bool runEnds = false, TAdviceReader reader = TAdviceReader::Window) const;

private:
  // Whether anything stands at the name, a folder included.
  static bool Taken(const QString& path);
  // Whether a folder stands at the name (a link is not followed).
  static bool Folder(const QString& path);
  // Whether anything but a folder stands at the name of a step's side file.
  static bool SideFileThere(const QString& path);
  // Adds the names of the step's files that stand in the way, its step being
  // none of the project's.
  void AddStep(int step);
  // Adds the name, counting it among the folders where one stands there.
  void Add(const QString& path);
  // What they are called: "файл", "папка", "файлы", "папки", "файлы и папки".
  QString Kind() const;

  QString project;
  QStringList files;
  // How many of them are folders.
  int folders = 0;
  // The files came during the run, after the series was decided; else they
  // were there before it.
  bool duringRun = false;
};
