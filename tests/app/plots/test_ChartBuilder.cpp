/*
 * The tests cover BuildChart, which turns the plot settings, the input series and the client size
 * into a chart description of series, axes, ticks, titles and legend without drawing anything. The
 * checks cover the series each style code gives, legend entries, the decade multipliers and log
 * transforms of the Y axes, the 5 % widening of automatic limits and the rounding of those limits,
 * marker steps and missing values, the X transformation and shifts, date ticks, colours, bar
 * stacking, and how PanChart moves the axes of an existing description.
 */
#include "PlotFixtures.h"
#include "data/NoValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The default client size; its width feeds the tick count and the marker step.
constexpr TClientSize Client{400, 250};

// Takes the input first, so most cases pass only series; the settings and client size default.
TChartDescription Build(const TPlotInput& input, const TPlotSettings& settings = {}, TClientSize client = Client) {
  return BuildChart(settings, input, client);
}

TEST(ChartBuilder, NothingIsDrawnBeforeTheKindIsReadyOrWithoutData) {
  // The two passes cover ready without data and data without ready. Either one missing gives an
  // unbuilt description with no series, title or caption.
  for (bool ready : {false, true}) {
    TPlotInput input = MakeInput({MakeSeries({0, 1}, {1, 2})});
    input.ready = ready;
    input.hasData = !ready;
    TChartDescription d = Build(input);
    EXPECT_FALSE(d.built);
    EXPECT_TRUE(d.series.empty());
    EXPECT_FALSE(d.title.visible);
    EXPECT_TRUE(d.autoCaption.isEmpty());
  }
}

TEST(ChartBuilder, SeriesKeepTheirAxisAndGetALegendEntry) {
  // The second list of series goes to the right axis, index 1.
  TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 2}, "U (V)")}, {MakeSeries({0, 1}, {3, 4}, "I (A)")}));
  ASSERT_TRUE(d.built);
  const TChartSeries* u = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line);
  const TChartSeries* i = NthSeries(d, SeriesTagData, 1, TChartSeriesKind::Line);
  ASSERT_TRUE(u && i);
  EXPECT_EQ(u->axis, 0);
  EXPECT_EQ(i->axis, 1);
  // Data series stay out of the legend. Each curve gets a separate legend-tagged series without
  // points, so two curves give two entries.
  EXPECT_FALSE(u->showInLegend);
  int legendEntries = 0;
  for (const TChartSeries& s : d.series)
    if (s.showInLegend) {
      EXPECT_EQ(s.tag, SeriesTagLegend);
      EXPECT_TRUE(s.points.empty());
      ++legendEntries;
    }
  EXPECT_EQ(legendEntries, 2);
  // A "name (unit)" series label becomes the axis title "name, unit".
  EXPECT_EQ(d.y[0].title, "U, V");
  EXPECT_EQ(d.y[1].title, "I, A");
}

TEST(ChartBuilder, StyleCodesGiveTheirSeries) {
  struct Expected {
    TChartSeriesKind kind;
    int32_t tag;
    bool inLegend;
    bool pointer;
  };
  using K = TChartSeriesKind;
  // For each style code, the series it gives in build order. Legend-tagged entries carry no
  // points, and data entries carry all three.
  const std::vector<std::pair<int32_t, std::vector<Expected>>> cases = {
      {SeriesStyle::Points, {{K::Points, SeriesTagLegend, true, true}, {K::Points, SeriesTagData, false, true}}},
      {SeriesStyle::Line, {{K::Line, SeriesTagData, false, false}, {K::Line, SeriesTagLegend, true, false}}},
      {SeriesStyle::LineAndPoints,
       {{K::Line, SeriesTagData, false, false},
        {K::Line, SeriesTagLegend, true, true},
        {K::Points, SeriesTagLegend, false, true}}},
      {SeriesStyle::Bars, {{K::Points, SeriesTagLegend, true, false}, {K::Bars, SeriesTagData, false, false}}},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    TChartDescription d = Build(MakeInput({MakeSeries({0, 1, 2}, {1, 2, 3}, "a", code)}));
    ASSERT_EQ(d.series.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(d.series[i].kind, expected[i].kind);
      EXPECT_EQ(d.series[i].tag, expected[i].tag);
      EXPECT_EQ(d.series[i].showInLegend, expected[i].inLegend);
      EXPECT_EQ(d.series[i].pointerVisible, expected[i].pointer);
      EXPECT_EQ(d.series[i].points.size(), expected[i].inLegend ? 0u : 3u);
    }
  }
}

