#include "model/store/NodesLattice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

// The divisors of value (> 0) that are at most limit.
std::vector<int64_t> DivisorsUpTo(int64_t value, int64_t limit) {
  std::vector<int64_t> found;
  for (int64_t d = 1; d * d <= value; ++d) {
    if (value % d != 0)
      continue;
    if (d <= limit)
      found.push_back(d);
    if (value / d != d && value / d <= limit)
      found.push_back(value / d);
  }
  return found;
}

// The engine keeps at most one node per cell, whatever its lattice.
bool EachCellOnce(const std::vector<TNode>& nodes) {
  std::vector<int32_t> cells;
  cells.reserve(nodes.size());
  for (const TNode& n : nodes)
    cells.push_back(n.cell);
  std::sort(cells.begin(), cells.end());
  return std::adjacent_find(cells.begin(), cells.end()) == cells.end();
}

int64_t WrapInto(int64_t i, int64_t n) {
  const int64_t r = i % n;
  return r < 0 ? r + n : r;
}

bool NamesItsCell(const TNode& n, int64_t n1, int64_t n3) {
  return n.cell == WrapInto(n.x, n1) + n1 * (WrapInto(n.z, n3) + n3 * n.y);
}

// The greatest common divisor of part(node) over the nodes; 0 when every part is 0.
template <class TPart> int64_t CommonDivisor(const std::vector<TNode>& nodes, TPart part) {
  int64_t divisor = 0;
  for (const TNode& n : nodes) {
    divisor = std::gcd(divisor, std::abs(part(n)));
    if (divisor == 1)
      break;
  }
  return divisor;
}

} // namespace

std::optional<TTreeLattice> OnlyLatticeOfNodes(const std::vector<TNode>& nodes) {
  if (nodes.empty() || !EachCellOnce(nodes))
    return std::nullopt;
  int64_t rows = 0;
  for (const TNode& n : nodes)
    rows = std::max<int64_t>(rows, int64_t{n.y} + 1);
  // Cells that all equal their positions along axis 1 would leave n1 open.
  const int64_t along1 = CommonDivisor(nodes, [](const TNode& n) { return int64_t{n.cell} - n.x; });
  if (along1 == 0)
    return std::nullopt;
  std::optional<TTreeLattice> found;
  for (const int64_t n1 : DivisorsUpTo(along1, KORVANE_MAX_CELLS / rows)) {
    // Rows that all equal their positions along axis 3 would leave n3 open.
    const int64_t along3 = CommonDivisor(nodes, [n1](const TNode& n) { return n.cell / n1 - n.z; });
    if (along3 == 0)
      return std::nullopt;
    for (const int64_t n3 : DivisorsUpTo(along3, KORVANE_MAX_CELLS / (n1 * rows))) {
      if (!std::all_of(nodes.begin(), nodes.end(), [&](const TNode& n) { return NamesItsCell(n, n1, n3); }))
        continue;
      if (found)
        return std::nullopt;
      found = TTreeLattice{static_cast<int32_t>(n1), static_cast<int32_t>(rows), static_cast<int32_t>(n3)};
    }
  }
  return found;
}
