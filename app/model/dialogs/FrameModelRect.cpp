/*
 * A frame with two corner editors for a model-area object. The constructor loads the area's origin
 * and far corner into the editors and remembers the object, so ApplyToKeptObject can later write
 * the corners back into it and into its owning GIS. BcalcClick sends the corners through the
 * shared FModelArea dialog and takes them back only if that dialog is accepted.
 */
#include "model/dialogs/FrameModelRect.h"

#include "gis/GIS.h"
#include "gis/GModelRect.h"
#include "maps/FrameCoord.h"
#include "model/dialogs/FormModelArea.h"
#include "model/dialogs/ModelAreaMath.h"
#include "base/ModalCalls.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives a corner editor the area's coordinate kind and unit text.
void ShowKindOf(const TGModelRect& area, TFmCoord& coord) {
  coord.SetCoordType(area.GetCoordKind(), QString::fromStdString(area.GetUnits()));
}

// True only for a Yes answer; any other answer keeps the objects that lie outside.
bool AskDeleteOutside(QWidget* parent) {
  return ModalCalls().Message(parent, QMessageBox::Question, QStringLiteral("Изменение области моделирования ?"),
                              QStringLiteral("Удалить объекты, выходящие за область моделирования"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

TFmModelRect::TFmModelRect(QWidget* owner, TGModelRect* area, bool fromKeptValues, bool multiple) : QWidget(owner) {
  resize(320, 240);
  Coord1 = new TFmCoord(this);
  Coord1->SetGroupCaption(QStringLiteral(" северо-запад "));
  Coord2 = new TFmCoord(this);
  Coord2->SetGroupCaption(QStringLiteral(" юго-восток "));
  Bcalc = new QPushButton(QStringLiteral("пересчитать ..."), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Coord1);
  layout->addWidget(Coord2);
  layout->addWidget(Bcalc, 0, Qt::AlignLeft);
  layout->addStretch();
  connect(Bcalc, &QPushButton::clicked, this, &TFmModelRect::BcalcClick);
  if (area)
    LoadFromObject(*area, fromKeptValues, multiple);
}

// The two flags are not used. The second corner is the origin plus the size: x 100 and width 50
// give 150.
void TFmModelRect::LoadFromObject(TGModelRect& area, bool, bool) {
  object = &area;
  ShowKindOf(area, *Coord1);
  ShowKindOf(area, *Coord2);
  const double x = area.GetWorldX();
  const double y = area.GetWorldY();
  Coord1->SetPosition(x, y);
  Coord2->SetPosition(x + area.GetWorldWidth(), y + area.GetWorldHeight());
}

void TFmModelRect::ApplyToKeptObject() {
  if (object)
    ApplyToObject(*object);
}

void TFmModelRect::ApplyToObject(TGModelRect& area) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Coord1->GetPosition(x1, y1);
  Coord2->GetPosition(x2, y2);
  // Corners typed the other way round still mean the same area: a negative
  // width or height would turn the area and every array inside out.
  NormaliseRect(x1, y1, x2, y2);
  const double oldX = area.GetWorldX();
  const double oldY = area.GetWorldY();
  // The question is asked only when the new rectangle does not cover the old one, so that part of
  // the old area would fall outside. An area that only grows never asks.
  const bool deleteOutside =
      RectNotInside(x1, y1, x2, y2, oldX, oldY, oldX + area.GetWorldWidth(), oldY + area.GetWorldHeight()) &&
      AskDeleteOutside(this);
  area.SetWorldXY(x1, y1);
  area.SetWorldWidth(x2 - x1);
  area.SetWorldHeight(y2 - y1);
  // Without an owning GIS, only the object's own rectangle changes. Otherwise the arrays are
  // fitted first, outside objects are removed only if agreed, and then the change is notified.
  if (TGIS* gis = area.GetOwner()) {
    gis->FitArraysToRect(x1, y1, x2, y2);
    if (deleteOutside)
      gis->DeleteObjectsOutside(x1, y1, x2, y2);
    gis->NotifyChanged();
  }
}

void TFmModelRect::BcalcClick() {
  if (!FModelArea)
    return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Coord1->GetPosition(x1, y1);
  Coord2->GetPosition(x2, y2);
  if (object) {
    // Item 1 of the dialog's unit box is relabelled with the object's units.
    FModelArea->CBunit->setItemText(1, QString::fromStdString(object->GetUnits()));
    ShowKindOf(*object, *FModelArea->Coord1);
    ShowKindOf(*object, *FModelArea->Coord2);
  }
  FModelArea->Coord1->SetPosition(x1, y1);
  FModelArea->Coord2->SetPosition(x2, y2);
  // A rejected dialog leaves this frame's corners as they were.
  if (ModalCalls().ExecDialog(FModelArea) != QDialog::Accepted)
    return;
  FModelArea->Coord1->GetPosition(x1, y1);
  FModelArea->Coord2->GetPosition(x2, y2);
  Coord1->SetPosition(x1, y1);
  Coord2->SetPosition(x2, y2);
}

TModelRectFrame* CreateModelRectFrame(TGModelRect& area, bool fromKeptValues, bool multiple, QWidget* owner) {
  return new TFmModelRect(owner, &area, fromKeptValues, multiple);
}
