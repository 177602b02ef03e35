/*
 * Plots the values of GIS plane arrays sampled along the diagonal of chosen section objects, with
 * one series per array and section. The window holds the chosen section ids and, for each of two Y
 * axes, the chosen array ids; these go to and from the project record as tagged records in a fixed
 * order. The popup's "Массивы" and "Сечения" submenus are rebuilt each time it is shown, and their
 * clicks toggle those choices before a refresh. HasData prunes sections and arrays whose objects
 * are gone before the chart is built, so GetSeriesData only sees live ones. The smoothing mode is
 * passed to the array's profile sampling and is edited through the options dialog's combo box.
 */
#include "plots/FormArrayPlot.h"

#include "base/Utf8Text.h"

#include "plots/FormArrayPlotOptions.h"
#include "plots/FormTimePlot.h"

#include "base/Gisutils.h"
#include "base/WindowKind.h"
#include "data/TagStream.h"
#include "gis/GArray.h"
#include "gis/GIS.h"
#include "gis/GObj.h"
#include "model/FormModel.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <algorithm>
#include <cstring>

namespace {

QString FromGis(const std::string& text) { return QString::fromStdString(text); }

// Each id becomes one 4-byte record in native byte order. The list is written under recordId, so
// the reader must use the same id and the same record size.
void SaveIdList(TTagStream& stream, const std::vector<int32_t>& ids, int32_t recordId) {
  std::vector<std::vector<uint8_t>> items;
  for (int32_t id : ids) {
    std::vector<uint8_t> item(sizeof id);
    std::memcpy(item.data(), &id, sizeof id);
    items.push_back(std::move(item));
  }
  stream.WriteRecordList(items, sizeof(int32_t), recordId);
}

// Appends each stored id to ids, in stored order.
void LoadIdList(TTagStream& stream, std::vector<int32_t>& ids, int32_t recordId) {
  std::vector<std::vector<uint8_t>> items;
  stream.ReadRecordList(items, sizeof(int32_t), recordId);
  for (const auto& item : items) {
    int32_t id = 0;
    // A record shorter than four bytes fills only the leading bytes of id; the rest stays zero.
    std::memcpy(&id, item.data(), std::min(item.size(), sizeof id));
    ids.push_back(id);
  }
}

// Size of a section record that also carries the two levels: 4 + 2 × 8 = 20 bytes.
constexpr size_t SectionRecordWithLevels = sizeof(int32_t) + 2 * sizeof(double);

// Removes every item of the submenu and schedules it, and any nested submenu, for deletion.
// deleteLater defers the deletion to the event loop rather than freeing the objects here.
void ClearSubMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    menu->removeAction(action);
    if (QMenu* sub = action->menu())
      sub->deleteLater();
    action->deleteLater();
  }
}

} // namespace

TFArrayPlot::TFArrayPlot(TFMain* mainWindow, QWidget* owner, TGIS* gis) : TFSimplePlot(mainWindow, owner) {
  SetTag(WindowKindArrayPlot);
  SetGIS(gis);
  // Both axes start unused (-1). HasData reports no data while axis 0 is unused.
  Settings.AxisQuantity = {-1, -1};
  OptionsForm = FArrayPlotOptions();
  PMIArrays = new QMenu(Text("Массивы"), PMGraphic);
  PMIArrays->setObjectName("PMIArrays");
  // value(0) is the current first entry, or null on an empty menu, in which case insertMenu
  // appends.
  PMGraphic->insertMenu(PMGraphic->actions().value(0), PMIArrays);
  PMISections = new QMenu(Text("Сечения"), PMGraphic);
  PMISections->setObjectName("PMISections");
  // Inserted before the new first entry, which is now "Массивы", so "Сечения" ends up above it.
  PMGraphic->insertMenu(PMGraphic->actions().value(0), PMISections);
  MarkReady();
}

TFArrayPlot::~TFArrayPlot() = default;

// Tag order: the sections as block 0, smoothing as record 1, then the array lists of axes 0 and 1
// as records 2 and 3. LoadFromStream reads them back with the same tags.
void TFArrayPlot::SaveToStream(TTagStream* stream) {
  TFSimplePlot::SaveToStream(stream);
  stream->SetGroup(TagGroup::ArrayProfilePlot);
  SaveSections(stream->BeginBlock());
  stream->EndBlock(0);
  stream->WriteInt(Smoothing, 1);
  SaveIdList(*stream, SelectedArrays[0], 2);
  SaveIdList(*stream, SelectedArrays[1], 3);
}

