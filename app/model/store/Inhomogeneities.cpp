/*
 * Translates inhomogeneity records between three forms: the cell layers of the lattice, the rows
 * of an editing table as text, and the material table of the engine record. StampInhomogeneities
 * paints each record's material index and charge into the cells whose sample point lies inside its
 * box or ellipsoid. The table functions swap the second and third axes and flip the second against
 * the length l2 in both directions, so InhomogeneitiesFromTable undoes InhomogeneityToRow up to
 * the six-digit rounding of Short. Records read from a table number their materials 1..n, and
 * RebuildMaterialTable builds material k+1 from row k to match.
 */
#include "model/store/Inhomogeneities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/TextConversion.h"

namespace {

std::string Short(double value) { return FloatToStrSep(value, ffGeneral, 6, 0); }

// Anything outside the allowed range becomes 1.0, and so does NaN, since both comparisons fail.
double ClampedPermittivity(double eps) { return eps >= kMinPermittivity && eps <= kMaxPermittivity ? eps : 1.0; }

template <class ValueOf>
void Stamp(const TCellVolume& layer, const std::vector<TInhomogeneityRecord>& records, double background,
           ValueOf valueOf) {
  if (layer.Empty())
    return;
  // Every cell starts at the background, then the records overwrite it in order, so where two
  // records overlap the later one wins.
  std::fill_n(layer.data, layer.Count(), background);
  for (const TInhomogeneityRecord& r : records) {
    const double value = valueOf(r);
    for (int k = 0; k < layer.nz; ++k)
      for (int i = 0; i < layer.nx; ++i)
        for (int j = 0; j < layer.ny; ++j) {
          double p[3];
          layer.Point(i, j, k, p);
          if (InsideInhomogeneity(r, p))
            layer.At(i, j, k) = value;
        }
  }
}

} // namespace

bool InsideInhomogeneity(const TInhomogeneityRecord& r, const double p[3]) {
  // Maps p into the record's own frame, with the centre at 0 and the faces at ±1: lower 0, upper 4
  // and p 3 give c 2, h 2 and u 0.5.
  double u[3];
  for (int a = 0; a < 3; ++a) {
    const double c = (r.lower[a] + r.upper[a]) / 2;
    const double h = (r.upper[a] - r.lower[a]) / 2;
    u[a] = (p[a] - c) / h;
  }
  // The ellipsoid is the unit sphere in that frame; every other shape value is tested as the box.
  if (r.shape == TInhomogeneityRecord::ShapeEllipsoid)
    return u[0] * u[0] + u[1] * u[1] + u[2] * u[2] <= 1;
  return std::fabs(u[0]) <= 1 && std::fabs(u[1]) <= 1 && std::fabs(u[2]) <= 1;
}

void StampInhomogeneities(const TCellVolume& materials, const TCellVolume& charges,
                          const std::vector<TInhomogeneityRecord>& records, double backgroundCharge) {
  // Each layer is walked with its own size, so layers that disagree never
  // index past each other.
  Stamp(materials, records, 0.0, [](const TInhomogeneityRecord& r) { return static_cast<double>(r.material); });
  Stamp(charges, records, backgroundCharge, [](const TInhomogeneityRecord& r) { return r.charge; });
}

TInhomogeneityRow InhomogeneityToRow(const TInhomogeneityRecord& r, const TMaterial& material, double l2) {
  double centre[3], size[3];
  for (int a = 0; a < 3; ++a) {
    centre[a] = (r.lower[a] + r.upper[a]) / 2;
    size[a] = r.upper[a] - r.lower[a];
  }
  return {Short(centre[0]),
          Short(centre[2]),
          Short(l2 - centre[1]),
          Short(size[0]),
          Short(size[2]),
          Short(size[1]),
          FloatToStrGeneral(material.Eps),
          FloatToStrGeneral(material.Sigma),
          FloatToStrGeneral(r.charge),
          std::to_string(r.shape),
          std::to_string(r.colour),
          std::to_string(r.transparency)};
}

TLatticeLengths LatticeLengthsOf(const THeap& heap) {
  return {heap.N1 * heap.CellSize1, (heap.N2 - 1) * heap.CellSize2, heap.N3 * heap.CellSize3};
}

