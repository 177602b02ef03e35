// Regular arrays: grid set-up, values at points, profiles, area values,
// resampling and the stream record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "GisTestSupport.h"
#include "data/SLine.h"
#include "data/Stream.h"
#include "data/TagStream.h"
#include "gis/GArray.h"
#include "gis/GIS.h"

namespace {

using gistest::ImageOf;
using gistest::LoadFrom;
using gistest::UnitArray;

TEST(RegularArray, NewArrayWithASize) {
  // Three by two cells with code 20005, all values zero.
  TGArray array(nullptr, 3, 2, 20005);
  EXPECT_EQ(array.GetTypeCode(), ObjectTypeArray);
  EXPECT_EQ(array.GetCode(), 20005);
  EXPECT_EQ(array.GetCellCount(), 6);
  ASSERT_NE(array.GetData(), nullptr);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(array.GetData()[c], 0.0);
  // Far corner (6, 4) over 3×2 cells gives cells 2 by 2.
  array.SetFarCorner(6, 4);
  EXPECT_DOUBLE_EQ(array.GetCellWidth(), 2.0);
  EXPECT_DOUBLE_EQ(array.GetCellHeight(), 2.0);
  EXPECT_EQ(array.averagingFlag, 1);
  EXPECT_TRUE(array.IsArray());
  EXPECT_EQ(array.GetTypeName(), "Массив");

  // Without a size there is no data block and no cell width.
  TGArray empty(nullptr);
  EXPECT_EQ(empty.GetData(), nullptr);
  EXPECT_EQ(empty.GetCellWidth(), 0.0);
}

TEST(RegularArray, ResizeToTheSameSizeKeepsTheBlock) {
  TGArray array(nullptr, 3, 2, 0);
  const double* block = array.GetData();
  // Resizing to the current size keeps the block, so pointers taken from GetData stay valid.
  array.Resize(3, 2);
  EXPECT_EQ(array.GetData(), block);
}

TEST(RegularArray, ExtremesIgnoreMissingValues) {
  auto array = UnitArray(nullptr, 3, 1, {5, 3, 1});
  EXPECT_EQ(array->GetDataMax(), 5);
  EXPECT_EQ(array->GetDataMin(), 1);
  const std::vector<double> missing(3, NoValue);
  array->SetData(missing.data());
  // With every value missing the extremes fall back to 0, not to NoValue.
  EXPECT_EQ(array->GetDataMax(), 0);
  EXPECT_EQ(array->GetDataMin(), 0);
}

TEST(RegularArray, CellLookupTruncatesTowardZero) {
  auto array = UnitArray(nullptr, 4, 4, std::vector<double>(16, 1));
  // Cells are 0.25 wide. -0.083 is a third of a cell left of the edge and truncates to column 0,
  // while -0.375 truncates to -1 and is outside.
  EXPECT_EQ(array->CellIndexAt(-0.25 / 3, 0.1), 0);
  EXPECT_EQ(array->CellIndexAt(-0.25 * 1.5, 0.1), -1);
  // x 0.6 is column 2 and y 0.3 row 1, so index 1*4 + 2 = 6; x 1.0 is column 4, past the last, and
  // NaN is outside too.
  EXPECT_EQ(array->CellIndexAt(0.6, 0.3), 1 * 4 + 2);
  EXPECT_EQ(array->CellIndexAt(1.0, 0.3), -1);
  EXPECT_EQ(array->CellIndexAt(NAN, 0.3), -1);
  double value = 7;
  // Outside the grid the lookup fails and overwrites the value with NoValue.
  EXPECT_FALSE(array->GetValueAt(2, 2, value));
  EXPECT_EQ(value, NoValue);

  double u, v;
  // The failed call still writes u = 0 and v 1e-10 below 4.
  EXPECT_FALSE(array->GetCellPosition(-1, 2, u, v, true));
  EXPECT_EQ(u, 0);
  EXPECT_EQ(v, 4 - 1e-10);
}

TEST(RegularArray, BilinearInterpolationBetweenCellCentres) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  // Centres lie at 0.25 and 0.75. At (0.5, 0.5) all four weigh equally: 2.5. At x = 0 the line
  // through 1 and 2 runs half a cell back: 1 - 0.5 = 0.5.
  const struct {
    double x, y, value;
    bool inside;
  } cases[] = {
      {0.5, 0.5, 2.5, true},    {0.25, 0.25, 1.0, true}, {0.75, 0.25, 2.0, true},
      {0.75, 0.75, 4.0, true},  {0.95, 0.95, 4.0, true}, // beyond the last centre: held
      {0.0, 0.25, 0.5, true},                            // before the first centre: extrapolated
      {-0.5, 0.25, 1.0, false},
  };
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(array->InterpolateAt(c.x, c.y, value), c.inside) << c.x << "," << c.y;
    EXPECT_DOUBLE_EQ(value, c.value) << c.x << "," << c.y;
  }
}

