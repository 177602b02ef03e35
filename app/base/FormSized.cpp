/*
 * A dialog that keeps its placement in the settings group "Windows" under its form name. The
 * placement is computed once, by RestorePlacement or by the first show, whichever comes first. It
 * is written back on destruction together with whether the dialog was shown. A dialog with no
 * stored position that asks for its design position is centred over the main window when it is
 * first shown.
 */
#include "base/FormSized.h"

#include "base/PlaceBeside.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShowEvent>

namespace {

const char* const WindowsGroup = "Windows";

} // namespace

TFSized::TFSized(QWidget* owner, const QString& formName, const TSizedDefaults& defaults)
    : QDialog(owner), FFormName(formName), FDefaults(defaults) {
  setObjectName(formName);
  // Dialogs live for the whole run; closing one must never end the program.
  setAttribute(Qt::WA_QuitOnClose, false);
  // The design size: ComputePlacement takes geometry() as the design.
  resize(411, 392);
}

// Writes the last placement of the run when the dialog is destroyed.
TFSized::~TFSized() { StorePlacement(); }

TSizedPlacement TFSized::ComputePlacement(bool visible) {
  TSizedDesign design;
  design.geometry = geometry();
  design.visible = visible;
  design.state = windowState();
  // Sizeable only when the minimum and maximum sizes differ.
  design.sizeable = minimumSize() != maximumSize();
  // A value of another type is as good as none.
  const QString stored =
      TSettingsGuard::Read([this] { return RegReadSetting(FFormName, QString(), WindowsGroup); }, QString());
  int numbers[11];
  // Design position is used only when the stored text gives fewer than two numbers and both
  // default coordinates ask for it. For example, an empty setting gives 0 numbers.
  FDesignPosition = ParseSizedNumbers(stored, numbers) < 2 && FDefaults.left == TSizedDefaults::DesignPosition &&
                    FDefaults.top == TSizedDefaults::DesignPosition;
  return ComputeSizedPlacement(stored, FDefaults, design);
}

void TFSized::ApplyPlacement(const TWindowPlacement& placement) {
  SetWindowPlacement(this, placement);
  // Placed nowhere in particular yet: the first show puts it over the main window.
  if (FDesignPosition)
    setAttribute(Qt::WA_Moved, false);
}

void TFSized::CentreOverMainWindow() {
  // The parent's top-level window comes first. Otherwise the first visible QMainWindow found among
  // the top-level widgets is used, and the !over test stops later ones from replacing it.
  QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
  for (QWidget* each : QApplication::topLevelWidgets())
    if (!over && each != this && each->isVisible() && qobject_cast<QMainWindow*>(each))
      over = each;
  // With nothing to centre over, the dialog stays where it is.
  if (!over)
    return;
  QRect placed = frameGeometry();
  placed.moveCenter(over->frameGeometry().center());
  // The centred rectangle is kept within the free area of that window's screen.
  if (const QScreen* screen = over->screen())
    placed.moveTopLeft(KeptOnScreen(placed.topLeft(), placed.size(), screen->availableGeometry()));
  move(placed.topLeft());
}

void TFSized::RestorePlacement() {
  // Only the first call applies the stored placement. Later calls, and showEvent, leave the
  // placement alone.
  if (FRestored)
    return;
  FRestored = true;
  TSizedPlacement placed = ComputePlacement(isVisible());
  FPlacement = placed.placement;
  TWindowPlacement applied = FPlacement;
  if (!placed.shown)
    applied.showCmd = ShowHide;
  ApplyPlacement(applied);
  FShown = placed.shown;
}

void TFSized::StorePlacement() {
  // Refreshed from the window itself, so what is written is the current position.
  FPlacement = GetWindowPlacement(this);
  // Losing a window position is no reason to stop the program.
  TSettingsGuard::Write([this] { RegWriteSetting(FFormName, SizedPlacementText(FPlacement, FShown), WindowsGroup); });
}

void TFSized::showEvent(QShowEvent* event) {
  if (!FRestored) {
    // Placed only now: the caller decides the visibility.
    FRestored = true;
    FPlacement = ComputePlacement(true).placement;
    setGeometry(FPlacement.NormalRect());
    if (FDesignPosition)
      setAttribute(Qt::WA_Moved, false);
  }
  // A dialog nobody has moved is centred. After that the design position is used up, so later
  // shows keep their position.
  if (!testAttribute(Qt::WA_Moved)) {
    CentreOverMainWindow();
    FDesignPosition = false;
  }
  // FShown follows visibility and is stored with the placement.
  FShown = true;
  QDialog::showEvent(event);
}

void TFSized::hideEvent(QHideEvent* event) {
  FShown = false;
  QDialog::hideEvent(event);
}
