/*
 * Builds the main window's menus, tool bars and the row of speed buttons beside the menu bar, and
 * later switches their items on, off, shown or checked from what the window passes in. The
 * constructor's creation steps depend on one another: the speed buttons copy icons from tool bar
 * actions, and the panel toggles use menus and bars made before them. UpdateEnabled sets enabled
 * states from the calculation state, the window count, the active kind and which kinds can be
 * made, and it ends in UpdateCalcButtons. The window list under "Окна" and the checks of the
 * panels menu are rebuilt each time their menu opens.
 */
#include "shell/actions/MainActions.h"

#include "base/Utf8Text.h"
#include "base/WindowKind.h"
#include "shell/ToolIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// Appends an item whose object name matches the field it is stored in; the menu owns the new
// action.
QAction* AddItem(QMenu* menu, const char* name, const char* caption) {
  QAction* action = menu->addAction(Text(caption));
  action->setObjectName(name);
  return action;
}

// Only creates the menu with its parent as owner; the caller must still attach it with addMenu to
// a menu bar or to a parent menu.
QMenu* AddSubmenu(QWidget* parent, const char* name, const char* caption) {
  auto* menu = new QMenu(Text(caption), parent);
  menu->setObjectName(name);
  return menu;
}

// The hint is used as the text, the tool tip and the status tip alike.
QAction* AddButton(QToolBar* bar, const char* name, const QIcon& icon, const char* hint) {
  QAction* action = bar->addAction(WithFaintDisabledState(icon), Text(hint));
  action->setObjectName(name);
  action->setToolTip(Text(hint));
  action->setStatusTip(Text(hint));
  return action;
}

// Takes the icon from the bar's own style.
QAction* AddButton(QToolBar* bar, const char* name, QStyle::StandardPixmap icon, const char* hint) {
  return AddButton(bar, name, bar->style()->standardIcon(icon), hint);
}

QToolBar* AddToolBar(QMainWindow& window, const char* name, const char* caption) {
  QToolBar* bar = window.addToolBar(Text(caption));
  bar->setObjectName(name);
  return bar;
}

// Every pointer in the list must already exist, so this is usable only after the creation steps
// have run.
void SetEnabled(std::initializer_list<QAction*> items, bool enabled) {
  for (QAction* item : items)
    item->setEnabled(enabled);
}

} // namespace

TMainActions::TMainActions(QMainWindow& window, QMdiArea& area) : FWindow(window), FArea(area) {
  // CreateSpeedButtons reads the icons of actions that CreateToolBars makes, and ConnectPanels
  // uses the panel items and bars made by the first two steps, so this order must be kept.
  setObjectName("MainActions");
  CreateMenus();
  CreateToolBars();
  CreateSpeedButtons();
  ConnectPanels();
}

TMainActions::~TMainActions() = default;

