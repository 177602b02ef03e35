// The save question guards every change that the project file keeps: an edit
// made through either parameter dialog, the object browser, the options
// dialog, a time plot's quantities or a view window's settings is asked about
// on "Выход", "Новый проект" and "Открыть"; a project that was only looked at
// (windows shown, dialogs opened and cancelled or confirmed unchanged, 3D
// views turned, zoomed, shifted and picked in, step files browsed) closes
// without the question.
#include "shell/actions/MainActions.h"
#include "support/MenuPath.h"
#include "support/ProjectTestSupport.h"
#include "support/SectionWindow.h"

#include "gis/GIS.h"
#include "maps/FormOBrowser.h"
#include "maps/FrameArray.h"
#include "maps/FrameGisBrowser.h"
#include "maps/Stringgrids.h"
#include "model/dialogs/FormElectrodes.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "plots/FormSimplePlotOptions.h"
#include "plots/FormTimePlot.h"
#include "plots/FormTreePlot.h"
#include "shell/FormOptions.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ProgramEditorFrames.h"
#include "shell/ViewMakers.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FormCubeStatement.h"
#include "views3d/FormSectionView.h"
#include "views3d/FrameCubuiqe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../../support/CaseName.h"

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

const QString SaveQuestion = QString::fromUtf8("Сохранить изменения в проекте");

