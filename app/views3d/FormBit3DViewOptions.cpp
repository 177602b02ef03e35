/*
 * Edits a TTreeDisplaySettings through a dialog: the two end colours and their mix mode, a
 * transparency range, the value kind shown, the channel widths, and the value range with its auto
 * and logarithmic switches. Fill copies the settings into the widgets and Apply copies them back,
 * so the caller runs the dialog between the two. Each colour swatch holds its colour in its
 * palette's Window role. A click on a swatch reaches eventFilter and opens a colour chooser.
 */
#include "views3d/FormBit3DViewOptions.h"

#include "base/Utf8Text.h"

#include "base/ColorRef.h"
#include "base/ModalCalls.h"
#include "data/TextConversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Number and NumberOf form a text round trip for the edits: general formatting out, parsing of any
// accepted form back in.
QString Number(double value) { return QString::fromStdString(FloatToStrGeneral(value)); }

double NumberOf(const QLineEdit* edit) { return StrToFloatAny(edit->text().toStdString()); }

// The label goes into the given column and the edit into the next one.
QLineEdit* AddEdit(QGridLayout* grid, const char* name, const char* caption, int row, int column) {
  grid->addWidget(new QLabel(Text(caption)), row, column);
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  grid->addWidget(edit, row, column + 1);
  return edit;
}

} // namespace