TEST(ChartBuilder, LinearAxisDividesByItsDecadeAndPrefixesTheUnit) {
  struct Case {
    double low, high;
    double multiplier;
    const char* title;
  };
  // In these cases the multiplier is the decade of the largest magnitude among the limits: 25000
  // gives 1E+4, and -0.025 gives 0.01. A multiplier of 1 leaves the title without a prefix.
  const Case cases[] = {
      {0, 25000, 1e4, "U, 1E+4 V"},
      {0, 2500, 1000, "U, 1000 V"},
      {-0.025, 0.01, 0.01, "U, 0.01 V"},
      {0, 2.5e-5, 1e-5, "U, 1E-5 V"},
      {1, 5, 1, "U, V"},
  };
  for (const Case& c : cases) {
    TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {c.low, c.high})}));
    SCOPED_TRACE(c.title);
    EXPECT_DOUBLE_EQ(d.axisState.YMultiplier[0], c.multiplier);
    EXPECT_EQ(d.y[0].title, c.title);
    const TChartSeries* s = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line);
    // Drawn values are divided by the multiplier, e.g. 25000 / 1E+4 = 2.5.
    EXPECT_NEAR(s->points[1].y(), c.high / c.multiplier, 1e-12);
    // The automatic limits stay in data units; the axis is widened by 5 % each way.
    EXPECT_DOUBLE_EQ(d.settings.YMax[0], c.high);
    // For 0 to 25000, the axis max is (25000 + 0.05 × 25000) / 1E+4 = 2.625, while the stored
    // limit stays 25000.
    EXPECT_NEAR(d.y[0].max * c.multiplier, c.high + 0.05 * (c.high - c.low), 1e-9 * std::fabs(c.high));
  }
}

TEST(ChartBuilder, ManualLinearLimitsTakeTheirOwnMultiplierUnwidened) {
  TPlotSettings settings;
  settings.AutoY[0] = false;
  settings.YMin[0] = -3000;
  settings.YMax[0] = 2000;
  TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 2})}), settings);
  // -3000 to 2000 takes the multiplier 1000, giving an axis from -3 to 2, not widened.
  EXPECT_DOUBLE_EQ(d.axisState.YMultiplier[0], 1000);
  EXPECT_DOUBLE_EQ(d.y[0].min, -3);
  EXPECT_DOUBLE_EQ(d.y[0].max, 2);
}

TEST(ChartBuilder, LogarithmicAxes) {
  struct Case {
    const char* what;
    std::vector<double> y;
    bool negative;
    const char* title;
    std::vector<double> drawn; // log10 values drawn
    double low, high;          // range before widening, in log units
  };
  // Values are drawn as log10. When every value is negative, log10 of -V is drawn and the title
  // says so. In a mixed series, zeros and negatives are dropped, so -5 and 0 leave 10 and 100 at 1
  // and 2. A series of zeros draws nothing, and its range is 0 to 0.
  const Case cases[] = {
      {"positive", {1, 10, 1000}, false, "U, Lg(V)", {0, 1, 3}, 0, 3},
      {"negative only", {-1, -100}, true, "U, Lg(-V)", {0, 2}, 0, 2},
      {"mixed drops negatives and zeros", {-5, 0, 10, 100}, false, "U, Lg(V)", {1, 2}, 1, 2},
      {"zeros only", {0, 0}, false, "U, Lg(V)", {}, 0, 0},
  };
  TPlotSettings settings;
  settings.LogY[0] = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> x(c.y.size());
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = static_cast<double>(i);
    TChartDescription d = Build(MakeInput({MakeSeries(x, c.y)}), settings);
    EXPECT_TRUE(d.axisState.LogActive[0]);
    EXPECT_EQ(d.axisState.LogNegative[0], c.negative);
    EXPECT_EQ(d.y[0].title, c.title);
    const TChartSeries* s = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line);
    ASSERT_EQ(s->points.size(), c.drawn.size());
    for (size_t i = 0; i < c.drawn.size(); ++i)
      EXPECT_NEAR(s->points[i].y(), c.drawn[i], 1e-12);
    double w = c.high - c.low;
    // A range with width is widened by 5 % of that width. A range of zero width is widened by 0.5
    // % of max(1, |low|), e.g. 0 gives -0.005.
    double expectLow = w > 0 ? c.low - 0.05 * w : c.low - 0.005 * std::max(1.0, std::fabs(c.low));
    EXPECT_NEAR(d.y[0].min, expectLow, 1e-9);
  }
}

