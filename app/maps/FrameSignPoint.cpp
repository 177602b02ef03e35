/*
 * Builds and drives the frame shared by sign points: a caption edit, a show checkbox, the
 * coordinate frame and the icon selector. FillPoint loads either the point's own values or the
 * kept values of its kind, greys the caption widgets when several points are shown, and clears
 * every edited flag. ApplyToPoint then writes each group only for a single point or when the user
 * touched it. It copies written caption, show, sign and font back into the kept values for the
 * next frame.
 */
#include "maps/FrameSignPoint.h"

#include "gis/Bitmap.h"
#include "gis/GMark.h"
#include "maps/FrameCoord.h"
#include "maps/FrameIconSelect.h"
#include "maps/GreyText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// The starting kept font: empty name, size 8, no style bits, and the colour the point kind passes.
TFontRecord InitialKeptFont(std::int32_t color) {
  TFontRecord font;
  font.name.clear();
  font.size = 8;
  font.style = 0;
  font.color = color;
  return font;
}

TFmSignPoint::TFmSignPoint(const TDesign& design, TKeptSignValues& keptValues, QWidget* owner)
    : QWidget(owner), kept(keptValues) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* captionRow = new QGridLayout();
  Lcaption = new QLabel(QString::fromUtf8(design.captionLabel), this);
  Ecaption = new QLineEdit(this);
  CBcaption = new QCheckBox(QString::fromUtf8(design.showLabel), this);
  captionRow->addWidget(Lcaption, 0, 0);
  captionRow->addWidget(Ecaption, 0, 1);
  captionRow->addWidget(CBcaption, 1, 1);
  Coords = new TFmCoord(this);
  FmIcon = new TFmIconSelect(this);
  // positionFirst puts the coordinates above the caption row; the icon selector always comes last.
  if (design.positionFirst) {
    layout->addWidget(Coords);
    layout->addLayout(captionRow);
  } else {
    layout->addLayout(captionRow);
    layout->addWidget(Coords);
  }
  layout->addWidget(FmIcon);
  layout->addStretch(1);
  connect(Ecaption, &QLineEdit::textEdited, this, &TFmSignPoint::EcaptionChange);
  connect(CBcaption, &QCheckBox::clicked, this, &TFmSignPoint::CBcaptionClick);
}

void TFmSignPoint::FillPoint(TGMark& point, bool fromKeptValues, bool isMultiple) {
  multiple = isMultiple;
  Coords->SetCoordType(point.GetCoordKind(), QString::fromStdString(point.GetUnits()));
  Coords->SetPosition(point.GetWorldX(), point.GetWorldY());
  Coords->SetMultiple(multiple);
  // From kept values only sign, font, caption and show come from the kind's last applied values;
  // position and icon are always the point's own.
  const bool ownValues = !fromKeptValues;
  FmIcon->SetSignFont(ownValues ? point.GetSymbolFont() : kept.font);
  const std::string sign = ownValues ? point.GetSymbol() : kept.sign;
  FmIcon->SetSignText(sign);
  FmIcon->SetKindFromText(sign);
  Ecaption->setText(QString::fromStdString(ownValues ? point.GetName() : kept.caption));
  CBcaption->setChecked(ownValues ? point.GetShowName() : kept.show);
  FmIcon->SetIcon(point.GetIcon());
  ShowGreyed(multiple);
  FmIcon->SetMultiple(multiple);
  // Filling counts as no edit, so with several points an immediate apply writes nothing.
  captionEdited = showEdited = false;
  FmIcon->ClearEdited();
}

void TFmSignPoint::ApplyToPoint(TGMark& point) {
  if (Writes(Coords->IsEdited())) {
    // x and y start as the point's own, so whatever GetPosition leaves alone is written back
    // unchanged.
    double x = point.GetWorldX();
    double y = point.GetWorldY();
    Coords->GetPosition(x, y);
    point.SetWorldXY(x, y);
  }
  if (Writes(captionEdited)) {
    kept.caption = Ecaption->text().toStdString();
    point.SetName(kept.caption);
  }
  if (Writes(showEdited)) {
    kept.show = CBcaption->isChecked();
    point.SetShowName(kept.show);
  }
  // An edit of sign, kind or icon rewrites all of them: a chosen sign removes the icon, otherwise
  // the sign is emptied and the icon set or, when null, deleted.
  if (Writes(FmIcon->SignEdited() || FmIcon->KindEdited() || FmIcon->IconEdited())) {
    if (FmIcon->IsSignChosen()) {
      point.SetSymbol(FmIcon->SignText());
      point.DeleteIcon();
    } else {
      point.SetSymbol(std::string());
      const QImage& icon = FmIcon->IconImage();
      if (icon.isNull())
        point.DeleteIcon();
      else
        point.SetIcon(TBitmap::FromImage(icon), TBitmap::FromImage(icon));
    }
    // The kept sign takes the selector's text even when an icon was chosen.
    kept.sign = FmIcon->SignText();
  }
  if (Writes(FmIcon->FontEdited())) {
    point.SetSymbolFont(FmIcon->SignFont());
    kept.font = FmIcon->SignFont();
  }
}

void TFmSignPoint::EcaptionChange() {
  captionEdited = true;
  // Touching a field ungreys it, marking it as one that apply will write.
  ShowTextGreyed(Ecaption, false);
  ShowTextGreyed(Lcaption, false);
}

void TFmSignPoint::CBcaptionClick() {
  showEdited = true;
  ShowTextGreyed(CBcaption, false);
}

void TFmSignPoint::ShowGreyed(bool greyed) {
  for (QWidget* widget :
       {static_cast<QWidget*>(Lcaption), static_cast<QWidget*>(Ecaption), static_cast<QWidget*>(CBcaption)})
    ShowTextGreyed(widget, greyed);
}
