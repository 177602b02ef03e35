// The dimension plot over a real breakdown model: the structure's logged
// length against its size in millimetres, the engine's fitted line or the
// user's own from the options dialog, and the project record.

#include "ActingModalCalls.h"
#include "ChartGeometry.h"
#include "data/NoValue.h"
#include "ModelRunSuite.h"

#include "plots/FormDimPlot.h"
#include "plots/FormDimPlotOptions.h"

#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "data/Stream.h"
#include "data/TagStream.h"

#include <QCheckBox>
#include <QScatterSeries>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double LnMm = std::log(1000.0);

class DimPlot : public TModelRunSuite<TFModel::StopOnEvent> {
protected:
  void SetUp() override {
    plot = std::make_unique<TFDimPlot>(nullptr, nullptr, &rig->gis, rig->model.get());
    plot->resize(500, 350);
  }
  void TearDown() override {
    // Cases that replace the tree or the fit's limits put the run's back.
    THeap* engine = rig->model->GetEngine();
    THeapSetLimbDimMin(engine, engine->LimbDimMinLength, savedMinCount);
    rig->model->GetSnapshot().Publish(*rig->model->GetEngine(), rig->model->GetOutputQuantities());
  }

  const TChartSeries* Data(int n) {
    for (const TChartSeries& s : plot->LastBuild().series)
      if (s.tag == SeriesTagData && n-- == 0)
        return &s;
    return nullptr;
  }

  // Replaces the model's tree by nodes with these logged (ln R, ln L) pairs.
  void SetLogged(const std::vector<std::pair<double, double>>& pairs) {
    std::vector<TNode> nodes(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      nodes[i].lnR = pairs[i].first;
      nodes[i].lnL = pairs[i].second;
    }
    TTree tree{nodes.data(), static_cast<int32_t>(nodes.size()), static_cast<int32_t>(nodes.size())};
    ASSERT_TRUE(rig->model->GetSnapshot().SetTree(tree));
  }

  std::unique_ptr<TFDimPlot> plot;
  const int savedMinCount = rig->model->GetEngine()->LimbDimMinCount;
};

TEST_F(DimPlot, TheRunsStructureWithTheEnginesFit) {
  // The short run's structure has few points; a low minimum lets the engine fit.
  THeap* engine = rig->model->GetEngine();
  THeapSetLimbDimMin(engine, engine->LimbDimMinLength, 2);
  ASSERT_GT(engine->Dimension, 0);
  rig->model->GetSnapshot().Publish(*engine, rig->model->GetOutputQuantities());
  plot->Refresh();
  EXPECT_EQ(plot->Tag(), WindowKindDimPlot);
  ASSERT_TRUE(plot->LastBuild().built);
  const TEngineStatistics stats = rig->model->GetSnapshot().Statistics();
  EXPECT_EQ(stats.dimension, rig->model->GetEngine()->Dimension);
  EXPECT_EQ(stats.dimensionIntercept, rig->model->GetEngine()->DimensionIntercept);
  EXPECT_EQ(plot->LineSlope, stats.dimension);
  EXPECT_NEAR(plot->LineIntercept, stats.dimensionIntercept + (1 - stats.dimension) * LnMm, 1e-12);
  EXPECT_EQ(plot->LastBuild().bottom.title, QString::fromUtf8("Размер структуры, ln(мм)"));

  // The points are the logged pairs in millimetres, each within the structure.
  std::vector<QPointF> logged;
  rig->model->GetSnapshot().Read([&](const TTree& tree, const TEngineStatistics&) {
    for (int i = 0; i < tree.count; ++i)
      if (tree.nodes[i].lnR != 1e300)
        logged.emplace_back(tree.nodes[i].lnR + LnMm, tree.nodes[i].lnL + LnMm);
  });
  ASSERT_GT(logged.size(), 1u);
  EXPECT_EQ(plot->GetSeriesData()[0][0].x.front(), logged.front().x());
  EXPECT_EQ(plot->GetSeriesData()[0][0].y.back(), logged.back().y());
  const TChartSeries* line = Data(1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->title, QString(" %1 (d=%2)").arg(QString::fromUtf8("Аппроксимация")).arg(stats.dimension, 0, 'f', 3));
  EXPECT_EQ(line->points.size(), 2u);
}

// A structure with fewer distinct points than the fit needs has no dimension
// (the engine gives d = 0): no line is drawn then, since one from d = 0 would
// run far from the points. The user's own line is drawn all the same.
TEST_F(DimPlot, NoLineWithoutAFit) {
  THeap* engine = rig->model->GetEngine();
  THeapSetLimbDimMin(engine, engine->LimbDimMinLength, 1000000);
  ASSERT_EQ(engine->Dimension, 0);
  rig->model->GetSnapshot().Publish(*engine, rig->model->GetOutputQuantities());
  plot->Refresh();
  ASSERT_NE(Data(0), nullptr);
  EXPECT_GT(Data(0)->points.size(), 1u);
  EXPECT_EQ(Data(1), nullptr);
  for (const TChartSeries& s : plot->LastBuild().series)
    EXPECT_FALSE(s.title.contains(QString::fromUtf8("Аппроксимация")));

  plot->CustomLine = true;
  plot->LineSlope = 0;
  plot->LineIntercept = 3;
  plot->Refresh();
  ASSERT_NE(Data(1), nullptr);
  EXPECT_EQ(Data(1)->points.size(), 2u);
}