TEST(ChartBuilder, ManualLogarithmicLimitsNeverGiveAnInfiniteRange) {
  struct Case {
    double min, max;
    std::vector<double> y;
  };
  // Each case has a bound at or below zero, or reversed bounds for the data's sign. The axis
  // limits must still come out finite.
  const Case cases[] = {{0, 100, {1, 100}}, {-5, -1, {1, 100}}, {-10, 0, {-1, -100}}, {0.1, 0, {-1, -100}}};
  for (const Case& c : cases) {
    TPlotSettings settings;
    settings.LogY[0] = true;
    settings.AutoY[0] = false;
    settings.YMin[0] = c.min;
    settings.YMax[0] = c.max;
    TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, c.y)}), settings);
    SCOPED_TRACE(c.min);
    EXPECT_TRUE(std::isfinite(d.y[0].min));
    EXPECT_TRUE(std::isfinite(d.y[0].max));
    // The user's limits stay as typed.
    EXPECT_EQ(d.settings.YMin[0], c.min);
  }
  TPlotSettings valid;
  valid.LogY[0] = true;
  valid.AutoY[0] = false;
  valid.YMin[0] = 0.01;
  valid.YMax[0] = 1000;
  TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 2})}), valid);
  // 0.01 to 1000 maps to log limits -2 and 3, not widened, since the limits are manual.
  EXPECT_DOUBLE_EQ(d.y[0].min, -2);
  EXPECT_DOUBLE_EQ(d.y[0].max, 3);
}

TEST(ChartBuilder, AnAxisWithoutSeriesSpansMinusOneToOneAndIsHiddenWhenUnused) {
  TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 2})}));
  EXPECT_FALSE(d.y[1].visible);
  // With no series, the default range -1 to 1 gets the 5 % widening: 0.05 × 2 = 0.1 each way.
  EXPECT_DOUBLE_EQ(d.y[1].min, -1.1);
  EXPECT_DOUBLE_EQ(d.y[1].max, 1.1);
  EXPECT_TRUE(d.y[0].visible);
}

TEST(ChartBuilder, MissingValuesAreSkippedWithoutBreakingTheMarkerPhase) {
  std::vector<double> x, y1, y2;
  for (int i = 0; i < 16; ++i) {
    x.push_back(i);
    y1.push_back(i == 3 ? NoValue : i);
    y2.push_back(i);
  }
  // Inserting at index 2 gives 17 values. Series a then lacks an X at index 2 and a Y at index 4
  // (old index 3), so its line has 15 points. Series b lacks only the X.
  x.insert(x.begin() + 2, NoValue);
  y2.insert(y2.begin() + 2, 5);
  y1.insert(y1.begin() + 2, 5);
  TPlotInput input = MakeInput(
      {MakeSeries(x, y1, "a", SeriesStyle::LineAndPoints, 5), MakeSeries(x, y2, "b", SeriesStyle::LineAndPoints, 5)});
  TChartDescription d = Build(input);
  const TChartSeries* line = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line);
  ASSERT_EQ(line->points.size(), 15u); // 17 values, one missing X, one missing Y
  auto markerXs = [&](int n) {
    std::vector<double> xs;
    for (const QPointF& p : NthSeries(d, SeriesTagLegend, n, TChartSeriesKind::Points)->points)
      xs.push_back(p.x());
    return xs;
  };
  // Drawn points 0, 5, 10 of the first series (x 3 is missing) and 4, 9, 14 of the second.
  EXPECT_EQ(markerXs(0), (std::vector<double>{0, 6, 11}));
  EXPECT_EQ(markerXs(1), (std::vector<double>{4, 9, 14}));
}

