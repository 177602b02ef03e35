/*
 * Adds a layer spin box for 3D arrays to the array frame. It shows the array's 0-based level as
 * 1-based. FillFrom sets the range to 1..NZ, never below 1. ElevelChange goes through
 * ChangeShownPart and then shows the level the array actually holds.
 */
#include "maps/FrameArray3D.h"

#include "gis/GArray3D.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

TFmArray3D::TFmArray3D(TGArray3D* array, bool multiple, QWidget* owner) : TFmArray(owner) {
  setObjectName("FmArray3D");
  Elevel = new QSpinBox(GroupBox);
  // Starts with the single value 1 until FillFrom sets the real maximum.
  Elevel->setRange(1, 1);
  Elevel->setValue(1);
  GroupLayout()->addWidget(new QLabel(QString::fromUtf8("Слой"), GroupBox), 6, 0);
  GroupLayout()->addWidget(Elevel, 6, 1);
  connect(Elevel, &QSpinBox::valueChanged, this, &TFmArray3D::ElevelChange);
  if (array)
    FillFrom(*array, multiple);
}

void TFmArray3D::FillFrom(TGArray& array, bool multiple) {
  TFmArray::FillFrom(array, multiple);
  auto* volume = dynamic_cast<TGArray3D*>(&array);
  if (!volume)
    return;
  guard = true;
  Elevel->setMaximum(std::max(1, volume->GetNZ()));
  Elevel->setValue(volume->GetLevel() + 1);
  guard = false;
}

// Forwards to the TGArray& overload so that both entry points run the same code.
void TFmArray3D::FillFrom(TGArray3D& array, bool multiple) { FillFrom(static_cast<TGArray&>(array), multiple); }

void TFmArray3D::ApplyTo(TGArray& array) { TFmArray::ApplyTo(array); }

void TFmArray3D::ElevelChange() {
  auto* volume = dynamic_cast<TGArray3D*>(Array());
  if (!volume)
    return;
  ChangeShownPart([this, volume] {
    volume->SetLevel(Elevel->value() - 1);
    // Reading the level back makes the box show what the array kept after SetLevel.
    Elevel->setValue(volume->GetLevel() + 1);
  });
}
