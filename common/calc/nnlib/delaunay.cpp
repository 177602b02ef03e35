/*
 * Triangulates the caller's points with triangulate and copies the triangles, neighbours and edges
 * into a delaunay record. The record points at the caller's array instead of holding its own copy.
 * Each triangle also gets its circumcircle, and each point gets the list of triangles that use it.
 * On this data two queries run. delaunay_locate_point walks across neighbours from a start
 * triangle. delaunay_find_circles flood-fills over triangles that share vertices. The flood fill
 * keeps its stacks, flags and last start triangle in the record, so calls on one record share that
 * state.
 */
#include "calc/nnlib/delaunay.h"

#include "calc/nnlib/triangle.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

template <typename T> T* AllocateZeroed(size_t count) {
  if (count == 0)
    return nullptr;
  T* memory = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (!memory)
    throw std::bad_alloc();
  return memory;
}

void ReleaseOutput(triangulateio& io) {
  trifree(io.pointlist);
  trifree(io.trianglelist);
  trifree(io.neighborlist);
  trifree(io.edgelist);
  trifree(io.segmentlist);
  trifree(io.holelist);
}

// Triangle ids are later used as indices into the caller's points, so the output must keep the
// same number of points. Its last point must also equal the input's last point. A triangulation
// that added or dropped points fails this check.
bool KeepsPoints(const triangulateio& out, int n, const point* points) {
  return out.numberofpoints == n && out.pointlist && out.pointlist[2 * n - 2] == points[n - 1].x &&
         out.pointlist[2 * n - 1] == points[n - 1].y;
}

// Works in two passes over the triangles. The first pass counts the triangles at each vertex and
// sizes each list. The counts are then reset to 0 and reused as write cursors in the second pass,
// so they end equal to the first counts.
void FillPointTriangles(delaunay* d) {
  d->n_point_triangles = AllocateZeroed<int>(d->npoints);
  d->point_triangles = AllocateZeroed<int*>(d->npoints);
  for (int t = 0; t < d->ntriangles; ++t)
    for (int v : d->triangles[t].vids)
      ++d->n_point_triangles[v];
  for (int i = 0; i < d->npoints; ++i) {
    d->point_triangles[i] = AllocateZeroed<int>(d->n_point_triangles[i]);
    d->n_point_triangles[i] = 0;
  }
  for (int t = 0; t < d->ntriangles; ++t) {
    for (int v : d->triangles[t].vids)
      d->point_triangles[v][d->n_point_triangles[v]++] = t;
  }
}

// The cross product of (a - p) and (b - p) is negative when p lies strictly right of the directed
// line a to b. With counter-clockwise triangles, a point on an edge is therefore not right of it.
bool StrictlyRight(const point* p, const point* a, const point* b) {
  return (a->x - p->x) * (b->y - p->y) < (b->x - p->x) * (a->y - p->y);
}

// The point is inside when it is not strictly right of any edge, so points on an edge or vertex
// count as inside.
bool Inside(const delaunay* d, int t, const point* p) {
  const int* v = d->triangles[t].vids;
  for (int k = 0; k < 3; ++k)
    if (StrictlyRight(p, &d->points[v[k]], &d->points[v[(k + 1) % 3]]))
      return false;
  return true;
}

} // namespace

delaunay* delaunay_triangulate(int n, point* points, int ns, int* segments, int nh, double* holes) {
  if (n <= 0 || !points)
    return nullptr;
  triangulateio in{}, out{};
  in.numberofpoints = n;
  in.pointlist = AllocateZeroed<double>(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    in.pointlist[2 * i] = points[i].x;
    in.pointlist[2 * i + 1] = points[i].y;
  }
  in.numberofsegments = ns > 0 ? ns : 0;
  in.segmentlist = ns > 0 ? segments : nullptr;
  in.numberofholes = nh > 0 ? nh : 0;
  in.holelist = nh > 0 ? holes : nullptr;
  // z makes the indices start at 0, and e and n request the edge and neighbour lists read below.
  const char* switches = ns > 0 ? "peznCQ" : "eznCQ";
  const int status = triangulate(switches, &in, &out, nullptr);
  std::free(in.pointlist);
  if (status != 0 || !KeepsPoints(out, n, points)) {
    ReleaseOutput(out);
    return nullptr;
  }

  // The box filled in the loop below lets delaunay_locate_point reject far points without walking.
  delaunay* d = AllocateZeroed<delaunay>(1);
  d->npoints = n;
  d->points = points;
  d->xmin = DBL_MAX;
  d->xmax = -DBL_MAX;
  d->ymin = DBL_MAX;
  d->ymax = -DBL_MAX;
  for (int i = 0; i < n; ++i) {
    if (points[i].x < d->xmin)
      d->xmin = points[i].x;
    if (points[i].x > d->xmax)
      d->xmax = points[i].x;
    if (points[i].y < d->ymin)
      d->ymin = points[i].y;
    if (points[i].y > d->ymax)
      d->ymax = points[i].y;
  }
  d->ntriangles = out.numberoftriangles;
  d->triangles = AllocateZeroed<triangle>(d->ntriangles);
  d->neighbours = AllocateZeroed<triangle_neighbours>(d->ntriangles);
  d->circles = AllocateZeroed<circle>(d->ntriangles);
  d->flags = AllocateZeroed<int>(d->ntriangles);
  for (int t = 0; t < d->ntriangles; ++t) {
    for (int k = 0; k < 3; ++k) {
      d->triangles[t].vids[k] = out.trianglelist[3 * t + k];
      d->neighbours[t].tids[k] = out.neighborlist[3 * t + k];
    }
    const int* v = d->triangles[t].vids;
    circle_through_points(&d->circles[t], &points[v[0]], &points[v[1]], &points[v[2]]);
  }
  // Must run after the triangles are copied, because it reads their vertex ids.
  FillPointTriangles(d);
  d->nedges = out.numberofedges;
  d->edges = AllocateZeroed<int>(2 * static_cast<size_t>(d->nedges));
  if (d->nedges)
    std::memcpy(d->edges, out.edgelist, 2 * static_cast<size_t>(d->nedges) * sizeof(int));
  d->first_id = -1;
  ReleaseOutput(out);
  return d;
}