TFBit3DViewOptions::TFBit3DViewOptions(QWidget* owner) : QDialog(owner) {
  setWindowTitle(Text("Структура"));
  auto* grid = new QGridLayout(this);
  Scolormin = new QFrame;
  Scolormax = new QFrame;
  int row = 0;
  // Both swatches sit in row 0, at columns 0 and 1. The event filter lets a press on either one
  // open the colour chooser.
  for (QFrame* swatch : {Scolormin, Scolormax}) {
    swatch->setObjectName(swatch == Scolormin ? "Scolormin" : "Scolormax");
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(40, 20);
    swatch->setAutoFillBackground(true);
    swatch->installEventFilter(this);
    grid->addWidget(swatch, row, swatch == Scolormin ? 0 : 1);
  }
  CBcolorMix = new QComboBox;
  CBcolorMix->setObjectName("CBcolorMix");
  CBcolorMix->addItems({Text("RGB"), Text("HSV"), Text("HSV-")});
  grid->addWidget(CBcolorMix, row, 2);
  // The transparency row holds a label and Ealphamin in columns 0–1 and Ealphamax in column 2.
  Ealphamin = AddEdit(grid, "Ealphamin", "прозрачность %", ++row, 0);
  Ealphamax = new QLineEdit;
  Ealphamax->setObjectName("Ealphamax");
  grid->addWidget(Ealphamax, row, 2);
  grid->addWidget(new QLabel(Text("отображать")), ++row, 0);
  CBwidthType = new QComboBox;
  CBwidthType->setObjectName("CBwidthType");
  CBwidthType->addItems({Text("Каналы"), Text("Ток"), Text("Проводимость"), Text("Напряженность"),
                         Text("Плотность заряда"), Text("Потенциал"), Text("Плотность энергии"),
                         Text("Плотность мощности"), Text("Лин. плотность энергии"), Text("Лин. плотность мощности"),
                         Text("Лин. плотность заряда")});
  grid->addWidget(CBwidthType, row, 1, 1, 2);

  auto* widths = new QGroupBox(Text(" ширина каналов "));
  auto* widthGrid = new QGridLayout(widths);
  Ewidth = AddEdit(widthGrid, "Ewidth", "обычный", 0, 0);
  EwidthSel = AddEdit(widthGrid, "EwidthSel", "выдел.", 1, 0);
  EwidthBD = AddEdit(widthGrid, "EwidthBD", "пробоя", 2, 0);
  grid->addWidget(widths, ++row, 0, 1, 3);

  auto* range = new QGroupBox(Text(" масштаб "));
  auto* rangeGrid = new QGridLayout(range);
  EminValue = AddEdit(rangeGrid, "EminValue", "мин", 0, 0);
  CBautoMin = new QCheckBox(Text("авто"));
  CBautoMin->setObjectName("CBautoMin");
  rangeGrid->addWidget(CBautoMin, 0, 2);
  EmaxValue = AddEdit(rangeGrid, "EmaxValue", "макс", 1, 0);
  CBautoMax = new QCheckBox(Text("авто"));
  CBautoMax->setObjectName("CBautoMax");
  rangeGrid->addWidget(CBautoMax, 1, 2);
  CBlogscale = new QCheckBox(Text("логарифм"));
  CBlogscale->setObjectName("CBlogscale");
  rangeGrid->addWidget(CBlogscale, 2, 0, 1, 2);
  grid->addWidget(range, ++row, 0, 1, 3);
  // Ticking "авто" disables the matching limit edit.
  connect(CBautoMin, &QCheckBox::toggled, this, [this] { UpdateRangeEdits(); });
  connect(CBautoMax, &QCheckBox::toggled, this, [this] { UpdateRangeEdits(); });

  Bok = new QPushButton(Text("Ok"));
  Bok->setObjectName("Bok");
  Bok->setDefault(true);
  Bcancel = new QPushButton(Text("Отмена"));
  Bcancel->setObjectName("Bcancel");
  grid->addWidget(Bok, ++row, 1);
  grid->addWidget(Bcancel, row, 2);
  connect(Bok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Bcancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFBit3DViewOptions::Fill(const TTreeDisplaySettings& s) {
  SetSwatchColour(Scolormin, s.colourMin);
  SetSwatchColour(Scolormax, s.colourMax);
  // The indexes follow the order in which the items were added: mix modes 0–2 and value kinds
  // 0–10.
  CBcolorMix->setCurrentIndex(s.mixMode);
  CBwidthType->setCurrentIndex(s.valueKind);
  Ewidth->setText(Number(s.width));
  EwidthSel->setText(Number(s.widthPicked));
  EwidthBD->setText(Number(s.widthBreakdown));
  EminValue->setText(Number(s.valueMin));
  EmaxValue->setText(Number(s.valueMax));
  CBautoMin->setChecked(s.autoMin);
  CBautoMax->setChecked(s.autoMax);
  CBlogscale->setChecked(s.logarithmic);
  // Opacity is shown as transparency in whole percent, with no decimals.
  Ealphamin->setText(QString::fromStdString(FloatToStrSep(TransparencyFromOpacity(s.opacityMin), ffFixed, 15, 0)));
  Ealphamax->setText(QString::fromStdString(FloatToStrSep(TransparencyFromOpacity(s.opacityMax), ffFixed, 15, 0)));
  // This is called explicitly because setChecked emits toggled only when the state actually
  // changes.
  UpdateRangeEdits();
}

void TFBit3DViewOptions::Apply(TTreeDisplaySettings& s) const {
  s.colourMin = SwatchColour(Scolormin);
  s.colourMax = SwatchColour(Scolormax);
  s.mixMode = CBcolorMix->currentIndex();
  s.valueKind = CBwidthType->currentIndex();
  // Every edit is read, even a disabled one, so a limit typed under "авто" is kept.
  s.width = NumberOf(Ewidth);
  s.widthPicked = NumberOf(EwidthSel);
  s.widthBreakdown = NumberOf(EwidthBD);
  s.valueMin = NumberOf(EminValue);
  s.valueMax = NumberOf(EmaxValue);
  s.autoMin = CBautoMin->isChecked();
  s.autoMax = CBautoMax->isChecked();
  s.logarithmic = CBlogscale->isChecked();
  // The transparency percent is converted back into an opacity.
  s.opacityMin = OpacityFromTransparency(NumberOf(Ealphamin));
  s.opacityMax = OpacityFromTransparency(NumberOf(Ealphamax));
}

COLORREF TFBit3DViewOptions::SwatchColour(const QFrame* swatch) const {
  // The colour comes back from the palette, so the swatch itself is the only store of the chosen
  // colour.
  return ColorRefOf(swatch->palette().color(QPalette::Window));
}

void TFBit3DViewOptions::SetSwatchColour(QFrame* swatch, COLORREF colour) {
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, QColorOf(colour));
  swatch->setPalette(palette);
}

void TFBit3DViewOptions::ChooseSwatchColour(QFrame* swatch) {
  // A cancelled chooser returns an empty optional and leaves the swatch as it was.
  if (std::optional<QColor> chosen = ModalCalls().ChooseColour(this, QColorOf(SwatchColour(swatch))))
    SetSwatchColour(swatch, ColorRefOf(*chosen));
}

bool TFBit3DViewOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && (watched == Scolormin || watched == Scolormax)) {
    ChooseSwatchColour(static_cast<QFrame*>(watched));
    // Returning true consumes the press, so the frame gets no further handling.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFBit3DViewOptions::UpdateRangeEdits() {
  EminValue->setEnabled(!CBautoMin->isChecked());
  EmaxValue->setEnabled(!CBautoMax->isChecked());
}