TEST(RegularArray, InterpolationNextToAMissingValue) {
  auto array = UnitArray(nullptr, 2, 2, {1, NoValue, 3, 4});
  double value = 0;
  // Inside the grid a missing neighbour makes the result NoValue though the call succeeds; outside
  // the call fails.
  EXPECT_TRUE(array->InterpolateAt(0.5, 0.5, value));
  EXPECT_EQ(value, NoValue);
  EXPECT_FALSE(array->InterpolateAt(1.5, 0.5, value));
  EXPECT_EQ(value, NoValue);
}

// A lattice one cell thick gives arrays with a single column or row; the
// interpolation then reads only that column or row.
TEST(RegularArray, InterpolationAlongASingleCellAxis) {
  double value = 0;
  auto column = UnitArray(nullptr, 1, 3, {10, 20, 30});
  // The column's centres lie at y = 1/6, 1/2 and 5/6, so y 0.5 gives 20 whatever x is, and y 1/3,
  // halfway between the first two, gives 15.
  EXPECT_TRUE(column->InterpolateAt(0.9, 0.5, value));
  EXPECT_NEAR(value, 20, 1e-12);
  EXPECT_TRUE(column->InterpolateAt(0.1, 1.0 / 3, value));
  EXPECT_NEAR(value, 15, 1e-12);

  auto row = UnitArray(nullptr, 3, 1, {10, 20, 30});
  // Along the row, x 2/3 lies halfway between centres 1/2 and 5/6: 25.
  EXPECT_TRUE(row->InterpolateAt(2.0 / 3, 0.9, value));
  EXPECT_NEAR(value, 25, 1e-12);

  auto single = UnitArray(nullptr, 1, 1, {42});
  for (double p : {-1.0, 0.0, 0.3, 0.99, 5.0}) {
    // A single cell gives its value at every point, even outside, and resizing copies it into
    // every new cell.
    single->InterpolateAt(p, p, value);
    EXPECT_EQ(value, 42) << p;
  }
  single->Resize(3, 2);
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(single->GetData()[c], 42);
}

TEST(RegularArray, ResizeResamplesAtTheNewCellCentres) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  // New centres sit at 0.125, 0.375 and so on. Over the old grid x adds 2 and y adds 4 per unit:
  // cell 0 at (0.125, 0.125) gives 1 - 0.25 - 0.5 = 0.25, cell 5 at (0.375, 0.375) gives 1.75, and
  // cell 15 is held at 4.
  array->Resize(4, 4);
  EXPECT_EQ(array->GetCellCount(), 16);
  EXPECT_DOUBLE_EQ(array->GetCellWidth(), 0.25);
  EXPECT_DOUBLE_EQ(array->GetData()[0], 0.25);
  EXPECT_DOUBLE_EQ(array->GetData()[15], 4.0);
  EXPECT_DOUBLE_EQ(array->GetData()[1 * 4 + 1], 1.0 + 0.25 * 1 + 0.25 * 2);
}