void TMainActions::CreateMenus() {
  QWidget* owner = &FWindow;
  // The top-level menus are put on the menu bar only at the end of this method, in one pass.
  MFile = AddSubmenu(owner, "MFile", "&Файл");
  MINew = AddItem(MFile, "MINew", "&Новый проект ...");
  MIOpen = AddItem(MFile, "MIOpen", "&Открыть ...");
  MISave = AddItem(MFile, "MISave", "&Сохранить");
  MISaveAs = AddItem(MFile, "MISaveAs", "Сохранить  &как ...");
  MIAutoSave = AddItem(MFile, "MIAutoSave", "Сохранить расчет");
  MISaveClones = AddItem(MFile, "MISaveClones", "Сохранить клоны ...");
  // The item is hidden, but UpdateEnabled still switches its enabled state like the other save
  // items.
  MISaveClones->setVisible(false);
  MFile->addSeparator();
  FileExitItem = AddItem(MFile, "FileExitItem", "&Выход");

  Mmodel = AddSubmenu(owner, "Mmodel", "Модель");
  MIModelParams = AddItem(Mmodel, "MIModelParams", "Параметры модели ...");
  // Same caption as MIModelParams; ShowExtended shows exactly one of the two.
  MIModelParamsStud = AddItem(Mmodel, "MIModelParamsStud", "Параметры модели ...");
  MIElectrodes = AddItem(Mmodel, "MIElectrodes", "Электроды ...");
  MIinhomogeneities = AddItem(Mmodel, "MIinhomogeneities", "Неоднородности ...");
  MIObjects = AddItem(Mmodel, "MIObjects", "Редактировать ...");
  MIObjects->setStatusTip(Text("Просмотр объктов полигона и их свойств"));
  // This submenu appears under "Модель" only through the addMenu call after its items.
  MICalcArrayModel = AddSubmenu(Mmodel, "MICalcArrayModel", "Массивы");
  MIDefaultArray = AddItem(MICalcArrayModel, "MIDefaultArray", "Все значения по умолчанию");
  MIUpdateArrays = AddItem(MICalcArrayModel, "MIUpdateArrays", "Перегрузить из модели");
  MIBuildInfo = AddItem(MICalcArrayModel, "MIBuildInfo", "Рассчитать информационные");
  MIBuildArrays = AddItem(MICalcArrayModel, "MIBuildArrays", "Генерация входных массивов");
  // Shown: the input arrays are built from their known values only here.
  Mmodel->addMenu(MICalcArrayModel);

  MCalc = AddSubmenu(owner, "MCalc", "Расчет");
  MIcalcpotential = AddItem(MCalc, "MIcalcpotential", "Потенциал");
  MIrun = AddItem(MCalc, "MIrun", "Запуск");
  MIstop = AddItem(MCalc, "MIstop", "Завершение");
  MIabort = AddItem(MCalc, "MIabort", "Сброс");
  MCalc->addSeparator();
  MICalcStatus = AddItem(MCalc, "MICalcStatus", "Статус ...");

  MOptions = AddSubmenu(owner, "MOptions", "Инструменты");
  MPanels = AddSubmenu(MOptions, "MPanels", "Панели");
  MImain = AddItem(MPanels, "MImain", "Основная");
  MIgis = AddItem(MPanels, "MIgis", "Редактирование");
  // Hidden like TBgis, which starts hidden as well; SyncPanelChecks still keeps its check.
  MIgis->setVisible(false);
  MImodel = AddItem(MPanels, "MImodel", "Модель");
  MIstatus = AddItem(MPanels, "MIstatus", "Статус");
  // The check of each panel item is kept equal to whether its bar is visible, by TogglePanel and
  // by SyncPanelChecks.
  for (QAction* item : {MImain, MIgis, MImodel, MIstatus})
    item->setCheckable(true);
  MOptions->addMenu(MPanels);
  MIOptions = AddItem(MOptions, "MIOptions", "Настройки ...");
  MIOptions->setStatusTip(Text("Насройка параметров интерфейса"));
  MIData = AddSubmenu(MOptions, "MIData", "Результаты");
  MILoadData = AddItem(MIData, "MILoadData", "Открыть данные ...");
  MILoadDataNext = AddItem(MIData, "MILoadDataNext", "Следующие данные");
  MILoadDataPrev = AddItem(MIData, "MILoadDataPrev", "Предыдущие данные");
  MOptions->addMenu(MIData);
  MIReport = AddSubmenu(MOptions, "MIReport", "Отчет");
  MIReportWord = AddItem(MIReport, "MIReportWord", "Просмотр ...");
  MIReportPrint = AddItem(MIReport, "MIReportPrint", "Печать ...");
  MOptions->addMenu(MIReport);
  QMenu* bmpExport = AddSubmenu(MOptions, "MIBMPExport", "Экспорт изображений");
  // For this submenu the field holds its menu action rather than the menu, so ShowExtended can
  // hide the whole export submenu by hiding that one action.
  MIBMPExport = bmpExport->menuAction();
  MIBMPProjectExport = AddItem(bmpExport, "MIBMPProjectExport", "Весь рассчет");
  MIBMPSelectExport = AddItem(bmpExport, "MIBMPSelectExport", "Выбрать файлы");
  MOptions->addMenu(bmpExport);
  MOptions->addSeparator();
  MIextended = AddItem(MOptions, "MIextended", "Расширенная модель");
  // ShowExtended sets this check from outside; nothing in this file connects its trigger.
  MIextended->setCheckable(true);

  MWindows = AddSubmenu(owner, "MWindows", "&Окна");
  MINewWin = AddSubmenu(MWindows, "MINewWin", "&Новое окно");
  MINewCubuiqe = AddItem(MINewWin, "MINewCubuiqe", "Объем");
  MINewPlot = AddItem(MINewWin, "MINewPlot", "Вр. график");
  MINewTreePlot = AddItem(MINewWin, "MINewTreePlot", "Каналы");
  MIDimension = AddItem(MINewWin, "MIDimension", "Размерность");
  MIInfo = AddItem(MINewWin, "MIInfo", "Информационное");
  MWindows->addMenu(MINewWin);
  MICloseWin = AddItem(MWindows, "MICloseWin", "&Закрыть");
  WindowMinimizeItem = AddItem(MWindows, "WindowMinimizeItem", "&Свернуть все");
  WindowArrangeItem = AddItem(MWindows, "WindowArrangeItem", "&Упорядочить");
  WindowCascadeItem = AddItem(MWindows, "WindowCascadeItem", "&Каскадом");
  WindowTileItem = AddItem(MWindows, "WindowTileItem", "&Черепицей");
  // The separator divides the fixed items from the window list that BuildWindowList appends after
  // it.
  MWindows->addSeparator();
  // The list is rebuilt on each opening, so it always names the windows open at that moment.
  connect(MWindows, &QMenu::aboutToShow, this, &TMainActions::BuildWindowList);
  // Pairs each "new window" item with the kind UpdateEnabled asks about; the volume item maps to
  // the Bit3D kind, which the view factory also uses for the 3D view.
  FNewWindowItems = {{MINewCubuiqe, WindowKindBit3DView},
                     {MINewPlot, WindowKindTimePlot},
                     {MINewTreePlot, WindowKindTreePlot},
                     {MIDimension, WindowKindDimPlot},
                     {MIInfo, WindowKindModelInfo}};

  Help1 = AddSubmenu(owner, "Help1", "&?");
  MIHelp = AddItem(Help1, "MIHelp", "Помощь");
  // There is no help text to show.
  MIHelp->setEnabled(false);
  HelpAboutItem = AddItem(Help1, "HelpAboutItem", "&О программе ...");

  // Menu order on the bar: file, model, calculation, tools, windows, help.
  for (QMenu* menu : {MFile, Mmodel, MCalc, MOptions, MWindows, Help1})
    FWindow.menuBar()->addMenu(menu);
}

