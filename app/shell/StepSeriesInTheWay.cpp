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

bool TStepSeriesInTheWay::Occupied(const QString& projectName, int step) {
  // A link is looked at itself: what it points to is not what a write replaces.
  // A folder counts too: no step goes in place over it, so a series that
  // meets one loses that step.
  struct stat info {};
  return lstat(QFile::encodeName(StepFileName(projectName, step)).constData(), &info) == 0;
}

TStepSeriesInTheWay TStepSeriesInTheWay::Find(const QString& projectName, int firstStep, const TEarlierSteps& earlier) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  // Only the step files' own names: a side file is in nobody's way. The
  // earlier series holds every name that is the project's step, as its
  // search read them.
  for (int step : StepNumbersBeside(projectName, firstStep, false))
    if (!earlier.Holds(step) && Occupied(projectName, step))
      found.files << QFileInfo(StepFileName(projectName, step)).fileName();
  return found;
}

TStepSeriesInTheWay TStepSeriesInTheWay::AtStep(const QString& projectName, int step) {
  TStepSeriesInTheWay found;
  found.project = projectName;
  if (Occupied(projectName, step) && !HoldsStepOf(projectName, step))
    found.files << QFileInfo(StepFileName(projectName, step)).fileName();
  return found;
}

QString TStepSeriesInTheWay::Explanation() const {
  const bool one = files.size() == 1;
  QStringList lines;
  lines << Text("Рядом с проектом") + " \"" + project + "\" " +
               (one ? Text("есть файл с именем его шага, который не является шагом его прежнего расчета:")
                    : Text("есть файлы с именами его шагов, которые не являются шагами его прежнего расчета "
                           "(всего %1):")
                          .arg(files.size()));
  lines << files.mid(0, kNamesShown);
  if (files.size() > kNamesShown)
    lines << "...";
  lines << (one ? Text("Чтобы не записать шаг поверх него, расчет пойдет без записи шагов.")
                : Text("Чтобы не записать шаги поверх них, расчет пойдет без записи шагов."));
  lines << (one ? Text("Уберите этот файл из папки проекта") : Text("Уберите эти файлы из папки проекта")) + " " +
               Text("или сохраните проект под другим именем (\"Сохранить как\").");
  return lines.join('\n');
}
