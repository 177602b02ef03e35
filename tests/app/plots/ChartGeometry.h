#pragma once
// What a chart window shows once laid out: the text items of its scene and the
// places of its points, read from Qt Charts' own items.

#include "plots/ChartPanel.h"
#include "plots/FormSimplePlot.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>

// Shows the window as on the screen at the size it has and lets the chart lay
// itself out.
inline void ShowLaidOut(TFSimplePlot& plot) {
  plot.setAttribute(Qt::WA_DontShowOnScreen);
  plot.show();
  QCoreApplication::processEvents();
  plot.Refresh();
  QCoreApplication::processEvents();
}

// The chart's text item whose text (as laid out, line breaks read as blanks)
// starts with prefix; nullptr when there is none.
inline QGraphicsTextItem* TextItemStartingWith(QChart* chart, const QString& prefix) {
  for (QGraphicsItem* item : chart->scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (text && text->isVisible() && text->toPlainText().simplified().startsWith(prefix))
      return text;
  }
  return nullptr;
}

// A picture of the window for looking at it by eye.
inline void SaveGrab(TFSimplePlot& plot, const QString& name) { plot.grab().save("/tmp/" + name + ".png"); }
