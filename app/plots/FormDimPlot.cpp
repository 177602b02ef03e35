/*
 * Plots the logged sizes (ln R, ln L) of the model tree's elements in millimetres, with a straight
 * line that is either the engine's dimension fit or one the user typed. GetSeriesData reads the
 * tree and the fit together from the model snapshot and shifts both from metres to millimetres.
 * Unless CustomLine is set, it overwrites LineSlope and LineIntercept with the shifted fit. The
 * options dialog edits CustomLine, the slope and the intercept, and a settings image stores the
 * line only when it is the user's.
 */
#include "plots/FormDimPlot.h"

#include "base/Utf8Text.h"

#include "data/NoValue.h"
#include "plots/FormDimPlotOptions.h"

#include "base/WindowKind.h"
#include "data/TagStream.h"
#include "data/TextConversion.h"
#include "model/FormBitModel.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <optional>

namespace {

constexpr uint32_t DimPlotGradientEnd = 15782620; // RGB 220, 210, 240
// Adding ln 1000 ≈ 6.908 turns the natural log of a length in metres into its log in millimetres:
// a 1 m element gives x ≈ 6.908.
const double LnMillimetresPerMetre = std::log(1000.0);

std::optional<double> ReadNumber(const QLineEdit* edit) {
  bool ok = false;
  // Surrounding blanks are trimmed and a comma counts as the decimal point, so " 1,5 " reads as
  // 1.5. Unparsable or non-finite text gives nullopt.
  const double value = edit->text().trimmed().replace(',', '.').toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The logged (ln R, ln L) of the tree's elements in millimetres; a run of equal
// pairs gives one point.
void AddStructurePoints(const TTree& tree, TPlotSeries& points) {
  bool any = false;
  double lastR = 0, lastL = 0;
  for (int i = 0; i < tree.count; ++i) {
    const TNode& node = tree.nodes[i];
    // Nodes whose lnR is NoValue are skipped. So is a node equal to the last pair added; equal
    // pairs that are not consecutive among the added points are each kept.
    if (node.lnR == NoValue || (any && node.lnR == lastR && node.lnL == lastL))
      continue;
    any = true;
    lastR = node.lnR;
    lastL = node.lnL;
    points.x.push_back(node.lnR + LnMillimetresPerMetre);
    points.y.push_back(node.lnL + LnMillimetresPerMetre);
  }
}

} // namespace

TFDimPlot::TFDimPlot(TFMain* mainWindow, QWidget* owner, TGIS* gis, TFModel* model) : TFSimplePlot(mainWindow, owner) {
  SetTag(WindowKindDimPlot);
  SetGIS(gis);
  SetModel(model);
  Settings.GradientEnd = DimPlotGradientEnd;
  OptionsForm = FDimPlotOptions();
  MarkReady();
}

// The model is kept only when it is a TFBitModel; any other model leaves Model null, and HasData
// false.
void TFDimPlot::SetModel(TFModel* model) { Model = dynamic_cast<TFBitModel*>(model); }

void TFDimPlot::SaveToStream(TTagStream* stream) {
  TFSimplePlot::SaveToStream(stream);
  stream->SetGroup(TagGroup::DimensionPlot);
  // Without a line of the user's own, the line is the engine's fit of the
  // structure shown (another step, another line): only a typed line is a
  // setting.
  const bool followsFit = WritingSettingsImage() && !CustomLine;
  stream->WriteDouble(followsFit ? 0.0 : LineSlope);
  stream->WriteDouble(followsFit ? 0.0 : LineIntercept);
  stream->WriteBool(CustomLine);
}

void TFDimPlot::LoadFromStream(TTagStream* stream) {
  TFSimplePlot::LoadFromStream(stream);
  stream->SetGroup(TagGroup::DimensionPlot);
  // Read in the order SaveToStream writes: slope, intercept, flag. A stored zero line with
  // CustomLine false is replaced by the fit at the next GetSeriesData.
  stream->Read(LineSlope);
  stream->Read(LineIntercept);
  stream->Read(CustomLine);
}

TPlotXAxis TFDimPlot::GetXAxis() { return {Text("Размер структуры, ln(мм)"), 0, 1}; }

bool TFDimPlot::HasData() { return ViewGis() && Model; }

void TFDimPlot::GetDefaultTitles(QString& title, QString& caption) {
  title = Text("Размерность структуры");
  caption = title;
}

TPlotAxisTitles TFDimPlot::GetAxisTitles() {
  TPlotAxisTitles titles;
  titles.caption = Text("Размерность структуры");
  titles.used = {true, false};
  titles.names[0] = Text("Длина структуры, ln(мм)");
  return titles;
}

TPlotSeriesData TFDimPlot::GetSeriesData() {
  TPlotSeriesData data;
  if (!Model)
    return data;
  TPlotSeries points;
  points.name = Text("Моделирование");
  points.style = {SeriesStyle::Points, 1};
  double dimension = 0, intercept = 0;
  // The tree and the statistics are read in one callback, so the points and the fit come from the
  // same snapshot.
  Model->GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics& statistics) {
    AddStructurePoints(tree, points);
    dimension = statistics.dimension;
    intercept = statistics.dimensionIntercept;
  });
  if (!CustomLine) {
    LineSlope = dimension;
    // The engine's line is ln L = d ln R + b in metres. With both axes shifted by ln 1000 it
    // becomes ln L = d x + b + (1 − d) ln 1000. For example, d = 1.5 and b = 0.2 give an intercept
    // of 0.2 − 0.5 × 6.908 ≈ −3.254.
    LineIntercept = intercept + (1 - dimension) * LnMillimetresPerMetre;
  }
  TPlotSeries line;
  line.name = QString(" %1 (d=%2)").arg(Text("Аппроксимация")).arg(LineSlope, 0, 'f', 3);
  line.style = {SeriesStyle::Line, 1};
  // The engine gives d = 0 when it had too few points to fit (a true fit's slope
  // is always positive); a line drawn from that would only mislead.
  const bool hasLine = CustomLine || dimension != 0;
  // The line runs from the first to the last point in tree order, so it needs at least two points.
  // With fewer it stays empty but is still added as a series.
  if (hasLine && points.x.size() > 1) {
    for (double x : {points.x.front(), points.x.back()}) {
      line.x.push_back(x);
      line.y.push_back(LineSlope * x + LineIntercept);
    }
  }
  data[0].push_back(std::move(points));
  data[0].push_back(std::move(line));
  return data;
}

