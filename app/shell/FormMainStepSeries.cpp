// The main window's series of step files: a run's step files go only where
// the student saved the project, and replace those of an earlier run of it
// only when the student says so (a batch run from the command line asks
// nothing and replaces them). No step goes over a file that is not a step of
// the project: a series with such files in its way goes without step files,
// and a batch run that would close at its end ends instead, before it
// computes, when its series is decided.
#include "shell/FormMain.h"

#include "base/ModalCalls.h"
#include "base/Utf8Text.h"
#include "base/WhenNoModalWindow.h"
#include "data/qt/ErrorOutput.h"
#include "model/FormModel.h"
#include "shell/EarlierSteps.h"
#include "shell/MainMessages.h"
#include "shell/ProjectFiles.h"
#include "shell/ShellAdvice.h"
#include "shell/StepSeriesInTheWay.h"
#include "shell/platform/BatchRunDisplay.h"

#include <QTimer>

#include <utility>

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
  // A batch run set to close learns before it computes whether its steps can
  // go beside the project at all (a folder it may not write, another program
  // holding the project): nobody would save its result otherwise.
  if (BatchRunSetToClose() && (!FProjectFiles || !FProjectFiles->HoldForStepFiles(*this, StepFileName(firstStep))))
    return false;
  auto earlier = std::make_unique<TEarlierSteps>(TEarlierSteps::Find(FProjectFileName, firstStep));
  // Files in the series' names that are not this project's steps are not the
  // program's to replace: the run goes without step files rather than over them.
  const TStepSeriesInTheWay inTheWay = TStepSeriesInTheWay::Find(FProjectFileName, firstStep, *earlier);
  if (!inTheWay.IsEmpty()) {
    TellAboutRun(QMessageBox::Warning, inTheWay.Explanation(BatchRunSetToClose(), AdviceReader()));
    return false;
  }
  if (earlier->IsEmpty())
    return NoStepsAsideUnknown();
  // No question over steps that another program's project keeps.
  if (!FProjectFiles || !FProjectFiles->HoldForStepFiles(*this, StepFileName(firstStep)))
    return false;
  // A batch run has nobody to answer: it writes its series as a run always
  // did, replacing the earlier one once its own first step is in place.
  if (FUnattendedRun) {
    if (BatchRunSetToClose() && !EarlierStepsReplaceable(*earlier))
      return false;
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

bool TFMain::NoStepsAsideUnknown() {
  // Every earlier step may lie aside under a note that is not acted on: the
  // new series would take their names, and they would stay hidden for good.
  QString aside;
  if (!TEarlierSteps::AsideUnderANoteNotActedOn(FProjectFileName, aside))
    return true;
  TellAboutRun(QMessageBox::Warning,
               Text("Шаги нового расчета проекта") + " \"" + FProjectFileName + "\" " +
                   Text("заняли бы имена отложенных файлов его прежнего расчета:") + "\n" + aside + "\n" +
                   Text("Чтобы эти файлы не остались скрытыми навсегда,") + " " +
                   (BatchRunSetToClose() ? Text("расчет не запускается.") : Text("расчет пойдет без записи шагов.")));
  return false;
}

bool TFMain::EarlierStepsReplaceable(const TEarlierSteps& earlier) {
  // Found only once the new first step is written, a file that cannot go
  // would leave the run without its steps after it computed.
  QString failure;
  auto obstacle = TEarlierSteps::TObstacle::Movable;
  if (earlier.Replaceable(failure, obstacle))
    return true;
  const QString advice = EarlierSeriesAdvice(obstacle, FProjectFileName, AdviceReader());
  // A full medium keeps every file from being written, the earlier steps are
  // none of it.
  if (obstacle == TEarlierSteps::TObstacle::Full)
    TellAboutRun(QMessageBox::Critical, NoRoomHeading(FProjectFileName) + "\n" + failure + "\n" +
                                            Text("Шаги расчета проекта") + " \"" + FProjectFileName + "\" " +
                                            Text("записать некуда, расчет не запускается.") + "\n" + advice);
  else
    TellAboutRun(QMessageBox::Critical,
                 Text("Шаги прежнего расчета проекта") + " \"" + FProjectFileName + "\" " + Text("нельзя заменить:") +
                     "\n" + failure + "\n" +
                     Text("Чтобы не смешать их с шагами нового расчета, расчет не запускается.") + "\n" + advice);
  return false;
}

bool TFMain::StepPlaceIsFree(int step, TFreeStepNames& place) {
  // Whatever came to stand at the step's name since the series was decided:
  // only a step of this project is written over, the earlier series the
  // student agreed to replace being steps of it too.
  const TStepSeriesInTheWay inTheWay = TStepSeriesInTheWay::AtStep(StepBaseName(), step, &place);
  if (inTheWay.IsEmpty())
    return true;
  // Said once: the series goes on declined, so no later autosave point comes here.
  FEarlierSteps.reset();
  DeclineStepFiles(QMessageBox::Warning, inTheWay.Explanation(BatchRunSetToClose(), AdviceReader()));
  return false;
}

bool TFMain::EndBatchRunWithoutSteps(bool computed) {
  if (!BatchRunSetToClose())
    return false;
  if (FExitStatus != 0)
    return true;
  // No step of it is written any more, and the worker stops at its next
  // check point: the program is about to close.
  FStepFilesFailed = true;
  if (FModel && FCalcState == CalcRunning)
    FModel->SuspendThread();
  EndBatchRunFailed(Text("Расчет проекта") + " \"" + FProjectFileName + "\" " +
                    (computed ? Text("прекращен") : Text("не запущен")) + ": " +
                    Text("его шаги нельзя записать так, как задано в проекте, а сохранить его результат без них "
                         "некому; программа закрывается с ошибкой."));
  return true;
}

void TFMain::EndBatchRunFailed(const QString& why) {
  FExitStatus = BatchRunFailed;
  TellAboutRun(QMessageBox::Critical, why);
  FAutoClosePending = 1;
  PostMessage(WM_CLOSE_MAIN);
}

bool TFMain::EndBatchRunOnError(const QString& error) {
  // The open of a batch run does not know yet whether the run would close;
  // one left without a project always does.
  if (!BatchRunSetToClose() && !(FUnattendedRun && !FModel))
    return false;
  // Closing already: its ending has been said.
  if (FExitStatus != 0) {
    TellAboutRun(QMessageBox::Critical, error);
    return true;
  }
  EndBatchRunFailed(error + "\n" + BatchRunEnding());
  return true;
}

void TFMain::TellDisplayWatch() {
  // A failed run has said what became of it; the watch goes on as it was.
  if (!FUnattendedRun || FExitStatus != 0)
    return;
  using TStage = TBatchRunDisplay::TStage;
  if (FCalcState == CalcRunning)
    TBatchRunDisplay::Reached(TStage::Computing);
  else if (FAutoClosePending == 0)
    TBatchRunDisplay::Reached(TStage::Attended);
  else
    TBatchRunDisplay::Reached(FAutoClosePending == 1 ? TStage::Done : TStage::Finishing);
}

QString TFMain::BatchRunEnding() const {
  if (!FModel)
    return Text("Проект") + " \"" + StartProjectPath() + "\" " +
           Text("не открыт, расчет не запущен; программа закрывается с ошибкой.");
  return Text("Расчет проекта") + " \"" + FProjectFileName + "\" " +
         (ModelEditable() ? Text("не запущен") : Text("прекращен")) + Text("; программа закрывается с ошибкой.");
}

void TFMain::ForgetStepSeries() {
  FStepSeries = TStepSeries::Unasked;
  FStepFilesFailed = false;
  FEarlierSteps.reset();
}

void TFMain::ReplaceEarlierSteps() {
  // Only now: a first step that could not be written leaves the earlier series.
  if (!FEarlierSteps || !FProjectFiles)
    return;
  const std::unique_ptr<TEarlierSteps> earlier = std::move(FEarlierSteps);
  // The earlier files went aside before the first step went in place: a file
  // that cannot be removed now is no longer at a step's name, so the series
  // is the new run's alone and the run goes on (the removal says what is left).
  FProjectFiles->RemoveEarlierSteps(*this, *earlier);
}

void TFMain::DeclineStepFiles(QMessageBox::Icon icon, const QString& why) {
  FStepSeries = TStepSeries::Declined;
  UpdateStatus();
  TellAboutRun(icon, why);
}

void TFMain::TellAboutRun(QMessageBox::Icon icon, const QString& text) {
  const char* caption = icon == QMessageBox::Critical  ? "Ошибка"
                        : icon == QMessageBox::Warning ? "Предупреждение"
                                                       : "Сообщение";
  TellAboutRun(icon, Text(caption), text);
}

QList<TFMain::THeldMessage> TFMain::Holding(const std::function<void()>& act) {
  QList<THeldMessage> held;
  QList<THeldMessage>* outer = std::exchange(FHeldMessages, &held);
  try {
    act();
  } catch (...) {
    FHeldMessages = outer;
    throw;
  }
  FHeldMessages = outer;
  return held;
}

void TFMain::TellHeld(const QList<THeldMessage>& held) {
  for (const THeldMessage& message : held)
    TellAboutRun(message.icon, message.caption, message.text, message.buttons);
}

void TFMain::TellAboutSettings(const QString& text) {
  // A batch run is one from its start, before its open says it is
  // unattended, and still while it closes after a failed open: nobody is
  // there to close a box.
  if (FUnattendedRun || FStartRun || FCloseAtStart || FExitStatus != 0) {
    TErrorOutput::Write(FBatchRunLead, text);
    return;
  }
  RunWhenNoModalWindow(this,
                       [this, text] { ModalCalls().Notice(this, QMessageBox::Warning, Text("Предупреждение"), text); });
}

void TFMain::TellAboutRun(QMessageBox::Icon icon, const QString& caption, const QString& text,
                          QMessageBox::StandardButtons buttons) {
  if (FHeldMessages) {
    FHeldMessages->append({icon, caption, text, buttons});
    return;
  }
  if (!FUnattendedRun) {
    ModalCalls().Message(this, icon, caption, text, buttons);
    return;
  }
  // Runs of a class often share one error output: each of the message's
  // lines says whose it is.
  TErrorOutput::Write(FBatchRunLead, text);
}
