/*
 * A status dialog showing model start, current and elapsed time, calculation time and step count.
 * The labels refresh once a second from Model while the dialog is shown. Showing the dialog starts
 * the timer and fills the labels at once. Ok, any key and every closing path through done stop the
 * timer and clear Model. After that, ticks and later shows do nothing until Model is set again.
 */
#include "model/dialogs/FormCalcStatus.h"

#include "data/TimeConversion.h"
#include "model/FormModel.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFCalcStatus* FCalcStatus = nullptr;

namespace {

constexpr int DurationForm = 100;
constexpr int DurationStyle = 0;

QString Duration(double seconds) {
  return QString::fromStdString(DurationToText(seconds, DurationForm, DurationStyle));
}

// Puts the caption in column 0 and returns the empty value label in column 1 of the same row. The
// labels get their parent when the grid is installed in the dialog's layout.
QLabel* AddRow(QGridLayout* grid, int row, const char* caption) {
  grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
  auto* value = new QLabel;
  grid->addWidget(value, row, 1);
  return value;
}

} // namespace

TFCalcStatus::TFCalcStatus(QWidget* owner) : QDialog(owner) {
  setObjectName("FCalcStatus");
  setWindowTitle(QStringLiteral("Статус расчета"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  resize(234, 174);

  Lstate = new QLabel(this);
  QFont bold = Lstate->font();
  bold.setBold(true);
  Lstate->setFont(bold);
  Lstate->setWordWrap(true);

  auto* model = new QGroupBox(QStringLiteral("Модель"), this);
  auto* modelGrid = new QGridLayout(model);
  Lmodelstarttime = AddRow(modelGrid, 0, "начальное время:");
  Lmodeltime = AddRow(modelGrid, 1, "текущее время:");
  Lmodeltimeleft = AddRow(modelGrid, 2, "прошло времени:");

  auto* calc = new QGridLayout;
  Lcalctime = AddRow(calc, 0, "Время расчета:");
  Ltimesteps = AddRow(calc, 1, "Временных шагов:");

  Bok = new QPushButton(QStringLiteral("Ok"), this);
  Bok->setFlat(true);
  connect(Bok, &QPushButton::clicked, this, &TFCalcStatus::BokClick);

  Timer1 = new QTimer(this);
  // Labels refresh every 1000 ms while the timer runs.
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFCalcStatus::Timer1Timer);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Lstate);
  layout->addWidget(model);
  layout->addLayout(calc);
  layout->addWidget(Bok, 0, Qt::AlignHCenter);
}

void TFCalcStatus::FillLabels() {
  // The worker may be stepping meanwhile: only times, steps and the state are
  // read, each of them atomically.
  Lstate->setText(QString::fromStdString(Model->StateName()));
  Ltimesteps->setText(QString::number(Model->GetStepCount()));
  Lcalctime->setText(Duration(Model->GetCalculationTime()));
  Lmodelstarttime->setText(Duration(Model->GetStartTime()));
  Lmodeltime->setText(Duration(Model->GetTime()));
  Lmodeltimeleft->setText(Duration(Model->GetTime() - Model->GetStartTime()));
}

void TFCalcStatus::FormActivate() {
  // Without a model the timer is not started, so the labels keep their last text.
  if (!Model)
    return;
  Timer1->start();
  FillLabels();
}

void TFCalcStatus::Timer1Timer() {
  if (Model)
    FillLabels();
}

void TFCalcStatus::BokClick() {
  Timer1->stop();
  accept();
}

void TFCalcStatus::FormClose() {
  Timer1->stop();
  Model = nullptr;
}

void TFCalcStatus::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TFCalcStatus::keyPressEvent(QKeyEvent* event) {
  // Any key, including Escape and Enter, closes through BokClick. Accepting the event keeps it
  // from reaching the parent.
  event->accept();
  BokClick();
}

// done is the common end of accept and reject, and closing the window also reaches it through
// reject. So FormClose runs on every path before the dialog hides.
void TFCalcStatus::done(int result) {
  FormClose();
  QDialog::done(result);
}
