#pragma once

#include <QObject>

#include <functional>

// Runs the action from the event loop, after what is being done now, at the
// first moment no modal window is open: a box shown over a modal window
// cannot be closed before that window is, and stands over its work. Nothing
// runs when the context goes first.
void RunWhenNoModalWindow(QObject* context, std::function<void()> action);