void TFArrayPlot::LoadFromStream(TTagStream* stream) {
  TFSimplePlot::LoadFromStream(stream);
  stream->SetGroup(TagGroup::ArrayProfilePlot);
  // Cleared first, so a record without block 0 leaves no sections instead of the ones held before.
  Sections.clear();
  // The block is closed only when it was opened.
  if (TStream* block = stream->OpenBlock(0)) {
    LoadSections(block);
    stream->CloseBlock();
  }
  stream->Read(Smoothing, 1);
  LoadIdList(*stream, SelectedArrays[0], 2);
  LoadIdList(*stream, SelectedArrays[1], 3);
}

// Records are packed: the id, then (3D window) the start and end level.
void TFArrayPlot::SaveSections(TMemoryStream* stream) const {
  // The record size comes from the virtual SectionRecordSize. The plain window gives 4, so
  // withLevels is false and only the id is written; a size of 20 or more adds the levels at byte
  // offsets 4 and 12.
  const int size = SectionRecordSize();
  const bool withLevels = size >= static_cast<int>(SectionRecordWithLevels);
  std::vector<std::vector<uint8_t>> items;
  for (const TSection& s : Sections) {
    std::vector<uint8_t> item(static_cast<size_t>(size));
    std::memcpy(item.data(), &s.objectId, sizeof s.objectId);
    if (withLevels) {
      std::memcpy(item.data() + 4, &s.startLevel, sizeof s.startLevel);
      std::memcpy(item.data() + 12, &s.endLevel, sizeof s.endLevel);
    }
    items.push_back(std::move(item));
  }
  // The records go through a tag stream of their own over the block's memory stream, written as
  // record list 0.
  TTagStream nested(stream, TagStreamWrite);
  nested.WriteRecordList(items, size, 0);
}

// Reads records of SectionRecordSize bytes through a nested tag stream that lives only in the
// inner block scope, then decodes them.
void TFArrayPlot::LoadSections(TStream* stream) {
  const int size = SectionRecordSize();
  const bool withLevels = size >= static_cast<int>(SectionRecordWithLevels);
  std::vector<std::vector<uint8_t>> items;
  {
    TTagStream nested(stream, TagStreamRead);
    nested.ReadRecordList(items, size, 0);
  }
  for (const auto& item : items) {
    // Records too short to hold an id are skipped.
    if (item.size() < sizeof(int32_t))
      continue;
    TSection s;
    std::memcpy(&s.objectId, item.data(), sizeof s.objectId);
    // Levels are read only when this window stores them and the record is long enough; otherwise
    // they keep their default of 0.
    if (withLevels && item.size() >= SectionRecordWithLevels) {
      std::memcpy(&s.startLevel, item.data() + 4, sizeof s.startLevel);
      std::memcpy(&s.endLevel, item.data() + 12, sizeof s.endLevel);
    }
    Sections.push_back(s);
  }
}

// Closes the window when the deleted object is one of its sections. Deleting a chosen array leaves
// the window open, and ValidateArrays drops that array at the next HasData.
void TFArrayPlot::ObjectDeleted(void*, int32_t objectId) {
  if (FindSection(objectId) >= 0)
    close();
}

TPlotXAxis TFArrayPlot::GetXAxis() {
  // Without a GIS the units part is empty, so the title is "Расстояние, ".
  const QString units = ViewGis() ? FromGis(ViewGis()->GetUnits()) : QString();
  return {Text("Расстояние") + ", " + units, 0, 1};
}

bool TFArrayPlot::HasData() {
  if (!ViewGis())
    return false;
  // The order matters. Sections and arrays whose objects are gone are dropped, and unit mismatches
  // are pruned, before CompactAxes sees the lists. There is data only when axis 0 is in use and at
  // least one section remains.
  DropMissingSections();
  ValidateArrays();
  CompactAxes(SelectedArrays, Settings);
  return Settings.AxisQuantity[0] >= 0 && !Sections.empty();
}

void TFArrayPlot::GetDefaultTitles(QString& title, QString& caption) {
  title = Text("Нажмите правую кнопку мыши для выбора данных");
  caption = Text("Профиль");
}

TPlotAxisTitles TFArrayPlot::GetAxisTitles() {
  return AxisTitlesByUnit(ViewGis() ? ViewGis()->GetModel() : nullptr, Settings, Text("Профиль"));
}

