/*
 * Fills and serves the frame registry. Makers keyed by type code build a frame only after the
 * object's dynamic type checks out, and data-window callbacks show modal windows. The typed Create
 * and Edit methods that the factory and hook interfaces require all funnel through CreateFrame or
 * OpenDataWindow, and Create then casts the frame down to the interface wanted. RegisterMapFrames
 * puts in this folder's makers and windows. TFrameRegistryScope installs a registry in the
 * file-level pointer and as the model's factory and hooks for its lifetime, and clears all four
 * again when it ends.
 */
#include "maps/FrameRegistry.h"

#include "gis/GArray3D.h"
#include "gis/GArrayI3D.h"
#include "gis/GMeshSource.h"
#include "gis/GMap.h"
#include "gis/GModelRect.h"
#include "gis/GReper.h"
#include "maps/FormArray3DData.h"
#include "maps/FormArrayData.h"
#include "maps/FormGridInfo.h"
#include "maps/FrameArray.h"
#include "maps/FrameArray3D.h"
#include "maps/FrameArrayI.h"
#include "maps/FrameArrayI3D.h"
#include "maps/FrameMap.h"
#include "maps/FrameMark.h"
#include "maps/FrameReper.h"

namespace {
// Set and cleared only by TFrameRegistryScope; the registry is not owned here.
TFrameRegistry* installedRegistry = nullptr;

// A maker for a frame class whose constructor takes the object of its own type.
template <class Frame, class Object> TFrameRegistry::TFrameMaker PointFrameMaker() {
  return [](TGObj& object, bool fromKeptValues, bool multiple, QWidget* owner) -> TEditorFrame* {
    auto* own = dynamic_cast<Object*>(&object);
    return own ? new Frame(own, fromKeptValues, multiple, owner) : nullptr;
  };
}

// For frames without kept values: fromKeptValues is dropped and the constructor gets only the
// object, multiple and owner.
template <class Frame, class Object> TFrameRegistry::TFrameMaker KeptlessFrameMaker() {
  return [](TGObj& object, bool, bool multiple, QWidget* owner) -> TEditorFrame* {
    auto* own = dynamic_cast<Object*>(&object);
    return own ? new Frame(own, multiple, owner) : nullptr;
  };
}
} // namespace

// Registering a code a second time replaces the earlier maker.
void TFrameRegistry::RegisterFrame(std::int32_t typeCode, TFrameMaker maker) { frames[typeCode] = std::move(maker); }

void TFrameRegistry::RegisterDataWindow(std::int32_t typeCode, TDataWindow window) {
  dataWindows[typeCode] = std::move(window);
}

// The maker is chosen by the object's own type code, not by which typed Create method the caller
// used.
TEditorFrame* TFrameRegistry::CreateFrame(TGObj& object, bool fromKeptValues, bool multiple, QWidget* owner) const {
  auto found = frames.find(object.GetTypeCode());
  return found == frames.end() ? nullptr : found->second(object, fromKeptValues, multiple, owner);
}

bool TFrameRegistry::HasDataWindow(std::int32_t typeCode) const { return dataWindows.count(typeCode) != 0; }

// False both when no window is registered and when the window reports no change.
bool TFrameRegistry::OpenDataWindow(TGObj& object) const {
  auto found = dataWindows.find(object.GetTypeCode());
  return found != dataWindows.end() && found->second(object);
}

// A frame that does not derive from the wanted interface is deleted and null is returned, so
// callers never receive a frame of the wrong kind.
template <class Frame>
Frame* TFrameRegistry::Create(TGObj& object, bool fromKeptValues, bool multiple, QWidget* owner) const {
  TEditorFrame* frame = CreateFrame(object, fromKeptValues, multiple, owner);
  auto* own = dynamic_cast<Frame*>(frame);
  if (!own)
    delete frame;
  return own;
}

TMarkFrame* TFrameRegistry::CreateMarkFrame(TGMark& mark, bool fromKeptValues, bool multiple, QWidget* owner) {
  return Create<TMarkFrame>(mark, fromKeptValues, multiple, owner);
}

TReperFrame* TFrameRegistry::CreateReperFrame(TGReper& reper, bool fromKeptValues, bool multiple, QWidget* owner) {
  return Create<TReperFrame>(reper, fromKeptValues, multiple, owner);
}

// Map and array frames take no kept values, so false is passed for fromKeptValues.
TMapFrame* TFrameRegistry::CreateMapFrame(TGMap& map, bool multiple, QWidget* owner) {
  return Create<TMapFrame>(map, false, multiple, owner);
}

TModelRectFrame* TFrameRegistry::CreateModelRectFrame(TGModelRect& area, bool fromKeptValues, bool multiple,
                                                      QWidget* owner) {
  return Create<TModelRectFrame>(area, fromKeptValues, multiple, owner);
}