TEST(RegularArray, NewWorldRectangleResamplesTheOldGrid) {
  TGIS gis;
  gis.SetTransform(0, 0, 10, 10);
  auto array = UnitArray(&gis, 2, 2, {1, 2, 3, 4});
  // With ten world units per relative unit, the 5×5 world rectangle is half the view: 0.5
  // relative, cells 0.25, and values resampled as in the resize test above.
  array->SetWorldRect(0, 0, 5, 5);
  EXPECT_DOUBLE_EQ(array->GetDX(), 0.5);
  EXPECT_DOUBLE_EQ(array->GetDY(), 0.5);
  EXPECT_DOUBLE_EQ(array->GetCellWidth(), 0.25);
  EXPECT_DOUBLE_EQ(array->GetData()[0], 0.25);
  EXPECT_DOUBLE_EQ(array->GetData()[3], 1.75);

  TGArray empty(&gis);
  // An array without data still takes the rectangle.
  empty.SetWorldRect(1, 2, 3, 5);
  EXPECT_DOUBLE_EQ(empty.GetWorldWidth(), 2);
  EXPECT_DOUBLE_EQ(empty.GetWorldHeight(), 3);
}

TEST(RegularArray, MovingAnEdgeStretchesTheGrid) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  // Moving the origin to x = -1 keeps the far edge at 1: width 2 over 2 cells; SetDY(4) gives
  // height 4 over 2 cells. Values stay in their cells.
  array->SetOrigin(-1, 0);
  EXPECT_DOUBLE_EQ(array->GetCellWidth(), 1.0);
  array->SetDY(4);
  EXPECT_DOUBLE_EQ(array->GetCellHeight(), 2.0);
  EXPECT_EQ(array->GetData()[3], 4);
}

