/*
 * Builds the fill dialog "Заполнение": a formula line, a list of five operations in the order set,
 * add, subtract, multiply, divide, and spin boxes for the box of cells, then Ok and Cancel. With
 * levels, the range gets a row for layers above the rows and columns; without them, columns come
 * before rows. One plane dialog and one volume dialog serve the run. Each is made on its first
 * request, and DestroyArrayFilling deletes both.
 */
#include "maps/FormArrayFilling.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
TFArrayFilling* theArrayFilling = nullptr;
TFArray3DFilling* theVolumeForm = nullptr;

// A cell bound starts with the range 1 to 1, so it shows 1 until its range is widened.
QSpinBox* MakeFillingBound(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setMinimum(1);
  box->setMaximum(1);
  return box;
}

QPushButton* MakeBoldButton(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setFlat(true);
  QFont font = button->font();
  font.setBold(true);
  button->setFont(font);
  return button;
}
} // namespace

TFArrayFilling::TFArrayFilling(QWidget* owner) : TFArrayFilling(owner, false) {}

TFArrayFilling::TFArrayFilling(QWidget* owner, bool withLevels) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Заполнение"));
  auto* layout = new QVBoxLayout(this);
  Evalue = new QLineEdit(QStringLiteral("0"), this);
  Evalue->setMaxLength(511);
  layout->addWidget(Evalue);
  CBtype = new QComboBox(this);
  // The operations stand in the same order as FillCellValue's codes 0 to 4; only the caption of
  // the last one differs between the two layouts.
  CBtype->addItems({QStringLiteral("установить"), QStringLiteral("добавить"), QStringLiteral("вычесть"),
                    QStringLiteral("умножить"), withLevels ? QStringLiteral("делить") : QStringLiteral("разделить")});
  CBtype->setCurrentIndex(0);
  layout->addWidget(CBtype);

  auto* range = new QGroupBox(QStringLiteral("Диапазон ячеек"), this);
  auto* grid = new QGridLayout(range);
  Ex1 = MakeFillingBound(range);
  Ex2 = MakeFillingBound(range);
  Ey1 = MakeFillingBound(range);
  Ey2 = MakeFillingBound(range);
  // Each row reads caption, "с", lower bound, "по", upper bound and axis letter, in grid columns 0
  // to 5.
  const auto addRow = [&](int row, const QString& caption, QSpinBox* from, QSpinBox* to, const QString& axis) {
    grid->addWidget(new QLabel(caption, range), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("с"), range), row, 1);
    grid->addWidget(from, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("по"), range), row, 3);
    grid->addWidget(to, row, 4);
    grid->addWidget(new QLabel(axis, range), row, 5);
  };
  if (withLevels) {
    Elevel1 = MakeFillingBound(range);
    Elevel2 = MakeFillingBound(range);
    addRow(0, QStringLiteral("Слои:"), Elevel1, Elevel2, QStringLiteral("(z)"));
    addRow(1, QStringLiteral("Строки:"), Ey1, Ey2, QStringLiteral("(y)"));
    addRow(2, QStringLiteral("Столбцы:"), Ex1, Ex2, QStringLiteral("(x)"));
  } else {
    addRow(0, QStringLiteral("Столбцы:"), Ex1, Ex2, QStringLiteral("(x)"));
    addRow(1, QStringLiteral("Строки:"), Ey1, Ey2, QStringLiteral("(y)"));
  }
  layout->addWidget(range);

  auto* buttons = new QHBoxLayout;
  Bok = MakeBoldButton(QStringLiteral("Ok"), this);
  Bcancel = MakeBoldButton(QStringLiteral("Отмена"), this);
  buttons->addWidget(Bok);
  buttons->addWidget(Bcancel);
  layout->addLayout(buttons);
  connect(Bok, &QPushButton::clicked, this, &TFArrayFilling::BokClick);
  connect(Bcancel, &QPushButton::clicked, this, &TFArrayFilling::BcancelClick);
}

// Made without an owner on the first call and kept until DestroyArrayFilling.
TFArrayFilling* ArrayFillingForm() {
  if (!theArrayFilling)
    theArrayFilling = new TFArrayFilling();
  return theArrayFilling;
}

TFArray3DFilling* Array3DFillingForm() {
  if (!theVolumeForm)
    theVolumeForm = new TFArray3DFilling();
  return theVolumeForm;
}

// Deleting a null pointer does nothing, and resetting both pointers lets the next request build a
// fresh dialog.
void DestroyArrayFilling() {
  delete theArrayFilling;
  theArrayFilling = nullptr;
  delete theVolumeForm;
  theVolumeForm = nullptr;
}