// The program with the real project files, plot windows, model dialogs,
// options dialog and property frames; the test acts while a dialog is "shown".
class SaveQuestionTest : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    CreateModelDialogs(&dialogOwner);
    RegisterPlotWindows(store.Views());
    StartProgram();
  }
  void TearDown() override {
    main.reset();
    ProcessPostedEvents();
    ForgetModelDialogs();
  }

  void StartProgram() {
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&store);
    main->SetModelWindowMaker(&maker);
    main->SetViewFactory(&store.Views());
    main->resize(900, 600);
    main->show();
    ProcessPostedEvents();
  }

  void Trigger(QAction* command) {
    ASSERT_TRUE(TriggerThroughMenus(*main, command)) << command->objectName().toStdString();
    ProcessPostedEvents();
  }

  // A project with a time plot, saved, the program left and started again
  // and the project opened in the student's menu set; its windows shown and
  // drawn as the first timer tick after the opening draws them.
  void OpenSavedProject() {
    Trigger(main->Actions().MINew);
    Trigger(main->Actions().MINewPlot);
    ASSERT_NO_FATAL_FAILURE(SaveLeaveAndOpen());
  }

  void SaveLeaveAndOpen() {
    calls.fileAnswers = {Path()};
    Trigger(main->Actions().MISave);
    Trigger(main->Actions().FileExitItem);
    ASSERT_FALSE(main->isVisible());
    ASSERT_EQ(Questions(), 0);
    main.reset();
    ProcessPostedEvents();

    StartProgram();
    calls.fileAnswers = {Path()};
    const int32_t state = main->CalcState();
    Trigger(main->Actions().MIOpen);
    ASSERT_EQ(main->ProjectFileName(), Path());
    ASSERT_NE(main->CalcState(), state);
    LookAtTheWindows();
  }

  void LookAtTheWindows() {
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      main->MdiArea()->setActiveSubWindow(sub);
    main->RefreshAll();
    ProcessPostedEvents();
  }

  void UseExtendedMenus() { Trigger(main->Actions().MIextended); }

  // A run stopped after its breakdown, with a window of every kind: a 3D view
  // of the potential and its section window, a time plot of a quantity, the
  // channels, the dimension and the information window; saved (with a step
  // file at every few new elements when asked), the program left and started
  // again, the project opened and shown in the extended menu set.
  void RunWithEveryWindowSavedAndOpened(bool stepFiles = false) {
    RegisterViewMakers(store.Views());
    Trigger(main->Actions().MINew);
    UseExtendedMenus();
    for (QAction* item : {main->Actions().MINewCubuiqe, main->Actions().MINewPlot, main->Actions().MINewTreePlot,
                          main->Actions().MIDimension, main->Actions().MIInfo})
      Trigger(item);
    auto* cube = qobject_cast<TFBit3DView*>(main->Views().front());
    ASSERT_NE(cube, nullptr);
    OpenPotentialSection(*main, *cube);
    ASSERT_NO_FATAL_FAILURE(TypeTheNeedle());
    FitTheDimensionFromTheFirstElements();
    const QList<QAction*> quantities = TimePlotQuantities();
    ASSERT_FALSE(quantities.isEmpty());
    quantities.front()->trigger();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    if (stepFiles) {
      calls.fileAnswers = {Path()};
      Trigger(main->Actions().MISave);
      main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
      main->Model()->SetSaveStageCount(1);
    }
    Trigger(main->Actions().MIrun);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    Trigger(main->Actions().MIstop);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
    ASSERT_EQ(main->Views().size(), 6);
    ASSERT_NO_FATAL_FAILURE(SaveLeaveAndOpen());
    ASSERT_EQ(main->CalcState(), CalcStopped);
    ASSERT_EQ(main->Views().size(), 6);
    ASSERT_NO_FATAL_FAILURE(UseExtendedMenus());
    calls.dialogs.clear();
  }

  // The needle as the student types it into the electrode table: from the
  // middle of the lower plate through half the gap, one cell thick.
  void TypeTheNeedle() {
    auto* model = dynamic_cast<TFBitModel*>(main->Model());
    ASSERT_NE(model, nullptr);
    const THeap& h = *model->GetEngine();
    const QString x = QString::number(h.N1 * h.CellSize1 / 2, 'g', 17);
    const QString y = QString::number(h.N3 * h.CellSize3 / 2, 'g', 17);
    const double l2 = (h.N2 - 1) * h.CellSize2;
    const QString d = QString::number(h.CellSize1, 'g', 17);
    const QString cells[10] = {x,    y,    QString::number(l2, 'g', 17), d, x, y, QString::number(l2 / 2, 'g', 17), d,
                               "-3", "255"};
    calls.whileShown = [&](QDialog*) {
      for (int col = 0; col < 10; ++col)
        SetGridCell(*FElectrodes->SGdata, col, 1, cells[col]);
    };
    calls.dialogAnswers = {QDialog::Accepted};
    Trigger(main->Actions().MIElectrodes);
    calls.whileShown = nullptr;
    ASSERT_EQ(model->Electrodes().size(), 1u);
  }

  // The dimension plot's line as the student asks for it on a lattice this
  // small: fitted from the first two elements on (the engine's own bounds
  // need more elements than the run grows, and it would draw no line).
  void FitTheDimensionFromTheFirstElements() {
    calls.whileShown = [](QDialog*) {
      FParam->ElimbDimMinLength->setText("0");
      FParam->ElimbDimMinCount->setText("2");
    };
    calls.dialogAnswers = {QDialog::Accepted};
    Trigger(main->Actions().MIModelParams);
    calls.whileShown = nullptr;
  }

  template <class TView> TView* FirstView() const {
    for (TFSimpleView* view : main->Views())
      if (auto* found = qobject_cast<TView*>(view))
        return found;
    return nullptr;
  }

  // The window made the active one, as a click on it makes it.
  void Activate(TFSimpleView* view) {
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (sub->widget() == view)
        main->MdiArea()->setActiveSubWindow(sub);
    ProcessPostedEvents();
  }

  QString Path() const { return dir.filePath("project.vzt"); }

  TFTimePlot* TimePlot() const {
    for (TFSimpleView* view : main->Views())
      if (auto* plot = dynamic_cast<TFTimePlot*>(view))
        return plot;
    return nullptr;
  }

  // The quantities of the time plot's data menu, as the popup shows them.
  QList<QAction*> TimePlotQuantities() const {
    QList<QAction*> leaves;
    TFTimePlot* plot = TimePlot();
    if (!plot)
      return leaves;
    emit plot->PMGraphic->aboutToShow();
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
      for (QAction* item : menu->actions())
        if (item->menu() && item->menu() != plot->PMIdata)
          collect(item->menu());
        else if (!item->menu() && item->isCheckable() && item != plot->PMIlook)
          leaves.append(item);
    };
    collect(plot->PMGraphic);
    return leaves;
  }

  // The potential layer selected in the object browser; null when the
  // browser shows no array frame for it.
  static TFmArray* ShowPotentialInBrowser(QDialog* dialog, TGIS* gis) {
    auto* browser = dynamic_cast<TFOBrowser*>(dialog);
    TGObj* potential = gis->FindArrayByCode(20001);
    if (!browser || !potential)
      return nullptr;
    browser->show();
    QTreeWidget* tree = browser->GisBrowser->Tree;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (TFmGisBrowser::NodeId(*it) == potential->GetId())
        tree->setCurrentItem(*it);
    return dynamic_cast<TFmArray*>(browser->Frame());
  }

  // The save questions asked since the last call.
  int Questions() {
    int asked = 0;
    for (const auto& message : calls.messages)
      asked += message.text.startsWith(SaveQuestion) ? 1 : 0;
    calls.messages.clear();
    return asked;
  }

  QTemporaryDir dir;
  QWidget dialogOwner;
  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  TDialogScope<TFOptions> options{FOptions};
  TProjectFileStore store;
  TNeedleModelMaker maker;
  TProgramEditorFrames frames;
  TEditorFramesScope framesInstalled{frames};
  std::unique_ptr<TFMain> main;
};