TInhomogeneityTable InhomogeneitiesFromTable(const std::vector<TInhomogeneityRow>& rows,
                                             const TLatticeLengths& lengths) {
  TInhomogeneityTable table;
  // A table whose first cell is empty, as in the row BlankInhomogeneityRow makes, holds no
  // records.
  if (rows.empty() || rows.front()[0].empty())
    return table;
  for (size_t k = 0; k < rows.size(); ++k) {
    const TInhomogeneityRow& row = rows[k];
    // Column 1 holds axis 2 and column 2 holds l2 minus axis 1, the inverse of InhomogeneityToRow.
    const double centre[3] = {StrToFloatAny(row[0]), lengths.l2 - StrToFloatAny(row[2]), StrToFloatAny(row[1])};
    double size[3] = {StrToFloatAny(row[3]), StrToFloatAny(row[5]), StrToFloatAny(row[4])};
    const double axis[3] = {lengths.l1, lengths.l2, lengths.l3};
    TInhomogeneityRecord r;
    for (int a = 0; a < 3; ++a) {
      // A size that is not positive or did not parse (NaN fails the test) falls back to a quarter
      // of the axis: l1 8 gives size 2, so centre 3 spans 2 to 4.
      if (!(size[a] > 0))
        size[a] = axis[a] / 4;
      r.lower[a] = centre[a] - size[a] / 2;
      r.upper[a] = centre[a] + size[a] / 2;
    }
    // Material 0 stays the background; row k owns material k+1.
    r.material = static_cast<int32_t>(k + 1);
    r.charge = StrToFloatAny(row[8]);
    r.colour = StrToIntOr(row[10], 255);
    r.shape = StrToIntOr(row[9], 0);
    r.transparency = StrToIntOr(row[11], 65536);
    table.records.push_back(r);
    table.permittivity.push_back(ClampedPermittivity(StrToFloatAny(row[6])));
    table.conductivity.push_back(StrToFloatAny(row[7]));
  }
  return table;
}

std::vector<TInhomogeneityRow> InhomogeneityRows(const std::vector<TInhomogeneityRecord>& records, const THeap& heap) {
  std::vector<TInhomogeneityRow> rows;
  const double l2 = (heap.N2 - 1) * heap.CellSize2;
  for (const TInhomogeneityRecord& r : records)
    if (heap.Materials && r.material >= 1 && r.material < heap.MaterialCount)
      rows.push_back(InhomogeneityToRow(r, heap.Materials[r.material], l2));
  return rows;
}

TInhomogeneityRow BlankInhomogeneityRow() {
  return TInhomogeneityRow{"", "", "", "", "", "", "", "", "", "1", "255", "65536"};
}

std::vector<TInhomogeneityRow> InhomogeneityTableRows(const std::vector<TInhomogeneityRecord>& records,
                                                      const THeap& heap) {
  std::vector<TInhomogeneityRow> rows = InhomogeneityRows(records, heap);
  // The result is never empty, so the editor always has a row to type into.
  if (rows.empty())
    rows.push_back(BlankInhomogeneityRow());
  return rows;
}

std::string InhomogeneityShapeText(const std::string& cell) {
  return StrToIntOr(cell, 0) == TInhomogeneityRecord::ShapeEllipsoid ? "эллипсоид" : "\"кубик\"";
}

std::string TransparencyText(const std::string& cell) {
  // This is integer division: the default 65536 gives 100 - 100, that is "0%".
  return std::to_string(100 - StrToIntOr(cell, 65536) / 655) + "%";
}

bool MaterialTableEditable(int calcState) { return calcState == 0 || calcState == 3 || calcState == 4; }

bool RebuildMaterialTable(THeap& heap, const TInhomogeneityTable& table, int calcState) {
  // Refuses when calcState does not allow editing or when the record has no material 0 to copy
  // from.
  if (!MaterialTableEditable(calcState) || !heap.Materials || heap.MaterialCount < 1)
    return false;
  const size_t count = table.records.size();
  // With no records the current table stays as it is, and this counts as success.
  if (count == 0)
    return true;
  if (table.permittivity.size() != count || table.conductivity.size() != count)
    return false;
  // The new table is allocated before the old one is freed, so a failed allocation leaves the
  // record as it was.
  TMaterial* fresh = TMaterialNew(static_cast<int>(count + 1));
  if (!fresh)
    return false;
  const TMaterial dielectric = heap.Materials[0];
  // Every slot starts as a copy of material 0, so any field the table does not set comes from the
  // background.
  for (size_t m = 0; m <= count; ++m)
    fresh[m] = dielectric;
  for (size_t k = 0; k < count; ++k) {
    TMaterial& m = fresh[k + 1];
    m.Eps = ClampedPermittivity(table.permittivity[k]);
    m.InvEps = 1.0 / m.Eps;
    m.Sigma = table.conductivity[k];
  }
  TMaterialDelete(heap.Materials);
  heap.Materials = fresh;
  heap.MaterialCount = static_cast<int32_t>(count + 1);
  return true;
}
