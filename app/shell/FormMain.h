#pragma once
// TFMain: the MDI main window. It owns the one open project (its GIS, its model
// window, its view windows, its file name, modified flag, calculation state and
// step counter), handles its own messages, files dropped on it and the command
// line, shows hints and the status line, and keeps the student and the
// extended menu sets.

#include "model/ModelHost.h"
#include "shell/MainStates.h"
#include "shell/ProjectChangeWatch.h"
#include "shell/ShellAdvice.h"
#include "shell/StartOptions.h"

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class TMainActions;
struct TMainActionState;
class QLabel;
class QMdiArea;
class QMenu;
class QMdiSubWindow;
class QTimer;
class QStatusTipEvent;
class QTemporaryDir;
class TFOBrowser;
class TFBMPExportProgress;
class TFReportOptions;
class TWordBasic;
class TFSimpleView;
class TF3DView;
class TGIS;
class TFModel;
struct TFreeStepNames;
class TProjectFiles;
class TEarlierSteps;
class TCloneSet;
class TProjectLock;
class TModelWindowMaker;
class TViewFactory;

// How a project file is written; nothing changes it after construction.
enum TStorageMode : int32_t {
  StoragePlain = 0,
  StorageCompressed = 1,
  StoragePacked = 2,
};

// Who asked for a save: only the menu items add the file to the recent list.
enum class TSaveSender { MenuSave, MenuSaveAs, Button, Question };

class TFMain : public QMainWindow, public TModelHost {
  Q_OBJECT

public:
  static inline const char* const ProgramName = "Kestovar";
  static inline const char* const ProjectExtension = "vzt";
  static inline const char* const NewProjectName = "Новый";
  // What the status update shows as the caption while the program runs.
  static inline const char* const MainCaption = "Лабораторная: диэлектрический пробой";

  // The arguments are those after the program name.
  explicit TFMain(const QStringList& arguments, QWidget* owner = nullptr);
  ~TFMain() override;

