#include "shell/platform/ToolkitMessages.h"

#include "data/qt/ErrorOutput.h"
#include "shell/platform/ForeignLines.h"

#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// What Qt's platform layer says on the way of every batch run that has no
// screen, or a session without its runtime folder, and that tells nothing of
// the run's work: its category (null: any) and the text it begins with.
struct THarmlessLine {
  const char* category;
  const char* text;
};

const THarmlessLine HarmlessLines[] = {
    // The offscreen platform has no window manager to raise a window or to
    // take its size hints.
    {nullptr, "This plugin does not support raise()"},
    {nullptr, "This plugin does not support propagateSizeHints()"},
    // Nor, kept off a display that did not answer, an OpenGL context: the 3D
    // views go without, as they do where there is no display at all.
    {nullptr, "This plugin does not support createPlatformOpenGLContext!"},
    // A session without a runtime folder (cron, ssh, a container): Qt makes one.
    {nullptr, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "},
    {nullptr, "QStandardPaths: wrong permissions on runtime directory "},
    // Or one of another owner, as a user namespace that does not map its
    // owner (unshare -r) sees it.
    {nullptr, "QStandardPaths: runtime directory "},
    // A display that refused the program, on the way to the offscreen platform.
    {"qt.qpa.xcb", "could not connect to display"},
};

void PassTo(QtMessageHandler handler, QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (handler)
    handler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

} // namespace

struct TToolkitMessages::TState {
  // A message kept with copies of what its context points to.
  struct THeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
  };

  void Pass(QtMsgType type, const QMessageLogContext& context, const QString& text) const {
    PassTo(before, type, context, text);
  }
  // A batch run's error output carries the program's own lines: what is told
  // becomes one of them, begun with the run's lead.
  // Before a fatal message, what is harmless otherwise tells what led to it.
  static void Sift(QtMsgType type, const QMessageLogContext& context, const QString& text, bool beforeFatal = false) {
    if (type != QtFatalMsg && !beforeFatal && Harmless(context.category, text))
      return;
    TErrorOutput::Write(qFormatLogMessage(type, context, text));
  }
  void Give(TWay to, const std::vector<THeldMessage>& messages, bool beforeFatal = false) const {
    for (const THeldMessage& message : messages) {
      const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                       message.category.constData());
      if (to == TWay::Sift)
        Sift(message.type, context, message.text, beforeFatal);
      else
        Pass(message.type, context, message.text);
    }
  }

  QtMessageHandler before = nullptr;
  // Messages come from any thread.
  std::mutex mutex;
  TWay way = TWay::Hold;
  bool batchRun = false;
  QString fatalAdvice;
  std::vector<THeldMessage> held;
};

TToolkitMessages::TState* TToolkitMessages::active = nullptr;

TToolkitMessages::TToolkitMessages() : state(std::make_unique<TState>()) {
  active = state.get();
  state->before = qInstallMessageHandler(&TToolkitMessages::Handle);
}

TToolkitMessages::~TToolkitMessages() {
  qInstallMessageHandler(state->before);
  active = nullptr;
}

void TToolkitMessages::Settle(TWay way) {
  std::vector<TState::THeldMessage> held;
  {
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->way = way;
    held.swap(state->held);
  }
  if (way == TWay::PassOn || way == TWay::Sift)
    state->Give(way, held);
}

void TToolkitMessages::HoldForBatchRun(bool batchRun) {
  const std::lock_guard<std::mutex> lock(state->mutex);
  state->batchRun = batchRun;
}

void TToolkitMessages::AdviseOnFatal(const QString& advice) {
  const std::lock_guard<std::mutex> lock(state->mutex);
  state->fatalAdvice = advice;
}

bool TToolkitMessages::Harmless(const char* category, const QString& text) {
  for (const THarmlessLine& line : HarmlessLines)
    if ((!line.category || (category && std::strcmp(category, line.category) == 0)) &&
        text.startsWith(QLatin1String(line.text)))
      return true;
  return false;
}

void TToolkitMessages::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  TState* const now = active;
  if (!now) {
    PassTo(nullptr, type, context, text);
    return;
  }
  // A fatal message ends the program: what the libraries wrote on the error
  // output before it goes out first.
  if (type == QtFatalMsg)
    TForeignLines::Release();
  std::unique_lock<std::mutex> lock(now->mutex);
  const TWay way = now->way;
  if (type == QtFatalMsg) {
    // The program ends with it: what led to it comes first.
    std::vector<TState::THeldMessage> held;
    held.swap(now->held);
    const TWay to = way == TWay::Sift || (way == TWay::Hold && now->batchRun) ? TWay::Sift : TWay::PassOn;
    const QString advice = now->fatalAdvice;
    lock.unlock();
    now->Give(to, held, true);
    if (to != TWay::Sift) {
      now->Pass(type, context, text);
      return;
    }
    TState::Sift(type, context, text);
    if (!advice.isEmpty())
      TErrorOutput::Write(advice);
    return;
  }
  switch (way) {
  case TWay::Hold:
    now->held.push_back({type, context.file, context.line, context.function, context.category, text});
    break;
  case TWay::PassOn:
    lock.unlock();
    now->Pass(type, context, text);
    break;
  case TWay::Sift:
    lock.unlock();
    TState::Sift(type, context, text);
    break;
  case TWay::Drop: break;
  }
}
