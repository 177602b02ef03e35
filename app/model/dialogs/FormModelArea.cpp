/*
 * Edits the corners of the modelling area. Two coordinate frames hold the north-west and
 * south-east corners. A margin box grows them by a horizontal and a vertical amount in percent or
 * metres, with one of nine anchor buttons selecting the anchor passed to ApplyAreaMargins. The
 * corners are saved each time the dialog shows, so the reset button can bring them back. The apply
 * button parses both margins, computes new corners and writes them only when both spans are kept.
 */
#include "model/dialogs/FormModelArea.h"

#include "base/ModalCalls.h"
#include "data/TextConversion.h"
#include "maps/FrameCoord.h"
#include "model/dialogs/ModelAreaMath.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFModelArea* FModelArea = nullptr;

namespace {
// Dynamic property on each anchor button that holds its tag from 0 to 8, read back by AnchorTag.
const char* const TagProperty = "anchorTag";
}

TFModelArea::TFModelArea(QWidget* owner) : TFSized(owner, QStringLiteral("FModelArea")) {
  setWindowTitle(QStringLiteral("Область моделироввания"));
  setFixedSize(417, 265);

  Coord1 = new TFmCoord(this);
  Coord2 = new TFmCoord(this);
  auto* corners = new QGridLayout;
  corners->addWidget(new QLabel(QStringLiteral("Северо-западный угол :")), 0, 0);
  corners->addWidget(new QLabel(QStringLiteral("Юго-восточный угол :")), 0, 1);
  corners->addWidget(Coord1, 1, 0);
  corners->addWidget(Coord2, 1, 1);

  auto* margins = new QGroupBox(QStringLiteral("увеличит расмеры на"), this);
  Edx = new QLineEdit(QStringLiteral("0"), margins);
  Edy = new QLineEdit(QStringLiteral("0"), margins);
  CBunit = new QComboBox(margins);
  CBunit->addItems({QStringLiteral("%"), QStringLiteral("м")});
  Bapplay = new QPushButton(QStringLiteral("расчитать"), margins);
  Breset = new QPushButton(QStringLiteral("исходная"), margins);
  auto* anchors = new QGridLayout;
  // Tags run row by row, left to right: 0 to 2 on top, 3 to 5 in the middle and 6 to 8 at the
  // bottom, so tag 4 is the centre button Bcc.
  const char* names[9] = {"Blu", "Bcu", "Bru", "Blc", "Bcc", "Brc", "Bld", "Bcd", "Brd"};
  QToolButton** buttons[9] = {&Blu, &Bcu, &Bru, &Blc, &Bcc, &Brc, &Bld, &Bcd, &Brd};
  for (int tag = 0; tag < 9; ++tag) {
    *buttons[tag] = MakeAnchorButton(tag, names[tag]);
    anchors->addWidget(*buttons[tag], tag / 3, tag % 3);
  }
  auto* marginGrid = new QGridLayout(margins);
  marginGrid->addWidget(new QLabel(QStringLiteral("гор.")), 0, 0);
  marginGrid->addWidget(Edx, 0, 1);
  marginGrid->addWidget(new QLabel(QStringLiteral("верт.")), 1, 0);
  marginGrid->addWidget(Edy, 1, 1);
  marginGrid->addWidget(CBunit, 0, 2);
  marginGrid->addLayout(anchors, 0, 3, 2, 1);
  marginGrid->addWidget(Bapplay, 2, 1);
  marginGrid->addWidget(Breset, 2, 2);

  Bok = new QPushButton(QStringLiteral("Ok"), this);
  Bok->setFlat(true);
  Bcancel = new QPushButton(QStringLiteral("Отмена"), this);
  Bcancel->setFlat(true);
  auto* buttonsRow = new QHBoxLayout;
  buttonsRow->addStretch();
  buttonsRow->addWidget(Bok);
  buttonsRow->addWidget(Bcancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(corners);
  layout->addWidget(margins);
  layout->addLayout(buttonsRow);

  connect(Bapplay, &QPushButton::clicked, this, &TFModelArea::BapplayClick);
  connect(Breset, &QPushButton::clicked, this, &TFModelArea::BresetClick);
  connect(Bok, &QPushButton::clicked, this, &TFModelArea::BokClick);
  connect(Bcancel, &QPushButton::clicked, this, &TFModelArea::BcancelClick);
  FormCreate();
  RestorePlacement();
}

QToolButton* TFModelArea::MakeAnchorButton(int tag, const char* name) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setCheckable(true);
  button->setAutoExclusive(true);
  button->setAutoRaise(true);
  button->setProperty(TagProperty, tag);
  // The lambda captures the button, so one slot serves all nine.
  connect(button, &QToolButton::clicked, this, [this, button] { MapperClick(button); });
  return button;
}

