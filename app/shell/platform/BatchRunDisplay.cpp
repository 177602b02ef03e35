#include "shell/platform/BatchRunDisplay.h"

#include "base/Utf8Text.h"
#include "data/qt/ErrorOutput.h"
#include "shell/CloneFiles.h"
#include "shell/FormMain.h"
#include "shell/StartOptions.h"
#include "shell/platform/ForeignLines.h"

#include <cstdlib>
#include <mutex>

#include <unistd.h>

namespace {

// How the project is run again without a display.
QString WithoutDisplay(const QString& project) {
  return Text("Рассчитайте проект без экрана:") + " QT_QPA_PLATFORM=offscreen " + TFMain::ProgramName + " -r " +
         ShellQuote(StartProjectFullPath(project));
}

QString StepsKept() { return Text("расчет прерван, записанные шаги целы."); }

} // namespace

std::atomic<TBatchRunDisplay*> TBatchRunDisplay::active{nullptr};

TBatchRunDisplay::TBatchRunDisplay(const TServerProbe& server, const QString& display, const QString& project,
                                   std::chrono::milliseconds bound, std::chrono::milliseconds period)
    : silentLine(SilentLine(display, project, bound).toLocal8Bit().toStdString()),
      goneLine(GoneLine(display, project).toLocal8Bit().toStdString()) {
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(&TBatchRunDisplay::AtExit); });
  active = this;
  watch = std::make_unique<TDisplayWatch>(
      server, [this](TDisplayWatch::TLoss loss) { Lost(loss); }, bound, period);
}

TBatchRunDisplay::~TBatchRunDisplay() {
  active = nullptr;
  watch.reset();
}

QString TBatchRunDisplay::SilentLine(const QString& display, const QString& project, std::chrono::milliseconds bound) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
  return Text("экран") + " \"" + display + "\" " + Text("не отвечает") + " " + QString::number(seconds) + " " +
         Text("с:") + " " + StepsKept() + " " + WithoutDisplay(project);
}

QString TBatchRunDisplay::GoneLine(const QString& display, const QString& project) {
  return Text("связь с экраном") + " \"" + display + "\" " + Text("прервалась:") + " " + StepsKept() + " " +
         WithoutDisplay(project);
}

QString TBatchRunDisplay::UnopenedLine(const QString& display, const QString& project) {
  const QString where = display.isEmpty() ? QString() : " " + Text("на экране") + " \"" + display + "\"";
  return Text("окна программы не удалось открыть") + where + ": " + Text("расчет не выполнен.") + " " +
         WithoutDisplay(project);
}

// Whatever the interface thread is waiting on, the run ends here: nothing
// of its is left to finish that a kill would not leave whole.
void TBatchRunDisplay::Lost(TDisplayWatch::TLoss loss) {
  Tell(loss);
  ::_exit(EXIT_FAILURE);
}

void TBatchRunDisplay::Tell(TDisplayWatch::TLoss loss) {
  if (told.exchange(true))
    return;
  // What the libraries said of it comes first.
  TForeignLines::Drain();
  TErrorOutput::WriteLineBytes(loss == TDisplayWatch::TLoss::Silent ? silentLine : goneLine);
}

// The toolkit ends the program as it learns, on its own connection, that
// the display went; the watch's connection learns so at the same moment, or
// a moment later.
void TBatchRunDisplay::AtExit() {
  TBatchRunDisplay* const display = active.load();
  if (display && display->watch && display->watch->Gone(std::chrono::seconds(1)))
    display->Tell(TDisplayWatch::TLoss::Gone);
}
