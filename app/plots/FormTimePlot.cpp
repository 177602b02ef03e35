/*
 * Plots chosen model time series against model time and keeps track of which series sit on which
 * of two Y axes. The popup's data menu and the "Данные ..." dialog both end in SelectSeries or
 * DeselectSeries, which place a key on an axis by its quantity's unit code. ValidateSelection runs
 * before each chart build and each menu build. It drops keys whose series vanished or whose unit
 * no longer matches the axis. The X unit is a code in Settings shared with the options combo box:
 * GetXAxis turns it into a title and a scale factor, and NormaliseXUnit repairs codes the box does
 * not offer.
 */
#include "plots/FormTimePlot.h"

#include "base/Utf8Text.h"

#include "data/NoValue.h"
#include "plots/ChoiceMenu.h"
#include "plots/FormTimePlotOptions.h"

#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "data/TagStream.h"
#include "data/TimeSerie.h"
#include "data/TimeSeries.h"
#include "model/FormModel.h"
#include "model/TimePlotUnits.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>

#include <cmath>

namespace {

constexpr uint32_t TimePlotGradientEnd = 13168800; // RGB 160, 240, 200
constexpr int DateUnit = 0;

QString FromModel(const std::string& text) { return QString::fromStdString(text); }

// One X unit the axis can scale to: its code as held in Settings.XUnit, the title suffix, and the
// factor that multiplies model seconds.
struct TTimeUnitScale {
  int code;
  const char* text;
  double factor;
};

// Codes absent here, such as seconds (220), keep the seconds title and factor 1 in GetXAxis.
// Example: 7200 s under code 200 shows as 7200 × 1/3600 = 2.
constexpr TTimeUnitScale TimeUnitScales[] = {
    {250, "нс", 1e9},
    {240, "мкс", 1e6},
    {230, "мс", 1e3},
    {210, "мин.", 1.0 / 60},
    {200, "ч.", 1.0 / 3600},
    {100, "дни", 1.0 / 86400},
    {110, "месяцы", 1.0 / 2629800},
    {120, "лет", 1.0 / 31557600},
};

} // namespace

TFTimePlot::TFTimePlot(TFMain* mainWindow, QWidget* owner, TGIS* gis, TFModel* model)
    : TFSimplePlot(mainWindow, owner), Model(model) {
  SetTag(WindowKindTimePlot);
  SetGIS(gis);
  if (model) {
    Settings.XUnit = model->GetNativeTimeUnit();
    Settings.XDates = model->IsTimeDate();
  }
  Settings.GradientEnd = TimePlotGradientEnd;
  TFTimePlotOptions* options = FTimePlotOptions();
  // A unit list supplied by the model replaces the default list of the shared options form; an
  // empty one keeps the default.
  if (!TimePlotTimeUnits().empty()) {
    std::vector<std::pair<QString, int>> units;
    for (const TTimeUnitItem& unit : TimePlotTimeUnits())
      units.emplace_back(FromModel(unit.text), unit.code);
    options->SetTimeUnits(units);
  }
  OptionsForm = options;
  PMIdataselect = new QAction(Text("Данные ..."), PMGraphic);
  PMIdataselect->setObjectName("PMIdataselect");
  // Puts the item before the popup's first action; with an empty popup value(0) gives nullptr, and
  // insertAction then appends.
  PMGraphic->insertAction(PMGraphic->actions().value(0), PMIdataselect);
  connect(PMIdataselect, &QAction::triggered, this, &TFTimePlot::PMIdataselectClick);
  // Stays at this value until BuildDataMenu records the popup's own item count.
  FixedItemCount = 10000;
  MarkReady();
}

TFTimePlot::~TFTimePlot() = default;

void TFTimePlot::SaveToStream(TTagStream* stream) {
  TFSimplePlot::SaveToStream(stream);
  stream->SetGroup(TagGroup::TimePlot);
  SaveKeyLists(*stream, SelectedSeries);
}

void TFTimePlot::LoadFromStream(TTagStream* stream) {
  TFSimplePlot::LoadFromStream(stream);
  stream->SetGroup(TagGroup::TimePlot);
  LoadKeyLists(*stream, SelectedSeries);
  // Run after loading because the stored unit may be missing from a unit list the model has
  // replaced.
  NormaliseXUnit();
}

int TFTimePlot::FindTimeUnitItem(const QComboBox* box, int code) {
  for (int i = box->count() - 1; i >= 0; --i)
    if (box->itemData(i).toInt() == code)
      return i;
  return -1;
}

// A stored code that the unit list lacks falls back to the model's own unit
// rather than to the first item (calendar dates), which would show model
// seconds as days of 1899.
void TFTimePlot::NormaliseXUnit() {
  const QComboBox* box = FTimePlotOptions()->CBxstyle;
  if (FindTimeUnitItem(box, Settings.XUnit) >= 0)
    return;
  Settings.XUnit = Model ? Model->GetNativeTimeUnit() : TFModel::SecondsUnit;
  // The date flag follows the new code, since the model's own unit may itself be the date code 0.
  Settings.XDates = Settings.XUnit == DateUnit;
  Refresh();
}

