/*
 * A frame showing one array's drawing settings: fill on or off and its type, two fill colours,
 * transparency, stepped fill, grid and contours with their colours, the unit, a data-window button
 * and a button for the fuller drawing dialog. It keeps the array's owner GIS, id and type code
 * rather than the array itself, and Array() looks it up again on each change, so handlers do
 * nothing once it is gone. FillFrom loads the controls with guard set, which stops the handlers
 * from writing the array back; each handler writes its setting into the array, then Notify fires
 * the GIS change callback and marks the GIS modified.
 */
#include "maps/FrameArray.h"

#include "base/ModalCalls.h"
#include "gis/GArray.h"
#include "gis/GIS.h"
#include "maps/ColorSwatch.h"
#include "maps/FormSetArrayDrawing.h"
#include "maps/FrameRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Transparency is stored in units where 65536 is 100 percent: 32768 reads as 50 percent, and 50
// percent writes as 32768.
constexpr double kPercentPerUnit = 0.00152587890625; // 100 / 65536
constexpr double kUnitsPerPercent = 655.36;
} // namespace

TFmArray::TFmArray(QWidget* owner) : QWidget(owner) { BuildDesign(); }

TFmArray::TFmArray(TGArray* array, bool multiple, QWidget* owner) : TFmArray(owner) {
  // The delegated constructor has already built the controls, so FillFrom only fills them, and a
  // null array leaves them at their defaults.
  if (array)
    FillFrom(*array, multiple);
}

void TFmArray::BuildDesign() {
  setObjectName("FmArray");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* unitRow = new QHBoxLayout();
  unitRow->addWidget(new QLabel(QString::fromUtf8("Единица измерения:"), this));
  Lunit = new QLabel(this);
  unitRow->addWidget(Lunit, 1);
  Bdata = new QPushButton(QString::fromUtf8("Данные"), this);
  unitRow->addWidget(Bdata);
  layout->addLayout(unitRow);
  GroupBox = new QGroupBox(QString::fromUtf8("Отрисовка"), this);
  groupLayout = new QGridLayout(GroupBox);
  CBfill = new QCheckBox(QString::fromUtf8("заполнение"), GroupBox);
  CBfilltype = new QComboBox(GroupBox);
  CBfilltype->setToolTip(QString::fromUtf8("тип заполнения"));
  CBfilltype->addItems(
      {QString::fromUtf8("прозрачностью"), QString::fromUtf8("штриховкой"), QString::fromUtf8("цветом")});
  Sfill1 = new TColorSwatch(GroupBox);
  Sfill2 = new TColorSwatch(GroupBox);
  for (TColorSwatch* swatch : {Sfill1, Sfill2})
    swatch->setToolTip(QString::fromUtf8("цвет заполнения"));
  CBdiscfill = new QCheckBox(QString::fromUtf8("ступени"), GroupBox);
  Ealpha = new QSpinBox(GroupBox);
  Ealpha->setToolTip(QString::fromUtf8("прозрачность"));
  Ealpha->setRange(0, 100);
  Ealpha->setSingleStep(5);
  CBdrawgrids = new QCheckBox(QString::fromUtf8(" Сетка"), GroupBox);
  Sgrid = new TColorSwatch(GroupBox);
  Sgrid->setToolTip(QString::fromUtf8("Цвет сетки"));
  CBdrawcontour = new QCheckBox(QString::fromUtf8("Изолинии"), GroupBox);
  Scontour = new TColorSwatch(GroupBox);
  Scontour->setToolTip(QString::fromUtf8("Цвет изолиний"));
  SpeedButton1 = new QPushButton(QString::fromUtf8("Дополнительно"), GroupBox);
  SpeedButton1->setFlat(true);
  groupLayout->addWidget(CBfill, 0, 0);
  groupLayout->addWidget(CBfilltype, 0, 1, 1, 2);
  groupLayout->addWidget(Sfill1, 1, 0);
  groupLayout->addWidget(Sfill2, 1, 1);
  groupLayout->addWidget(CBdiscfill, 2, 0);
  groupLayout->addWidget(Ealpha, 2, 1);
  groupLayout->addWidget(CBdrawgrids, 3, 0);
  groupLayout->addWidget(Sgrid, 3, 1);
  groupLayout->addWidget(CBdrawcontour, 4, 0);
  groupLayout->addWidget(Scontour, 4, 1);
  groupLayout->addWidget(SpeedButton1, 5, 0, 1, 2);
  layout->addWidget(GroupBox);
  layout->addStretch(1);
  connect(Bdata, &QPushButton::clicked, this, &TFmArray::BdataClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFmArray::SpeedButton1Click);
  // Both the checkbox and the combo go to one handler, because the fill type is derived from the
  // two together.
  connect(CBfill, &QCheckBox::clicked, this, &TFmArray::CBfilltypeChange);
  connect(CBfilltype, &QComboBox::currentIndexChanged, this, &TFmArray::CBfilltypeChange);
  connect(Ealpha, &QSpinBox::valueChanged, this, &TFmArray::EalphaChange);
  connect(CBdiscfill, &QCheckBox::clicked, this, &TFmArray::CBdiscfillClick);
  connect(CBdrawgrids, &QCheckBox::clicked, this, &TFmArray::CBdrawgridsClick);
  connect(CBdrawcontour, &QCheckBox::clicked, this, &TFmArray::CBdrawcontourClick);
  connect(Sfill1, &TColorSwatch::Pressed, this, &TFmArray::SfillMouseDown);
  connect(Sfill2, &TColorSwatch::Pressed, this, &TFmArray::SfillMouseDown);
  connect(Sgrid, &TColorSwatch::Pressed, this, &TFmArray::SgridMouseDown);
  connect(Scontour, &TColorSwatch::Pressed, this, &TFmArray::ContourColorMouseDown);
}

