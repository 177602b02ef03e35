#include "shell/platform/BatchRunDisplay.h"

#include "base/Utf8Text.h"
#include "data/qt/ErrorOutput.h"
#include "shell/CloneFiles.h"
#include "shell/FormMain.h"
#include "shell/StartOptions.h"
#include "shell/platform/ForeignLines.h"

#include <cstdlib>

#include <unistd.h>

namespace {

using TStage = TBatchRunDisplay::TStage;

// How the project is run again without a display.
QString WithoutDisplay(const QString& project) {
  return Text("Рассчитайте проект без экрана:") + " QT_QPA_PLATFORM=offscreen " + TFMain::ProgramName + " -r " +
         ShellQuote(StartProjectFullPath(project));
}

// What became of a run that ends at that stage, and what to do where its
// work is not done.
QString RunLeft(const QString& project, TStage stage) {
  switch (stage) {
  case TStage::Starting: return Text("расчет не выполнен.") + " " + WithoutDisplay(project);
  case TStage::Computing: return Text("расчет прерван, записанные шаги целы.") + " " + WithoutDisplay(project);
  case TStage::Finishing:
    return Text("расчет закончен, но его результат не записан; записанные шаги целы.") + " " + WithoutDisplay(project);
  case TStage::Done:
  case TStage::Attended: break;
  }
  return Text("расчет выполнен; программа закрыта, не дождавшись экрана.");
}

} // namespace

std::atomic<TBatchRunDisplay*> TBatchRunDisplay::active{nullptr};

TBatchRunDisplay::TBatchRunDisplay(const TServerProbe& server, const QString& display, const QString& project,
                                   std::chrono::milliseconds bound, std::chrono::milliseconds period) {
  for (size_t at = 0; at < StageCount; ++at) {
    const auto each = static_cast<TStage>(at);
    silentLines[at] = SilentLine(display, project, bound, each).toLocal8Bit().toStdString();
    goneLines[at] = GoneLine(display, project, each).toLocal8Bit().toStdString();
  }
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&TBatchRunDisplay::AtExit); });
  active = this;
  auto made = std::make_unique<TDisplayWatch>(
      server, [this](TDisplayWatch::TLoss loss) { Lost(loss); }, bound, period);
  const std::lock_guard<std::mutex> lock(watchGuard);
  watch = std::move(made);
}

TBatchRunDisplay::~TBatchRunDisplay() {
  active = nullptr;
  const std::lock_guard<std::mutex> lock(watchGuard);
  watch.reset();
}

void TBatchRunDisplay::Reached(TStage stage) {
  if (TBatchRunDisplay* const display = active.load())
    display->Enter(stage);
}

void TBatchRunDisplay::Enter(TStage next) {
  if (stage == TStage::Attended)
    return;
  stage = next;
  if (next != TStage::Attended)
    return;
  const std::lock_guard<std::mutex> lock(watchGuard);
  watch.reset();
}

QString TBatchRunDisplay::SilentLine(const QString& display, const QString& project, std::chrono::milliseconds bound,
                                     TStage stage) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
  return Text("экран") + " \"" + display + "\" " + Text("не отвечает") + " " + QString::number(seconds) + " " +
         Text("с:") + " " + RunLeft(project, stage);
}

QString TBatchRunDisplay::GoneLine(const QString& display, const QString& project, TStage stage) {
  return Text("связь с экраном") + " \"" + display + "\" " + Text("прервалась:") + " " + RunLeft(project, stage);
}

QString TBatchRunDisplay::UnopenedLine(const QString& display, const QString& project) {
  const QString where = display.isEmpty() ? QString() : " " + Text("на экране") + " \"" + display + "\"";
  return Text("окна программы не удалось открыть") + where + ": " + Text("расчет не выполнен.") + " " +
         WithoutDisplay(project);
}

// Whatever the interface thread is waiting on, the run ends here: nothing
// of its is left to finish that a kill would not leave whole.
void TBatchRunDisplay::Lost(TDisplayWatch::TLoss loss) {
  if (stage == TStage::Attended)
    return;
  Tell(loss);
  ::_exit(Status());
}

void TBatchRunDisplay::Tell(TDisplayWatch::TLoss loss) {
  const auto at = static_cast<size_t>(stage.load());
  if (at >= StageCount || told.exchange(true))
    return;
  // What the libraries said of it comes first.
  TForeignLines::Drain();
  TErrorOutput::WriteLineBytes(loss == TDisplayWatch::TLoss::Silent ? silentLines[at] : goneLines[at]);
}

int TBatchRunDisplay::Status() const { return stage == TStage::Done ? EXIT_SUCCESS : EXIT_FAILURE; }

// The toolkit ends the program as it learns, on its own connection, that
// the display went; the watch's connection learns so at the same moment, or
// a moment later. A run that had done its work still ends as one that did.
void TBatchRunDisplay::AtExit() {
  TBatchRunDisplay* const display = active.load();
  if (!display)
    return;
  const std::lock_guard<std::mutex> lock(display->watchGuard);
  if (!display->watch || !display->watch->Gone(std::chrono::seconds(1)))
    return;
  display->Tell(TDisplayWatch::TLoss::Gone);
  if (display->Status() == EXIT_SUCCESS)
    ::_exit(EXIT_SUCCESS);
}