// Both parameters are ignored: any deletion resyncs the model's series and redraws, and the next
// validation drops keys of vanished series.
void TFTimePlot::ObjectDeleted(void*, int32_t) {
  if (Model)
    Model->SyncSeries();
  Refresh();
}

TPlotXAxis TFTimePlot::GetXAxis() {
  if (Settings.XDates)
    return {Text("Время"), 0, 1.0 / 86400};
  // Outside date mode the axis starts at the model's start time (0 without a model), in seconds,
  // until a scale entry matches the code.
  TPlotXAxis axis{Text("Время, c"), Model ? Model->GetStartTime() : 0.0, 1};
  for (const TTimeUnitScale& scale : TimeUnitScales)
    if (scale.code == Settings.XUnit) {
      axis.title = Text("Время, ") + Text(scale.text);
      axis.factor = scale.factor;
    }
  return axis;
}

bool TFTimePlot::HasData() {
  if (!ViewGis() || !Model)
    return false;
  // Selection is validated first so CompactAxes sees only keys the model still has; the result is
  // whatever CompactAxes reports.
  ValidateSelection();
  return CompactAxes(SelectedSeries, Settings);
}

void TFTimePlot::GetDefaultTitles(QString& title, QString& caption) {
  title = Text("Нажмите правую кнопку мыши для выбора данных");
  caption = Text("Временной график");
}

QString TFTimePlot::EmptyChartHint() const {
  // Without a model the menu has nothing to choose from.
  if (!ViewGis() || !Model)
    return {};
  return Text("Щелкните правой кнопкой мыши, чтобы выбрать величины");
}

TPlotAxisTitles AxisTitlesByUnit(const TFModel* model, const TPlotSettings& settings, const QString& prefix) {
  TPlotAxisTitles titles;
  QString names;
  for (int k = 0; k < 2; ++k) {
    const int code = settings.AxisQuantity[k];
    // An axis counts as used by its code alone, so with no model it is marked used but its name
    // and unit stay empty.
    titles.used[k] = code >= 0;
    if (code < 0 || !model)
      continue;
    titles.names[k] = FromModel(model->GetAxisName(code));
    titles.units[k] = FromModel(model->GetAxisUnit(code));
    if (!names.isEmpty())
      names += ", ";
    names += titles.names[k];
  }
  // Example: prefix "Вр. граф." with axis names "T" and "P" gives "Вр. граф.: T, P"; with no used
  // axis only the prefix and ": " remain.
  titles.caption = prefix + ": " + names;
  return titles;
}

QString QuantityTitle(const TFModel& model, int quantityId) {
  QString name = FromModel(model.GetQuantityName(quantityId));
  const QString unit = FromModel(model.GetQuantityUnit(quantityId));
  if (!unit.isEmpty())
    name += " (" + unit + ")";
  return name;
}

TPlotAxisTitles TFTimePlot::GetAxisTitles() { return AxisTitlesByUnit(Model, Settings, Text("Вр. граф.")); }

double TFTimePlot::PlotValue(double value) {
  // Sign is not kept: large negative values also become +NoValue, as NaN does.
  if (std::isnan(value) || std::fabs(value) >= NoValue)
    return NoValue;
  if (std::fabs(value) < TinyValue)
    return 0;
  return value;
}

TPlotSeriesData TFTimePlot::GetSeriesData() {
  if (!Model)
    return {};
  return SeriesOfAxes(SelectedSeries, Settings, [this](const TSeriesKey& key) {
    TPlotSeries plotted;
    plotted.style = {SeriesStyle::LineAndPoints, -30};
    const TTimeSerie* s = Model->FindSeries(key.quantityId, key.objectId);
    const int count = s ? s->GetCount() : 0;
    // A vanished or empty series still yields an entry, with no name and no points.
    if (count < 1)
      return plotted;
    QString name = FromModel(s->name);
    if (!name.isEmpty())
      name += ", ";
    // Example: a series named "N1" of quantity "T" with unit "K" is titled "N1, T (K)"; an unnamed
    // one is just "T (K)".
    plotted.name = name + QuantityTitle(*Model, key.quantityId);
    plotted.x.reserve(count);
    plotted.y.reserve(count);
    for (int i = 0; i < count; ++i) {
      double t = 0, v = 0;
      s->GetPoint(i, t, v);
      // Time and value both go through PlotValue, so missing samples keep their place in the
      // arrays.
      plotted.x.push_back(PlotValue(t));
      plotted.y.push_back(PlotValue(v));
    }
    return plotted;
  });
}

void TFTimePlot::ClearAxis(int axis) {
  if (axis == 0 || axis == 1)
    SelectedSeries[axis].clear();
}