// Setting the whole rectangle at once stretches the grid like the edge setters:
// the cells follow the new extent and keep their values.
TEST(RegularArray, SettingTheRectangleStretchesTheGrid) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  // Rectangle (1, 1)-(5, 3) gives cells 2 wide and 1 high; (3.5, 1.5) is column 1 of row 0, value
  // 2, and (4, 2.5) is the centre of cell 3, value 4.
  array->SetRelativeRect(1, 1, 5, 3);
  EXPECT_DOUBLE_EQ(array->GetCellWidth(), 2.0);
  EXPECT_DOUBLE_EQ(array->GetCellHeight(), 1.0);
  EXPECT_EQ(array->CellIndexAt(1.5, 1.5), 0);
  EXPECT_EQ(array->CellIndexAt(4.5, 2.5), 3);
  double value = 0;
  EXPECT_TRUE(array->GetValueAt(3.5, 1.5, value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(array->InterpolateAt(4, 2.5, value));
  EXPECT_DOUBLE_EQ(value, 4);
  EXPECT_FALSE(array->GetValueAt(5.5, 2.5, value));
}

TEST(RegularArray, CellCentresInWorldCoordinates) {
  TGIS gis;
  // Relative x 0..1 maps to world 100..200 and y to 0..-50.
  gis.SetTransform(100, 0, 200, -50);
  auto array = UnitArray(&gis, 4, 2, std::vector<double>(8, 0));
  double X, Y;
  // Out-of-range indices are clamped: column 9 to 3, centre 0.875, and row -3 to 0, centre 0.25.
  array->GetCellCentreWorld(9, -3, X, Y);
  EXPECT_DOUBLE_EQ(X, 100 + 100 * 0.875);
  EXPECT_DOUBLE_EQ(Y, -50 * 0.25);
  // 100 world units over 4 columns and 50 over 2 rows give cells 25 by 25, area 625.
  EXPECT_DOUBLE_EQ(array->GetCellWorldWidth(), 25);
  EXPECT_DOUBLE_EQ(array->GetCellWorldHeight(), 25);
  EXPECT_DOUBLE_EQ(array->GetCellArea(), 625);
  double value;
  EXPECT_TRUE(array->GetValueAtWorld(110, -10, value));
}

TEST(RegularArray, ProfileModes) {
  TGIS gis;
  gis.SetTransform(0, 0, 2, 1);
  std::vector<double> data(10);
  for (int i = 0; i < 10; ++i)
    data[i] = i;
  auto array = UnitArray(&gis, 10, 1, data);

  // World x is twice relative x. The end points are rewritten in relative terms, and the
  // cell-centre mode returns one sample per centre crossed, ten here, with distances in world
  // units from the start.
  double X1 = 0.02 * 2, Y1 = 0.5, X2 = 0.98 * 2, Y2 = 0.5;
  int n = 100;
  std::vector<double> values, distances;
  ASSERT_TRUE(array->GetProfile(X1, Y1, X2, Y2, n, values, distances, ProfileCellCentres));
  EXPECT_DOUBLE_EQ(X1, 0.02);
  ASSERT_EQ(n, 10);
  ASSERT_EQ(values.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(values[k], k);
    EXPECT_NEAR(distances[k], ((k + 0.5) * 0.1 - 0.02) * 2, 1e-12);
  }

  X1 = 0, Y1 = 0.5, X2 = 2, Y2 = 0.5;
  n = 4;
  // n = 4 intervals give five samples at world 0, 0.5, 1, 1.5 and 2; the second falls in cell 2,
  // the last on the right edge outside the grid.
  ASSERT_TRUE(array->GetProfile(X1, Y1, X2, Y2, n, values, distances, ProfileCells));
  ASSERT_EQ(n, 5);
  EXPECT_EQ(values[1], 2);
  EXPECT_EQ(values[4], NoValue);
  EXPECT_DOUBLE_EQ(distances[4], 2.0);

  X1 = 0.1, Y1 = 0.5, X2 = 0.3, Y2 = 0.5;
  n = 2;
  // World 0.1..0.3 is relative 0.05..0.15, the centres of cells 0 and 1; the middle sample at 0.1
  // gives 0.5.
  ASSERT_TRUE(array->GetProfile(X1, Y1, X2, Y2, n, values, distances, ProfileInterpolated));
  EXPECT_DOUBLE_EQ(values[1], 0.5);
}

TEST(RegularArray, ProfileNeedsSamplesAndALength) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  std::vector<double> values{1}, distances{1};
  // A count of zero or below fails and clears both vectors.
  for (int count : {0, -5}) {
    double X1 = 0, Y1 = 0, X2 = 1, Y2 = 1;
    int n = count;
    EXPECT_FALSE(array->GetProfile(X1, Y1, X2, Y2, n, values, distances, ProfileCells));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(distances.empty());
  }
  double X1 = 0.5, Y1 = 0.5, X2 = 0.5, Y2 = 0.5;
  int n = 10;
  // A profile of zero length fails too, leaving n as it was.
  EXPECT_FALSE(array->GetProfile(X1, Y1, X2, Y2, n, values, distances, ProfileCells));
  EXPECT_EQ(n, 10);
  EXPECT_TRUE(values.empty());
}

TEST(RegularArray, AreaValueOfTheCellsInsideAnOutline) {
  std::vector<double> data(25);
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i)
      data[j * 5 + i] = i + 10 * j;
  auto array = UnitArray(nullptr, 5, 5, data);
  TGRect outline(nullptr);
  // Centres lie at 0.1, 0.3, ..., 0.9; the outline holds the 3×3 block with i and j from 1 to 3,
  // whose mean is 2 + 20 = 22 over 9 cells of 0.04.
  outline.SetRelativeRect(0.3, 0.3, 0.7, 0.7);
  double area = 0;
  EXPECT_DOUBLE_EQ(array->GetAreaValue(outline, area), 22.0);
  EXPECT_NEAR(area, 9 * 0.04, 1e-12);

  array->averagingFlag = 0;
  // Without averaging the result is the sum, 9 × 22 = 198.
  EXPECT_DOUBLE_EQ(array->GetAreaValue(outline, area), 9 * 22.0);

  // A cell without a value covers area but leaves the mean alone.
  array->averagingFlag = 1;
  array->GetData()[2 * 5 + 2] = NoValue;
  // The removed cell held 22, so the mean of the other eight, 176/8, is still 22.
  EXPECT_DOUBLE_EQ(array->GetAreaValue(outline, area), 22.0);
  EXPECT_NEAR(area, 9 * 0.04, 1e-12);
}