TArrayFrame* TFrameRegistry::CreateArrayFrame(TGArray& array, bool multiple, QWidget* owner) {
  return Create<TArrayFrame>(array, false, multiple, owner);
}

TArray3DFrame* TFrameRegistry::CreateArray3DFrame(TGArray3D& array, bool multiple, QWidget* owner) {
  return Create<TArray3DFrame>(array, false, multiple, owner);
}

TArrayIFrame* TFrameRegistry::CreateArrayIFrame(TGArrayI& array, bool multiple, QWidget* owner) {
  return Create<TArrayIFrame>(array, false, multiple, owner);
}

// A triangulated 3D array is handed back through TArrayIFrame, the same interface flat
// triangulated arrays use; its maker builds TFmArrayI3D.
TArrayIFrame* TFrameRegistry::CreateArrayI3DFrame(TGArrayI3D& array, bool multiple, QWidget* owner) {
  return Create<TArrayIFrame>(array, false, multiple, owner);
}

// All four Edit methods only forward to OpenDataWindow, which picks the window by the object's
// type code.
bool TFrameRegistry::EditArrayData(TGArray& array) { return OpenDataWindow(array); }

bool TFrameRegistry::EditArray3DData(TGArray3D& array) { return OpenDataWindow(array); }

bool TFrameRegistry::EditArrayIData(TGArrayI& array) { return OpenDataWindow(array); }

bool TFrameRegistry::EditArrayI3DData(TGArrayI3D& array) { return OpenDataWindow(array); }

void RegisterMapFrames(TFrameRegistry& registry) {
  // Repers and marks take kept values; every other kind here is made without them.
  registry.RegisterFrame(ObjectTypeReper, PointFrameMaker<TFmReper, TGReper>());
  registry.RegisterFrame(ObjectTypeMark, PointFrameMaker<TFmMark, TGMark>());
  registry.RegisterFrame(ObjectTypeMap, KeptlessFrameMaker<TFmMap, TGMap>());
  registry.RegisterFrame(ObjectTypeArray, KeptlessFrameMaker<TFmArray, TGArray>());
  registry.RegisterFrame(ObjectTypeArray3D, KeptlessFrameMaker<TFmArray3D, TGArray3D>());
  registry.RegisterFrame(ObjectTypeArrayI, KeptlessFrameMaker<TFmArrayI, TGArrayI>());
  registry.RegisterFrame(ObjectTypeArrayI3D, KeptlessFrameMaker<TFmArrayI3D, TGArrayI3D>());
  registry.RegisterDataWindow(ObjectTypeArray, [](TGObj& object) {
    auto* array = dynamic_cast<TGArray*>(&object);
    if (!array)
      return false;
    TFArrayData* window = ArrayDataForm();
    window->SetArray(array);
    window->ShowModal();
    // The result is the window's Changed flag, read after the modal window has closed.
    return window->Changed;
  });
  // A triangulated array's data are its mesh: the window lists it with the
  // values the array keeps on it; nothing there changes the array.
  const auto meshWindow = [](TGObj& object) {
    auto* array = dynamic_cast<TGArrayI*>(&object);
    if (!array)
      return false;
    TFGridInfo* window = GridInfoForm();
    window->SetGrid(array->GetMesh(), array);
    window->ShowModal();
    return false;
  };
  // One callback serves both triangulated codes; it casts to TGArrayI, and an object of either
  // code that is not one gets no window.
  registry.RegisterDataWindow(ObjectTypeArrayI, meshWindow);
  registry.RegisterDataWindow(ObjectTypeArrayI3D, meshWindow);
  registry.RegisterDataWindow(ObjectTypeArray3D, [](TGObj& object) {
    auto* array = dynamic_cast<TGArray3D*>(&object);
    if (!array)
      return false;
    TFArray3DData* window = Array3DDataForm();
    window->SetArray(array);
    window->ShowModal();
    return window->Changed;
  });
}

// Null outside any TFrameRegistryScope.
TFrameRegistry* GetFrameRegistry() { return installedRegistry; }

TFrameRegistryScope::TFrameRegistryScope(TFrameRegistry& registry) {
  // Scopes do not nest: a second scope replaces the first's registry, and whichever is destroyed
  // first clears all four settings.
  installedRegistry = &registry;
  SetEditorFrameFactory(&registry);
  SetArrayEditorHooks(&registry);
  SetVolumeArrayEditorHooks(&registry);
}

TFrameRegistryScope::~TFrameRegistryScope() {
  installedRegistry = nullptr;
  SetEditorFrameFactory(nullptr);
  SetArrayEditorHooks(nullptr);
  SetVolumeArrayEditorHooks(nullptr);
}
