/*
 * Plots quantities along one channel of a bit model's tree against length from the root. The popup
 * gains a "Канал" submenu whose four checkable items set ChannelMode and ChannelIndex through
 * PMIChannelClick. It also gains a data menu of the model's channel quantities; clicks there go to
 * SeriesItemClick, which places each quantity on an axis by unit code. ValidateChannelSelection
 * drops quantities without channel data before chart and menu builds. GetSeriesData then asks the
 * model for positions and values along the current channel.
 */
#include "plots/FormTreePlot.h"

#include "base/Utf8Text.h"

#include "plots/ChoiceMenu.h"
#include "plots/FormTimePlot.h"
#include "plots/FormTreePlotOptions.h"

#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "data/TagStream.h"
#include "model/FormBitModel.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <cstdlib>

namespace {

constexpr uint32_t TreePlotGradientEnd = 10537200; // RGB 240, 200, 160
// Index of "м" in LengthUnits; also the plot's initial X unit.
constexpr int32_t MetresUnit = 5;

struct TLengthUnit {
  const char* text;
  double factor;
};

// By X unit code 0..6; other codes draw metres.
constexpr TLengthUnit LengthUnits[] = {{"A", 1e10}, {"нм", 1e9}, {"мкм", 1e6}, {"мм", 1e3},
                                       {"см", 100}, {"м", 1},    {"км", 0.001}};

} // namespace

TFTreePlot::TFTreePlot(TFMain* mainWindow, QWidget* owner, TGIS* gis, TFModel* model)
    : TFSimplePlot(mainWindow, owner) {
  SetTag(WindowKindTreePlot);
  SetGIS(gis);
  // Taking the model through SetModel means a model that is not a bit model leaves Model null and
  // the plot empty.
  SetModel(model);
  Settings.XUnit = MetresUnit;
  Settings.GradientEnd = TreePlotGradientEnd;
  OptionsForm = FTreePlotOptions();

  PMIChannel = new QMenu(Text("Канал"), PMGraphic);
  PMIChannel->setObjectName("PMIChannel");
  PMGraphic->insertMenu(PMGraphic->actions().value(0), PMIChannel);
  auto addChannelItem = [this](const char* name, const char* caption) {
    QAction* item = PMIChannel->addAction(Text(caption));
    item->setObjectName(name);
    item->setCheckable(true);
    // Each item passes itself to PMIChannelClick, which tells the modes apart by pointer.
    connect(item, &QAction::triggered, this, [this, item] { PMIChannelClick(item); });
    return item;
  };
  PMILongChannel = addChannelItem("PMILongChannel", "Наиболее длинный");
  PMINewChannel = addChannelItem("PMINewChannel", "Последнего роста");
  PMIFixChannel = addChannelItem("PMIFixChannel", "Фиксированный ...");
  PMILookupChannel = addChannelItem("PMILookupChannel", "По указателю");
  // After the base's popup handling, which rebuilds the data menus.
  connect(PMGraphic, &QMenu::aboutToShow, this, &TFTreePlot::CheckChannelItem);
  MarkReady();
}

// dynamic_cast yields null for a null model or for one of another type.
void TFTreePlot::SetModel(TFModel* model) { Model = dynamic_cast<TFBitModel*>(model); }

void TFTreePlot::SetChannel(int element) {
  ChannelIndex = element;
  Refresh();
}

void TFTreePlot::SetPointedChannel(int element) {
  // Picks from the 3D view act only while the channel follows the pointer; in other modes they are
  // ignored.
  if (ChannelMode == ByPointer)
    SetChannel(element);
}

void TFTreePlot::SaveToStream(TTagStream* stream) {
  TFSimplePlot::SaveToStream(stream);
  stream->SetGroup(TagGroup::TreePlot);
  SaveKeyLists(*stream, SelectedSeries);
  // A channel that follows the pointer follows the picks in the 3D view,
  // which only look at the tree: only the mode is a setting then.
  const bool followsPicks = WritingSettingsImage() && ChannelMode == ByPointer;
  stream->WriteInt(followsPicks ? LastElement : ChannelIndex);
  stream->WriteInt(ChannelMode);
}

