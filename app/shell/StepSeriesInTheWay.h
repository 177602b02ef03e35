#pragma once
// Files that stand where a project's series of step files would write: a
// file named as one of its steps ("run_0003.vzt" of "run.vzt") that is not
// that step of the project by the program's rule (HoldsStepOf): another
// project saved under that name, a file of other content, one that stores
// another step counter or none. Such a file is not the program's to replace,
// so no step of a run goes over it. A lattice side file ("run_0003.hex") goes
// with its step file; one with no step file beside it belongs to no project
// and stands in nobody's way. A folder at a step's name is in the way too: a
// write cannot go in place over it.

#include <QString>
#include <QStringList>

class TEarlierSteps;

class TStepSeriesInTheWay {
public:
  // The files in the way of the series of the project at projectName from
  // step firstStep on, beside the earlier series found there (which tells
  // which of the names are the project's steps).
  static TStepSeriesInTheWay Find(const QString& projectName, int firstStep, const TEarlierSteps& earlier);
  // The file in the way of step `step` alone, when one stands at its name now.
  static TStepSeriesInTheWay AtStep(const QString& projectName, int step);

  bool IsEmpty() const { return files.isEmpty(); }
  // Their names in the project's folder, in the order of their steps.
  const QStringList& Files() const { return files; }
  // What the student is told: which files stand in the way (the first few
  // and how many in all), that the run goes without step files so as not
  // to write over them, and what to do about it.
  QString Explanation() const;

private:
  // Whether anything stands at the step's name, a folder included.
  static bool Occupied(const QString& projectName, int step);

  QString project;
  QStringList files;
};
