/*
 * Builds a modal dialog that asks for a number range (start and last, each 0 to 1000000), a digit
 * count (1 to 8) and two options, both checked at first. OK accepts the dialog and Cancel rejects
 * it. The widgets are kept in members, so their values can be read after the dialog has closed.
 */
#include "shell/FormCloneProject.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFCloneProject* FCloneProject = nullptr;

namespace {

// The range is set before the value because QSpinBox clamps the value to the range it has at that
// moment.
QSpinBox* AddNumber(QFormLayout* form, QWidget* owner, const char* name, const char* caption, int low, int high,
                    int value) {
  auto* edit = new QSpinBox(owner);
  edit->setObjectName(name);
  edit->setRange(low, high);
  edit->setValue(value);
  form->addRow(QString::fromUtf8(caption), edit);
  return edit;
}

QCheckBox* AddCheck(QVBoxLayout* layout, QWidget* owner, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), owner);
  box->setObjectName(name);
  // Every box built here starts checked.
  box->setChecked(true);
  layout->addWidget(box);
  return box;
}

} // namespace

TFCloneProject::TFCloneProject(QWidget* owner) : QDialog(owner) {
  setObjectName("FCloneProject");
  setWindowTitle(QString::fromUtf8("Клонирование"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  En1 = AddNumber(form, this, "En1", "начальный номер", 0, 1000000, 1);
  // Start and last both default to 1, and nothing here makes the start less than or equal to the
  // last.
  En2 = AddNumber(form, this, "En2", "последний номер", 0, 1000000, 1);
  Enn = AddNumber(form, this, "Enn", "позиций в номере", 1, 8, 3);
  Erb = AddCheck(layout, this, "Erb", "создать run.sh");
  Eff = AddCheck(layout, this, "Eff", "без полного пути");
  auto* buttons = new QHBoxLayout();
  layout->addLayout(buttons);
  Bok = new QPushButton("OK", this);
  Bok->setObjectName("Bok");
  Bok->setDefault(true);
  Bcancel = new QPushButton(QString::fromUtf8("Отмена"), this);
  Bcancel->setObjectName("Bcancel");
  buttons->addWidget(Bok);
  buttons->addWidget(Bcancel);
  connect(Bok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Bcancel, &QPushButton::clicked, this, &QDialog::reject);
  // The size is fixed at the larger of the layout's hint and 200x155 in each dimension; a hint of
  // 180x170 gives 200x170.
  setFixedSize(sizeHint().expandedTo(QSize(200, 155)));
}
