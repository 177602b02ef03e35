/*
 * Sets up a map mark: a point object with its own type code and kind names, a "#" symbol in an
 * 8-point Courier label font, and its name shown. Its editor frame comes from the frame factory,
 * and there is none when no factory is set.
 */
#include "gis/GMark.h"

#include "gis/EditorFrames.h"

TGMark::TGMark(TGIS* owner) : TGPoint(owner) {
  SetTypeCode(ObjectTypeMark);
  SetKindNames("Метка", "Метки");
  TFontRecord font;
  font.name = "Courier";
  font.size = 8;
  font.color = 0x800000;
  SetSymbolDefaults("#", font);
  SetShowName(true);
}

TEditorFrame* TGMark::CreateEditorFrame(bool fromKeptValues, bool multiple, QWidget* owner) {
  TEditorFrameFactory* factory = GetEditorFrameFactory();
  return factory ? factory->CreateMarkFrame(*this, fromKeptValues, multiple, owner) : nullptr;
}

void TGMark::ApplyEditorFrame(TEditorFrame* frame) { ApplyOwnFrame<TMarkFrame>(frame, *this); }

void TGMark::FillEditorFrame(TEditorFrame* frame, bool fromKeptValues, bool multiple) {
  FillOwnFrame<TMarkFrame>(frame, *this, fromKeptValues, multiple);
}
