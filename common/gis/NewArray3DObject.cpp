/*
 * Creates a 3D array object owned by the caller for the given GIS.
 */
#include "gis/BitGIS.h"
#include "gis/GArray3D.h"

std::unique_ptr<TGObj> NewArray3DObject(TGIS* gis) { return std::make_unique<TGArray3D>(gis); }