TEST(ChartBuilder, MarkerStepFollowsTheWidthAndSurvivesAZeroWidth) {
  std::vector<double> x(1000), y(1000);
  for (int i = 0; i < 1000; ++i)
    x[i] = y[i] = i;
  struct Case {
    int width;
    int32_t step;
    size_t markers;
  };
  // Step -4 at width 400: a marker on every 1 + 4 * 1000 / 400 = 11th point.
  const Case cases[] = {{400, -4, 91}, {1000, 0, 1000}, {0, -1, 1}, {-5, -2, 1}};
  for (const Case& c : cases) {
    TChartDescription d = Build(MakeInput({MakeSeries(x, y, "a", SeriesStyle::Points, c.step)}), {}, {c.width, 250});
    SCOPED_TRACE(c.width);
    const TChartSeries* markers = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Points);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->points.size(), c.markers);
  }
}

TEST(ChartBuilder, AutomaticXLimitsOfEqualValuesSpanOneUnit) {
  // Equal X values have no width to widen, so the range is opened by 0.5 each way, and the stored
  // limit takes the same 1.5.
  TChartDescription d = Build(MakeInput({MakeSeries({2, 2}, {1, 2})}));
  EXPECT_DOUBLE_EQ(d.bottom.min, 1.5);
  EXPECT_DOUBLE_EQ(d.bottom.max, 2.5);
  EXPECT_DOUBLE_EQ(d.settings.XMin, 1.5);

  TPlotSettings manual;
  manual.AutoXMin = manual.AutoXMax = false;
  manual.XMin = -10;
  manual.XMax = 30;
  d = Build(MakeInput({MakeSeries({2, 3}, {1, 2})}), manual);
  // Manual X limits are used exactly as typed.
  EXPECT_DOUBLE_EQ(d.bottom.min, -10);
  EXPECT_DOUBLE_EQ(d.bottom.max, 30);
}

// Automatic limits keep 6 significant digits, but never at the cost of a point:
// a needle run's logged sizes end in digits that nearest rounding moves inward.
TEST(ChartBuilder, RoundedAutomaticLimitsKeepEveryPointInside) {
  const std::vector<std::vector<double>> runs = {
      {-1.2345649, 0.5, 2.7182849}, {2.302585093, 2.995732274, 3.401197382, 3.688879454},
      {-3.9999996, -2.0000004},     {0.99999996, 1.00000004},
      {123456.44, 987654.46},       {-4.5e-7, 9.9999951e-3},
  };
  for (const std::vector<double>& x : runs) {
    SCOPED_TRACE(x.front());
    // Each y is 3x + 0.1234564, so the Y limits are rounded against awkward digits as well.
    std::vector<double> y(x.size(), 1.0);
    for (size_t i = 0; i < y.size(); ++i)
      y[i] = x[i] * 3 + 0.1234564;
    TChartDescription d = Build(MakeInput({MakeSeries(x, y, "a", SeriesStyle::Points)}));
    for (const TChartSeries& s : d.series)
      for (const QPointF& p : s.points) {
        EXPECT_GE(p.x(), d.bottom.min);
        EXPECT_LE(p.x(), d.bottom.max);
        EXPECT_GE(p.y(), d.y[0].min);
        EXPECT_LE(p.y(), d.y[0].max);
      }
    // Still short numbers: at most 6 significant digits.
    for (double limit : {d.bottom.min, d.bottom.max}) {
      char text[64];
      // Printing with %.6g and parsing back gives the same double only if the limit already has at
      // most 6 significant digits.
      std::snprintf(text, sizeof text, "%.6g", limit);
      EXPECT_EQ(std::strtod(text, nullptr), limit);
    }
  }
}
TEST(ChartBuilder, XTransformationAndShiftApplyToPointsAndLimits) {
  TPlotInput input = MakeInput({MakeSeries({10, 20}, {1, 2}), MakeSeries({30, 40}, {1, 2})});
  // Traced through the points below, an X maps to (x − 5) × 1000, e.g. 10 gives 5000 and 40 gives
  // 35000.
  input.xAxis = {"t, ms", 5, 1000};
  TChartDescription plain = Build(input);
  EXPECT_DOUBLE_EQ(NthSeries(plain, SeriesTagData, 0, TChartSeriesKind::Line)->points[0].x(), 5000);
  EXPECT_DOUBLE_EQ(plain.bottom.min, 5000);
  EXPECT_DOUBLE_EQ(plain.bottom.max, 35000);
  EXPECT_EQ(plain.bottom.title, "t, ms");

  TPlotSettings first;
  // Each series is shifted by its own first time: the second series' 30 becomes 0, which maps to
  // (0 − 5) × 1000 = -5000. The stored shift reads 30, the first time of the last series.
  first.XShiftMode = XShiftEachByItsFirst;
  TChartDescription d = Build(input, first);
  EXPECT_DOUBLE_EQ(NthSeries(d, SeriesTagData, 1, TChartSeriesKind::Line)->points[0].x(), -5000);
  EXPECT_DOUBLE_EQ(d.settings.XShift, 30);

  TPlotSettings given;
  // Mode 2 subtracts the given shift from every series: 10 − 10 = 0 gives -5000, and 40 − 10 = 30
  // gives 25000.
  given.XShiftMode = 2;
  given.XShift = 10;
  d = Build(input, given);
  EXPECT_DOUBLE_EQ(NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line)->points[0].x(), -5000);
  EXPECT_DOUBLE_EQ(NthSeries(d, SeriesTagData, 1, TChartSeriesKind::Line)->points[1].x(), 25000);
}

