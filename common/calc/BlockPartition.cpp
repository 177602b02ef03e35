/*
 * Cuts a rectangle into a quadtree of blocks and tells each block which points its local fit uses.
 * The constructor numbers every point and splits the rect until each leaf holds at most splitLimit
 * data points; output points go with them but do not count. It then links each block to every
 * block it touches. Gather joins a block with those neighbours, adds a second ring around
 * neighbours that have too few data, and weights each gathered output by its distance from the
 * block. xs_ and ys_ refer to the caller's vectors, which must outlive the partition.
 */
#include "calc/BlockPartition.h"

#include <algorithm>

TBlockPartition::TBlockPartition(const double* rect, const std::vector<double>& xs, const std::vector<double>& ys,
                                 int dataCount, int splitLimit)
    : xs_(xs), ys_(ys), dataCount_(dataCount), splitLimit_(std::max(splitLimit, 1)) {
  std::vector<int> all(xs.size());
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<int>(i);
  Split(rect[0], rect[1], rect[2], rect[3], std::move(all), 0);
  LinkNeighbours();
}

void TBlockPartition::Split(double x0, double x1, double y0, double y1, std::vector<int> points, int depth) {
  const auto data = std::count_if(points.begin(), points.end(), [this](int p) { return IsData(p); });
  if (data <= splitLimit_ || depth >= MaxDepth) {
    // Leaves may be empty. Point lists stay in increasing order because splitting only filters the
    // initial 0..N-1 list.
    blocks_.push_back(Block{x0, x1, y0, y1, std::move(points), {}});
    return;
  }
  const double xm = (x0 + x1) / 2;
  const double ym = (y0 + y1) / 2;
  // Quadrant order: left-bottom, left-top, right-bottom, right-top; a point
  // on a midline goes left or down.
  std::vector<int> quadrant[4];
  for (int p : points) {
    // The comparisons route points outside the rect as well, so those points end up in the
    // outermost blocks.
    const int right = xs_[p] > xm ? 2 : 0;
    const int up = ys_[p] > ym ? 1 : 0;
    quadrant[right + up].push_back(p);
  }
  points.clear();
  // Releases the parent's storage before recursing, since the quadrant lists now hold its points.
  points.shrink_to_fit();
  Split(x0, xm, y0, ym, std::move(quadrant[0]), depth + 1);
  Split(x0, xm, ym, y1, std::move(quadrant[1]), depth + 1);
  Split(xm, x1, y0, ym, std::move(quadrant[2]), depth + 1);
  Split(xm, x1, ym, y1, std::move(quadrant[3]), depth + 1);
}

bool TBlockPartition::Touch(const Block& a, const Block& b) {
  // Exact equality works because sibling blocks share one computed midpoint. The <= overlap tests
  // also accept blocks that meet only at a corner, so diagonal blocks count as neighbours.
  const bool sideBySide = (a.x1 == b.x0 || b.x1 == a.x0) && a.y0 <= b.y1 && b.y0 <= a.y1;
  const bool stacked = (a.y1 == b.y0 || b.y1 == a.y0) && a.x0 <= b.x1 && b.x0 <= a.x1;
  return sideBySide || stacked;
}

void TBlockPartition::LinkNeighbours() {
  const int count = BlockCount();
  // Each pair is tested once per direction. Because j ascends, each list comes out sorted, and i
  // == j puts every block in its own list.
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < count; ++j) {
      if (i == j || Touch(blocks_[i], blocks_[j]))
        blocks_[i].neighbours.push_back(j);
    }
  }
}

int TBlockPartition::AddPoints(int block, std::vector<int>& data, std::vector<int>* outputs) const {
  int added = 0;
  for (int p : blocks_[block].points) {
    if (IsData(p)) {
      data.push_back(p);
      ++added;
    } else if (outputs) {
      outputs->push_back(p);
    }
  }
  return added;
}

double TBlockPartition::Weight(const Block& block, int point) const {
  // The weight falls with the square of the distance from the block,
  // measured in block sizes; a degenerate block has no fall-off on that axis.
  double weight = 1;
  const double width = block.x1 - block.x0;
  const double height = block.y1 - block.y0;
  const double x = xs_[point];
  const double y = ys_[point];
  if (width > 0 && (x < block.x0 || x > block.x1)) {
    const double u = (x < block.x0 ? block.x0 - x : x - block.x1) / width;
    // Example: a point half a block width to the right gives u = 0.5 and a weight of 1 / (1 + 16 *
    // 0.25) = 0.2. A point inside the block or on its edge keeps weight 1.
    weight /= 1 + 16 * u * u;
  }
  if (height > 0 && (y < block.y0 || y > block.y1)) {
    const double v = (y < block.y0 ? block.y0 - y : y - block.y1) / height;
    weight /= 1 + 16 * v * v;
  }
  return weight;
}

void TBlockPartition::Gather(int k, int neighbourMinimum, std::vector<int>& data, std::vector<int>& outputs,
                             std::vector<double>& weights) const {
  data.clear();
  outputs.clear();
  weights.clear();
  const Block& own = blocks_[k];
  // Marking the block and its direct neighbours first ensures the second ring never repeats their
  // points.
  std::vector<char> taken(blocks_.size(), 0);
  for (int b : own.neighbours)
    taken[b] = 1;
  AddPoints(k, data, &outputs);
  for (int b : own.neighbours) {
    if (b == k)
      continue;
    // A neighbour's output points are gathered as well, so an output near a block boundary gets
    // estimates from several blocks, weighted down by distance.
    if (AddPoints(b, data, &outputs) >= neighbourMinimum)
      continue;
    // A sparse neighbour borrows the data of its own neighbours so that the
    // local fit still sees enough points on that side.
    for (int c : blocks_[b].neighbours) {
      if (taken[c])
        continue;
      taken[c] = 1;
      // Second-ring blocks contribute only data; this block makes no estimate for their output
      // points.
      AddPoints(c, data, nullptr);
    }
  }
  weights.reserve(outputs.size());
  for (int o : outputs)
    weights.push_back(Weight(own, o));
}