  // --- the project ---
  TGIS* Gis() const { return FGis.get(); }
  TFModel* Model() const { return FModel.get(); }
  int32_t CalcState() const { return FCalcState; }
  int32_t PrevCalcState() const { return FPrevCalcState; }
  void SetCalcState(int32_t state);
  // A run is on or a project is being built: the project must not be replaced.
  bool ProjectBusy() const { return FCalcState == CalcRunning || FCalcState == CalcCreating; }
  // No run is on or paused: the model's parameters and layers may change.
  bool ModelEditable() const { return FCalcState == CalcNotStarted || FCalcState == CalcStopped; }
  // A run may be started or continued.
  bool RunStartable() const { return ModelEditable() || FCalcState == CalcPaused; }
  const QString& ProjectFileName() const { return FProjectFileName; }
  // The lock on the open project's file, which the project files take and
  // CloseProject lets go; none while the project has no file.
  const std::shared_ptr<TProjectLock>& ProjectLock() const { return FProjectLock; }
  void HoldProjectLock(std::shared_ptr<TProjectLock> lock) { FProjectLock = std::move(lock); }
  // The main window's own mark: set by the commands that change the project
  // as a whole (a run, a new window); the parts keep their own.
  bool Modified() const { return FModified; }
  // False also marks the project as its file holds it: the settings noted
  // then are what a later edit is compared with.
  void SetModified(bool modified);
  // Whether closing the project would lose anything: the own mark, the GIS's
  // and the model's, or settings that differ from those of the file.
  bool ProjectModified();
  int32_t StepCounter() const { return FStepCounter; }
  void SetStepCounter(int32_t counter) { FStepCounter = counter; }
  int32_t StorageMode() const { return FStorageMode; }
  bool Extended() const { return FExtended; }
  int32_t ToolMode() const { return FToolMode; }
  const QString& StartProject() const { return FStartProject; }
  bool StartProjectFound() const { return FStartProjectFound; }
  bool StartRun() const { return FStartRun; }
  bool CloseAtStart() const { return FCloseAtStart; }
  const QString& LastOpenedPath() const { return FLastOpenedPath; }
  const QStringList& RecentProjects() const { return FRecentProjects; }
  bool HasRecentList() const { return FHasRecentList; }
  int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t index) { FImageIndex = index; }
  int32_t CloseWhenStopped() const { return FCloseWhenStopped; }
  bool PotentialOnly() const { return FPotentialOnly; }
  void SetCloseWhenStopped(int32_t value) { FCloseWhenStopped = value; }
  // What the program returns when it ends: 0, or BatchRunFailed for a batch
  // run that could not do its work (EndBatchRunFailed).
  int ExitStatus() const { return FExitStatus; }
  static constexpr int BatchRunFailed = 1;
  int32_t RefreshCountdown() const { return FRefreshCountdown; }
  void SetRefreshCountdown(int32_t value) { FRefreshCountdown = value; }
  const QString& DialogFilter() const { return FDialogFilter; }

  // Installs a GIS (null removes it): broadcast to the views first, then the old one goes.
  void SetProjectGis(std::unique_ptr<TGIS> gis);
  // Installs a model window (null removes it): the new one is bound and
  // broadcast before the old one goes, so no view is ever left with a dead model.
  void SetModelWindow(std::unique_ptr<TFModel> model);
  // Creates the model window of a new project around the GIS.
  void CreateModelWindow(std::unique_ptr<TGIS> gis);
  // Removes the open project: its view windows, then the model window, then the GIS.
  void CloseProject();
  // Closes the project with none in its place (no project, state 5): it
  // leaves no file name, step counter or changed mark behind, so that no
  // question offers to save it and no command writes to its file.
  void CloseProjectForGood();
  void UpdateCaption(const QString& name);
  // The save question; false means cancel (also when the save did not complete).
  bool ConfirmSaveChanges();

  // The reader and writer of project files; not owned, may be null.
  void SetProjectFiles(TProjectFiles* files) { FProjectFiles = files; }
  // The maker of model windows for new projects; not owned, may be null.
  void SetModelWindowMaker(TModelWindowMaker* maker) { FModelMaker = maker; }
  // The makers of view windows by kind; not owned, may be null. A "new window"
  // item is usable exactly when its kind has a maker.
  void SetViewFactory(const TViewFactory* views);
  // The tick count of the refresh throttle (milliseconds; tests set their own).
  void SetTickSource(std::function<uint32_t()> ticks);
  // Where the model's temporary files come from (tests set their own; empty:
  // the system's temporary folder).
  void SetTempFileMaker(std::function<std::string()> maker) { FTempFiles = std::move(maker); }
  // New project: a GIS with a blank map and, when a maker is installed, a model window.
  void MINewClick();
  bool LoadProject(const QString& path);
  bool WriteProject(const QString& path);
  bool LoadResultData(const QString& path);

  // --- view windows ---
  // Shows the view as an MDI child and returns its sub-window.
  QMdiSubWindow* AddView(TFSimpleView* view);
  // The view windows in creation order (broadcasts walk it from the last).
  QList<TFSimpleView*> Views() const;
  // The same from the last to the first: the order every broadcast to the views takes.
  QList<TFSimpleView*> ViewsLastFirst() const;
  TFSimpleView* ActiveView() const;
  QMdiArea* MdiArea() const { return FMdiArea; }
  void RefreshViews();
  void OnGisObjectAdded(void* sender, int32_t id);
  void OnGisObjectDeleted(void* sender, int32_t id);

  // --- messages ---
  void PostMessage(int message);

  // --- status line and hints ---
  QString StatusText(int panel) const;
  void SetStatusText(int panel, const QString& text);
  int StatusPanelWidth(int panel) const;
  void ShowApplicationHint(const QString& hint);
  void UpdateStatus();
  void RefreshAll();
  void RefreshIfDue();

  // --- files dropped on the window ---
  // Exactly one file that is not a folder counts; dropped on the step-navigation
  // tool bar it is loaded as result data, anywhere else opened as a project.
  void OnDropFiles(const QStringList& paths, const QPoint& globalPos);

  // --- project commands ---
  void OpenProject(const QString& path);
  void AddRecentProject(const QString& path);
  // An item of the recent list: the path is the item's data, not its caption.
  void PMopenClick(QAction* item);
  // Numbered clones of the project and, when asked, the script that runs them.
  void MISaveClonesClick();
  // True when the project was written.
  bool MISaveClick(TSaveSender sender);
  bool MISaveAsClick();
  void LoadResultFile(const QString& path);
  // The same without the save question: the caller has dealt with the changes.
  bool TakeResultFile(const QString& path);
  void RepaintAllWindows();

  // --- BMP export ---
  // Asks for the folder and the start index, then exports every step file of
  // the project in the order of its step numbers.
  void ExportCalculationToBmp();
  // Asks for the files (the project's folder first), then for the folder and
  // the start index, and exports the chosen files in step order.
  void MIBMPSelectExportClick();
  // Loads each file as result data and exports the views after it; the
  // progress window blocks the rest of the program and can cancel after a file.
  // A folder that cannot take the pictures, or a picture that cannot be
  // written, ends the export with one message.
  void ExportFilesToBmp(const QStringList& files, const QString& folder);
  // One picture per view window under the next image index. False when a
  // picture could not be written (failure: the file and the system's reason);
  // the windows after it then write none.
  bool ExportViewsToBmp(const QString& folder, QString& failure);
  TFBMPExportProgress* BmpExportProgress();

  // --- report ---
  // The options dialog, then the report shown (false) or printed (true).
  void MIReportClick(bool print);
  void ShowWordReport();
  void PrintWordReport();
  // Writes the whole report; raises on a failed command or without a model.
  void BuildReport(TWordBasic& word);
  TFReportOptions* ReportOptions();
  // The word processor of the next report; the .docx writer unless set.
  void SetWordBasicMaker(std::function<std::unique_ptr<TWordBasic>()> maker);

  // --- calculation ---
  void BStartClick();
  void BPauseClick();
  void BStopClick();
  void BAbortClick();
  // The model window's callbacks (on the user-interface thread).
  void OnCalcPaused(TFModel* sender) override;
  void OnCalcStopped(TFModel* sender) override;
  void OnCalcError(TFModel* sender, const std::string& text) override;
  void OnCalcStep(TFModel* sender) override;
  // A failed pause or stop notice ends only a batch run that nobody closes
  // (EndBatchRunOnError); any other run goes on as the model does.
  void OnNoticeFailed(TFModel* sender, const std::string& what) override;
  void PostRefreshViews() override;
  std::string MakeTempFileName() override;
  void MIcalcpotentialClick();
  // Model menu.
  void MIModelParamsClick();
  void MIModelParamsStudClick();
  // The tables replace the model's list and stamp its layers on OK; they only
  // show the list while a run is on or paused.
  void MIElectrodesClick();
  void MIinhomogeneitiesClick();
  // The property frame of the project's model area.
  void MIObjectsClick();
  void MICalcStatusClick();
  // Writes the next step file; false (the counter kept) when it could not be
  // written or the run goes without step files. The project stays modified:
  // a step file is not the project.
  bool SaveStep();
  // The name the step files are numbered after: the project's, or for a
  // project never saved (which writes none) a name in the folder of the last
  // project.
  QString StepBaseName() const;
  QString StepFileName(int n) const;
  void ParseStepNumber(QString& name) const;
  // Tells the student what became of the run, its step files or the project
  // it opened: in a box captioned after its icon ("Ошибка", "Предупреждение",
  // "Сообщение"), or in a batch run, which nobody is there to answer, as a
  // line on the error output. Every message of the open project's files and
  // runs comes here, so that a batch run never waits at a box.
  void TellAboutRun(QMessageBox::Icon icon, const QString& text);
  // The same under a caption and with buttons of its own, for messages whose
  // answer changes nothing.
  void TellAboutRun(QMessageBox::Icon icon, const QString& caption, const QString& text,
                    QMessageBox::StandardButtons buttons = QMessageBox::Ok);
  // Tells that the program's own settings failed (the settings guard's
  // reporter): in a batch run a line on the error output, in the window a
  // box after the command that met it, which stops nothing.
  void TellAboutSettings(const QString& text);
  // The run's series cannot be written as it must be: the run goes on as after
  // "Нет" (no step files from now on), and the student is told why, once.
  void DeclineStepFiles(QMessageBox::Icon icon, const QString& why);
  // A batch run set to close when stopped: one that nobody is there to save,
  // so a declined series or a failed calculation ends it (EndBatchRunFailed).
  // What the run is told says so.
  bool BatchRunSetToClose() const { return FUnattendedRun && ClosesWhenStopped(); }
  // Whether the program closes once the run reaches its stop condition: as
  // the project says, and always for a batch run on a machine without a
  // display, which nobody could ever close.
  bool ClosesWhenStopped() const { return FCloseWhenStopped != 0 || (FUnattendedRun && FNoScreen); }
  // No display could be reached: the program runs without showing its windows.
  void SetNoScreen(bool value) { FNoScreen = value; }
  // A batch run, or the open of its project: what it must tell goes to the
  // error output.
  bool UnattendedRun() const { return FUnattendedRun; }
  // Who reads what the project's files and runs tell now, and so what they
  // can be advised to do.
  TAdviceReader AdviceReader() const { return FUnattendedRun ? TAdviceReader::Shell : TAdviceReader::Window; }

  // The calculation settings of the open project in the options dialog.
  void MIOptionsClick();

  // --- menus and tool modes ---
  void UpdateMenuItems();
  void UpdateCalcButtons();
  void SetToolMode(int32_t mode);
  void ApplyToolButtons();
  void SyncToolMode();
  void BInspectClick();
  void MPIInspectPointClick();
  void MPIInspectStructClick();
  void BInsertClick();
  void BEditObjClick();
  // Zoom of the active window when it is a 3D view or a section window.
  void SBZoomInClick();
  void SBZoomOutClick();
  // No tool-bar menu of Qt's own: the bars the user may show and hide are in "Панели".
  QMenu* createPopupMenu() override { return nullptr; }

  // --- new view windows and the array commands ---
  // A new window of the kind with the project's GIS (and model, for the kinds
  // that take one); the caption replaces the window's own unless empty. Null
  // without a maker for the kind.
  TFSimpleView* NewViewWindow(int kind, const QString& caption);
  // "В отдельном окне" of a 3D view: a section window over the view's current
  // plane, for a regular volume only.
  void OpenSectionWindow(TF3DView* view);
  // The model information window: the one there is comes to the front.
  void MIInfoClick();
  void MIDefaultArrayClick();
  void MIUpdateArraysClick();
  void MIBuildInfoClick();
  // Builds every input layer from its known values in the window
  // "Генерация массивов" and hands the layers to the model.
  void MIBuildArraysClick();

  // Called from the first show and every activation.
  void FormActivate();
  void MIextendedClick();
  void FileExitItemClick();

  // The menus, tool bars and speed buttons, and which of them are usable.
  TMainActions& Actions() const { return *FActions; }
  QTimer* Timer1 = nullptr;

