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

bool TStepSeriesInTheWay::Folder(const QString& path) {
  struct stat info {};
  return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool TStepSeriesInTheWay::SideFileThere(const QString& path) {
  // A folder at a side file's name is told apart: during the run it is left
  // to the write, which names it.
  return Taken(path) && !Folder(path);
}

void TStepSeriesInTheWay::Add(const QString& path) {
  files << QFileInfo(path).fileName();
  if (Folder(path))
    ++folders;
}

void TStepSeriesInTheWay::AddStep(int step) {
  if (Taken(StepFileName(project, step)))
    Add(StepFileName(project, step));
  // A side file is the step's only beside the project's step: alone, it may
  // be the paused lattice of a project whose file was moved away.
  if (SideFileThere(StepSideFileName(project, step)))
    Add(StepSideFileName(project, step));
}

TStepSeriesInTheWay TStepSeriesInTheWay::Find(const QString& projectName, int firstStep, const TEarlierSteps& earlier) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  // The earlier series holds every name that is the project's step, as its
  // search read them: those and their side files the series replaces.
  for (int step : StepNumbersBeside(projectName, firstStep, true)) {
    if (!earlier.Holds(step))
      found.AddStep(step);
    // No step's lattice goes in place over a folder, whoever's step stands
    // beside it: known now, before the run has computed up to that step.
    const QString side = StepSideFileName(projectName, step);
    if (Folder(side))
      found.Add(side);
  }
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
  found.Add(file);
  return found;
}

QString TStepSeriesInTheWay::Kind() const {
  const bool one = files.size() == 1;
  if (folders == 0)
    return one ? Text("файл") : Text("файлы");
  if (folders == files.size())
    return one ? Text("папка") : Text("папки");
  return Text("файлы и папки");
}

QString TStepSeriesInTheWay::Explanation(bool runEnds, TAdviceReader reader) const {
  const bool one = files.size() == 1;
  const bool onlyFolders = folders == files.size();
  const QString named = Kind() + " " + (one ? Text("с именем его шага") : Text("с именами его шагов"));
  QString head;
  if (duringRun) {
    head = Text("во время расчета") + " " +
           (!one          ? Text("появились")
            : onlyFolders ? Text("появилась")
                          : Text("появился")) +
           " " + named;
  } else {
    head = Text("есть") + " " + named;
    // A folder is no run's step: only files are told apart from the earlier run's.
    if (!onlyFolders)
      head += ", " + (one ? Text("который не является шагом его прежнего расчета")
                          : Text("которые не являются шагами его прежнего расчета"));
  }
  if (!one)
    head += " " + Text("(всего %1)").arg(files.size());
  QStringList lines;
  lines << Text("Рядом с проектом") + " \"" + project + "\" " + head + ":";
  lines << files.mid(0, kNamesShown);
  if (files.size() > kNamesShown)
    lines << "...";
  const QString outcome = !runEnds    ? Text("расчет пойдет без записи шагов.")
                          : duringRun ? Text("расчет прекращается.")
                                      : Text("расчет не запускается.");
  const QString over = !one ? Text("поверх них") : onlyFolders ? Text("поверх нее") : Text("поверх него");
  lines << (one ? Text("Чтобы не записать шаг") : Text("Чтобы не записать шаги")) + " " + over + ", " + outcome;
  const QString these = !one ? Text("эти") + " " + Kind() : onlyFolders ? Text("эту папку") : Text("этот файл");
  if (reader == TAdviceReader::Shell)
    lines << Text("Переместите") + " " + these + " " + Text("из папки проекта или") + " " +
                 RunACopyAdvice(project, TCopyPlace::OtherName) + ".";
  else
    lines << Text("Уберите") + " " + these + " " + Text("из папки проекта") + " " +
                 Text("или сохраните проект под другим именем (\"Сохранить как\").");
  return lines.join('\n');
}
