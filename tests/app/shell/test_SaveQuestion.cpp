// The save question guards every change that the project file keeps: an edit
// made through either parameter dialog, the object browser, the options
// dialog, a time plot's quantities or a view window's settings is asked about
// on "Выход", "Новый проект" and "Открыть"; a project that was only looked at
// (windows shown, dialogs opened and cancelled or confirmed unchanged) closes
// without the question.
#include "shell/actions/MainActions.h"
#include "support/MenuPath.h"
#include "support/ProjectTestSupport.h"
#include "support/SectionWindow.h"

#include "gis/GIS.h"
#include "maps/FormOBrowser.h"
#include "maps/FrameArray.h"
#include "maps/FrameGisBrowser.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "plots/FormSimplePlotOptions.h"
#include "plots/FormTimePlot.h"
#include "shell/FormOptions.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ProgramEditorFrames.h"
#include "shell/ViewMakers.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FrameCubuiqe.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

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
  RegisterViewMakers(store.Views());
  Trigger(main->Actions().MINew);
  UseExtendedMenus();
  for (QAction* item : {main->Actions().MINewCubuiqe, main->Actions().MINewPlot, main->Actions().MINewTreePlot,
                        main->Actions().MIDimension, main->Actions().MIInfo})
    Trigger(item);
  auto* cube = qobject_cast<TFBit3DView*>(main->Views().front());
  ASSERT_NE(cube, nullptr);
  OpenPotentialSection(*main, *cube);
  const QList<QAction*> quantities = TimePlotQuantities();
  ASSERT_FALSE(quantities.isEmpty());
  quantities.front()->trigger();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  Trigger(main->Actions().MIrun);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  Trigger(main->Actions().MIstop);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  ASSERT_EQ(main->Views().size(), 6);
  ASSERT_NO_FATAL_FAILURE(SaveLeaveAndOpen());
  ASSERT_EQ(main->CalcState(), CalcStopped);
  ASSERT_EQ(main->Views().size(), 6);

  ASSERT_NO_FATAL_FAILURE(UseExtendedMenus());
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
