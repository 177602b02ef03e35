#pragma once
// What a message advises where the window offers "Сохранить как". A batch
// run's line is read at a shell, often after the program has closed: there
// the teacher can move files away or run a copy of the project, and the line
// says that instead.

#include "shell/EarlierSteps.h"

#include <QString>

// Who reads a message: the student at the window, in a box, or whoever
// started a batch run, on its error output.
enum class TAdviceReader { Window, Shell };

// Where a copy of the project may go: beside it under another name (files of
// its name stand in the way), or into another folder that can be written (its
// own cannot, or another program holds the project there).
enum class TCopyPlace { OtherName, OtherFolder };

// "скопируйте проект ... и запустите расчет копии", in lower case to go on a
// sentence: the project's lattice file beside it, which a paused run goes on
// from, is named to be copied with it.
QString RunACopyAdvice(const QString& project, TCopyPlace place);
// The same as a sentence of its own.
QString RunACopySentence(const QString& project, TCopyPlace place);

// What the reader can do about the project's earlier step series that could
// not be replaced, as what kept it allows: where a move by hand takes it
// away, move the earlier steps; where the permissions or the system keep a
// file (which no move by hand gets past), run the project under another
// name; where the medium is full, make room on it (naming its folder) or run
// the project elsewhere. A window's run goes on without steps, so there it
// says how to have them written.
QString EarlierSeriesAdvice(TEarlierSteps::TObstacle obstacle, const QString& project, TAdviceReader reader);
// The heading of a message about a medium without room, naming the project's
// folder on it.
QString NoRoomHeading(const QString& project);
