#pragma once
// Names of numbered step files. Every rule looks at the file-name part only,
// since folders may hold dots and underscores of their own: the step file of
// "runs.v2/model.vzt" is "runs.v2/model_0003.vzt".

#include <QString>

#include <vector>

// The project's name with "_" and the number (at least four digits, leading
// zeros) put before the extension; at the end when the name has none.
QString StepFileName(const QString& projectName, int n);
// The lattice side file of that step ("run_0003.hex" of "run.vzt").
QString StepSideFileName(const QString& projectName, int n);
// Takes a step suffix ("_" and digits right before the extension) out of the
// name; false (name unchanged) when there is none. Only for ordering names:
// a name alone never tells a step file.
bool StripStepNumber(QString& name);
// The name the program keeps, shows and saves to for a file it opened that
// stores the step counter storedCounter: a step file of a run, named
// StepFileName(P, k) and storing k + 1 as the write of step k leaves it,
// stands for its project P; any other file for itself, whatever its name
// ("lab_2.vzt", or "lab_0002.vzt" storing another counter).
QString ProjectNameOf(const QString& fileName, int storedCounter);
// Whether the file at StepFileName(projectName, step) is, now, step `step` of
// that project: a project file that stores the step counter step + 1, as the
// write of that step leaves it. Reads the head of the file.
bool HoldsStepOf(const QString& projectName, int step);
// Whether fileName (a file-name part) is a name a step of the project writes:
// a step file or its lattice side file ("run_0003.vzt", "run_0003.hex" of
// "run.vzt"), with the step number as StepFileName writes it. When it is,
// step tells the number's digits (they order the steps by length, then text).
bool IsStepFileOf(const QString& fileName, const QString& projectName, QString* step = nullptr);
// The numbers k >= firstStep, ascending, of the entries beside the project
// named as its step k: its step files, and with sideFiles their lattice side
// files too. Names alone: whether such a file is the step is HoldsStepOf's to
// say.
std::vector<int> StepNumbersBeside(const QString& projectName, int firstStep, bool sideFiles);
// Whether a file of this name could be taken for a step file of some project
// once it stores a step counter: its file name ends in "_" and four or more
// digits before the extension, or at its end when it has none.
bool NamedLikeAStep(const QString& fileName);
// The name with ".ext" appended when its file-name part has no extension.
QString WithExtension(const QString& name, const QString& extension);