TEST(RegularArray, ValueNamesFileTheArrayInTheBrowser) {
  TGArray array(nullptr);
  array.SetName("Потенциал");
  // A plain array files under its category and then its name.
  EXPECT_EQ(array.GetTreePathLength(), 2);
  EXPECT_EQ(array.GetTreePathText(0), "Массивы");
  EXPECT_EQ(array.GetTreePathText(1), "Потенциал");
  const std::vector<std::string> names{"Поле", "Ex"};
  array.SetLevelNames(&names);
  // With level names the path gains a third step holding the last level name.
  EXPECT_EQ(array.GetTreePathLength(), 3);
  EXPECT_EQ(array.GetTreePathText(2), "Ex");
  EXPECT_EQ(array.GetTreePathText(3), "Потенциал");
  array.SetLevelNames(nullptr);
  // Clearing the level names leaves the name as the only one.
  EXPECT_EQ(array.GetLevelNames(), std::vector<std::string>{"Потенциал"});
}

TEST(RegularArray, FillClearAndOffset) {
  auto array = UnitArray(nullptr, 2, 1, {1, 2});
  array->Fill(3);
  EXPECT_EQ(array->GetDataMin(), 3);
  // Filling also moves the upper end of the drawing range to the new value.
  EXPECT_EQ(array->GetDrawSettings().rangeMax, 3);
  // The offset updates the extremes too: 3 + 1 = 4.
  array->AddOffset(1);
  EXPECT_EQ(array->GetData()[1], 4);
  EXPECT_EQ(array->GetDataMax(), 4);
  array->Clear();
  EXPECT_EQ(array->GetData()[0], 0);

  TGArray empty(nullptr);
  // On an array without data Fill changes nothing.
  empty.Fill(5);
  EXPECT_EQ(empty.GetDataMax(), 0);
}

// --- stream record ---

TEST(RegularArrayRecord, SavedAndReadBackByteEqual) {
  TGIS gis;
  auto array = UnitArray(&gis, 3, 2, {1, 2, NoValue, 4, 5, 6});
  array->SetName("Заряд");
  array->SetUnitText("Кл/м3");
  array->SetModelArrayKind(ModelArrayOutput);
  array->SetLevelScheme(LevelSchemeDecimal, 7, 50, 5, 3, 1, 2, 3);
  array->SetFillColors(0x112233, 0x445566);
  array->SetGrid(true, 0x00FF00);
  array->SetLabels(false, true, 200, 30, 2.0, 0.5);
  array->SetFillType(FillTwoTransparencies);
  array->BuildParams().fillMethod = FillKriging;
  array->BuildParams().fixedBoundary = true;
  array->SetOpaqueBlock({1, 2, 3});
  auto outline = std::make_unique<TSLine>();
  outline->SetCount(3);
  outline->Points()[1] = {0.5, 0.1, 0};
  outline->Points()[2] = {0.2, 0.9, 0};
  outline->SetClosed(true);
  array->SetClipOutline(std::move(outline));
  const std::vector<std::string> names{"a", "b"};
  array->SetLevelNames(&names);

  const std::vector<uint8_t> first = ImageOf(*array);
  TGArray copy(&gis);
  LoadFrom(copy, first);
  // Loading and saving again must give the same bytes, so every stored field, the missing value
  // and the clip outline included, survives the round trip.
  EXPECT_EQ(ImageOf(copy), first);
  EXPECT_EQ(copy.GetNX(), 3);
  EXPECT_EQ(copy.GetData()[2], NoValue);
  EXPECT_EQ(copy.GetUnitText(), "Кл/м3");
  EXPECT_EQ(copy.GetLevelCount(), array->GetLevelCount());
  EXPECT_EQ(copy.GetClipOutline()->Count(), 3);
  EXPECT_EQ(copy.BuildParams().fillMethod, FillKriging);
  EXPECT_DOUBLE_EQ(copy.GetCellWidth(), 1.0 / 3);
}

