#include "shell/platform/ToolkitMessages.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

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
  void Pass(const std::vector<THeldMessage>& messages) const {
    for (const THeldMessage& message : messages) {
      const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                       message.category.constData());
      Pass(message.type, context, message.text);
    }
  }

  QtMessageHandler before = nullptr;
  // Messages come from any thread.
  std::mutex mutex;
  TWay way = TWay::Hold;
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
  if (way == TWay::PassOn)
    state->Pass(held);
}

void TToolkitMessages::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  TState* const now = active;
  if (!now) {
    PassTo(nullptr, type, context, text);
    return;
  }
  std::unique_lock<std::mutex> lock(now->mutex);
  if (type == QtFatalMsg) {
    // The program ends with it: what led to it comes first.
    std::vector<TState::THeldMessage> held;
    held.swap(now->held);
    lock.unlock();
    now->Pass(held);
    now->Pass(type, context, text);
    return;
  }
  switch (now->way) {
  case TWay::Hold:
    now->held.push_back({type, context.file, context.line, context.function, context.category, text});
    break;
  case TWay::PassOn:
    lock.unlock();
    now->Pass(type, context, text);
    break;
  case TWay::Drop: break;
  }
}