TEST(ChartBuilder, DateAxisIncrementsAndLabels) {
  struct Case {
    double from, to;
    double increment;
    const char* firstLabel;
  };
  const double jan2000 = 36526; // 1 January 2000
  // Increments are in days. A span of 1500 days steps by 360 with year labels, 6 days step daily,
  // and a quarter day steps by one minute, 1/1440.
  const Case cases[] = {
      {jan2000, jan2000 + 1500, 360, "2000"},
      {jan2000, jan2000 + 6, 1, "01.01.2000"},
      {jan2000 + 0.25, jan2000 + 0.5, 1.0 / 1440, "06:00"},
  };
  TPlotSettings settings;
  settings.XDates = true;
  settings.AutoXMin = settings.AutoXMax = false;
  for (const Case& c : cases) {
    settings.XMin = c.from;
    settings.XMax = c.to;
    TChartDescription d = Build(MakeInput({MakeSeries({c.from, c.to}, {1, 2})}), settings);
    SCOPED_TRACE(c.firstLabel);
    EXPECT_DOUBLE_EQ(d.bottom.increment, c.increment);
    ASSERT_FALSE(d.bottom.ticks.empty());
    EXPECT_EQ(d.bottom.ticks.front().text, c.firstLabel);
    EXPECT_TRUE(d.dates);
  }
}

TEST(ChartBuilder, ColoursCycleWithoutWhiteOrAreBlackInMonochrome) {
  std::vector<TPlotSeries> many;
  for (int i = 0; i < 17; ++i)
    many.push_back(MakeSeries({0, 1}, {1, 2}));
  TChartDescription d = Build(MakeInput(many));
  // Seventeen series run past the palette, which repeats from index 15, and no colour in it is
  // white.
  for (int i = 0; i < 17; ++i)
    EXPECT_NE(NthSeries(d, SeriesTagData, i, TChartSeriesKind::Line)->colour, 0xFFFFFFu) << i;
  EXPECT_EQ(NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Line)->colour, SeriesColour(0));
  EXPECT_EQ(SeriesColour(15), SeriesColour(0));

  TPlotSettings mono;
  mono.Monochrome = true;
  d = Build(MakeInput(many), mono);
  // Monochrome makes every series and the grid black, and it turns the gradient off.
  EXPECT_EQ(NthSeries(d, SeriesTagData, 3, TChartSeriesKind::Line)->colour, 0u);
  EXPECT_FALSE(d.gradientVisible);
  EXPECT_EQ(d.gridColour, 0u);
}

TEST(ChartBuilder, EmptySeriesTakeNoColourIndex) {
  // The empty first series takes no colour index, so the second series gets colour 0 and pointer
  // style 0.
  TChartDescription d = Build(MakeInput({MakeSeries({}, {}), MakeSeries({0, 1}, {1, 2}, "b", SeriesStyle::Points)}));
  const TChartSeries* b = NthSeries(d, SeriesTagData, 0, TChartSeriesKind::Points);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->colour, SeriesColour(0));
  EXPECT_EQ(b->pointerStyle, 0);
}

