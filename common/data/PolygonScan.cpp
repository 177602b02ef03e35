/*
 * Fills a polygon into a byte mask by scanline conversion. First it builds an edge table that
 * lists each non-horizontal edge under the scanline of its upper end. It then walks the scanlines
 * downward, keeping an active edge list sorted by x, and turns the crossings into spans by
 * even-odd or nonzero winding. Each edge's x advances by integer error terms, without floating
 * point. Spans collect in SpanWriter and reach the mask in batches through FillSpans. An
 * allocation failure leaves the mask unchanged.
 */
#include "data/PolygonScan.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

// Coordinates and error terms are kept in 64 bits, so that outlines mapped
// far outside the bitmap (a deep zoom) step without overflow.
struct PolyEdge {
  // Last scanline the edge covers: one above its lower vertex, so the bottom row stays outside.
  std::int64_t yMax;
  std::int64_t x;
  // Decision term that chooses between the steps m and m1 on each scanline.
  std::int64_t d;
  // Whole-pixel step per scanline (dx/dy truncated toward zero); m1 is one pixel further from
  // zero.
  std::int64_t m;
  std::int64_t m1;
  std::int64_t incr1;
  std::int64_t incr2;
  // next and back doubly link the active list; nextWinding chains the edges where the winding
  // count changes between zero and nonzero.
  PolyEdge* next;
  PolyEdge* back;
  PolyEdge* nextWinding;
  // 1 when the edge runs downward from the previous vertex to this one; it then adds 1 to the
  // winding count, otherwise it subtracts 1.
  std::int32_t clockwise;
};

struct PolyScanLine {
  std::int64_t y;
  PolyEdge* edges;
  PolyScanLine* next;
};

constexpr int ScanLinesPerBlock = 25;
constexpr int SpanBufferSize = 200;

struct PolyScanBlock {
  PolyScanLine lines[ScanLinesPerBlock];
  PolyScanBlock* next;
};

struct EdgeTable {
  // Start at the opposite extremes, so the first edge sets both bounds.
  std::int64_t yMin = INT_MAX;
  std::int64_t yMax = INT_MIN;
  // Sentinel ahead of the scanline list, which is kept in ascending y.
  PolyScanLine head{0, nullptr, nullptr};
};

// The scanline records come from a chain of blocks: the first is part of the
// converter, further ones are allocated only for polygons with many vertices.
struct ScanLineStore {
  PolyScanBlock first{};
  PolyScanBlock* current = &first;
  int used = 0;

  PolyScanLine* Take() {
    if (used == ScanLinesPerBlock) {
      auto* block = new (std::nothrow) PolyScanBlock{};
      if (!block)
        return nullptr;
      current->next = block;
      current = block;
      used = 0;
    }
    return &current->lines[used++];
  }
};

void FreeScanlineBlocks(PolyScanBlock* block) {
  while (block) {
    PolyScanBlock* next = block->next;
    delete block;
    block = next;
  }
}

// Keeps the scanline records sorted by y, with one record per y, and each record's edges sorted by
// x. A new edge goes before existing edges with an equal x.
bool InsertEdgeInTable(EdgeTable& table, PolyEdge* edge, std::int64_t y, ScanLineStore& store) {
  PolyScanLine* previous = &table.head;
  PolyScanLine* line = table.head.next;
  while (line && line->y < y) {
    previous = line;
    line = line->next;
  }
  if (!line || line->y > y) {
    PolyScanLine* fresh = store.Take();
    if (!fresh)
      return false;
    fresh->y = y;
    fresh->edges = nullptr;
    fresh->next = line;
    previous->next = fresh;
    line = fresh;
  }
  PolyEdge* before = nullptr;
  PolyEdge* at = line->edges;
  while (at && at->x < edge->x) {
    before = at;
    at = at->next;
  }
  edge->next = at;
  if (before)
    before->next = edge;
  else
    line->edges = edge;
  return true;
}

// Integer stepping of an edge's x from one scanline to the next.
void SetUpStepping(PolyEdge& e, const PolyPoint& top, const PolyPoint& bottom) {
  // dy is never zero, because horizontal edges are skipped, and it is positive because top has the
  // smaller y.
  std::int64_t dy = std::int64_t{bottom.y} - top.y;
  std::int64_t dx = std::int64_t{bottom.x} - top.x;
  e.x = top.x;
  // Example for dx = 5, dy = 2: m = 2, m1 = 3, incr1 = -2, incr2 = 2, d = 2. StepEdge then takes 3
  // (d becomes 0) and then 2 (d becomes 2), so x moves 0, 3, 5.
  e.m = dx / dy;
  if (dx < 0) {
    e.m1 = e.m - 1;
    e.incr1 = -2 * dx + 2 * dy * e.m1;
    e.incr2 = -2 * dx + 2 * dy * e.m;
    e.d = 2 * e.m * dy - 2 * dx - 2 * dy;
  } else {
    e.m1 = e.m + 1;
    e.incr1 = 2 * dx - 2 * dy * e.m1;
    e.incr2 = 2 * dx - 2 * dy * e.m;
    e.d = -2 * e.m * dy + 2 * dx;
  }
}