TGArray* TFmArray::Array() const {
  // Null when there is no GIS, no object with that id and type, or the object found is not a
  // TGArray.
  return gis ? dynamic_cast<TGArray*>(gis->FindObjectByIdAndType(arrayId, arrayType)) : nullptr;
}

void TFmArray::FillFrom(TGArray& array, bool /*multiple*/) {
  gis = array.GetOwner();
  arrayId = array.GetId();
  arrayType = array.GetTypeCode();
  const TArrayDrawSettings& settings = array.GetDrawSettings();
  const int fillType = array.GetFillType();
  guard = true;
  CBfill->setChecked(fillType != 0);
  CBdrawgrids->setChecked(settings.gridOn != 0);
  // Fill type 0 means no fill, and types 1 to 3 map to combo indexes 0 to 2, so 0 also shows index
  // 0. Example: type 3 shows "цветом".
  CBfilltype->setCurrentIndex(fillType >= 1 ? fillType - 1 : 0);
  CBdrawcontour->setChecked(settings.contoursOn != 0);
  Sfill2->SetColor(settings.fillColor2);
  Sfill1->SetColor(settings.fillColor1);
  Sgrid->SetColor(settings.gridColor);
  Scontour->SetColor(settings.contourColor2);
  // Rounds to the nearest percent: 32768 gives 50.0, plus 0.5, truncated to 50.
  Ealpha->setValue(static_cast<int>(std::trunc(settings.transparency1 * kPercentPerUnit + 0.5)));
  CBdiscfill->setChecked(settings.steppedFill != 0);
  const std::string& unit = array.GetUnitText();
  Lunit->setText(unit.empty() ? QString() : "(" + QString::fromStdString(unit) + ")");
  ShowFillControls(fillType);
  const TFrameRegistry* registry = GetFrameRegistry();
  // Until a data window exists for the kind, the button says so by being disabled.
  Bdata->setEnabled(registry && registry->HasDataWindow(arrayType));
  guard = false;
}

void TFmArray::ApplyTo(TGArray& /*array*/) {}

// The swatches are hidden when there is no fill. The alpha box is enabled only for
// FillOneTransparency, and stepped fill only for the two transparency types.
void TFmArray::ShowFillControls(int fillType) {
  CBfilltype->setEnabled(fillType != 0);
  Sfill1->setVisible(fillType != 0);
  Sfill2->setVisible(fillType != 0);
  Ealpha->setEnabled(fillType == FillOneTransparency);
  CBdiscfill->setEnabled(fillType == FillTransparencyRamp || fillType == FillOneTransparency);
}

void TFmArray::FireChanged() const {
  if (gis && gis->OnChange)
    gis->OnChange(nullptr);
}

void TFmArray::SetModified() const {
  if (gis)
    gis->SetModified(true);
}

void TFmArray::Notify() const {
  FireChanged();
  SetModified();
}

void TFmArray::CBfilltypeChange() {
  TGArray* array = Array();
  if (guard || !array)
    return;
  // Example: checked with index 1 gives type 2; unchecked gives 0 whatever the combo shows.
  const int fillType = CBfill->isChecked() ? CBfilltype->currentIndex() + 1 : 0;
  ShowFillControls(fillType);
  array->SetFillType(fillType);
  Notify();
}