// One edit the student makes, through the menus.
struct TEditCase {
  const char* name;
  std::function<void(SaveQuestionTest&)> edit;
};

void PrintTo(const TEditCase& edit, std::ostream* out) { *out << edit.name; }

// The command that drops the open project.
struct TLeaveCase {
  const char* name;
  QAction* TMainActions::*command;
};

void PrintTo(const TLeaveCase& leave, std::ostream* out) { *out << leave.name; }

const TEditCase Edits[] = {
    {"StudentParameters",
     [](SaveQuestionTest& a) {
       a.calls.whileShown = [](QDialog*) { FParamStud->EgenU->setText("900"); };
       a.calls.dialogAnswers = {QDialog::Accepted};
       a.Trigger(a.main->Actions().MIModelParamsStud);
     }},
    {"FullParameters",
     [](SaveQuestionTest& a) {
       a.UseExtendedMenus();
       a.calls.whileShown = [](QDialog*) { FParam->EgenR0->setText(FParam->EgenR0->text() + "1"); };
       a.calls.dialogAnswers = {QDialog::Accepted};
       a.Trigger(a.main->Actions().MIModelParams);
     }},
    {"ObjectBrowser",
     [](SaveQuestionTest& a) {
       a.UseExtendedMenus();
       TGIS* gis = a.main->Gis();
       a.calls.whileShown = [gis](QDialog* dialog) {
         TFmArray* frame = SaveQuestionTest::ShowPotentialInBrowser(dialog, gis);
         ASSERT_NE(frame, nullptr);
         frame->CBdrawgrids->click();
       };
       a.Trigger(a.main->Actions().MIObjects);
     }},
    {"Options",
     [](SaveQuestionTest& a) {
       a.calls.whileShown = [](QDialog*) { FOptions->Etspointcount->setText("321"); };
       a.calls.dialogAnswers = {QDialog::Accepted};
       a.Trigger(a.main->Actions().MIOptions);
     }},
    {"TimePlotQuantity",
     [](SaveQuestionTest& a) {
       const QList<QAction*> quantities = a.TimePlotQuantities();
       ASSERT_FALSE(quantities.isEmpty());
       ASSERT_FALSE(quantities.front()->isChecked());
       quantities.front()->trigger();
       ASSERT_FALSE(a.TimePlot()->SelectedSeries[0].empty() && a.TimePlot()->SelectedSeries[1].empty());
     }},
    {"TimePlotSettings",
     [](SaveQuestionTest& a) {
       TFTimePlot* plot = a.TimePlot();
       ASSERT_NE(plot, nullptr);
       a.calls.whileShown = [plot](QDialog*) { plot->OptionsForm->CBbgridx->click(); };
       a.calls.dialogAnswers = {QDialog::Accepted};
       plot->PMIOptions->trigger();
     }},
    {"WindowCaption",
     [](SaveQuestionTest& a) {
       a.calls.inputAnswers = {QString::fromUtf8("Ток и напряжение")};
       a.TimePlot()->PMICaption->trigger();
     }},
};