signals:
  // A GIS or a model window was installed or removed: windows outside the MDI
  // area that follow the project (the inspector) take the new one from here.
  void ProjectChanged();

protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<TWordBasic> MakeWordBasic() const;
  void FormCreate();
  void CreateStatusBar();
  void ConnectCommands();
  // What the items' enabled states follow now.
  TMainActionState ActionState() const;
  void HandleMessage(int message);
  // Asked when the window closes; false keeps the program open.
  bool FormClose();
  void Timer1Timer();
  // The button whose hint panel 0 shows; the hint is dropped once the pointer
  // is no longer over it.
  void NoteHintSource(QWidget* widget, const QStatusTipEvent& tip);
  void DropStaleHint();
  void HelpAboutItemClick();
  void MICloseWinClick();
  void WindowMinimizeItemClick();
  void WindowArrangeItemClick();
  bool IsOverNavigator(const QPoint& globalPos) const;
  void DestroyGis(std::unique_ptr<TGIS> gis);
  // The project written under the name, with the hourglass and the progress
  // window; the window keeps its name.
  bool WriteProjectShowingProgress(const QString& path);
  // Loads the project file as "Открыть" does and shows the window again.
  bool LoadProjectShown(const QString& path);
  // What the project's files and runs tell (TellAboutRun) while a command
  // holds it, for the command to tell once what it means.
  struct THeldMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
    QMessageBox::StandardButtons buttons;
  };
  // Runs act, holding what is told meanwhile; returns it untold.
  QList<THeldMessage> Holding(const std::function<void()>& act);
  void TellHeld(const QList<THeldMessage>& held);
  QList<THeldMessage>* FHeldMessages = nullptr;
  // Both false after the error box.
  bool CopyClone(const QString& from, const QString& to, const QString& toSideFile);
  bool WriteCloneScript(const QString& path, const QStringList& clones);
  // The clones' locks and files taken, and their replacement asked about;
  // false (the user told, nothing written) when the command cannot go on.
  bool TakeClones(TCloneSet& clones);
  // Writes the first clone and copies it to the others; false after the error box.
  bool WriteClones(TCloneSet& clones, const QStringList& names, int digits, int first);
  bool ReportNoProjectFiles();
  // Ends a potential-only run: the stop settings and the close flag come back.
  void EndPotentialOnly();
  // The electrode table takes the open model's list before a load.
  void GiveElectrodesToTable();

  uint32_t FLastRefreshTick = 0;
  QString FStartProject;
  // What every line of a batch run begins with, named as the run started.
  QString FBatchRunLead;
  int32_t FRefreshCountdown = 0;
  std::unique_ptr<TGIS> FGis;
  std::unique_ptr<TFModel> FModel;
  // The object browser, made on first use.
  TFOBrowser* FOBrowser = nullptr;
  int32_t FToolMode = 0;
  int32_t FCalcState = CalcNoProject;
  int32_t FPrevCalcState = CalcNoProject;
  QString FProjectFileName;
  std::shared_ptr<TProjectLock> FProjectLock;
  bool FModified = false;
  // The settings of the project as its file holds them.
  TProjectChangeWatch FChangeWatch;
  int32_t FStepCounter = 0;
  int32_t FCloseWhenStopped = 0;
  QStringList FRecentProjects;
  bool FHasRecentList = false;
  int32_t FStorageMode = StoragePacked;
  int32_t FAutoClosePending = 0;
  bool FStartProjectFound = false;
  bool FStartRun = false;
  bool FCloseAtStart = false;
  QString FLastOpenedPath;
  int32_t FImageIndex = 0;
  // The folder chosen last for the BMP export; empty after a cancel.
  QString FExportFolder;
  // The folder and start index of an export; false when the user cancelled.
  bool AskBmpExportTarget();
  // What the export's step loads change of the project besides its data.
  struct TProjectMarks;
  TProjectMarks ProjectMarks();
  // Before the first step replaces the project's data: the project written
  // to kept in keep, or, where no copy can be written, its own file made to
  // hold it (kept stays empty). False: the export does not begin.
  bool KeepProjectAside(const QTemporaryDir& keep, QString& kept);
  // Loads a step of the export. False, the project untouched and the reason
  // in failure (told by nobody yet), where the temporary folder has no room
  // to unpack it: every later step would fail alike. Whatever else the load
  // tells is told as it comes.
  bool TakeStepOfExport(const QString& file, QString& failure);
  // Whether a load that did not load (and told so) was refused for want of
  // room in the temporary folder.
  bool FoundNoTemporaryRoom(bool loaded, const QList<THeldMessage>& told) const;
  // The project back as the marks describe it, from the copy kept, else from
  // its own file, read as "Открыть" reads them; where neither can be read it
  // is closed for good. Where no step took its place (replaced false) it is
  // as it was. Empty when it came back whole, else what the user must know;
  // a temporary folder without room is named there unless noRoomTold.
  QString GiveProjectBack(const TProjectMarks& marks, const QString& kept, QTemporaryDir& keep, bool replaced,
                          bool noRoomTold);
  // The project read from the file for GiveProjectBack; a temporary folder
  // without room goes to noRoom (the first time), whatever else is told.
  bool ReadProjectBack(const QString& file, const TProjectMarks& marks, QString& noRoom);
  void PutMarksBack(const TProjectMarks& marks, bool withData);
  TFBMPExportProgress* FBmpExportProgress = nullptr;
  TFReportOptions* FReportOptions = nullptr;
  std::function<std::unique_ptr<TWordBasic>()> FWordMaker;
  bool FPotentialOnly = false;
  // An autosave of this run could not write its step file.
  bool FStepFilesFailed = false;
  // Whether the run's series of step files may be written: not asked yet,
  // yes, or no (the run goes on without step files).
  enum class TStepSeries { Unasked, Writing, Declined };
  TStepSeries FStepSeries = TStepSeries::Unasked;
  // The project was opened and its run started from the command line ("-r"):
  // a batch run that nobody watches, so nothing about its step files is
  // asked, and what it must tell goes to the error output.
  bool FUnattendedRun = false;
  bool FNoScreen = false;
  // Starts or continues the run; unattended for the command line's run.
  void StartCalculation(bool unattended);
  // Whether a project may be saved under the name: false, the user told,
  // where a file the project makes beside itself would get too long a name.
  bool NameFitsBesideItself(const QString& file);
  // The step files of an earlier run that the series replaces once its first
  // step is in place.
  std::unique_ptr<TEarlierSteps> FEarlierSteps;
  // A series begins (the run's first step, or the first it writes on from a
  // step opened again): true when its step files may be written.
  bool StepFilesAllowed();
  // Asks, where the series would write nowhere the student saved or over an
  // earlier run's step files, and keeps the answer for the run.
  void DecideStepFiles(int firstStep = 0);
  bool AskForStepFiles(int firstStep);
  // Whether the step may be written at its name: false, the series declined
  // and the student told, where a file that is no step of the project stands;
  // place tells which of the step's names are free.
  bool StepPlaceIsFree(int step, TFreeStepNames& place);
  // Whether a series may begin where no earlier step stands at its name:
  // false, the student told, where files of earlier steps lie aside under a
  // note the program does not act on.
  bool NoStepsAsideUnknown();
  // Whether a batch run may replace the earlier series: false, the run told
  // which file cannot go, where one cannot.
  bool EarlierStepsReplaceable(const TEarlierSteps& earlier);
  // A batch run set to close when stopped whose step files cannot be written
  // as its project asks: nobody is there to save its result, so it is not
  // computed further; the program says so and closes without the save
  // question, leaving every file as it is, with the status BatchRunFailed.
  // computed: this run has computed (else it ends before it starts). False,
  // nothing done, for any other run.
  bool EndBatchRunWithoutSteps(bool computed = true);
  // Ends a batch run that cannot do its work (its project does not open, its
  // calculation fails, its steps cannot be written): says why on the error
  // output and closes, asking nothing, with the status BatchRunFailed.
  void EndBatchRunFailed(const QString& why);
  // An error that reached the top of an event or a callback, where nothing
  // could deal with it. A batch run that nobody closes (one set to close when
  // stopped, or one whose project did not open) ends there, failed, with the
  // error on the error output: true. Any other run goes on: false, and the
  // caller tells the error as it always did. The one rule of every such place.
  bool EndBatchRunOnError(const QString& error);
  // Tells the watch over a batch run's display how far the run is, as its
  // calculation starts or ends and as its last step is written: what a lost
  // display would cost it now. A run whose window stays once its calculation
  // has ended is the person's, and is watched no more.
  void TellDisplayWatch();
  // What becomes of a batch run that ends failed now, as its last sentence.
  QString BatchRunEnding() const;
  // The project of the command line by the full path its open names it by
  // (links resolved), where a batch run's lines name it.
  QString StartProjectPath() const;
  // SaveStep without what a failure means for a batch run.
  bool WriteNextStep();
  int FExitStatus = 0;
  // A new series, to be decided at its first step.
  void ForgetStepSeries();
  // The earlier run's step files go once the new series has its first step.
  void ReplaceEarlierSteps();
  int32_t FSavedStopMode = 0;
  double FSavedStopTime = 0;
  bool FSavedCloseWhenStopped = false;
  bool FExtended = true;

  QMdiArea* FMdiArea = nullptr;
  std::unique_ptr<TMainActions> FActions;
  QLabel* FStatusPanels[4] = {};
  QString FDialogFilter;
  TProjectFiles* FProjectFiles = nullptr;
  TModelWindowMaker* FModelMaker = nullptr;
  std::function<uint32_t()> FTicks;
  std::function<std::string()> FTempFiles;
  bool FFirstShowDone = false;
  QPointer<QWidget> FHintSource;
  const TViewFactory* FViews = nullptr;
  void ConnectViewCommands();
};

// The program's main window, created first at start.
extern TFMain* FMain;