TPlotSeriesData TFArrayPlot::GetSeriesData() {
  TPlotSeriesData data;
  // For each axis in use there is one series per array and section, arrays outer and sections
  // inner. For example, 2 arrays on axis 0 and 3 sections give 6 series in data[0].
  for (int k = 0; k < 2; ++k) {
    if (Settings.AxisQuantity[k] < 0)
      continue;
    for (int32_t arrayId : SelectedArrays[k])
      for (int s = 0; s < static_cast<int>(Sections.size()); ++s) {
        TPlotSeries series;
        series.style = {SeriesStyle::LineAndPoints, -30};
        const TGArray* array = FindArray(arrayId);
        const TGObj* section = ViewGis()->FindObjectById(Sections[s].objectId);
        // A series is pushed even when its array or section is not found, left empty and unnamed,
        // so the count stays arrays × sections.
        if (array && section) {
          GetSectionProfile(series.y, series.x, s, *array);
          series.name = FromGis(section->GetTypeName()) + " " + FromGis(section->GetName()) + ", " +
                        FromGis(array->GetName()) + " (" + FromGis(array->GetUnitText()) + ")";
        }
        data[k].push_back(std::move(series));
      }
  }
  return data;
}

int TFArrayPlot::ProfileSteps() const {
  // A window not yet laid out has no width; one step still gives a profile
  // (its two ends) instead of a division by zero in the array's sampling.
  return std::max(1, frameGeometry().width());
}

// Samples the array from the object's world corner (x, y) to (x + width, y + height), the diagonal
// of its bounds, in ProfileSteps steps with the window's smoothing mode.
void TFArrayPlot::GetSectionProfile(std::vector<double>& values, std::vector<double>& positions, int section,
                                    const TGArray& array) const {
  values.clear();
  positions.clear();
  const TGObj* path = ViewGis() ? ViewGis()->FindObjectById(Sections[section].objectId) : nullptr;
  if (!path)
    return;
  double x1 = path->GetWorldX(), y1 = path->GetWorldY();
  double x2 = x1 + path->GetWorldWidth(), y2 = y1 + path->GetWorldHeight();
  int n = ProfileSteps();
  // On failure both outputs are cleared, so a partly filled profile is not plotted.
  if (!array.GetProfile(x1, y1, x2, y2, n, values, positions, Smoothing)) {
    values.clear();
    positions.clear();
  }
}

// Both submenus are filled on each popup, after ClearDataMenu has emptied them (see
// PMGraphicPopup).
void TFArrayPlot::BuildDataMenu(QMenu*) {
  BuildArrayMenu();
  BuildSectionMenu();
}

void TFArrayPlot::ClearDataMenu(QMenu*) {
  ClearSubMenu(PMIArrays);
  ClearSubMenu(PMISections);
}

void TFArrayPlot::BuildArrayMenu() {
  TGIS* gis = ViewGis();
  if (!gis)
    return;
  for (int i = 0; i < gis->GetObjectCount(); ++i) {
    const TGObj* object = gis->GetObject(i);
    if (!object || !object->IsArray())
      continue;
    const int32_t id = object->GetId();
    // A null result from AddMenuItemsFromList leaves the object without a menu entry or handler.
    QAction* item = AddMenuItemsFromList(PMIArrays, *object, 1);
    if (!item)
      continue;
    item->setCheckable(true);
    // Checked when the array is on either axis. A click toggles it through ArrayItemClick.
    item->setChecked(IsArraySelected(id));
    connect(item, &QAction::triggered, this, [this, id] { ArrayItemClick(id); });
  }
}

void TFArrayPlot::BuildSectionMenu() {
  TGIS* gis = ViewGis();
  if (!gis)
    return;
  // Walks the objects of the section type by index until GetObjectOfType returns null.
  for (int i = 0; const TGObj* object = gis->GetObjectOfType(i, SectionTypeCode); ++i) {
    QAction* item = PMISections->addAction(FromGis(object->GetName()));
    MakeSectionItem(item, object->GetId());
  }
}

// The object id goes into the action's data and into the click handler. The item starts checked
// when that object is already a section.
QAction* TFArrayPlot::MakeSectionItem(QAction* item, int32_t objectId) {
  item->setData(objectId);
  item->setCheckable(true);
  item->setChecked(FindSection(objectId) >= 0);
  connect(item, &QAction::triggered, this, [this, objectId] { SectionItemClick(objectId); });
  return item;
}

