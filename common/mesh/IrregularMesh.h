/*
 * The irregular mesh record: a triangulated plane mesh, optionally extruded
 * into layers of prisms. The program's triangulated arrays, its 3D views and
 * the drawing library all read it field by field, so the fields keep this
 * order, with natural alignment and 64-bit pointers.
 */
#ifndef KESTOVAR_MESH_IRREGULARMESH_H
#define KESTOVAR_MESH_IRREGULARMESH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Triangulated plane mesh, optionally extruded into layers of prisms. Only the
 * fields that the arrays, the views and this library read are declared; what
 * else the mesh source needs to build the mesh it keeps in its own object.
 * Node coordinates are relative to the GIS.
 */
typedef struct TIrregularMesh {
  char** layerNames; /* entry L + 1 names prism layer L */
  int32_t nodeCount; /* plane nodes */
  int32_t triangleCount;
  double* nodeXY;     /* x, y of node n at 2n, 2n + 1 */
  int32_t* triangles; /* three node indices per triangle */
  int32_t layerCount;
  int32_t* nodeColumns;     /* nodeCount + 1 entries; the last is the number of 3D nodes */
  double* nodeZ;            /* z of every 3D node */
  int32_t* prismRanges;     /* prisms of triangle t: q[t] .. q[t + 1] - 1 */
  int32_t* prismNodes;      /* six 3D nodes per prism: roof face, then sole face */
  int32_t* surfacePrisms;   /* 2 * (L * triangleCount + t) (+1): prism of surface; -1 absent */
  double* prismPlanes;      /* six per prism: roof (a, b, c), sole (a, b, c), z = a x + b y + c */
  double* triangleMatrices; /* nine per triangle: vertex weights as linear functions of x, y */
  double minX, minY, minZ;
  double maxX, maxY, maxZ;
  int32_t bucketColumns;
  int32_t bucketRows;
  int32_t*** bucketLists; /* [column][row] -> triangle indices */
  int32_t** bucketCounts; /* [column][row] */
  double invBucketWidth;  /* buckets per unit of x; origin at (minX, minY) */
  double invBucketHeight;
} TIrregularMesh;

#ifdef __cplusplus
}
#endif

#endif
