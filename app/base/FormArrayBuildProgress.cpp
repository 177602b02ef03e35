/*
 * A tool window that shows the progress of building arrays. ProgressBar2 shows the current array,
 * named by Lname, and ProgressBar1 shows the whole process. A build calls ShowWindow(true), then
 * ShowName and ShowPercents as it goes, and ProcessEvents to let input such as the Cancel button
 * through. Questions and errors go through ModalCalls with this window as parent. Closing by the
 * title bar is allowed only when CloseRequested agrees.
 */
#include "base/FormArrayBuildProgress.h"

#include "base/ModalCalls.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The shared progress window, null at start.
TFArrayBuildProgress* FArrayBuildProgress = nullptr;

namespace {

QProgressBar* MakeBar(QWidget* owner) {
  auto* bar = new QProgressBar(owner);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false); // smooth bar, no percentage text
  return bar;
}

} // namespace

TFArrayBuildProgress::TFArrayBuildProgress(QWidget* owner) : QDialog(owner, Qt::Tool) {
  setObjectName("FArrayBuildProgress");
  setWindowTitle(QString::fromUtf8("Генерация массивов"));
  // While a build lets events through, only this window takes input: nothing
  // else may change or delete the array being built.
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  Lname = new QLabel(QString::fromUtf8("массив"), this);
  ProgressBar2 = MakeBar(this);
  Label1 = new QLabel(QString::fromUtf8("весь процесс"), this);
  ProgressBar1 = MakeBar(this);
  Bcancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  // Dialog push buttons are auto-default by default. Without this, Enter could press Cancel.
  Bcancel->setAutoDefault(false);
  for (QWidget* w : {static_cast<QWidget*>(Lname), static_cast<QWidget*>(ProgressBar2), static_cast<QWidget*>(Label1),
                     static_cast<QWidget*>(ProgressBar1)})
    layout->addWidget(w);
  layout->addWidget(Bcancel, 0, Qt::AlignHCenter);
  setMinimumWidth(320);
  connect(Bcancel, &QPushButton::clicked, this, &TFArrayBuildProgress::BcancelClick);
}

void TFArrayBuildProgress::ShowWindow(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  // Both bars restart at 0 so a new build never shows the previous run's values.
  ProgressBar1->setValue(0);
  ProgressBar2->setValue(0);
  // The size is settled before centring, because the centring uses rect().
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  show();
  raise();
  // Lets the window paint before the caller's work takes over the event loop.
  ProcessEvents();
}

void TFArrayBuildProgress::ShowName(const std::string& name) { Lname->setText(QString::fromStdString(name)); }

void TFArrayBuildProgress::ShowPercents(int arrayPercent, int wholePercent) {
  // Out-of-range values are clamped: 130 shows 100, -5 shows 0.
  ProgressBar2->setValue(std::clamp(arrayPercent, 0, 100));
  ProgressBar1->setValue(std::clamp(wholePercent, 0, 100));
}

void TFArrayBuildProgress::ProcessEvents() { QCoreApplication::processEvents(); }

bool TFArrayBuildProgress::Confirm(const std::string& question, const std::string& caption) {
  return ModalCalls().Message(this, QMessageBox::Question, QString::fromStdString(caption),
                              QString::fromStdString(question), QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TFArrayBuildProgress::ShowError(const std::string& text) { ShowErrorMessage(this, QString::fromStdString(text)); }

void TFArrayBuildProgress::closeEvent(QCloseEvent* event) {
  // An ignored close event keeps the window open.
  if (CloseRequested())
    event->accept();
  else
    event->ignore();
}
