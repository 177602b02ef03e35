#pragma once

// The "no value" mark of the mesh helpers and of the drawing library that
// folds them in: a value, a pixel or a result without one holds it.
inline constexpr double MeshNoValue = 1e300;