void TFmArray::EalphaChange() {
  TGArray* array = Array();
  if (guard || !array)
    return;
  // Both alpha arguments get the same value, and the contour flag is rewritten from its checkbox
  // as well.
  const int alpha = static_cast<int>(std::trunc(Ealpha->value() * kUnitsPerPercent));
  array->SetAlpha(alpha, alpha);
  array->SetContoursOn(CBdrawcontour->isChecked());
  Notify();
}

void TFmArray::CBdiscfillClick() {
  TGArray* array = Array();
  if (guard || !array)
    return;
  array->SetSteppedFill(CBdiscfill->isChecked());
  array->SetContoursOn(CBdrawcontour->isChecked());
  Notify();
}

void TFmArray::CBdrawgridsClick() {
  TGArray* array = Array();
  if (guard || !array)
    return;
  guard = true;
  const TArrayDrawSettings& settings = array->GetDrawSettings();
  // The new state is the opposite of what the array holds, not what the box shows, and the box is
  // then set to match, so the two stay in agreement.
  const bool on = settings.gridOn == 0;
  array->SetGrid(on, settings.gridColor);
  CBdrawgrids->setChecked(on);
  Notify();
  guard = false;
}

void TFmArray::CBdrawcontourClick() {
  TGArray* array = Array();
  if (guard || !array)
    return;
  array->SetContoursOn(CBdrawcontour->isChecked());
  Notify();
}

// dialogColor remembers the colour last offered or chosen. On cancel the result is false and
// chosen is left as it was.
bool TFmArray::AskColor(const QColor& initial, COLORREF& chosen) {
  dialogColor = initial;
  const std::optional<QColor> answer = ModalCalls().ChooseColour(this, initial);
  if (!answer)
    return false;
  dialogColor = *answer;
  chosen = ColorRefOf(*answer);
  return true;
}

void TFmArray::SgridMouseDown() {
  TGArray* array = Array();
  COLORREF color = 0;
  if (!array || !AskColor(QColorOf(Sgrid->Color()), color))
    return;
  // Only the colour changes; grid on or off is kept as the array holds it.
  array->SetGrid(array->GetDrawSettings().gridOn != 0, color);
  FireChanged();
  Sgrid->SetColor(color);
  SetModified();
}

void TFmArray::ContourColorMouseDown() {
  TGArray* array = Array();
  COLORREF color = 0;
  if (!array || !AskColor(QColorOf(Scontour->Color()), color))
    return;
  Scontour->SetColor(color);
  // One chosen colour sets both contour colours.
  array->SetContourColors(color, color);
  Notify();
}

void TFmArray::SfillMouseDown(TColorSwatch* swatch) {
  TGArray* array = Array();
  COLORREF color = 0;
  // The prompt starts from the last colour used by any of the frame's colour prompts, not from the
  // pressed swatch, and both fill colours are then written from the two swatches.
  if (!array || !AskColor(dialogColor, color))
    return;
  swatch->SetColor(color);
  array->SetFillColors(Sfill1->Color(), Sfill2->Color());
  Notify();
}

// Used by subclasses for a change to the part shown. guard is held while the change runs and the
// callback fires, so the control updates inside change do not re-enter their handlers. Nothing
// happens while guard is already set, for example during FillFrom.
void TFmArray::ChangeShownPart(const std::function<void()>& change) {
  if (guard)
    return;
  guard = true;
  change();
  FireChanged();
  guard = false;
  SetModified();
}

bool TFmArray::OpenDataWindow() const {
  TGArray* array = Array();
  const TFrameRegistry* registry = GetFrameRegistry();
  // False when the array is gone, there is no registry, or the registry opens nothing.
  return array && registry && registry->OpenDataWindow(*array);
}

void TFmArray::BdataClick() {
  if (OpenDataWindow())
    Notify();
}

void TFmArray::SpeedButton1Click() {
  TGArray* array = Array();
  if (!array)
    return;
  TFSetArrayDrawing* dialog = SetArrayDrawingForm();
  dialog->SetArray(array);
  ModalCalls().ExecDialog(dialog);
  // The shared dialog writes into the array only on apply; if it was not applied, nothing is
  // marked or fired.
  if (!dialog->Applied())
    return;
  SetModified();
  FireChanged();
}