void delaunay_free(delaunay* d) {
  if (!d)
    return;
  for (int i = 0; i < d->npoints; ++i)
    std::free(d->point_triangles[i]);
  std::free(d->point_triangles);
  std::free(d->n_point_triangles);
  std::free(d->triangles);
  std::free(d->neighbours);
  std::free(d->circles);
  std::free(d->flags);
  std::free(d->edges);
  istack_destroy(d->t_in);
  istack_destroy(d->t_out);
  std::free(d);
}

int delaunay_locate_point(delaunay* d, const point* p, int id) {
  if (d->ntriangles == 0 || p->x < d->xmin || p->x > d->xmax || p->y < d->ymin || p->y > d->ymax)
    return -1;
  if (id < 0 || id >= d->ntriangles)
    id = 0;
  // The walk ends in a Delaunay triangulation; rounding could still make it
  // circle, so after as many steps as there are triangles we scan instead.
  for (int steps = 0; steps <= d->ntriangles; ++steps) {
    // -2 marks "inside this triangle". It is kept apart from -1, the neighbour id across the hull.
    const int* v = d->triangles[id].vids;
    int next = -2;
    for (int k = 0; k < 3; ++k) {
      if (StrictlyRight(p, &d->points[v[k]], &d->points[v[(k + 1) % 3]])) {
        // Edge v[k] to v[k+1] lies opposite vertex v[(k+2)%3], so that neighbour is the triangle
        // across the edge p is beyond.
        next = d->neighbours[id].tids[(k + 2) % 3];
        break;
      }
    }
    if (next == -2)
      return id;
    // Crossing a hull edge means p is outside the triangulation, even inside the bounding box.
    if (next < 0)
      return -1;
    id = next;
  }
  for (int t = 0; t < d->ntriangles; ++t)
    if (Inside(d, t, p))
      return t;
  return -1;
}

void delaunay_find_circles(delaunay* d, const point* p, int* n, int** ids) {
  if (!d->t_in) {
    d->t_in = istack_create();
    d->t_out = istack_create();
  }
  // Tries start triangles in order: the cached first_id, the located triangle, then the previous
  // results, then every triangle. Any triangle whose circumcircle holds p will do as a seed.
  int start = -1;
  if (d->first_id >= 0 && d->first_id < d->ntriangles && circle_contains(&d->circles[d->first_id], p)) {
    start = d->first_id;
  } else {
    const int located = delaunay_locate_point(d, p, d->first_id);
    if (located >= 0 && circle_contains(&d->circles[located], p))
      start = located;
    // Reads the previous call's results, so it must run before t_out is reset below.
    for (int i = 0; start < 0 && i < d->t_out->n; ++i)
      if (circle_contains(&d->circles[d->t_out->v[i]], p))
        start = d->t_out->v[i];
    for (int t = 0; start < 0 && t < d->ntriangles; ++t)
      if (circle_contains(&d->circles[t], p))
        start = t;
  }
  istack_reset(d->t_in);
  istack_reset(d->t_out);
  d->first_id = start;
  if (start >= 0) {
    // Flags mark triangles already queued, so no triangle is pushed twice.
    istack_push(d->t_in, start);
    d->flags[start] = 1;
    while (d->t_in->n > 0) {
      const int t = istack_pop(d->t_in);
      // A popped triangle whose circle misses p is dropped, and the fill does not spread from it.
      if (!circle_contains(&d->circles[t], p))
        continue;
      istack_push(d->t_out, t);
      for (int v : d->triangles[t].vids) {
        // Spreads to every triangle sharing a vertex, not only an edge, using the per-point lists.
        for (int k = 0; k < d->n_point_triangles[v]; ++k) {
          const int u = d->point_triangles[v][k];
          if (!d->flags[u]) {
            d->flags[u] = 1;
            istack_push(d->t_in, u);
          }
        }
      }
    }
  }
  *n = d->t_out->n;
  *ids = d->t_out->v;
}