void TMainActions::CreateToolBars() {
  // Each bar is added to the window, which owns it.
  TBmain = AddToolBar(FWindow, "TBmain", "главная");
  Bopen = AddButton(TBmain, "Bopen", QStyle::SP_DialogOpenButton, "Открыть проект");
  // The drop-down list starts empty; SetRecentProjects fills it.
  PMopen = new QMenu(&FWindow);
  PMopen->setObjectName("PMopen");
  Bopen->setMenu(PMopen);
  // With MenuButtonPopup the body of the button still triggers Bopen and only the arrow opens the
  // recent list; the cast is checked, so if the bar gives no tool button the default popup mode
  // stays.
  if (auto* button = qobject_cast<QToolButton*>(TBmain->widgetForAction(Bopen)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  Bsave = AddButton(TBmain, "Bsave", QStyle::SP_DialogSaveButton, "Сохранить проект");
  Bcopy = AddButton(TBmain, "Bcopy", CopyToolIcon(), "Копировать");
  Bzoomin = AddButton(TBmain, "Bzoomin", ZoomToolIcon(true), "Увеличить");
  Bzoomout = AddButton(TBmain, "Bzoomout", ZoomToolIcon(false), "Уменьшить");

  TBmodel = AddToolBar(FWindow, "TBmodel", "модель");
  Bstart = AddButton(TBmodel, "Bstart", QStyle::SP_MediaPlay, "Запуск расчета");
  Bpause = AddButton(TBmodel, "Bpause", QStyle::SP_MediaPause, "Остановить выполнение расчета");
  Bstop = AddButton(TBmodel, "Bstop", QStyle::SP_MediaStop, "Завершить расчет");
  Babort = AddButton(TBmodel, "Babort", QStyle::SP_BrowserStop, "Экстренное прекращение расчета");

  TBnavigator = AddToolBar(FWindow, "TBnavigator", "данные");
  Bloaddataprev10 = AddButton(TBnavigator, "Bloaddataprev10", QStyle::SP_MediaSeekBackward, "Назад 10");
  Bloaddataprev = AddButton(TBnavigator, "Bloaddataprev", QStyle::SP_MediaSkipBackward, "Предыдущее");
  Bloaddatanext = AddButton(TBnavigator, "Bloaddatanext", QStyle::SP_MediaSkipForward, "Следующее");
  Bloaddatanext10 = AddButton(TBnavigator, "Bloaddatanext10", QStyle::SP_MediaSeekForward, "Вперед 10");

  TBgis = AddToolBar(FWindow, "TBgis", "ГИС");
  Binspect = AddButton(TBgis, "Binspect", QStyle::SP_FileDialogDetailedView, "Инспектор");
  PMSelect = new QMenu(&FWindow);
  PMSelect->setObjectName("PMSelect");
  MPIInspectPoint = AddItem(PMSelect, "MPIInspectPoint", "в точке");
  MPIInspectStruct = AddItem(PMSelect, "MPIInspectStruct", "по структуре");
  // The group is owned by this object and makes the two inspect modes exclusive; inspecting at a
  // point starts checked.
  auto* inspectGroup = new QActionGroup(this);
  for (QAction* item : {MPIInspectPoint, MPIInspectStruct}) {
    item->setCheckable(true);
    inspectGroup->addAction(item);
  }
  MPIInspectPoint->setChecked(true);
  Binspect->setMenu(PMSelect);
  Bedit = AddButton(TBgis, "Bedit", QStyle::SP_FileDialogListView, "Редактор");
  PMEdit = new QMenu(&FWindow);
  PMEdit->setObjectName("PMEdit");
  PMIEditMoveAll = AddItem(PMEdit, "PMIEditMoveAll", "Перемещение");
  PMIEditMoveNode = AddItem(PMEdit, "PMIEditMoveNode", "Изм. формы");
  PMIEditProp = AddItem(PMEdit, "PMIEditProp", "Свойства");
  // These edit items are checkable but not in a group, so nothing here keeps them exclusive.
  for (QAction* item : {PMIEditMoveAll, PMIEditMoveNode, PMIEditProp})
    item->setCheckable(true);
  Bedit->setMenu(PMEdit);
  Binsert = AddButton(TBgis, "Binsert", QStyle::SP_FileIcon, "Новый");
  // The insert menu is made but not attached; OfferInsertMenu attaches or removes it.
  PMInsert = new QMenu(&FWindow);
  PMInsert->setObjectName("PMInsert");
  // ShowToolMode sets the checks of these three buttons from the tool mode.
  for (QAction* button : {Binspect, Bedit, Binsert})
    button->setCheckable(true);
  // The GIS and status bars start hidden; the items of "Панели" can show them.
  TBgis->hide();

  TBstatus = AddToolBar(FWindow, "TBstatus", "статус");
  TBstatus->hide();
}

void TMainActions::CreateSpeedButtons() {
  // The strip is a row of auto-raised tool buttons with no margins or spacing, later placed in the
  // top-right corner of the menu bar.
  auto* strip = new QWidget(&FWindow);
  strip->setObjectName("SpeedButtons");
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Each speed button gets a new action that only copies the twin's icon at this moment, so its
  // enabled state is separate and UpdateEnabled must switch it along with the twin (SBZoomIn with
  // Bzoomin, for example). The actions are owned by the window and the buttons by the strip.
  auto add = [&](const char* name, const QAction* twin, const char* hint) {
    auto* action = new QAction(twin->icon(), Text(hint), &FWindow);
    action->setObjectName(name);
    action->setToolTip(Text(hint));
    action->setStatusTip(Text(hint));
    auto* button = new QToolButton(strip);
    button->setObjectName(QString(name) + "Button");
    button->setAutoRaise(true);
    button->setDefaultAction(action);
    row->addWidget(button);
    return action;
  };
  SBInspect = add("SBInspect", Binspect, "Инспектор");
  SBInsert = add("SBInsert", Binsert, "Новый объект");
  SBEditObj = add("SBEditObj", Bedit, "Редактор");
  SBZoomIn = add("SBZoomIn", Bzoomin, "Увеличить");
  SBZoomOut = add("SBZoomOut", Bzoomout, "Уменьшить");
  FWindow.menuBar()->setCornerWidget(strip, Qt::TopRightCorner);
}

void TMainActions::ConnectPanels() {
  // A bar's visibility can change without these items, so the checks are read back from the bars
  // each time the menu opens.
  connect(MPanels, &QMenu::aboutToShow, this, &TMainActions::SyncPanelChecks);
  connect(MImain, &QAction::triggered, this, [this] { TogglePanel(TBmain, MImain); });
  connect(MIgis, &QAction::triggered, this, [this] { TogglePanel(TBgis, MIgis); });
  connect(MImodel, &QAction::triggered, this, [this] { TogglePanel(TBmodel, MImodel); });
  connect(MIstatus, &QAction::triggered, this, [this] { TogglePanel(TBstatus, MIstatus); });
}

// --- what is usable -----------------------------------------------------------

void TMainActions::UpdateEnabled(const TMainActionState& state) {
  // The window management items need at least one open window.
  SetEnabled({MICloseWin, WindowCascadeItem, WindowTileItem, WindowArrangeItem, WindowMinimizeItem},
             state.windowCount > 0);
  // Zoom is offered on both the tool bar and the speed buttons only when the active view's kind
  // allows it; with no active window activeKind is 0.
  SetEnabled({Bzoomin, Bzoomout, SBZoomIn, SBZoomOut}, IsZoomableKind(state.activeKind));

  const int32_t calc = state.calcState;
  // A project counts as open when the state lies from CalcNotStarted to CalcStopped inclusive; the
  // branch below treats CalcRunning and CalcPaused as states in that range, and any other state
  // takes the else branch.
  const bool projectOpen = calc >= CalcNotStarted && calc <= CalcStopped;
  if (projectOpen) {
    SetEnabled({MFile->menuAction(), Mmodel->menuAction(), MCalc->menuAction(), MOptions->menuAction(),
                MWindows->menuAction(), MINewWin->menuAction(), MICloseWin, Bcopy},
               true);
    // While the calculation runs, the file, save, export, GIS tool and data navigation items are
    // all off; in any other open state they are on.
    SetEnabled({MINew,
                MIOpen,
                MISave,
                MISaveAs,
                MISaveClones,
                MICalcArrayModel->menuAction(),
                Bopen,
                MIBMPProjectExport,
                MIBMPSelectExport,
                Bsave,
                Binspect,
                Binsert,
                Bedit,
                SBInspect,
                SBInsert,
                SBEditObj,
                Bloaddataprev10,
                Bloaddataprev,
                Bloaddatanext,
                Bloaddatanext10,
                MIData->menuAction(),
                MILoadData,
                MILoadDataNext,
                MILoadDataPrev},
               calc != CalcRunning);
    // Saving the calculation is offered only for one that has run, that is paused or stopped.
    MIAutoSave->setEnabled(calc == CalcPaused || calc == CalcStopped);
    // The default, information and input arrays can be rebuilt only when the calculation is not
    // started or stopped.
    const bool modelEditable = calc == CalcNotStarted || calc == CalcStopped;
    SetEnabled({MIDefaultArray, MIBuildInfo, MIBuildArrays}, modelEditable);
  } else {
    // Outside an open project only the file menu, new and open are offered, and only in the
    // CalcNoProject state; any other state outside the range turns even these off.
    SetEnabled({MFile->menuAction(), MINew, MIOpen, Bopen}, calc == CalcNoProject);
    SetEnabled({MISave,
                MISaveAs,
                MIAutoSave,
                MISaveClones,
                MINewWin->menuAction(),
                MICloseWin,
                Mmodel->menuAction(),
                MCalc->menuAction(),
                MOptions->menuAction(),
                MWindows->menuAction(),
                Bsave,
                Bcopy,
                Binspect,
                Binsert,
                Bedit,
                SBInspect,
                SBInsert,
                SBEditObj,
                Bloaddataprev10,
                Bloaddataprev,
                Bloaddatanext,
                Bloaddatanext10,
                MIData->menuAction(),
                MILoadData,
                MILoadDataNext,
                MILoadDataPrev,
                MICalcArrayModel->menuAction()},
               false);
  }
  // A kind without a registered maker has no window to open yet.
  for (const TNewWindowItem& entry : FNewWindowItems)
    entry.item->setEnabled(projectOpen && state.canCreate && state.canCreate(entry.kind));
  // Runs last and also sets MIrun, MIstop, MIabort and MIcalcpotential, which none of the lists
  // above touch.
  UpdateCalcButtons(calc);
}

void TMainActions::UpdateCalcButtons(int32_t calcState) {
  // Without a project, or while one is being created, all four run buttons are off; the menu items
  // and MIrun's text keep whatever they had before.
  if (calcState == CalcCreating || calcState == CalcNoProject) {
    SetEnabled({Bstart, Bpause, Bstop, Babort}, false);
    return;
  }
  const bool running = calcState == CalcRunning;
  const bool paused = calcState == CalcPaused;
  const bool modelEditable = calcState == CalcNotStarted || calcState == CalcStopped;
  // The run item doubles as pause: while running it shows the pause text and icon; otherwise it
  // reads "Продолжить" when paused and "Запуск" in any other state.
  if (running) {
    MIrun->setText(Text("Приостановка"));
    MIrun->setStatusTip(Text("приостановить расчет"));
    MIrun->setIcon(FWindow.style()->standardIcon(QStyle::SP_MediaPause));
  } else {
    MIrun->setText(Text(paused ? "Продолжить" : "Запуск"));
    MIrun->setStatusTip(Text(paused ? "продолжить расчет" : "запустить расчет"));
    MIrun->setIcon(FWindow.style()->standardIcon(QStyle::SP_MediaPlay));
  }
  // In CalcPaused, start and stop are on while pause and abort are off; in CalcRunning, pause,
  // stop and abort are on and start is off; in CalcNotStarted only start is on.
  Bstart->setEnabled(modelEditable || paused);
  Bpause->setEnabled(running);
  SetEnabled({Bstop, MIstop}, running || paused);
  SetEnabled({Babort, MIabort}, running);
  // Computing the potential follows the same rule as rebuilding the arrays: not started or
  // stopped.
  MIcalcpotential->setEnabled(modelEditable);
}

// Abort keeps its state, so it can still be used while the model has not answered; the next
// UpdateCalcButtons sets all four again.
void TMainActions::HoldCalcButtons() { SetEnabled({Bstart, Bpause, Bstop}, false); }

// Because MIBMPExport is the export submenu's action, the whole submenu hides with it; the student
// parameters item is shown in exactly the opposite case.
void TMainActions::ShowExtended(bool extended) {
  MIextended->setChecked(extended);
  for (QAction* item : {MIBMPExport, MIModelParams, MIElectrodes, MIObjects, MIInfo})
    item->setVisible(extended);
  MIModelParamsStud->setVisible(!extended);
}

void TMainActions::ShowToolMode(int32_t mode) {
  // A mode that matches none of the three tests leaves all three buttons released.
  Binspect->setChecked(mode == ToolInspectPoint || mode == ToolInspectStructure);
  Binsert->setChecked(mode == ToolInsert);
  // Any mode from ToolEditProperties to ToolEditMoveNode inclusive counts as editing.
  Bedit->setChecked(mode >= ToolEditProperties && mode <= ToolEditMoveNode);
}

// Passing null removes the drop-down menu from the button.
void TMainActions::OfferInsertMenu(bool offer) { Binsert->setMenu(offer ? PMInsert : nullptr); }

// --- lists and panels ---------------------------------------------------------

void TMainActions::SyncPanelChecks() {
  // isVisible is false for a bar whose window is not shown yet, so checks read before the window
  // appears are all off.
  MImain->setChecked(TBmain->isVisible());
  MIgis->setChecked(TBgis->isVisible());
  MImodel->setChecked(TBmodel->isVisible());
  MIstatus->setChecked(TBstatus->isVisible());
}

void TMainActions::TogglePanel(QToolBar* bar, QAction* item) {
  // The item's check has already flipped: it says what the user wants now.
  bar->setVisible(item->isChecked());
  // The bar may not become visible, for example while the window itself is hidden, so the check is
  // read back from the bar rather than trusted.
  item->setChecked(bar->isVisible());
}

void TMainActions::SetRecentProjects(const QStringList& paths) {
  // clear deletes the earlier entries, which this menu owns because addAction made them.
  PMopen->clear();
  for (const QString& entry : paths) {
    // A single "&" in a caption marks an accelerator: the path's own are doubled.
    QAction* item = PMopen->addAction(QString(entry).replace('&', "&&"));
    item->setData(entry);
  }
}

void TMainActions::BuildWindowList() {
  // The entries of the previous opening are removed and deleted first, so repeated openings do not
  // pile up entries.
  for (QAction* action : FWindowListActions)
    MWindows->removeAction(action);
  qDeleteAll(FWindowListActions);
  FWindowListActions.clear();
  QMdiSubWindow* current = FArea.currentSubWindow();
  int n = 0;
  // Windows are listed in creation order, not in stacking order, so a window keeps its number
  // while the others stay open.
  for (QMdiSubWindow* sub : FArea.subWindowList(QMdiArea::CreationOrder)) {
    // The number follows an "&" and so acts as the accelerator; the third window, titled "Plot",
    // reads "&3 Plot".
    auto* action = new QAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()), MWindows);
    action->setCheckable(true);
    // Only the current window's entry is checked.
    action->setChecked(sub == current);
    connect(action, &QAction::triggered, this, [this, sub] { FArea.setActiveSubWindow(sub); });
    MWindows->addAction(action);
    FWindowListActions.append(action);
  }
}
