#pragma once
// The potential's section in a window of its own, opened as the student does:
// the 3D view's popup, the potential as its array, "В отдельном окне".

#include "support/ShellTestSupport.h"

#include "gis/GIS.h"
#include "gis/GObj.h"
#include "shell/FormMain.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FrameCubuiqe.h"

#include <QAction>
#include <QMenu>

inline void OpenPotentialSection(TFMain& main, TFBit3DView& cube) {
  emit cube.Viewer->PopupMenu()->aboutToShow();
  const int32_t potential = main.Gis()->FindArrayByCode(20001)->GetId();
  for (QAction* item : cube.PMIArrays->actions())
    if (item->data().toInt() == potential)
      item->trigger();
  cube.PMISectionView->trigger();
  ProcessPostedEvents();
}
