/*
 * Paints one section of the view's data into its RGBA texture with the library's section routines.
 * The texture is copied into a library bitmap of the same size, drawn over, and copied back. A
 * regular grid goes to DrawSection and an irregular mesh to DrawSection_IA.
 */
#include "views3d/CubeMeliscoPainter.h"

#include "views3d/CubeView.h"

#include "melisco.h"

#include <cstring>

namespace {

// A 32-bit top-down bitmap of the library over a copy of the texture: its rows
// are the texture's rows, 4 bytes per pixel without padding.
class TTextureBitmap {
public:
  // CheckBitmapEx allocates the bits. Holds then guards against a failed allocation or padded
  // rows, because CopyIn and CopyOut assume width * height * 4 contiguous bytes.
  TTextureBitmap(int width, int height) {
    InitBitmap(&bm_);
    CheckBitmapEx(width, height, false, &bm_, nullptr, 32, BI_RGB, DIB_RGB_COLORS);
  }
  ~TTextureBitmap() { DeleteBitmap(&bm_); }
  TTextureBitmap(const TTextureBitmap&) = delete;
  TTextureBitmap& operator=(const TTextureBitmap&) = delete;

  TMemBitmap* get() { return &bm_; }
  bool Holds(int width, int height) const {
    return bm_.bits && bm_.width == width && bm_.height == height && bm_.rowPadding == 0;
  }
  void CopyIn(const uint8_t* pixels) { std::memcpy(bm_.bits, pixels, Bytes()); }
  void CopyOut(uint8_t* pixels) const { std::memcpy(pixels, bm_.bits, Bytes()); }

private:
  size_t Bytes() const { return static_cast<size_t>(bm_.width) * bm_.height * 4; }
  TMemBitmap bm_{};
};

} // namespace

void TCubeMeliscoPainter::Paint(const TCubeView& view, int section, const TCubeSectionTexture& layout,
                                uint8_t* pixels) {
  // Without values, or with a section index outside the slots, the pixels are left untouched.
  if (!view.Values || section < 0 || section >= CubeSectionSlots)
    return;
  TTextureBitmap bitmap(layout.width, layout.height);
  if (!bitmap.Holds(layout.width, layout.height))
    return;
  bitmap.CopyIn(pixels);
  const double* matrix = view.SectionMatrices[section];
  const double shift = view.SectionPlanesLocal[section][3];
  // A positive size on all three axes picks the grid; otherwise the view's mesh is used.
  if (view.Nx > 0 && view.Ny > 0 && view.Nz > 0) {
    DrawSection(bitmap.get(), layout.ox, layout.oy, layout.k, view.Values, view.Nx, view.Ny, view.Nz, view.AxisDirX,
                view.AxisDirY, view.AxisDirZ, view.AxisScaleX, view.AxisScaleY, view.AxisScaleZ, matrix, shift,
                &view.DrawSettings);
  } else if (view.MeshSource && view.MeshSource->Mesh()) {
    DrawSection_IA(bitmap.get(), layout.ox, layout.oy, layout.k, view.Values, view.ValueParam, view.MeshSource->Mesh(),
                   view.AxisScaleX, view.AxisScaleY, view.AxisScaleZ, matrix, shift, &view.DrawSettings);
  } else {
    // With neither a grid nor a mesh, the function returns before CopyOut, so the texture keeps
    // its input.
    return;
  }
  bitmap.CopyOut(pixels);
}