const TLeaveCase Leaves[] = {
    {"Exit", &TMainActions::FileExitItem},
    {"NewProject", &TMainActions::MINew},
    {"Open", &TMainActions::MIOpen},
};

class EditAsksTest : public SaveQuestionTest,
                     public ::testing::WithParamInterface<std::tuple<TEditCase, TLeaveCase>> {};

TEST_P(EditAsksTest, TheEditIsAskedAboutAndCancelKeepsIt) {
  const auto& [edit, leave] = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenSavedProject());
  ASSERT_EQ(Questions(), 0);
  ASSERT_NO_FATAL_FAILURE(edit.edit(*this));
  calls.whileShown = nullptr;
  calls.messageAnswers = {QMessageBox::Cancel};
  Trigger(main->Actions().*leave.command);
  EXPECT_EQ(Questions(), 1);
  // Cancel keeps the project and its edit: the program is still there.
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->ProjectFileName(), Path());
  calls.messageAnswers = {QMessageBox::Cancel};
  Trigger(main->Actions().FileExitItem);
  EXPECT_EQ(Questions(), 1);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditAsksTest,
                         ::testing::Combine(::testing::ValuesIn(Edits), ::testing::ValuesIn(Leaves)),
                         [](const ::testing::TestParamInfo<std::tuple<TEditCase, TLeaveCase>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class LookedAtTest : public SaveQuestionTest, public ::testing::WithParamInterface<TLeaveCase> {};

// A run stopped after its breakdown, with a window of every kind: a 3D view
// of the potential and its section window, a time plot of a quantity, the
// channels, the dimension and the information window. Opened again, its
// windows shown and drawn, every dialog opened and cancelled, then opened
// again and confirmed without a change: nothing to ask.
TEST_P(LookedAtTest, AProjectOnlyLookedAtIsNotAskedAbout) {
  ASSERT_NO_FATAL_FAILURE(RunWithEveryWindowSavedAndOpened());
  TMainActions& actions = main->Actions();
  TFTimePlot* plot = TimePlot();
  ASSERT_NE(plot, nullptr);
  TGIS* gis = main->Gis();
  calls.whileShown = [gis](QDialog* dialog) {
    if (dynamic_cast<TFOBrowser*>(dialog))
      ShowPotentialInBrowser(dialog, gis);
  };
  for (int answer : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
    for (QAction* command : {actions.MIModelParams, actions.MIElectrodes, actions.MIinhomogeneities, actions.MIObjects,
                             actions.MIOptions}) {
      calls.dialogAnswers = {answer};
      Trigger(command);
    }
    Trigger(actions.MIextended);
    calls.dialogAnswers = {answer};
    Trigger(actions.MIModelParamsStud);
    Trigger(actions.MIextended);
    calls.dialogAnswers = {answer};
    plot->PMIOptions->trigger();
  }
  calls.inputAnswers = {std::nullopt};
  plot->PMICaption->trigger();
  ASSERT_FALSE(TimePlotQuantities().isEmpty());
  LookAtTheWindows();
  ASSERT_EQ(calls.dialogs.size(), 14u);
  const TLeaveCase& leave = GetParam();
  calls.fileAnswers = {Path()};
  Trigger(actions.*leave.command);
  EXPECT_EQ(Questions(), 0);
  if (leave.command == &TMainActions::FileExitItem)
    EXPECT_FALSE(main->isVisible());
  else if (leave.command == &TMainActions::MIOpen)
    EXPECT_EQ(main->CalcState(), CalcStopped);
  else
    EXPECT_EQ(main->CalcState(), CalcNotStarted);
}

INSTANTIATE_TEST_SUITE_P(Leaves, LookedAtTest, ::testing::ValuesIn(Leaves), CaseName());

void SendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

void Drag(QWidget& widget, QPoint from, QPoint to) {
  SendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void Click(QWidget& widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// One way of looking at the 3D view or its section window.
struct TLookCase {
  const char* name;
  std::function<void(SaveQuestionTest&, TFBit3DView&)> look;
};

void PrintTo(const TLookCase& look, std::ostream* out) { *out << look.name; }

const QPoint Middle(150, 120);

QPoint CentreOf(const QWidget& widget) { return widget.rect().center(); }

const TLookCase Looks[] = {
    {"TurnTheBox", [](SaveQuestionTest&, TFBit3DView& cube) { Drag(*cube.Viewer, Middle, Middle + QPoint(40, 25)); }},
    {"ZoomWithTheWheel",
     [](SaveQuestionTest&, TFBit3DView& cube) {
       QWheelEvent wheel(Middle, cube.Viewer->mapToGlobal(QPointF(Middle)), QPoint(), QPoint(0, 240), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
       QApplication::sendEvent(cube.Viewer, &wheel);
     }},
    {"ZoomFromThePopup", [](SaveQuestionTest&, TFBit3DView& cube) { cube.Viewer->MenuItem("PMIZoomIn")->trigger(); }},
    {"ShiftThePicture",
     [](SaveQuestionTest&, TFBit3DView& cube) {
       cube.Viewer->MenuItem("PMIshift_cube")->trigger();
       Drag(*cube.Viewer, Middle, Middle + QPoint(30, -20));
     }},
    {"TypeThePosition",
     [](SaveQuestionTest& a, TFBit3DView& cube) {
       a.calls.whileShown = [](QDialog*) {
         FCubeStatement()->Etheta->setText("30");
         FCubeStatement()->Ephi->setText("45");
         FCubeStatement()->Ecx->setText("12");
       };
       a.calls.dialogAnswers = {QDialog::Accepted};
       cube.Viewer->MenuItem("PMICubeStatement")->trigger();
     }},
    {"PickATreeElement",
     [](SaveQuestionTest&, TFBit3DView& cube) {
       cube.PMIInspctTreeClick();
       Click(*cube.Viewer, CentreOf(*cube.Viewer));
     }},
    {"PickATreeElementForTheChannelPlot",
     [](SaveQuestionTest& a, TFBit3DView& cube) {
       auto* channels = a.FirstView<TFTreePlot>();
       ASSERT_NE(channels, nullptr);
       // The channel plot follows the pointer, as saved.
       channels->PMILookupChannel->trigger();
       a.Trigger(a.main->Actions().MISave);
       const int32_t before = channels->ChannelIndex;
       cube.PMIInspctTreeClick();
       Click(*cube.Viewer, CentreOf(*cube.Viewer));
       EXPECT_NE(channels->ChannelIndex, before) << "the pick reached no element";
     }},
    {"PickSectionPoints",
     [](SaveQuestionTest&, TFBit3DView& cube) {
       // Turned, so that the ray through the middle crosses the section.
       Drag(*cube.Viewer, Middle, Middle + QPoint(0, 60));
       cube.Viewer->MenuItem("PMIInspector")->trigger();
       Click(*cube.Viewer, CentreOf(*cube.Viewer));
     }},
    {"ZoomTheSectionWindow",
     [](SaveQuestionTest& a, TFBit3DView&) {
       a.Activate(a.FirstView<TFSectionView>());
       a.main->Actions().Bzoomin->trigger();
       a.main->Actions().Bzoomin->trigger();
     }},
};

class LookTest : public SaveQuestionTest, public ::testing::WithParamInterface<TLookCase> {};

// Turning, zooming, shifting and picking show the same project from another
// side: the project closes without the question.
TEST_P(LookTest, LookingAtTheViewsAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(RunWithEveryWindowSavedAndOpened());
  auto* cube = FirstView<TFBit3DView>();
  ASSERT_NE(cube, nullptr);
  Activate(cube);
  const int windows = main->Views().size();
  GetParam().look(*this, *cube);
  LookAtTheWindows();
  EXPECT_EQ(main->Views().size() - windows, std::string(GetParam().name).starts_with("Pick") ? 1 : 0);
  calls.whileShown = nullptr;
  calls.messageAnswers = {QMessageBox::Cancel};
  Trigger(main->Actions().FileExitItem);
  EXPECT_EQ(Questions(), 0);
  EXPECT_FALSE(main->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Looks, LookTest, ::testing::ValuesIn(Looks), CaseName());

// A saved run opened again and browsed back through its step files: each step
// loaded is what its file holds, so only an edit made meanwhile asks.
TEST_F(SaveQuestionTest, BrowsingTheStepsOfASavedRunAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(RunWithEveryWindowSavedAndOpened(true));
  ASSERT_GE(main->StepCounter(), 4);
  for (int back = 1; back <= 3; ++back) {
    const int32_t counter = main->StepCounter();
    main->Actions().Bloaddataprev->trigger();
    LookAtTheWindows();
    EXPECT_EQ(Questions(), 0) << back;
    ASSERT_EQ(main->StepCounter(), counter - 1) << back;
  }
  calls.inputAnswers = {QString::fromUtf8("Ток и напряжение")};
  TimePlot()->PMICaption->trigger();
  calls.messageAnswers = {QMessageBox::Cancel};
  main->Actions().Bloaddataprev->trigger();
  EXPECT_EQ(Questions(), 1);
}

// Each step file of a saved run, opened in a program started afresh, opens as
// its project at that step, just as the file holds it: closing right after
// asks nothing (where "Да" would write the step over the project).
TEST_F(SaveQuestionTest, AStepFileOpenedAndClosedAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(RunWithEveryWindowSavedAndOpened(true));
  QStringList stepFiles;
  for (int step = 0; step < main->StepCounter(); ++step)
    stepFiles.append(main->StepFileName(step));
  ASSERT_GE(stepFiles.size(), 4);
  for (int step = 0; step < stepFiles.size(); ++step) {
    main.reset();
    ProcessPostedEvents();
    StartProgram();
    calls.fileAnswers = {stepFiles[step]};
    Trigger(main->Actions().MIOpen);
    ASSERT_EQ(main->ProjectFileName(), Path());
    ASSERT_EQ(main->StepCounter(), step + 1);
    LookAtTheWindows();
    calls.messageAnswers = {QMessageBox::No};
    Trigger(main->Actions().FileExitItem);
    EXPECT_EQ(Questions(), 0) << "step " << step;
    EXPECT_FALSE(main->isVisible());
  }
}

// The student's case end to end: U from 1000 to 900, "Выход", "Да": the
// project opened again has U = 900.
TEST_F(SaveQuestionTest, AStudentsEditSavedOnExitComesBack) {
  ASSERT_NO_FATAL_FAILURE(OpenSavedProject());
  auto* model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(model, nullptr);
  const double before = model->GetEngine()->GenU;
  calls.whileShown = [](QDialog*) { FParamStud->EgenU->setText("900"); };
  calls.dialogAnswers = {QDialog::Accepted};
  Trigger(main->Actions().MIModelParamsStud);
  ASSERT_NE(model->GetEngine()->GenU, before);
  calls.messageAnswers = {QMessageBox::Yes};
  Trigger(main->Actions().FileExitItem);
  EXPECT_EQ(Questions(), 1);
  EXPECT_FALSE(main->isVisible());
  main.reset();
  ProcessPostedEvents();

  StartProgram();
  calls.fileAnswers = {Path()};
  Trigger(main->Actions().MIOpen);
  model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(model, nullptr);
  EXPECT_DOUBLE_EQ(model->GetEngine()->GenU, 900e3);
}

} // namespace