void TFTreePlot::LoadFromStream(TTagStream* stream) {
  TFSimplePlot::LoadFromStream(stream);
  stream->SetGroup(TagGroup::TreePlot);
  LoadKeyLists(*stream, SelectedSeries);
  // Reads the index and then the mode, in the order SaveToStream writes them.
  stream->Read(ChannelIndex);
  stream->Read(ChannelMode);
}

TPlotXAxis TFTreePlot::GetXAxis() {
  // Example: code 3 gives "мм" with factor 1e3, so a length of 0.002 m shows as 2; code 9 or -1
  // falls back to metres.
  const int code = Settings.XUnit >= 0 && Settings.XUnit <= 6 ? Settings.XUnit : MetresUnit;
  return {Text("Длина, ") + Text(LengthUnits[code].text), 0, LengthUnits[code].factor};
}

bool TFTreePlot::HasData() {
  // Returns false at once when neither axis has a quantity, and true once the selection has been
  // validated.
  if (!ViewGis() || !Model || (Settings.AxisQuantity[0] < 0 && Settings.AxisQuantity[1] < 0))
    return false;
  ValidateChannelSelection();
  return true;
}

void TFTreePlot::GetDefaultTitles(QString& title, QString& caption) {
  title = Text("Нажмите правую кнопку мыши для выбора данных");
  caption = Text("Распределение по каналам");
}

QString TFTreePlot::EmptyChartHint() const {
  // Without a model the menu has nothing to choose from.
  if (!ViewGis() || !Model)
    return {};
  return Text("Щелкните правой кнопкой мыши, чтобы выбрать величины вдоль канала");
}

TPlotAxisTitles TFTreePlot::GetAxisTitles() { return AxisTitlesByUnit(Model, Settings, Text("Каналы")); }

TPlotSeriesData TFTreePlot::GetSeriesData() {
  if (!Model)
    return {};
  return SeriesOfAxes(SelectedSeries, Settings, [this](const TSeriesKey& key) {
    TPlotSeries plotted;
    plotted.style = {SeriesStyle::LineAndPoints, -30};
    plotted.name = QuantityTitle(*Model, key.quantityId);
    int count = 0;
    double* positions = nullptr;
    double* values = nullptr;
    // The model returns a count and two buffers, which this code releases with std::free. With
    // count 0 and null buffers the assigns copy nothing and freeing null does nothing.
    Model->GetChannelData(key.quantityId, ChannelIndex, &count, &positions, &values);
    plotted.x.assign(positions, positions + count);
    plotted.y.assign(values, values + count);
    std::free(positions);
    std::free(values);
    return plotted;
  });
}

bool TFTreePlot::IsSelected(const TSeriesKey& key) const { return IsChosen(SelectedSeries, key); }

void TFTreePlot::SeriesItemClick(const TSeriesKey& key) {
  if (!Model)
    return;
  // The unit code decides the axis on selection and is also passed on deselection.
  const int unit = Model->GetQuantityUnitCode(key.quantityId);
  if (IsSelected(key))
    DeselectByUnit(SelectedSeries, Settings, unit, key);
  else
    SelectByUnit(SelectedSeries, Settings, unit, key);
  Refresh();
}

void TFTreePlot::ValidateChannelSelection() {
  for (int k = 0; k < 2; ++k) {
    std::erase_if(SelectedSeries[k],
                  [&](const TSeriesKey& key) { return !Model || !Model->HasChannelData(key.quantityId); });
    if (SelectedSeries[k].empty())
      Settings.AxisQuantity[k] = -1;
  }
  CompactAxes(SelectedSeries, Settings);
}

