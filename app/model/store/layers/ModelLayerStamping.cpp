/*
 * Stamps the electrode and inhomogeneity lists into the GIS's model layers, and tells which layers
 * still hold exactly what the lists would stamp. Each layer is found by its quantity code and
 * turned into a cell volume whose data pointer is the layer's own values. That volume is then
 * handed to StampElectrodes or StampInhomogeneities. For comparison and selective restamping,
 * FreshStamps points the volumes at private buffers instead. LayersHoldingTheirStamps then only
 * compares, and StampChosenLayers copies back just the chosen buffers.
 */
#include "model/store/layers/ModelLayerStamping.h"

#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "model/store/Electrodes.h"
#include "model/store/Inhomogeneities.h"

#include <algorithm>
#include <utility>

// A code held by an array that is not a TGArray3D also gives null through the dynamic_cast.
TGArray3D* FindModelLayer(TGIS& gis, int quantityCode) {
  return dynamic_cast<TGArray3D*>(gis.FindArrayByCode(quantityCode));
}

TCellVolume CellVolumeOf(TGArray3D& layer) {
  TCellVolume v;
  v.nx = layer.GetNX();
  v.ny = layer.GetNY();
  v.nz = layer.GetNZ();
  // A zero or negative count gives the default volume, so no world extent is ever divided by a
  // zero count.
  if (v.nx <= 0 || v.ny <= 0 || v.nz <= 0)
    return TCellVolume{};
  // For example, a world width of 100 over nx 50 gives cells 2 wide.
  v.cx = layer.GetWorldWidth() / v.nx;
  v.cy = layer.GetWorldHeight() / v.ny;
  v.cz = layer.GetWorldDepth() / v.nz;
  // The volume writes straight into the layer's own values unless a caller redirects data.
  v.data = layer.GetVolumeData();
  return v;
}

bool RasterizeElectrodes(TGIS& gis, const std::vector<TElectrodeRecord>& records) {
  TGArray3D* layer = FindModelLayer(gis, kElectrodeLayerCode);
  if (!layer)
    return false;
  const TCellVolume volume = CellVolumeOf(*layer);
  if (volume.Empty())
    return false;
  StampElectrodes(volume, records);
  gis.NotifyChanged();
  return true;
}

namespace {

// The material and charge layers' volumes as the inhomogeneities are stamped
// into them: one geometry for both, the cells of the material layer. False
// when either layer is missing or empty.
bool InhomogeneityVolumes(TGArray3D* materials, TGArray3D* charges, TCellVolume& a, TCellVolume& b) {
  if (!materials || !charges)
    return false;
  a = CellVolumeOf(*materials);
  b = CellVolumeOf(*charges);
  if (a.Empty() || b.Empty())
    return false;
  // With equal counts the charge layer takes the material layer's cell sizes, so both are stamped
  // through one geometry even when their world extents differ; with other counts each keeps its
  // own sizes.
  if (b.nx == a.nx && b.ny == a.ny && b.nz == a.nz) {
    b.cx = a.cx;
    b.cy = a.cy;
    b.cz = a.cz;
  }
  return true;
}

// A layer and what the lists stamp into it, stamped beside it; no values
// where nothing can be stamped.
struct TLayerStamp {
  TGArray3D* layer = nullptr;
  std::vector<double> values;