// A null anchor counts as tag 4, the centre.
int TFModelArea::AnchorTag(const QToolButton* button) { return button ? button->property(TagProperty).toInt() : 4; }

// The dialog starts with the centre anchor checked.
void TFModelArea::FormCreate() { MapperClick(Bcc); }

void TFModelArea::FormActivate() {
  CBunit->setCurrentIndex(0);
  // saved holds x1, x2, y1, y2 in that order, the layout BresetClick reads back; the unit is reset
  // to percent on every show.
  Coord1->GetPosition(saved[0], saved[2]);
  Coord2->GetPosition(saved[1], saved[3]);
}

// Saving on each show makes Reset return to the corners the dialog last opened with.
void TFModelArea::showEvent(QShowEvent* event) {
  TFSized::showEvent(event);
  FormActivate();
}

void TFModelArea::MapperClick(QToolButton* sender) {
  anchor = sender;
  // setChecked shows the choice when it is made from code; auto-exclusivity unchecks the other
  // eight.
  sender->setChecked(true);
}

void TFModelArea::BapplayClick() {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Coord1->GetPosition(x1, y1);
  Coord2->GetPosition(x2, y2);
  // A margin that is no number, or that would leave no area or turn it inside
  // out, is refused by name and the corners stay.
  double gx = 0, gy = 0;
  if (!TryStrToFloatStrict(Edx->text().toStdString(), gx))
    return RefuseMargin(Edx, "гор.");
  if (!TryStrToFloatStrict(Edy->text().toStdString(), gy))
    return RefuseMargin(Edy, "верт.");
  double nx1 = x1, ny1 = y1, nx2 = x2, ny2 = y2;
  // Index 1 of CBunit is metres and any other index is percent. The new corners go into copies, so
  // the old ones remain for the span check.
  ApplyAreaMargins(nx1, ny1, nx2, ny2, gx, gy, CBunit->currentIndex() == 1 ? MarginLength : MarginPercent,
                   AnchorTag(anchor));
  // A horizontal failure is reported on the horizontal edit and a vertical one on the vertical
  // edit.
  if (!SpanKept(x1, x2, nx1, nx2))
    return RefuseMargin(Edx, "гор.");
  if (!SpanKept(y1, y2, ny1, ny2))
    return RefuseMargin(Edy, "верт.");
  Coord1->SetPosition(nx1, ny1);
  Coord2->SetPosition(nx2, ny2);
}

// Puts the caption into the error text and moves focus to the edit, so the value can be typed
// again.
void TFModelArea::RefuseMargin(QLineEdit* edit, const char* caption) {
  ShowErrorMessage(this, QString::fromUtf8("Недопустимое значение поля \"%1\".").arg(QString::fromUtf8(caption)));
  edit->setFocus();
}

void TFModelArea::BresetClick() {
  Coord1->SetPosition(saved[0], saved[2]);
  Coord2->SetPosition(saved[1], saved[3]);
}

// Ok only accepts; the corners stay in the coordinate frames.
void TFModelArea::BokClick() { accept(); }

void TFModelArea::BcancelClick() { reject(); }
