#include "base/WhenNoModalWindow.h"

#include <QApplication>
#include <QTimer>

#include <chrono>

namespace {

// How often an open modal window is looked at again: a user closing it
// sees the box follow at once.
constexpr std::chrono::milliseconds Recheck{100};

void RunOrWait(QObject* context, std::function<void()> action) {
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(Recheck, context,
                       [context, action = std::move(action)]() mutable { RunOrWait(context, std::move(action)); });
    return;
  }
  action();
}

} // namespace

void RunWhenNoModalWindow(QObject* context, std::function<void()> action) {
  QTimer::singleShot(0, context,
                     [context, action = std::move(action)]() mutable { RunOrWait(context, std::move(action)); });
}