TEST(ChartBuilder, TitlesLegendAndCaption) {
  TPlotInput input = MakeInput({MakeSeries({0, 1}, {1, 2})});
  TChartDescription d = Build(input);
  // The defaults come from the input: its title and caption, with a legend along the bottom.
  EXPECT_EQ(d.title.text, "default title");
  EXPECT_FALSE(d.title.inFoot);
  EXPECT_EQ(d.autoCaption, "default caption");
  EXPECT_TRUE(d.legendVisible);
  EXPECT_EQ(d.legendAlignment, laBottom);

  input.axisTitles.caption = "Вр. граф.: U";
  TPlotSettings settings;
  settings.ChartTitle = "mine";
  // Position 1 puts the title in the foot.
  settings.TitlePosition = 1;
  settings.TitleAlignment = taLeftJustify;
  settings.ShowLegend = false;
  settings.LegendAlignment = laLeft;
  settings.YTitle[0] = "custom";
  settings.XTitle = "x custom";
  d = Build(input, settings);
  EXPECT_EQ(d.autoCaption, "Вр. граф.: U");
  EXPECT_EQ(d.title.text, "mine");
  EXPECT_TRUE(d.title.inFoot);
  EXPECT_EQ(d.title.alignment, taLeftJustify);
  EXPECT_FALSE(d.legendVisible);
  EXPECT_EQ(d.y[0].title, "custom");
  EXPECT_EQ(d.bottom.title, "x custom");

  // An empty chart title falls back to the input's caption.
  settings.ChartTitle.clear();
  d = Build(input, settings);
  EXPECT_EQ(d.title.text, "Вр. граф.: U");
  settings.ShowTitle = false;
  EXPECT_FALSE(Build(input, settings).title.visible);
}

TEST(ChartBuilder, AxisLabelTexts) {
  struct Case {
    double v, min, max;
    int digits;
    const char* text;
  };
  // Labels keep the given number of significant digits, so 1.2345… becomes 1.235, and float noise
  // such as 0.30000000000000004 is dropped. 1.234567e-17 is tiny beside a range of -1 to 1 and
  // shows as 0.
  const Case cases[] = {
      {0.5, 0, 1, 4, "0.5"},
      {0.30000000000000004, 0, 1, 4, "0.3"},
      {1.23456789012, 0, 2, 4, "1.235"},
      {1.234567e-17, -1, 1, 4, "0"},
      {2500, 0, 5000, 4, "2500"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AxisLabelText(c.v, c.min, c.max, c.digits), c.text) << c.v;
}

TEST(ChartBuilder, TicksFitTheClientAndCarryTheirLabels) {
  // At width 320 the X axis gets 2 to 5 ticks, each inside the limits and labelled with 4 digits.
  TChartDescription d = Build(MakeInput({MakeSeries({0, 100}, {0, 1})}), {}, {320, 250});
  ASSERT_GE(d.bottom.ticks.size(), 2u);
  EXPECT_LE(d.bottom.ticks.size(), 5u);
  for (const TAxisTick& tick : d.bottom.ticks) {
    EXPECT_GE(tick.value, d.bottom.min - 1e-9);
    EXPECT_LE(tick.value, d.bottom.max + 1e-9);
    EXPECT_EQ(tick.text, AxisLabelText(tick.value, d.bottom.min, d.bottom.max, 4));
  }
}

} // namespace

namespace {

// The bars series of a build in their order.
std::vector<const TChartSeries*> BarSeries(const TChartDescription& d) {
  // The pointers refer into d.series and stay valid only while d is alive and unchanged.
  std::vector<const TChartSeries*> bars;
  for (const TChartSeries& s : d.series)
    if (s.kind == TChartSeriesKind::Bars)
      bars.push_back(&s);
  return bars;
}

TEST(ChartBuilder, BarsShareTheirPlaceAsTheMultiBarSays) {
  struct Case {
    int32_t multiBar;
    std::vector<double> firstBase, firstTop, secondBase, secondTop;
    double axisMax; // the automatic upper limit before widening
  };
  // Two bar series at x 0 and 1: {1, 3} and {2, 1}.
  const Case cases[] = {
      {mbNone, {0, 0}, {1, 3}, {0, 0}, {2, 1}, 3},
      {mbSide, {0, 0}, {1, 3}, {0, 0}, {2, 1}, 3},
      {mbStacked, {0, 0}, {1, 3}, {1, 3}, {3, 4}, 4},
      {mbStacked100, {0, 0}, {100.0 / 3, 75}, {100.0 / 3, 75}, {100, 100}, 100},
  };
  // Unstacked bars all start at 0. Stacked, b starts on a's tops. At 100 %, the column at x 0
  // totals 3, so a reaches 100 / 3; at x 1 the total is 4, so a reaches 75. The stored upper limit
  // is the highest top, and the axis is widened beyond it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiBar);
    TPlotSettings settings;
    settings.MultiBar = c.multiBar;
    TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 3}, "a", SeriesStyle::Bars),
                                           MakeSeries({0, 1}, {2, 1}, "b", SeriesStyle::Bars)}),
                                settings);
    const auto bars = BarSeries(d);
    ASSERT_EQ(bars.size(), 2u);
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_NEAR(bars[0]->barBase[j], c.firstBase[j], 1e-9) << j;
      EXPECT_NEAR(bars[0]->barTop[j], c.firstTop[j], 1e-9) << j;
      EXPECT_NEAR(bars[1]->barBase[j], c.secondBase[j], 1e-9) << j;
      EXPECT_NEAR(bars[1]->barTop[j], c.secondTop[j], 1e-9) << j;
    }
    // The points keep the series' own values for the read-out and the data view.
    EXPECT_EQ(bars[1]->points[0], QPointF(0, 2));
    EXPECT_DOUBLE_EQ(d.settings.YMax[0], c.axisMax);
    EXPECT_GT(d.y[0].max, c.axisMax);
  }
}

