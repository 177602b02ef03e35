#pragma once
// TMainActions: the menus, tool bars and speed buttons of the main window, and
// the one place that decides which of their items are usable, shown and
// checked. The window connects the items to its commands; this class knows
// nothing of what the commands do.

#include "shell/MainStates.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QMainWindow;
class QMdiArea;
class QMenu;
class QToolBar;

// What the items' enabled states follow.
struct TMainActionState {
  int32_t calcState = CalcNoProject;
  // The kind of the active view window; 0 without one.
  int activeKind = 0;
  int windowCount = 0;
  // Whether a window of the kind can be made; null: none can.
  std::function<bool(int kind)> canCreate;
};

class TMainActions : public QObject {
  Q_OBJECT

public:
  // Builds the menus into the window's menu bar and the tool bars into the
  // window; the window list of "Окна" names the area's windows.
  TMainActions(QMainWindow& window, QMdiArea& area);
  ~TMainActions() override;

  // Enables every item and button by the state.
  void UpdateEnabled(const TMainActionState& state);
  // The calculation buttons and the run item's text by the calculation state.
  void UpdateCalcButtons(int32_t calcState);
  // A pause or stop was asked for: no run button is usable until the model answers.
  void HoldCalcButtons();
  // Shows the items of the extended menu set or those of the student set.
  void ShowExtended(bool extended);
  // The pressed tool buttons by the tool mode.
  void ShowToolMode(int32_t mode);
  // The items of "Панели" checked as their bars are visible.
  void SyncPanelChecks();
  // The drop-down list of the open button; each item carries its path as data.
  void SetRecentProjects(const QStringList& paths);
  // The insert button offers its drop-down menu only while a GIS is open.
  void OfferInsertMenu(bool offer);
  // The "new window" items and the kind of view each makes.
  struct TNewWindowItem {
    QAction* item;
    int kind;
  };
  const QList<TNewWindowItem>& NewWindowItems() const { return FNewWindowItems; }

  QMenu* MFile = nullptr;
  QAction* MINew = nullptr;
  QAction* MIOpen = nullptr;
  QAction* MISave = nullptr;
  QAction* MISaveAs = nullptr;
  QAction* MIAutoSave = nullptr;
  QAction* MISaveClones = nullptr;
  QAction* FileExitItem = nullptr;
  QMenu* Mmodel = nullptr;
  QAction* MIModelParams = nullptr;
  QAction* MIModelParamsStud = nullptr;
  QAction* MIElectrodes = nullptr;
  QAction* MIinhomogeneities = nullptr;
  QAction* MIObjects = nullptr;
  QMenu* MICalcArrayModel = nullptr;
  QAction* MIDefaultArray = nullptr;
  QAction* MIUpdateArrays = nullptr;
  QAction* MIBuildInfo = nullptr;
  QAction* MIBuildArrays = nullptr;
  QMenu* MCalc = nullptr;
  QAction* MIcalcpotential = nullptr;
  QAction* MIrun = nullptr;
  QAction* MIstop = nullptr;
  QAction* MIabort = nullptr;
  QAction* MICalcStatus = nullptr;
  QMenu* MOptions = nullptr;
  QMenu* MPanels = nullptr;
  QAction* MImain = nullptr;
  QAction* MIgis = nullptr;
  QAction* MImodel = nullptr;
  QAction* MIstatus = nullptr;
  QAction* MIOptions = nullptr;
  QMenu* MIData = nullptr;
  QAction* MILoadData = nullptr;
  QAction* MILoadDataNext = nullptr;
  QAction* MILoadDataPrev = nullptr;
  QMenu* MIReport = nullptr;
  QAction* MIReportWord = nullptr;
  QAction* MIReportPrint = nullptr;
  QAction* MIBMPExport = nullptr;
  QAction* MIBMPProjectExport = nullptr;
  QAction* MIBMPSelectExport = nullptr;
  QAction* MIextended = nullptr;
  QMenu* MWindows = nullptr;
  QMenu* MINewWin = nullptr;
  QAction* MINewCubuiqe = nullptr;
  QAction* MINewPlot = nullptr;
  QAction* MINewTreePlot = nullptr;
  QAction* MIDimension = nullptr;
  QAction* MIInfo = nullptr;
  QAction* MICloseWin = nullptr;
  QAction* WindowMinimizeItem = nullptr;
  QAction* WindowArrangeItem = nullptr;
  QAction* WindowCascadeItem = nullptr;
  QAction* WindowTileItem = nullptr;
  QMenu* Help1 = nullptr;
  QAction* MIHelp = nullptr;
  QAction* HelpAboutItem = nullptr;

  QToolBar* TBmain = nullptr;
  QAction* Bopen = nullptr;
  QMenu* PMopen = nullptr;
  QAction* Bsave = nullptr;
  QAction* Bcopy = nullptr;
  QAction* Bzoomin = nullptr;
  QAction* Bzoomout = nullptr;
  QToolBar* TBmodel = nullptr;
  QAction* Bstart = nullptr;
  QAction* Bpause = nullptr;
  QAction* Bstop = nullptr;
  QAction* Babort = nullptr;
  QToolBar* TBnavigator = nullptr;
  QAction* Bloaddataprev10 = nullptr;
  QAction* Bloaddataprev = nullptr;
  QAction* Bloaddatanext = nullptr;
  QAction* Bloaddatanext10 = nullptr;
  QToolBar* TBgis = nullptr;
  QAction* Binspect = nullptr;
  QMenu* PMSelect = nullptr;
  QAction* MPIInspectPoint = nullptr;
  QAction* MPIInspectStruct = nullptr;
  QAction* Bedit = nullptr;
  QMenu* PMEdit = nullptr;
  QAction* PMIEditMoveAll = nullptr;
  QAction* PMIEditMoveNode = nullptr;
  QAction* PMIEditProp = nullptr;
  QAction* Binsert = nullptr;
  QMenu* PMInsert = nullptr;
  QToolBar* TBstatus = nullptr;
  // The flat speed buttons beside the menu bar: they repeat the inspector,
  // insert, editor and zoom buttons.
  QAction* SBInspect = nullptr;
  QAction* SBInsert = nullptr;
  QAction* SBEditObj = nullptr;
  QAction* SBZoomIn = nullptr;
  QAction* SBZoomOut = nullptr;

private:
  void CreateMenus();
  void CreateToolBars();
  void CreateSpeedButtons();
  void ConnectPanels();
  void TogglePanel(QToolBar* bar, QAction* item);
  void BuildWindowList();

  QMainWindow& FWindow;
  QMdiArea& FArea;
  QList<TNewWindowItem> FNewWindowItems;
  QList<QAction*> FWindowListActions;
};
