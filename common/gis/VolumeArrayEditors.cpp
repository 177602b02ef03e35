/*
 * Holds one process-wide hooks pointer for the volume array editors, null until set.
 */
#include "gis/VolumeArrayEditors.h"

namespace {

TVolumeArrayEditorHooks* installedHooks = nullptr;

} // namespace

// Only the pointer is stored; the caller keeps the hooks object alive while it is installed.
void SetVolumeArrayEditorHooks(TVolumeArrayEditorHooks* hooks) { installedHooks = hooks; }

TVolumeArrayEditorHooks* GetVolumeArrayEditorHooks() { return installedHooks; }
