/*
 * Keeps one process-wide pointer to the editor frame factory, null until one is set.
 */
#include "gis/EditorFrames.h"

namespace {
TEditorFrameFactory* installedFactory = nullptr;
}

void SetEditorFrameFactory(TEditorFrameFactory* factory) { installedFactory = factory; }

TEditorFrameFactory* GetEditorFrameFactory() { return installedFactory; }