// Creator passed to RegisterObjectType, so LoadObjects can build arrays from their type code.
std::unique_ptr<TGObj> NewArray(TGIS* gis) { return std::make_unique<TGArray>(gis); }

TEST(RegularArrayRecord, TravelsInAProjectImageOfItsGis) {
  TGIS gis;
  // The saving and the loading GIS register the type with the same arguments.
  gis.RegisterObjectType(ObjectTypeArray, 7, "Массив", "Массивы", 0, 0, NewArray);
  auto array = UnitArray(&gis, 2, 2, {1, 2, 3, 4});
  array->SetName("Потенциал");
  gis.AddObject(nullptr, std::move(array), false);
  TMemoryStream image;
  ASSERT_TRUE(gis.SaveObjects(image));

  TGIS copy;
  copy.RegisterObjectType(ObjectTypeArray, 7, "Массив", "Массивы", 0, 0, NewArray);
  image.SetPosition(0);
  copy.LoadObjects(image);
  ASSERT_EQ(copy.GetObjectCount(), 1);
  auto* loaded = dynamic_cast<TGArray*>(copy.GetObject(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetName(), "Потенциал");
  EXPECT_EQ(loaded->GetData()[3], 4);
  // Eleven entries: the default ten values plus one.
  EXPECT_EQ(loaded->GetLevelCount(), 11);
}

// Copies an image, replacing one record of group 402.
std::vector<uint8_t> WithArrayRecord(const std::vector<uint8_t>& bytes, int id, const std::vector<uint8_t>* data) {
  TMemoryStream in(bytes);
  TTagStream source(&in, TagStreamRead);
  TMemoryStream out;
  TTagStream target(&out, TagStreamWrite);
  for (const TTagRecord& r : source.Records()) {
    // With no data the record is dropped; otherwise only its payload is replaced, and all other
    // records are copied as they are.
    if (r.group == TagGroup::Array && r.id == id && data == nullptr)
      continue;
    const std::vector<uint8_t>& payload = r.group == TagGroup::Array && r.id == id ? *data : r.data;
    target.SetGroup(r.group);
    target.WriteBuffer(payload.data(), static_cast<int32_t>(payload.size()), r.id);
  }
  // The bytes are taken only after Commit.
  target.Commit();
  return out.Bytes();
}

TEST(RegularArrayRecord, ValuesOfTheWrongSizeEmptyTheGrid) {
  auto array = UnitArray(nullptr, 3, 2, {1, 2, 3, 4, 5, 6});
  const std::vector<uint8_t> image = ImageOf(*array);
  // Record 2 holds the values: one double short of six, or left out entirely.
  const std::vector<uint8_t> shorter(6 * 8 - 8, 0);
  for (const std::vector<uint8_t>* values : {&shorter, static_cast<const std::vector<uint8_t>*>(nullptr)}) {
    TGArray copy(nullptr, 5, 5, 0);
    LoadFrom(copy, WithArrayRecord(image, 2, values));
    // Either way the loaded array has no grid, even though it was 5×5 before.
    EXPECT_EQ(copy.GetNX(), 0);
    EXPECT_EQ(copy.GetNY(), 0);
    EXPECT_EQ(copy.GetCellCount(), 0);
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_EQ(copy.GetDataMax(), 0);
  }
}

TEST(RegularArrayRecord, NegativeSizesAreNoGrid) {
  auto array = UnitArray(nullptr, 2, 2, {1, 2, 3, 4});
  std::vector<uint8_t> minusTwo(4);
  const int32_t negative = -2;
  std::memcpy(minusTwo.data(), &negative, 4);
  TGArray copy(nullptr);
  // Records 0 and 1 are both replaced by -2; negative sizes load as no grid.
  LoadFrom(copy, WithArrayRecord(WithArrayRecord(ImageOf(*array), 0, &minusTwo), 1, &minusTwo));
  EXPECT_EQ(copy.GetCellCount(), 0);
  EXPECT_EQ(copy.GetData(), nullptr);
}

TEST(RegularArrayRecord, AZeroRangeTakesTheDataRangeAndAMissingTableIsRebuilt) {
  auto array = UnitArray(nullptr, 2, 1, {-3, 8});
  array->SetRange(0, 0);
  array->SetLevelScheme(LevelSchemeStep, 10, 5, 1, 2, 4, 1, 2);
  const std::vector<uint8_t> emptyTable(4, 0);
  // Record 5 is replaced by four zero bytes, an empty level table, so the loader must rebuild it.
  const std::vector<uint8_t> noTable = WithArrayRecord(ImageOf(*array), 5, &emptyTable);
  TGArray copy(nullptr);
  LoadFrom(copy, noTable);
  EXPECT_EQ(copy.GetDrawSettings().rangeMin, -3);
  EXPECT_EQ(copy.GetDrawSettings().rangeMax, 8);
  // The rebuilt step table over -3..8 with steps of 1 and bold lines at multiples of 5 runs from
  // -2 to 7, ten values and eleven entries; entry 7 is 5, a bold line.
  ASSERT_EQ(copy.GetLevelCount(), 11);
  EXPECT_EQ(copy.GetLevels()[0].value, -2);
  EXPECT_EQ(copy.GetLevels()[7].lineKind, ContourLineBold);
}

TEST(RegularArrayRecord, DamagedCountsAreReadWithoutOverflow) {
  auto array = UnitArray(nullptr, 2, 1, {0, 1});
  std::vector<uint8_t> huge(8);
  const double big = 1e300;
  std::memcpy(huge.data(), &big, 8);
  const std::vector<uint8_t> emptyTable(4, 0);
  std::vector<uint8_t> image = WithArrayRecord(ImageOf(*array), 5, &emptyTable);
  // Four records are replaced by the double 1e300; with the table also empty, the counts read from
  // them must not overflow.
  for (int id : {23, 24, 45, 46})
    image = WithArrayRecord(image, id, &huge);
  TGArray copy(nullptr);
  LoadFrom(copy, image);
  // At least one entry means the rebuild still produced a table.
  EXPECT_GE(copy.GetLevelCount(), 1);
}

TEST(RegularArrayRecord, ReloadingGeometryKeepsTheDrawingSettings) {
  auto source = UnitArray(nullptr, 4, 1, {1, 2, 3, 4});
  source->SetName("новое");
  const std::vector<uint8_t> image = ImageOf(*source);

  auto target = UnitArray(nullptr, 2, 2, {0, 0, 0, 0});
  target->SetGrid(true, 0x123456);
  target->SetFillType(FillHatching);
  TMemoryStream memory(image);
  TTagStream stream(&memory, TagStreamRead);
  // LoadGeometry takes size, values, name and extent from the image.
  target->LoadGeometry(stream);
  EXPECT_EQ(target->GetNX(), 4);
  EXPECT_EQ(target->GetNY(), 1);
  EXPECT_EQ(target->GetData()[3], 4);
  EXPECT_EQ(target->GetDataMax(), 4);
  EXPECT_EQ(target->GetName(), "новое");
  EXPECT_DOUBLE_EQ(target->GetCellWidth(), 0.25);
  // Grid colour and fill type from before the load are kept.
  EXPECT_EQ(target->GetDrawSettings().gridColor, 0x123456u);
  EXPECT_EQ(target->GetFillType(), FillHatching);
}

} // namespace