void StepEdge(PolyEdge& e) {
  // For edges moving right, a tie keeps the short step; for edges moving left, a tie takes the
  // long one.
  bool takeLong = e.m1 > 0 ? e.d > 0 : e.d >= 0;
  if (takeLong) {
    e.x += e.m1;
    e.d += e.incr1;
  } else {
    e.x += e.m;
    e.d += e.incr2;
  }
}

bool BuildEdgeTable(EdgeTable& table, PolyEdge* edges, const PolyPoint* vertices, int count, ScanLineStore& store) {
  if (count < 2)
    return true;
  const PolyPoint* previous = &vertices[count - 1];
  for (int i = 0; i < count; ++i) {
    const PolyPoint* vertex = &vertices[i];
    if (previous->y != vertex->y) {
      // Slots are indexed by the lower-numbered... each edge uses the slot of the vertex it ends
      // at; slots of horizontal edges stay unused and never enter the table.
      PolyEdge& e = edges[i];
      const PolyPoint* top;
      const PolyPoint* bottom;
      if (previous->y > vertex->y) {
        top = vertex;
        bottom = previous;
        e.clockwise = 0;
      } else {
        top = previous;
        bottom = vertex;
        e.clockwise = 1;
      }
      e.yMax = std::int64_t{bottom->y} - 1;
      SetUpStepping(e, *top, *bottom);
      if (!InsertEdgeInTable(table, &e, top->y, store))
        return false;
      table.yMax = std::max<std::int64_t>(table.yMax, previous->y);
      table.yMin = std::min<std::int64_t>(table.yMin, previous->y);
    }
    previous = vertex;
  }
  return true;
}

// Merges a scanline's edges (already in x order) into the active list.
void LoadActiveEdges(PolyEdge* active, PolyEdge* incoming) {
  // The sentinel's x of INT_MIN keeps every edge after it. Because incoming is already in x order,
  // each search resumes where the last one stopped, making this a single merge pass.
  PolyEdge* previous = active;
  active = active->next;
  while (incoming) {
    while (active && active->x < incoming->x) {
      previous = active;
      active = active->next;
    }
    PolyEdge* following = incoming->next;
    incoming->next = active;
    if (active)
      active->back = incoming;
    incoming->back = previous;
    previous->next = incoming;
    previous = incoming;
    incoming = following;
  }
}

// Links the edges where the winding count leaves 0 and where it returns to 0.
void ComputeWindingEdges(PolyEdge* active) {
  // The chain starts at the sentinel and alternates between entering and leaving edges. Example:
  // two nested squares drawn in the same direction give counts 1, 2, 1, 0, so only the first and
  // fourth edges are linked and the inner square leaves no gap.
  PolyEdge* last = active;
  int winding = 0;
  bool outside = true;
  for (PolyEdge* e = active->next; e; e = e->next) {
    winding += e->clockwise ? 1 : -1;
    if ((outside && winding != 0) || (!outside && winding == 0)) {
      last->nextWinding = e;
      last = e;
      outside = !outside;
    }
  }
  last->nextWinding = nullptr;
}

// Insertion sort along the back links after each step, which reorders edges that crossed. The walk
// stops at the sentinel because its x is INT_MIN. The return value tells the winding scan whether
// the list order changed.
bool SortActiveEdges(PolyEdge* active) {
  bool moved = false;
  PolyEdge* e = active->next;
  while (e) {
    PolyEdge* following = e->next;
    PolyEdge* insertAfter = e->back;
    while (insertAfter->x > e->x)
      insertAfter = insertAfter->back;
    if (insertAfter != e->back) {
      // Unlink e, then put it right after insertAfter.
      e->back->next = e->next;
      if (e->next)
        e->next->back = e->back;
      e->next = insertAfter->next;
      e->next->back = e;
      insertAfter->next = e;
      e->back = insertAfter;
      moved = true;
    }
    e = following;
  }
  return moved;
}

class SpanWriter {
public:
  SpanWriter(std::uint8_t* mask, int width, int height, std::uint8_t value)
      : mask(mask), width(width), height(height), value(value) {}

  // Spans are cut to one pixel beyond the mask on either side before they
  // are buffered, which keeps them in 32 bits and writes the same bytes.
  void Add(std::int64_t x, std::int64_t y, std::int64_t w) {
    std::int64_t from = std::max<std::int64_t>(x, -1);
    // FillSpans clips to the mask again, so the extra pixel on each side never reaches a byte.
    std::int64_t to = std::min<std::int64_t>(x + w, std::int64_t{width} + 1);
    if (y < 0 || y >= height || to <= from)
      return;
    spans[count++] = {static_cast<std::int32_t>(from), static_cast<std::int32_t>(y),
                      static_cast<std::int32_t>(to - from)};
    if (count == SpanBufferSize)
      Flush();
  }

