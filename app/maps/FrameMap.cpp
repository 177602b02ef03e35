/*
 * Edits one map, or a selection of maps shown through one of them: its name, the position of its
 * south-west corner and its extents. FillFrom shows a map's values and clears the edited flags;
 * ApplyTo writes back each part for which Writes accepts its flag, reading the old corners first.
 * For the image change the map is found again by id in its GIS, so a map removed since filling is
 * left alone.
 */
#include "maps/FrameMap.h"

#include "base/ModalCalls.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/Bitmap.h"
#include "gis/GIS.h"
#include "gis/GMap.h"
#include "data/TextConversion.h"
#include "maps/FrameCoord.h"
#include "maps/GreyText.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ExtentText(double value) { return QString::fromStdString(FloatToStrSep(value, ffFixed, 6, 1)); }

} // namespace

TFmMap::TFmMap(TGMap* map, bool isMultiple, QWidget* owner) : QWidget(owner) {
  setObjectName("FmMap");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* captionRow = new QHBoxLayout();
  Lcaption = new QLabel(QString::fromUtf8("Название:"), this);
  Ecaption = new QLineEdit(this);
  captionRow->addWidget(Lcaption);
  captionRow->addWidget(Ecaption);
  layout->addLayout(captionRow);
  Coord = new TFmCoord(this);
  Coord->SetGroupCaption(QString::fromUtf8("Положение ю-з угла"));
  layout->addWidget(Coord);
  auto* extent = new QGroupBox(QString::fromUtf8("Протяженность (м)"), this);
  auto* extentLayout = new QGridLayout(extent);
  Ew = new QLineEdit(extent);
  Lh = new QLabel(QString::fromUtf8("з-в"), extent);
  Eh = new QLineEdit(extent);
  Lw = new QLabel(QString::fromUtf8("ю-с"), extent);
  extentLayout->addWidget(Ew, 0, 0);
  extentLayout->addWidget(Lh, 0, 1);
  extentLayout->addWidget(Eh, 1, 0);
  extentLayout->addWidget(Lw, 1, 1);
  layout->addWidget(extent);
  SpeedButton1 = new QPushButton(QString::fromUtf8("сменить изображение ..."), this);
  SpeedButton1->setFlat(true);
  layout->addWidget(SpeedButton1);
  layout->addStretch(1);
  connect(Ecaption, &QLineEdit::textEdited, this, &TFmMap::EcaptionChange);
  connect(Ew, &QLineEdit::textEdited, this, &TFmMap::EwChange);
  connect(Eh, &QLineEdit::textEdited, this, &TFmMap::EhChange);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFmMap::SpeedButton1Click);
  if (map)
    FillFrom(*map, isMultiple);
}

void TFmMap::FillFrom(TGMap& map, bool isMultiple) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  map.GetWorldXY(x0, y0);
  map.GetWorldFarCorner(x1, y1);
  multiple = isMultiple;
  // Only the GIS and the map's id are kept; FilledMap looks the map up again.
  gis = map.GetOwner();
  mapId = map.GetId();
  Coord->SetCoordType(map.GetCoordKind(), QString::fromStdString(map.GetUnits()));
  // Example: corners (100, 500) and (300, 200) show position (100, 200), width 200 and height 300.
  Coord->SetPosition(x0, y1);
  Coord->SetMultiple(multiple);
  Ew->setText(ExtentText(x1 - x0));
  Eh->setText(ExtentText(y0 - y1));
  Ecaption->setText(QString::fromStdString(map.GetName()));
  ShowGreyed(Ew, Lw, multiple);
  ShowGreyed(Eh, Lh, multiple);
  ShowGreyed(Ecaption, Lcaption, multiple);
  captionEdited = widthEdited = heightEdited = false;
}

void TFmMap::ApplyTo(TGMap& map) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  map.GetWorldXY(x0, y0);
  map.GetWorldFarCorner(x1, y1);
  // Extents are taken before any change, so those not written keep the map's size.
  const double oldWidth = x1 - x0;
  const double oldHeight = y0 - y1;
  if (Writes(captionEdited))
    map.SetName(Ecaption->text().toStdString());
  if (Writes(Coord->IsEdited()))
    Coord->GetPosition(x0, y1);
  // The far corner follows the corner and the extent: moving the corner to (150, 250) with extents
  // 200 and 300 unchanged gives corners (150, 550) and (350, 250).
  x1 = x0 + ReadExtent(Ew, Lh, widthEdited, oldWidth);
  y0 = y1 + ReadExtent(Eh, Lw, heightEdited, oldHeight);
  map.SetWorldXY(x0, y0);
  map.SetWorldFarCorner(x1, y1);
}

double TFmMap::ReadExtent(QLineEdit* edit, const QLabel* label, bool& edited, double old) {
  if (!Writes(edited))
    return old;
  double extent = old;
  if (TryStrToFloatAny(edit->text().toStdString(), extent))
    return extent;
  // A picture of infinite extent could never be drawn nor saved: the field
  // shows its old extent again, and the next maps of a selection keep theirs.
  edit->setText(ExtentText(old));
  edited = false;
  // The message names the field by the label placed beside it.
  ShowErrorMessage(this, QString::fromUtf8("Недопустимое значение поля \"%1\".").arg(label->text()));
  return old;
}

// These run on textEdited only, so text set by FillFrom marks nothing edited.
void TFmMap::EcaptionChange() {
  captionEdited = true;
  ShowGreyed(Ecaption, Lcaption, false);
}

void TFmMap::EwChange() {
  widthEdited = true;
  ShowGreyed(Ew, Lw, false);
}

void TFmMap::EhChange() {
  heightEdited = true;
  ShowGreyed(Eh, Lh, false);
}

TGMap* TFmMap::FilledMap() const { return gis ? dynamic_cast<TGMap*>(gis->FindObjectById(mapId)) : nullptr; }

void TFmMap::SpeedButton1Click() {
  const QString folder = TSettingsGuard::Read([] { return RegReadSetting("new obj", QString()); }, QString());
  // The dialog is shown before the map is looked up; a cancelled dialog or a map no longer in the
  // GIS ends here.
  const QString file = ModalCalls().OpenFileName(this, folder, QString::fromUtf8("Bitmap files (*.bmp)"));
  TGMap* map = FilledMap();
  if (file.isEmpty() || !map)
    return;
  const QImage image(file);
  if (image.isNull()) {
    ShowErrorMessage(this, QString::fromUtf8("Не удалось загрузить изображение ") + file);
    return;
  }
  map->SetBitmap(TBitmap::FromImage(image));
  // Hosts are told through OnChange, when set, and the GIS is marked modified; the setting keeps
  // the loaded file's path for the next dialog.
  if (gis->OnChange)
    gis->OnChange(nullptr);
  gis->SetModified(true);
  TSettingsGuard::Write([&] { RegWriteSetting("new obj", file); });
}

void TFmMap::ShowGreyed(QWidget* a, QWidget* b, bool greyed) {
  ShowTextGreyed(a, greyed);
  ShowTextGreyed(b, greyed);
}
