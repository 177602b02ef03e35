/*
 * Helpers that build the parameter dialogs: a captioned line edit with an optional unit in a grid
 * row, the right-aligned OK and Cancel row wired to accept and reject, and the measures a grid
 * needs for a column's width and for a given number of rows.
 */
#include "model/dialogs/ParamDialogLayout.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

// Caption goes to column 0, the edit to column 1 and the unit, when given, to column 2; a null
// unit or hint adds nothing. All texts are read as UTF-8.
QLineEdit* AddEdit(QGridLayout* grid, int row, const char* name, const char* caption, const char* unit,
                   const char* hint) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  if (hint)
    edit->setToolTip(QString::fromUtf8(hint));
  grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, 0);
  grid->addWidget(edit, row, 1);
  if (unit)
    grid->addWidget(new QLabel(QString::fromUtf8(unit)), row, 2);
  return edit;
}

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

// The wider of the header caption and the widest cell content.
int NeededColumnWidth(const QTableWidget* grid, int column) {
  // The table view hides the cell measure the item view offers publicly.
  const QAbstractItemView* view = grid;
  return std::max(grid->horizontalHeader()->sectionSizeHint(column), view->sizeHintForColumn(column));
}

// Header height plus rows times the default row height plus the frame on both sides, e.g. 24 + 3 ×
// 20 + 2 × 1 = 86.
int GridHeightFor(const QTableWidget* grid, int rows) {
  return grid->horizontalHeader()->sizeHint().height() + rows * grid->verticalHeader()->defaultSectionSize() +
         2 * grid->frameWidth();
}
