/*
 * Profiles GIS arrays through point objects between two typed levels. BuildSectionMenu offers the
 * point-like objects; a click goes to SectionItemClick, which asks a start and an end level
 * through AskLevel with the LevelPrompt text, records, updates or removes the section and
 * refreshes. GetSectionProfile then profiles each array: plane arrays through the base class,
 * volume and 3D mesh arrays from the object's position across its world extent and from start to
 * end level in z. Typed levels are kept per window and in class-wide fields shared by every window
 * of this kind.
 */
#include "plots/FormArray3DPlot.h"

#include "base/Utf8Text.h"

#include "base/Gisutils.h"
#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "data/TagStream.h"
#include "data/TextConversion.h"
#include "gis/GArray3D.h"
#include "gis/GArrayI.h"
#include "gis/GIS.h"
#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"

#include <QAction>
#include <QMenu>

namespace {

// Path objects are point-like: kind 1, and kind 2, which stored files may
// carry although no object class of the program makes it.
constexpr int32_t ShapePointLikeOther = 2;

} // namespace

TFArray3DPlot::TFArray3DPlot(TFMain* mainWindow, QWidget* owner, TGIS* gis) : TFArrayPlot(mainWindow, owner, gis) {
  SetTag(WindowKindArray3DPlot);
  PMISections->setTitle(Text("Объекты"));
}

void TFArray3DPlot::SaveToStream(TTagStream* stream) {
  TFArrayPlot::SaveToStream(stream);
  // The group is set after the base class has saved, and loading mirrors the same order.
  stream->SetGroup(TagGroup::Array3DProfilePlot);
}

void TFArray3DPlot::LoadFromStream(TTagStream* stream) {
  TFArrayPlot::LoadFromStream(stream);
  stream->SetGroup(TagGroup::Array3DProfilePlot);
}

void TFArray3DPlot::BuildSectionMenu() {
  TGIS* gis = ViewGis();
  if (!gis)
    return;
  for (int i = 0; i < gis->GetObjectCount(); ++i) {
    const TGObj* object = gis->GetObject(i);
    // Only ShapePoint and the point-like kind 2 become sections.
    if (!object || (object->GetShapeKind() != ShapePoint && object->GetShapeKind() != ShapePointLikeOther))
      continue;
    // Objects for which no action is returned are not offered; the returned action is renamed to
    // the object's name and bound to its id.
    if (QAction* item = AddMenuItemsFromList(PMISections, *object, 0)) {
      item->setText(QString::fromStdString(object->GetName()));
      MakeSectionItem(item, object->GetId());
    }
  }
}

void TFArray3DPlot::GetSectionProfile(std::vector<double>& values, std::vector<double>& positions, int section,
                                      const TGArray& array) const {
  const int32_t type = array.GetTypeCode();
  // Plane arrays and plain interpolated arrays take the base class's profile.
  if (type == ObjectTypeArray || type == ObjectTypeArrayI) {
    TFArrayPlot::GetSectionProfile(values, positions, section, array);
    return;
  }
  // Cleared first so that every early return leaves empty series.
  values.clear();
  positions.clear();
  const TSection& record = Sections[section];
  const TGObj* path = ViewGis() ? ViewGis()->FindObjectById(record.objectId) : nullptr;
  if (!path)
    return;
  double x1 = path->GetWorldX(), y1 = path->GetWorldY(), z1 = record.startLevel;
  // The second end lies across the object's world width and height, and z runs from the section's
  // start level to its end level.
  double x2 = x1 + path->GetWorldWidth(), y2 = y1 + path->GetWorldHeight(), z2 = record.endLevel;
  int n = ProfileSteps();
  bool made = false;
  // An array is profiled only when its dynamic type and its type code agree; any other leaves the
  // series empty.
  if (const auto* volume = dynamic_cast<const TGArray3D*>(&array); volume && type == ObjectTypeArray3D)
    made = volume->GetProfile(x1, y1, z1, x2, y2, z2, n, values, positions, Smoothing);
  else if (const auto* mesh = dynamic_cast<const TGArrayI*>(&array); mesh && type == ObjectTypeArrayI3D)
    made = mesh->GetProfile(x1, y1, z1, x2, y2, z2, n, values, positions, Smoothing);
  // A failed profile may have written part of the series; it is emptied so nothing half made is
  // drawn.
  if (!made) {
    values.clear();
    positions.clear();
  }
}

QString TFArray3DPlot::LevelPrompt() const {
  const TGIS* gis = ViewGis();
  if (!gis)
    return {};
  // A positive z scale reads as depth, any other as height; a volume with top 100 and depth 50
  // adds the range 100 to 150.
  const QString word = gis->GetScaleZ() > 0 ? Text("глубина") : Text("высота");
  QString range;
  if (const TGObj* volume = gis->GetObjectOfType(0, ObjectTypeArray3D)) {
    const double top = volume->GetWorldZ();
    range = " " + QString::fromStdString(FloatToStrSep(top, ffGeneral, 6, 0)) + "  -  " +
            QString::fromStdString(FloatToStrSep(top + volume->GetWorldDepth(), ffGeneral, 6, 0)) + " ";
  }
  return word + " (" + range + QString::fromStdString(gis->GetUnits()) + "):";
}

// A cancelled input keeps the proposed level, as the input box returns its
// default text then; so does a number too large for a double, which the
// profile could neither draw nor store.
double TFArray3DPlot::AskLevel(const QString& caption, const QString& prompt, double proposed) {
  const QString shown = QString::fromStdString(FloatToStrGeneral(proposed));
  const std::optional<QString> answer = ModalCalls().InputBox(this, caption, prompt, shown);
  // Seeded from the text the box shows, so the fallback is the value as the user saw it, rounded
  // to that text.
  double level = StrToFloatAny(shown.toStdString());
  if (!TryStrToFloatAny((answer ? *answer : shown).toStdString(), level))
    ShowErrorMessage(this, Text("Недопустимое значение поля \"%1\".").arg(caption));
  return level;
}

void TFArray3DPlot::SectionItemClick(int32_t objectId) {
  const int index = FindSection(objectId);
  // A chosen section among several is removed; the only one is asked again instead, so the plot
  // keeps at least one section.
  if (index >= 0 && Sections.size() > 1) {
    Sections.erase(Sections.begin() + index);
    Refresh();
    return;
  }
  // An object no longer in the GIS gets no levels.
  if (!ViewGis() || !ViewGis()->FindObjectById(objectId)) {
    Refresh();
    return;
  }
  const QString prompt = LevelPrompt();
  // A window's first question proposes the levels last typed in any 3D profile window.
  if (StartLevel == NotAsked)
    StartLevel = LastStartLevel;
  StartLevel = LastStartLevel = AskLevel(Text("Начальная точка"), prompt, StartLevel);
  if (EndLevel == NotAsked)
    EndLevel = LastEndLevel;
  // With no end ever typed, the end proposed is the start just entered; on a first run both are 0.
  if (EndLevel == NotAsked)
    EndLevel = StartLevel;
  EndLevel = LastEndLevel = AskLevel(Text("Конечная точка"), prompt, EndLevel);
  // A chosen section is updated in place, a new one appended.
  if (index >= 0) {
    Sections[index].startLevel = StartLevel;
    Sections[index].endLevel = EndLevel;
  } else {
    Sections.push_back({objectId, StartLevel, EndLevel});
  }
  Refresh();
}
