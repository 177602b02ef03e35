/*
 * Keeps one process-wide pointer to the array editor hooks, null until a caller sets one.
 */
#include "gis/ArrayEditors.h"

namespace {
TArrayEditorHooks* installedHooks = nullptr;
}

void SetArrayEditorHooks(TArrayEditorHooks* hooks) { installedHooks = hooks; }

TArrayEditorHooks* GetArrayEditorHooks() { return installedHooks; }
