/*
 * A dialog lists the report's windows, each with a tick, and lets the user rename their captions
 * and switch figure numbering. FillList loads the list from the views, last first, and keeps the
 * views in windows row by row. BokClick writes the ticks and names back to those same views and
 * closes with 1, which MIReportClick takes as the go-ahead; cancel closes with 2. Return, Enter
 * and Escape act as OK and cancel, also while the list has the focus.
 */
#include "shell/report/FormReportOptions.h"

#include "base/CaptionWidth.h"
#include "base/FormSimpleView.h"
#include "base/ModalCalls.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

TFReportOptions::TFReportOptions(QWidget* owner) : QDialog(owner) {
  setObjectName("FReportOptions");
  setWindowTitle("Отчет, поместить в отчет следующие окна как рисунки");
  resize(472, 188);
  FitWidthToCaption(*this);
  setMinimumSize(270, 150);
  CLBwins = new QListWidget(this);
  CLBwins->setObjectName("CLBwins");
  CLBwins->setContextMenuPolicy(Qt::CustomContextMenu);
  CLBwins->installEventFilter(this);
  PopupMenu1 = new QMenu(this);
  PMIrename = PopupMenu1->addAction("Переименовать");
  PMIrename->setObjectName("PMIrename");
  connect(PMIrename, &QAction::triggered, this, &TFReportOptions::RenameSelected);
  connect(CLBwins, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(CLBwins->viewport()->mapToGlobal(at)); });
  connect(CLBwins, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { Rename(item); });
  CBnumbering = new QCheckBox("нумерация", this);
  CBnumbering->setObjectName("CBnumbering");
  CBnumbering->setChecked(true);
  Bok = new QPushButton("    Ok      ", this);
  Bok->setObjectName("Bok");
  Bok->setFlat(true);
  Bok->resize(75, 25);
  Bcancel = new QPushButton("Отмена", this);
  Bcancel->setObjectName("Bcancel");
  Bcancel->setFlat(true);
  Bcancel->resize(75, 25);
  connect(Bok, &QPushButton::clicked, this, &TFReportOptions::BokClick);
  connect(Bcancel, &QPushButton::clicked, this, &TFReportOptions::BcancelClick);
  // Centring comes after the width is fitted to the caption, so the final size is what gets
  // centred; FormResize then places the children before any resize event has arrived.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormResize();
}

void TFReportOptions::FillList(const QList<TFSimpleView*>& viewsLastFirst) {
  CLBwins->clear();
  windows.clear();
  for (TFSimpleView* view : viewsLastFirst) {
    QString text = view->ReportTitle();
    // The text falls back from report title to user caption to window title, the same names
    // BokClick compares against.
    if (text.isEmpty())
      text = view->UserCaption();
    if (text.isEmpty())
      text = view->windowTitle();
    auto* item = new QListWidgetItem(text, CLBwins);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The tick is the window's own choice: a window left out stays out
    // when OK is pressed without a touch.
    item->setCheckState(view->InReport() ? Qt::Checked : Qt::Unchecked);
    // windows holds one entry per list row, in the same order, and BokClick relies on this to pair
    // each row with its view.
    windows.emplace_back(view);
  }
}

bool TFReportOptions::Numbering() const { return CBnumbering->isChecked(); }

void TFReportOptions::BokClick() {
  for (int row = CLBwins->count() - 1; row >= 0; --row) {
    TFSimpleView* view = windows[static_cast<size_t>(row)];
    // An entry that reads as null is skipped, and the other rows are still written.
    if (!view)
      continue;
    const QListWidgetItem* item = CLBwins->item(row);
    view->SetInReport(item->checkState() == Qt::Checked);
    const QString text = item->text();
    // A name left equal to the window title or the user caption is stored as empty, so the view
    // keeps following its own names; only a changed name becomes the report title.
    view->SetReportTitle(text == view->windowTitle() || text == view->UserCaption() ? QString() : text);
  }
  done(1);
}

void TFReportOptions::BcancelClick() { done(2); }

void TFReportOptions::RenameSelected() {
  const QList<QListWidgetItem*> selected = CLBwins->selectedItems();
  if (!selected.isEmpty())
    Rename(selected.first());
}

void TFReportOptions::RenameAt(const QPoint& at) { Rename(CLBwins->itemAt(at)); }

void TFReportOptions::Rename(QListWidgetItem* item) {
  if (!item)
    return;
  // A cancelled box keeps the text.
  if (const std::optional<QString> answer = ModalCalls().InputBox(this, "Переименовать", "название:", item->text()))
    item->setText(*answer);
}

void TFReportOptions::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter: BokClick(); return;
  case Qt::Key_Escape: BcancelClick(); return;
  default: QDialog::keyPressEvent(event);
  }
}

bool TFReportOptions::eventFilter(QObject* watched, QEvent* event) {
  // The list would take these keys for itself. They go to keyPressEvent instead, so OK and cancel
  // work from the list too, and the event goes no further.
  if (watched == CLBwins && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      keyPressEvent(static_cast<QKeyEvent*>(event));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFReportOptions::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

void TFReportOptions::FormResize() {
  const int w = width();
  const int h = height();
  // The list fills the width and all but the bottom 70 pixels, never less than 80 high; the check
  // box and buttons sit in that strip. At width 472 half is 236, so Bok starts at 236 - 75 - 10 =
  // 151 and Bcancel at 246.
  CLBwins->setGeometry(0, 0, w, std::max(80, h - 70));
  CBnumbering->move(8, h - 62);
  const int half = w / 2;
  Bok->move(half - Bok->width() - 10, h - 32);
  Bcancel->move(half + 10, h - 32);
}