// At the size a new window opens with, the Y title shows whole and every point
// of the structure, its marker included, lies inside the plot area.
TEST_F(DimPlot, TheWholeChartShowsAtTheWindowsOwnSize) {
  plot = std::make_unique<TFDimPlot>(nullptr, nullptr, &rig->gis, rig->model.get());
  ShowLaidOut(*plot);
  SaveGrab(*plot, "dimplot");
  QChart* chart = plot->ChartPanel()->Chart();
  const QString yTitle = plot->LastBuild().y[0].title;
  EXPECT_EQ(yTitle, QString::fromUtf8("Длина структуры, ln(мм)"));
  QGraphicsTextItem* title = TextItemStartingWith(chart, yTitle.left(8));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->toPlainText().simplified(), yTitle);
  EXPECT_TRUE(chart->sceneBoundingRect().contains(title->sceneBoundingRect()));

  QScatterSeries* points = nullptr;
  for (QAbstractSeries* s : chart->series())
    if (auto* scatter = qobject_cast<QScatterSeries*>(s); scatter && scatter->count() > 1)
      points = scatter;
  ASSERT_NE(points, nullptr);
  const QRectF area = chart->plotArea();
  const qreal half = points->markerSize() / 2;
  for (const QPointF& p : points->points()) {
    const QPointF at = chart->mapToPosition(p, points);
    EXPECT_TRUE(area.contains(QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half)))
        << "point (" << p.x() << ", " << p.y() << ") at " << at.x() << ", " << at.y();
  }
}

TEST_F(DimPlot, UnloggedAndRepeatedPairs) {
  const double none = NoValue;
  struct {
    std::vector<std::pair<double, double>> logged;
    std::vector<double> expectedX; // ln R + ln 1000 of the kept points
  } cases[] = {
      {{}, {}},
      {{{none, 0}, {-5, -4}}, {-5}},
      {{{-5, -4}, {-5, -4}, {-4, -3}, {-5, -4}}, {-5, -4, -5}},
  };
  plot->CustomLine = true; // a line whatever the engine's fit
  plot->LineSlope = 1;
  for (const auto& c : cases) {
    SetLogged(c.logged);
    const TPlotSeriesData data = plot->GetSeriesData();
    std::vector<double> x;
    for (double v : data[0][0].x)
      x.push_back(v - LnMm);
    ASSERT_EQ(x.size(), c.expectedX.size());
    for (size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], c.expectedX[i], 1e-12);
    EXPECT_EQ(data[0][1].x.size(), c.expectedX.size() > 1 ? 2u : 0u); // one point draws no line
  }
}

TEST_F(DimPlot, TheUsersLineFromTheOptionsDialog) {
  SetLogged({{-6, -5}, {-5, -3}, {-4, -1}});
  TActingModalCalls calls;
  TModalCallsScope scope(calls);
  calls.dialogAnswers = {QDialog::Accepted};
  QString shownSlope;
  calls.whileShown = [&](QDialog* shown) {
    auto* d = static_cast<TFDimPlotOptions*>(shown);
    shownSlope = d->Ea->text();
    EXPECT_FALSE(d->Ea->isEnabled());
    d->CBcustom->setChecked(true);
    d->Ea->setText("2");
    d->Eb->setText("0");
  };
  plot->LineSlope = 1.234567;
  plot->PMIOptions->trigger();
  EXPECT_EQ(shownSlope, "1.235");
  ASSERT_TRUE(plot->CustomLine);
  const TChartSeries* line = Data(1);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->title.endsWith("(d=2.000)"));
  const TPlotSeries fitted = plot->GetSeriesData()[0][1];
  ASSERT_EQ(fitted.x.size(), 2u);
  EXPECT_NEAR(fitted.x[0], -6 + LnMm, 1e-12);
  EXPECT_NEAR(fitted.y[0], 2 * fitted.x[0], 1e-12);
  EXPECT_NEAR(fitted.y[1], 2 * fitted.x[1], 1e-12);

  // Not a number: the line stays as it was, without a message.
  calls.dialogAnswers = {QDialog::Accepted};
  calls.whileShown = [&](QDialog* shown) {
    auto* d = static_cast<TFDimPlotOptions*>(shown);
    EXPECT_TRUE(d->Ea->isEnabled());
    d->Ea->setText("abc");
    d->Eb->setText("7");
  };
  plot->PMIOptions->trigger();
  EXPECT_EQ(plot->LineSlope, 2);
  EXPECT_EQ(plot->LineIntercept, 0);
  EXPECT_TRUE(calls.messages.empty());

  // Nor are "inf" and "nan" numbers of a line.
  for (const char* text : {"inf", "nan"}) {
    calls.dialogAnswers = {QDialog::Accepted};
    calls.whileShown = [&](QDialog* shown) {
      auto* d = static_cast<TFDimPlotOptions*>(shown);
      d->Ea->setText("3");
      d->Eb->setText(text);
    };
    plot->PMIOptions->trigger();
    EXPECT_EQ(plot->LineSlope, 3) << text;
    EXPECT_EQ(plot->LineIntercept, 0) << text;
  }
}

TEST_F(DimPlot, TheLineComesBackFromTheProjectRecord) {
  plot->CustomLine = true;
  plot->LineSlope = 1.5;
  plot->LineIntercept = -0.25;
  TFDimPlot loaded(nullptr, nullptr, &rig->gis, rig->model.get());
  LoadRecord(loaded, SavedRecord(*plot));
  EXPECT_TRUE(loaded.CustomLine);
  EXPECT_EQ(loaded.LineSlope, 1.5);
  EXPECT_EQ(loaded.LineIntercept, -0.25);
}

} // namespace
