/*
 * Sets up the white information window, writes its project record as the base window record
 * followed by its own group, and refreshes it each time its sub-window becomes active.
 */
#include "plots/info/FormInfoView.h"

#include "data/TagStream.h"

#include <QEvent>
#include <QMdiSubWindow>

TFInfoView::TFInfoView(TFMain* mainWindow, QWidget* owner, TFModel* model, int kind, int32_t recordGroup)
    : TFGisView(mainWindow, owner), Model(model), FRecordGroup(recordGroup) {
  SetTag(kind);
  setAttribute(Qt::WA_DeleteOnClose);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
}

void TFInfoView::SaveToStream(TTagStream* stream) {
  TFGisView::SaveToStream(stream);
  // Only the group mark is written, with nothing inside it; LoadFromStream follows the same order,
  // base record first and then the group.
  stream->SetGroup(FRecordGroup);
}

void TFInfoView::LoadFromStream(TTagStream* stream) {
  TFGisView::LoadFromStream(stream);
  stream->SetGroup(FRecordGroup);
}

bool TFInfoView::event(QEvent* event) {
  // Refilled each time the sub-window that holds it becomes the active one.
  if (event->type() == QEvent::ParentChange)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
      connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        // Only the step into the active state refreshes, not every later state change.
        if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
          Refresh();
      });
  return TFGisView::event(event);
}