TEST(ChartBuilder, StacksKeepToTheirAxisAndToEqualX) {
  TPlotSettings settings;
  settings.MultiBar = mbStacked;
  TChartDescription d = Build(MakeInput({MakeSeries({0, 1}, {1, 3}, "a", SeriesStyle::Bars),
                                         MakeSeries({0, 2}, {2, 5}, "b", SeriesStyle::Bars)},
                                        {MakeSeries({0}, {7}, "c", SeriesStyle::Bars)}),
                              settings);
  const auto bars = BarSeries(d);
  ASSERT_EQ(bars.size(), 3u);
  // Stacking pairs only equal X on the same axis: b's point at x 2 has no bar of a under it, and c
  // on the right axis starts at 0.
  EXPECT_EQ(bars[1]->barBase, (std::vector<double>{1, 0})); // x 2 has nothing below it
  EXPECT_EQ(bars[1]->barTop, (std::vector<double>{3, 5}));
  EXPECT_EQ(bars[2]->barBase, std::vector<double>{0}); // the right axis stacks alone
}

TEST(ChartBuilder, PanningMovesTheAxesAndRelabelsThem) {
  TPlotSettings settings;
  settings.AutoXMin = settings.AutoXMax = settings.AutoY[0] = false;
  settings.XMin = 0;
  settings.XMax = 10;
  settings.YMin[0] = 0;
  settings.YMax[0] = 1;
  TChartDescription d = Build(MakeInput({MakeSeries({0, 10}, {0, 1})}), settings);
  ASSERT_EQ(d.bottom.ticks.back().value, 10);
  // The pan moves X to start at 25 and the left Y axis to -0.5, keeping each axis's span (10 and
  // 1).
  PanChart(d, 25, {-0.5, 2}, Client);
  EXPECT_DOUBLE_EQ(d.bottom.min, 25);
  EXPECT_DOUBLE_EQ(d.bottom.max, 35);
  EXPECT_DOUBLE_EQ(d.y[0].min, -0.5);
  EXPECT_DOUBLE_EQ(d.y[0].max, 0.5);
  ASSERT_FALSE(d.bottom.ticks.empty());
  for (const TChartAxis* axis : {&d.bottom, &d.y[0]}) {
    ASSERT_FALSE(axis->ticks.empty());
    EXPECT_GE(axis->ticks.front().value, axis->min);
    EXPECT_LE(axis->ticks.back().value, axis->max);
  }
  // The ticks are rebuilt inside the new limits, so the last X tick is 34, and the first Y tick is
  // -0.4.
  EXPECT_EQ(d.bottom.ticks.back().text, "34");
  EXPECT_EQ(d.y[0].ticks.front().text, "-0.4");
  EXPECT_EQ(d.settings.XMin, 0); // a pan leaves the stored limits alone

  TPlotInput noData = MakeInput({MakeSeries({0, 10}, {0, 1})});
  noData.hasData = false;
  TChartDescription empty = Build(noData);
  // A description built without data has nothing to move: its limits stay 0 and it gets no ticks.
  PanChart(empty, 5, {5, 5}, Client);
  EXPECT_EQ(empty.bottom.min, 0);
  EXPECT_TRUE(empty.bottom.ticks.empty());
}

} // namespace