void TFTreePlot::BuildDataMenu(QMenu* menu) {
  if (!ViewGis() || !Model)
    return;
  // Everything already in the popup, the channel submenu included, counts as fixed; ClearDataMenu
  // gets the same count.
  FixedItemCount = static_cast<int>(menu->actions().size());
  ValidateChannelSelection();
  for (int i = 0; i < Model->GetChannelDataCount(); ++i) {
    const int id = Model->GetChannelDataId(i);
    QStringList path;
    for (int level = 0; level < Model->GetChannelDataLevels(); ++level)
      path << QString::fromStdString(Model->GetChannelDataCaption(id, level));
    // Channel quantities have no object, so every key uses object 0.
    const TSeriesKey key{id, 0};
    AddChoiceItem(menu, FixedItemCount, path, IsSelected(key), [this, key] { SeriesItemClick(key); });
  }
}

void TFTreePlot::ClearDataMenu(QMenu* menu) { ClearChoiceItems(menu, FixedItemCount); }

void TFTreePlot::SettingsToDialog() {
  TFSimplePlot::SettingsToDialog();
  // The X unit code is the combo index, since the box lists the units in the order of LengthUnits.
  static_cast<TFTreePlotOptions*>(OptionsForm)->CBxstyle->setCurrentIndex(Settings.XUnit);
}

void TFTreePlot::DialogToSettings() {
  TFSimplePlot::DialogToSettings();
  // With nothing selected the index is -1, which GetXAxis draws as metres.
  Settings.XUnit = static_cast<TFTreePlotOptions*>(OptionsForm)->CBxstyle->currentIndex();
}

// -1 without a model; otherwise the last element's index, e.g. 41 for 42 nodes.
int TFTreePlot::LastIndex() const { return Model ? Model->GetSnapshot().NodeCount() - 1 : -1; }

// The fixed element is asked as an integer between the first and the last
// element; any other answer is refused with a message and changes nothing.
void TFTreePlot::PMIChannelClick(QAction* sender) {
  if (sender == PMINewChannel) {
    ChannelIndex = LastElement;
    ChannelMode = LastGrowth;
  } else if (sender == PMIFixChannel) {
    const int last = LastIndex();
    // A symbolic or out-of-range index proposes the last element: with ChannelIndex -2 and 42
    // nodes the box offers 41.
    const int proposed = ChannelIndex < 0 || ChannelIndex > last ? last : ChannelIndex;
    const std::optional<QString> answer = ModalCalls().InputBox(
        this, Text("Номер конечного элемента"), Text("от 0 до %1").arg(last), QString::number(proposed));
    // Cancelling leaves mode and index unchanged and skips the redraw.
    if (!answer)
      return;
    bool ok = false;
    const int element = answer->trimmed().toInt(&ok);
    if (!ok || element < 0 || element > last) {
      ShowErrorMessage(this, Text("Номер элемента должен быть целым числом от 0 до %1.").arg(last));
      return;
    }
    ChannelIndex = element;
    ChannelMode = Fixed;
  } else if (sender == PMILookupChannel) {
    // A symbolic index is replaced by the last element, so the pointer mode starts from a real
    // element.
    if (ChannelIndex < 0)
      ChannelIndex = LastIndex();
    ChannelMode = ByPointer;
  } else if (sender == PMILongChannel) {
    ChannelIndex = DeepestElement;
    ChannelMode = Longest;
  }
  CheckChannelItem();
  Refresh();
}

void TFTreePlot::CheckChannelItem() {
  // Only the item of the current mode is ticked; a mode value outside the four leaves all items
  // unticked.
  PMINewChannel->setChecked(ChannelMode == LastGrowth);
  PMIFixChannel->setChecked(ChannelMode == Fixed);
  PMILookupChannel->setChecked(ChannelMode == ByPointer);
  PMILongChannel->setChecked(ChannelMode == Longest);
}
