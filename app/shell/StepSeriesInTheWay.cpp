#include "shell/StepSeriesInTheWay.h"

#include "shell/EarlierSteps.h"
#include "shell/StepFiles.h"

#include "base/Utf8Text.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Enough names for the student to find the files; the rest are counted.
constexpr int kNamesShown = 3;

} // namespace

bool TStepSeriesInTheWay::Taken(const QString& path) {
  // A link is looked at itself: what it points to is not what a write replaces.
  // A folder counts too: no file goes in place over it, so a series that
  // meets one loses that step.
  struct stat info {};
  return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool TStepSeriesInTheWay::SideFileThere(const QString& path) {
  // A folder at a side file's name is left to the write, which names it: the
  // steps before that one are written.
  struct stat info {};
  return lstat(QFile::encodeName(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void TStepSeriesInTheWay::AddStep(int step) {
  if (Taken(StepFileName(project, step)))
    files << QFileInfo(StepFileName(project, step)).fileName();
  // A side file is the step's only beside the project's step: alone, it may
  // be the paused lattice of a project whose file was moved away.
  if (SideFileThere(StepSideFileName(project, step)))
    files << QFileInfo(StepSideFileName(project, step)).fileName();
}

TStepSeriesInTheWay TStepSeriesInTheWay::Find(const QString& projectName, int firstStep, const TEarlierSteps& earlier) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  // The earlier series holds every name that is the project's step, as its
  // search read them: those and their side files the series replaces.
  for (int step : StepNumbersBeside(projectName, firstStep, true))
    if (!earlier.Holds(step))
      found.AddStep(step);
  return found;
}

TStepSeriesInTheWay TStepSeriesInTheWay::AtStep(const QString& projectName, int step, TFreeStepNames* place) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  found.duringRun = true;
  const bool stepFileFree = !Taken(StepFileName(projectName, step));
  const bool sideFileFree = !Taken(StepSideFileName(projectName, step));
  if (place)
    *place = {stepFileFree, sideFileFree};
  if ((!stepFileFree || !sideFileFree) && !HoldsStepOf(projectName, step))
    found.AddStep(step);
  return found;
}

TStepSeriesInTheWay TStepSeriesInTheWay::CameDuringRun(const QString& projectName, const QString& file) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  found.duringRun = true;
  found.files << QFileInfo(file).fileName();
  return found;
}

QString TStepSeriesInTheWay::Explanation(bool runEnds) const {
  const bool one = files.size() == 1;
  QStringList lines;
  if (duringRun)
    lines << Text("Рядом с проектом") + " \"" + project + "\" " +
                 (one ? Text("во время расчета появился файл с именем его шага:")
                      : Text("во время расчета появились файлы с именами его шагов (всего %1):").arg(files.size()));
  else
    lines << Text("Рядом с проектом") + " \"" + project + "\" " +
                 (one ? Text("есть файл с именем его шага, который не является шагом его прежнего расчета:")
                      : Text("есть файлы с именами его шагов, которые не являются шагами его прежнего расчета "
                             "(всего %1):")
                            .arg(files.size()));
  lines << files.mid(0, kNamesShown);
  if (files.size() > kNamesShown)
    lines << "...";
  const QString outcome = !runEnds    ? Text("расчет пойдет без записи шагов.")
                          : duringRun ? Text("расчет прекращается.")
                                      : Text("расчет не запускается.");
  lines << (one ? Text("Чтобы не записать шаг поверх него,") : Text("Чтобы не записать шаги поверх них,")) + " " +
               outcome;
  lines << (one ? Text("Уберите этот файл из папки проекта") : Text("Уберите эти файлы из папки проекта")) + " " +
               Text("или сохраните проект под другим именем (\"Сохранить как\").");
  return lines.join('\n');
}
