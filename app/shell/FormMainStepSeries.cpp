// The main window's series of step files: a run's step files go only where
// the student saved the project, and replace those of an earlier run of it
// only when the student says so (a batch run from the command line asks
// nothing and replaces them).
#include "shell/FormMain.h"

#include "base/ModalCalls.h"
#include "base/Utf8Text.h"
#include "shell/EarlierSteps.h"
#include "shell/ProjectFiles.h"

#include <cstdio>

bool TFMain::StepFilesAllowed() {
  // A run continued from a step of its series (the project opened or a step
  // loaded again) writes on from there: the steps it had after it are asked for.
  if (FStepSeries == TStepSeries::Unasked)
    DecideStepFiles(FProjectFileName == Text(NewProjectName) ? 0 : FStepCounter);
  return FStepSeries != TStepSeries::Declined;
}

void TFMain::DecideStepFiles(int firstStep) {
  FEarlierSteps.reset();
  FStepSeries = AskForStepFiles(firstStep) ? TStepSeries::Writing : TStepSeries::Declined;
  UpdateStatus();
}

bool TFMain::AskForStepFiles(int firstStep) {
  // A project never saved has no place of its own: its step files would land
  // wherever the program happens to run.
  if (FProjectFileName == Text(NewProjectName) && !MISaveAsClick())
    return false;
  auto earlier = std::make_unique<TEarlierSteps>(TEarlierSteps::Find(FProjectFileName, firstStep));
  if (earlier->IsEmpty())
    return true;
  // No question over steps that another program's project keeps.
  if (!FProjectFiles || !FProjectFiles->HoldForStepFiles(*this, StepFileName(firstStep)))
    return false;
  // A batch run has nobody to answer: it writes its series as a run always
  // did, replacing the earlier one once its own first step is in place.
  if (FUnattendedRun) {
    FEarlierSteps = std::move(earlier);
    return true;
  }
  // Written over step by step, the earlier series would be lost from its
  // start and mixed with the new run's.
  const QMessageBox::StandardButton answer = ModalCalls().Message(
      this, QMessageBox::Question, Text("Сообщение"),
      Text("Рядом с проектом") + " \"" + FProjectFileName + "\" " + Text("есть шаги его прежнего расчета.") + "\n" +
          Text("Заменить их шагами нового расчета?") + "\n" +
          Text("При ответе \"Нет\" расчет пойдет без записи шагов."),
      QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes)
    return false;
  FEarlierSteps = std::move(earlier);
  return true;
}

void TFMain::ForgetStepSeries() {
  FStepSeries = TStepSeries::Unasked;
  FEarlierSteps.reset();
}

void TFMain::ReplaceEarlierSteps() {
  // Only now: a first step that could not be written leaves the earlier series.
  if (!FEarlierSteps || !FProjectFiles)
    return;
  const std::unique_ptr<TEarlierSteps> earlier = std::move(FEarlierSteps);
  FProjectFiles->RemoveEarlierSteps(*this, *earlier);
}

void TFMain::DeclineStepFiles(const QString& why) {
  FStepSeries = TStepSeries::Declined;
  UpdateStatus();
  TellAboutRun(QMessageBox::Critical, why);
}

void TFMain::TellAboutRun(QMessageBox::Icon icon, const QString& text) {
  if (!FUnattendedRun) {
    ModalCalls().Message(this, icon, icon == QMessageBox::Critical ? Text("Ошибка") : Text("Сообщение"), text,
                         QMessageBox::Ok);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", ProgramName, text.toLocal8Bit().constData());
  std::fflush(stderr);
}