bool TFTimePlot::IsSelected(const TSeriesKey& key) const { return IsChosen(SelectedSeries, key); }

void TFTimePlot::SelectSeries(const TSeriesKey& key) {
  if (Model)
    SelectByUnit(SelectedSeries, Settings, Model->GetQuantityUnitCode(key.quantityId), key);
}

void TFTimePlot::DeselectSeries(const TSeriesKey& key) {
  if (Model)
    DeselectByUnit(SelectedSeries, Settings, Model->GetQuantityUnitCode(key.quantityId), key);
}

void TFTimePlot::ValidateSelection() {
  for (int k = 0; k < 2; ++k) {
    auto& list = SelectedSeries[k];
    // With no model the list is emptied first, so the erase below, which dereferences Model, has
    // nothing to test.
    if (!Model)
      list.clear();
    if (!list.empty())
      Settings.AxisQuantity[k] = Model->GetQuantityUnitCode(list.front().quantityId);
    const int code = Settings.AxisQuantity[k];
    std::erase_if(list, [&](const TSeriesKey& key) {
      return !Model->FindSeries(key.quantityId, key.objectId) || Model->GetQuantityUnitCode(key.quantityId) != code;
    });
    if (list.empty())
      Settings.AxisQuantity[k] = -1;
  }
}

void TFTimePlot::SeriesItemClick(const TSeriesKey& key) {
  if (IsSelected(key))
    DeselectSeries(key);
  else
    SelectSeries(key);
  Refresh();
}

void TFTimePlot::BuildDataMenu(QMenu* menu) {
  if (!ViewGis() || !Model)
    return;
  // Everything already in the popup counts as fixed; choice items go after it and ClearDataMenu is
  // handed the same count.
  FixedItemCount = static_cast<int>(menu->actions().size());
  // Syncing before validating lets the check see the model's current series.
  Model->SyncSeries();
  ValidateSelection();
  const int count = Model->GetSeriesCount();
  // Past MaxMenuSeries series the menu gets no choice items, and only the "Данные ..." dialog
  // remains for picking.
  if (count > MaxMenuSeries)
    return;
  for (int i = 0; i < count; ++i)
    if (const TTimeSerie* series = Model->GetSeries(i)) {
      QStringList path;
      for (int level = 0; level < Model->GetSeriesMenuDepth(series); ++level)
        path << FromModel(Model->GetSeriesMenuCaption(series, level));
      const TSeriesKey key = KeyOf(*series);
      // Each item gets its path of menu captions, its tick from the current selection, and a copy
      // of the key for the click.
      AddChoiceItem(menu, FixedItemCount, path, IsSelected(key), [this, key] { SeriesItemClick(key); });
    }
}

void TFTimePlot::ClearDataMenu(QMenu* menu) { ClearChoiceItems(menu, FixedItemCount); }

void TFTimePlot::SettingsToDialog() {
  TFSimplePlot::SettingsToDialog();
  auto* dialog = static_cast<TFTimePlotOptions*>(OptionsForm);
  // An unknown code selects the first item rather than none.
  dialog->CBxstyle->setCurrentIndex(std::max(0, FindTimeUnitItem(dialog->CBxstyle, Settings.XUnit)));
}

void TFTimePlot::DialogToSettings() {
  TFSimplePlot::DialogToSettings();
  const QComboBox* box = static_cast<TFTimePlotOptions*>(OptionsForm)->CBxstyle;
  // An empty box leaves the unit and the date flag as they were.
  if (box->currentIndex() < 0)
    return;
  Settings.XUnit = box->currentData().toInt();
  Settings.XDates = Settings.XUnit == DateUnit;
}

// The check list shows the series in the model's catalogue order, and the ticks
// are applied in that order: of two new units the one later in the catalogue
// ends on the left axis.
void TFTimePlot::PMIdataselectClick() {
  if (!ViewGis() || !Model)
    return;
  TFSelectTimeSeries* dialog = FSelectTimeSeries();
  dialog->FillList(*Model, SelectedSeries);
  if (ModalCalls().ExecDialog(dialog) == QDialog::Accepted) {
    for (int k = 0; k < dialog->Lts->count(); ++k) {
      const QListWidgetItem* item = dialog->Lts->item(k);
      // Each list item holds its series index in the model under Qt::UserRole; an index with no
      // series is skipped.
      const TTimeSerie* series = Model->GetSeries(item->data(Qt::UserRole).toInt());
      if (!series)
        continue;
      const TSeriesKey key = KeyOf(*series);
      const bool checked = item->checkState() == Qt::Checked;
      // Only changed ticks act, so series that keep their tick keep their axis.
      if (IsSelected(key) && !checked)
        DeselectSeries(key);
      else if (!IsSelected(key) && checked)
        SelectSeries(key);
    }
  }
  Refresh();
}