void TFDimPlot::SettingsToDialog() {
  TFSimplePlot::SettingsToDialog();
  auto* dialog = static_cast<TFDimPlotOptions*>(OptionsForm);
  dialog->CBcustom->setChecked(CustomLine);
  // Called directly because setChecked emits toggled only when the state changes, which would
  // leave the edits' enabled state as it was.
  dialog->CBcustomClick();
  dialog->Ea->setText(QString::fromStdString(FloatToStrSep(LineSlope, ffGeneral, 4, 0)));
  dialog->Eb->setText(QString::fromStdString(FloatToStrSep(LineIntercept, ffGeneral, 4, 0)));
}

void TFDimPlot::DialogToSettings() {
  TFSimplePlot::DialogToSettings();
  auto* dialog = static_cast<TFDimPlotOptions*>(OptionsForm);
  CustomLine = dialog->CBcustom->isChecked();
  // With the box unticked, the old slope and intercept are left as they are; GetSeriesData
  // replaces them with the fit.
  if (!CustomLine)
    return;
  const std::optional<double> slope = ReadNumber(dialog->Ea);
  // An invalid slope leaves both values unchanged. An invalid intercept alone keeps only the old
  // intercept.
  if (!slope)
    return;
  LineSlope = *slope;
  if (const std::optional<double> intercept = ReadNumber(dialog->Eb))
    LineIntercept = *intercept;
}