  // The volume with the stamp's own values in place of the layer's.
  void TakeVolume(TCellVolume& volume) {
    // A zero-filled buffer of Count() cells replaces the layer's data, so stamping leaves the
    // layer untouched; values must not be resized afterwards, since volume.data points into it.
    values.assign(static_cast<size_t>(volume.Count()), 0.0);
    volume.data = values.data();
  }
  bool HeldByLayer() const {
    // Compares values.size() cells read from the layer; an empty buffer (layer missing or empty)
    // never counts as held.
    return !values.empty() && std::equal(values.begin(), values.end(), layer->GetVolumeData());
  }
  void PutIntoLayer() const {
    if (!values.empty())
      std::copy(values.begin(), values.end(), layer->GetVolumeData());
  }
};

struct TFreshStamps {
  TLayerStamp electrodes, materials, charges;
};

TFreshStamps FreshStamps(TGIS& gis, const std::vector<TElectrodeRecord>& electrodes,
                         const std::vector<TInhomogeneityRecord>& inhomogeneities, double backgroundCharge) {
  TFreshStamps fresh;
  fresh.electrodes.layer = FindModelLayer(gis, kElectrodeLayerCode);
  if (fresh.electrodes.layer) {
    TCellVolume volume = CellVolumeOf(*fresh.electrodes.layer);
    if (!volume.Empty()) {
      // Only a usable electrode layer gets a buffer; otherwise values stays empty and HeldByLayer
      // and PutIntoLayer do nothing.
      fresh.electrodes.TakeVolume(volume);
      StampElectrodes(volume, electrodes);
    }
  }
  fresh.materials.layer = FindModelLayer(gis, kMaterialLayerCode);
  fresh.charges.layer = FindModelLayer(gis, kChargeLayerCode);
  TCellVolume a, b;
  // The material and charge buffers are made together or not at all.
  if (InhomogeneityVolumes(fresh.materials.layer, fresh.charges.layer, a, b)) {
    fresh.materials.TakeVolume(a);
    fresh.charges.TakeVolume(b);
    StampInhomogeneities(a, b, inhomogeneities, backgroundCharge);
  }
  return fresh;
}

} // namespace

TStampedLayers LayersHoldingTheirStamps(TGIS& gis, const std::vector<TElectrodeRecord>& electrodes,
                                        const std::vector<TInhomogeneityRecord>& inhomogeneities,
                                        double backgroundCharge) {
  const TFreshStamps fresh = FreshStamps(gis, electrodes, inhomogeneities, backgroundCharge);
  // Everything is stamped into buffers, so no layer changes and the GIS is not notified.
  return {fresh.electrodes.HeldByLayer(), fresh.materials.HeldByLayer(), fresh.charges.HeldByLayer()};
}

void StampChosenLayers(TGIS& gis, const TStampedLayers& chosen, const std::vector<TElectrodeRecord>& electrodes,
                       const std::vector<TInhomogeneityRecord>& inhomogeneities, double backgroundCharge) {
  // Nothing chosen means no stamping and no notification.
  if (!chosen.electrodes && !chosen.materials && !chosen.charges)
    return;
  const TFreshStamps fresh = FreshStamps(gis, electrodes, inhomogeneities, backgroundCharge);
  // The electrode layer is copied without updating its extremes or display range, as
  // RasterizeElectrodes also leaves them.
  if (chosen.electrodes)
    fresh.electrodes.PutIntoLayer();
  for (const auto& [stamp, take] :
       {std::pair{&fresh.materials, chosen.materials}, std::pair{&fresh.charges, chosen.charges}}) {
    if (!take || stamp->values.empty())
      continue;
    stamp->PutIntoLayer();
    stamp->layer->UpdateMinMax();
    stamp->layer->AutoScaleRange();
  }
  gis.NotifyChanged();
}

bool RasterizeInhomogeneities(TGIS& gis, const std::vector<TInhomogeneityRecord>& records, double backgroundCharge) {
  TGArray3D* materials = FindModelLayer(gis, kMaterialLayerCode);
  TGArray3D* charges = FindModelLayer(gis, kChargeLayerCode);
  TCellVolume a, b;
  if (!InhomogeneityVolumes(materials, charges, a, b))
    return false;
  StampInhomogeneities(a, b, records, backgroundCharge);
  // Both layers are non-null here, since InhomogeneityVolumes returned true.
  for (TGArray3D* layer : {materials, charges}) {
    layer->UpdateMinMax();
    layer->AutoScaleRange();
  }
  gis.NotifyChanged();
  return true;
}