// Linear search; returns the index in Sections, or -1 when absent.
int TFArrayPlot::FindSection(int32_t objectId) const {
  for (int i = 0; i < static_cast<int>(Sections.size()); ++i)
    if (Sections[i].objectId == objectId)
      return i;
  return -1;
}

void TFArrayPlot::DropMissingSections() {
  TGIS* gis = ViewGis();
  // Without a GIS every section is removed.
  std::erase_if(Sections, [gis](const TSection& s) { return !gis || !gis->FindObjectById(s.objectId); });
}

TGArray* TFArrayPlot::FindArray(int32_t objectId) const {
  TGObj* object = ViewGis() ? ViewGis()->FindObjectById(objectId) : nullptr;
  // dynamic_cast is reached only for objects that report IsArray; anything else gives null.
  return object && object->IsArray() ? dynamic_cast<TGArray*>(object) : nullptr;
}

int32_t TFArrayPlot::ArrayAxisCode(int32_t objectId) const {
  const TGObj* object = ViewGis() ? ViewGis()->FindObjectById(objectId) : nullptr;
  const TFModel* model = ViewGis() ? ViewGis()->GetModel() : nullptr;
  // A missing object, a missing model, or an object code of 0 or less all give 0. A negative unit
  // code from the model is raised to 0 by std::max.
  if (!object || !model || object->GetCode() <= 0)
    return 0;
  return std::max(0, model->GetQuantityUnitCode(object->GetCode()));
}

bool TFArrayPlot::IsArraySelected(int32_t objectId) const {
  // True when the id is in either axis list.
  return std::ranges::count(SelectedArrays[0], objectId) + std::ranges::count(SelectedArrays[1], objectId) > 0;
}

void TFArrayPlot::SelectArray(int32_t objectId) {
  // The axis is chosen by SelectByUnit from the array's unit code.
  SelectByUnit(SelectedArrays, Settings, ArrayAxisCode(objectId), objectId);
}

void TFArrayPlot::DeselectArray(int32_t objectId) {
  // Removes the first occurrence from each list. An axis whose list becomes empty is marked unused
  // (-1).
  for (int k = 0; k < 2; ++k) {
    auto& list = SelectedArrays[k];
    if (auto it = std::ranges::find(list, objectId); it != list.end())
      list.erase(it);
    if (list.empty())
      Settings.AxisQuantity[k] = -1;
  }
}

void TFArrayPlot::ValidateArrays() {
  for (int k = 0; k < 2; ++k) {
    auto& list = SelectedArrays[k];
    // Each list is reduced to arrays that still exist and share the unit code of its first entry.
    // If the first entry's object is gone, its code reads as 0; that entry is then removed itself,
    // and only arrays with code 0 stay.
    const int32_t code = list.empty() ? -1 : ArrayAxisCode(list.front());
    std::erase_if(list, [&](int32_t id) { return !FindArray(id) || ArrayAxisCode(id) != code; });
    if (list.empty())
      Settings.AxisQuantity[k] = -1;
  }
}

void TFArrayPlot::ArrayItemClick(int32_t objectId) {
  // Toggles the array on or off, then refreshes the chart.
  if (IsArraySelected(objectId))
    DeselectArray(objectId);
  else
    SelectArray(objectId);
  Refresh();
}

// The last section stays: a profile window always keeps a path once it has one.
void TFArrayPlot::SectionItemClick(int32_t objectId) {
  const int index = FindSection(objectId);
  // A click on a chosen section removes it only when others remain. A click on an unchosen one
  // appends it, with levels 0, if its object exists.
  if (index >= 0 && Sections.size() > 1)
    Sections.erase(Sections.begin() + index);
  else if (index < 0 && ViewGis() && ViewGis()->FindObjectById(objectId))
    Sections.push_back({objectId});
  Refresh();
}

void TFArrayPlot::SettingsToDialog() {
  TFSimplePlot::SettingsToDialog();
  // The combo's rows are in TSmoothing order (none, point, bilinear), so the mode serves directly
  // as the row index.
  static_cast<TFArrayPlotOptions*>(OptionsForm)->CBsmooth->setCurrentIndex(Smoothing);
}

void TFArrayPlot::DialogToSettings() {
  TFSimplePlot::DialogToSettings();
  // A row of -1 (no current row) leaves Smoothing unchanged.
  const int index = static_cast<TFArrayPlotOptions*>(OptionsForm)->CBsmooth->currentIndex();
  if (index >= 0)
    Smoothing = index;
}