  void Flush() {
    FillSpans(mask, width, height, spans, count, value);
    count = 0;
  }

private:
  std::uint8_t* mask;
  int width;
  int height;
  std::uint8_t value;
  PolySpan spans[SpanBufferSize];
  int count = 0;
};

// Steps the edge at *at to the next scanline, or drops it when its last
// scanline is done; returns whether it was dropped. *at moves on, previous
// follows the list.
bool AdvanceEdge(PolyEdge*& at, PolyEdge*& previous, std::int64_t y) {
  // A dropped edge returns true so the winding scan rebuilds its chain, which may still point at
  // that edge.
  if (at->yMax == y) {
    previous->next = at->next;
    at = previous->next;
    if (at)
      at->back = previous;
    return true;
  }
  StepEdge(*at);
  previous = at;
  at = at->next;
  return false;
}

void ScanEvenOdd(const EdgeTable& table, PolyEdge& active, SpanWriter& out) {
  PolyScanLine* line = table.head.next;
  for (std::int64_t y = table.yMin; y < table.yMax; ++y) {
    if (line && line->y == y) {
      LoadActiveEdges(&active, line->edges);
      line = line->next;
    }
    PolyEdge* previous = &active;
    PolyEdge* at = active.next;
    while (at && at->next) {
      // Pairs of consecutive edges bound the spans. The width is right x minus left x, so the
      // right edge's pixel stays unfilled.
      out.Add(at->x, y, at->next->x - at->x);
      AdvanceEdge(at, previous, y);
      AdvanceEdge(at, previous, y);
    }
    // An unpaired last edge still advances to keep its x in step.
    while (at)
      AdvanceEdge(at, previous, y);
    SortActiveEdges(&active);
  }
}

void ScanWinding(const EdgeTable& table, PolyEdge& active, SpanWriter& out) {
  PolyScanLine* line = table.head.next;
  for (std::int64_t y = table.yMin; y < table.yMax; ++y) {
    bool recompute = false;
    if (line && line->y == y) {
      LoadActiveEdges(&active, line->edges);
      ComputeWindingEdges(&active);
      line = line->next;
    }
    PolyEdge* previous = &active;
    PolyEdge* at = active.next;
    PolyEdge* spanStart = active.nextWinding;
    while (at) {
      // Spans run from an entering edge to its paired leaving edge. Every edge up to the leaving
      // one advances, including edges that lie inside the span.
      if (at == spanStart && spanStart->nextWinding) {
        PolyEdge* spanEnd = spanStart->nextWinding;
        out.Add(at->x, y, spanEnd->x - at->x);
        spanStart = spanEnd->nextWinding;
        bool endReached = false;
        while (at && !endReached) {
          endReached = at == spanEnd;
          recompute |= AdvanceEdge(at, previous, y);
        }
      } else {
        recompute |= AdvanceEdge(at, previous, y);
      }
    }
    if (SortActiveEdges(&active) || recompute)
      ComputeWindingEdges(&active);
  }
}

} // namespace

void FillSpans(std::uint8_t* mask, int width, int height, const PolySpan* spans, int count, std::uint8_t value) {
  for (int i = 0; i < count; ++i) {
    const PolySpan& s = spans[i];
    if (s.y < 0 || s.y >= height)
      continue;
    long long from = std::max<long long>(s.x, 0);
    // Arithmetic is done in long long so that x + width and the row offset do not overflow.
    long long to = std::min<long long>(static_cast<long long>(s.x) + s.width, width);
    std::uint8_t* row = mask + static_cast<long long>(s.y) * width;
    for (long long x = from; x < to; ++x)
      row[x] = value;
  }
}

void FillPolygonMask(std::uint8_t* mask, int width, int height, const PolyPoint* vertices, int count,
                     std::uint8_t value, int rule) {
  if (count < 3 || !mask || !vertices)
    return;
  // One edge record per vertex, because each vertex ends at most one edge.
  PolyEdge* edges = new (std::nothrow) PolyEdge[static_cast<size_t>(count)];
  if (!edges)
    return;
  EdgeTable table;
  ScanLineStore store;
  if (BuildEdgeTable(table, edges, vertices, count, store)) {
    PolyEdge active{};
    // Sentinel at the head of the active list; its minimal x stops the backward walks of the merge
    // and the sort.
    active.x = INT_MIN;
    SpanWriter out(mask, width, height, value);
    if (rule == PolyEvenOdd)
      ScanEvenOdd(table, active, out);
    else
      ScanWinding(table, active, out);
    out.Flush();
  }
  // The first block belongs to the store itself, so only the blocks chained after it are freed.
  FreeScanlineBlocks(store.first.next);
  delete[] edges;
}
