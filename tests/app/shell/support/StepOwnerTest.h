#pragma once
// The fixture of the tests of which files are a project's steps: a shown main
// window (ProjectWindowTest) with projects that have written step files, runs
// stopped after their steps, and the texts of the boxes shown.

#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "shell/FormCloneProject.h"

#include <QAction>
#include <QStringList>

namespace stepowners {

using namespace projecttest;

class StepOwnerTest : public ProjectWindowTest {
public:
  // Another project saved over the name from the menu, in another program.
  void SaveAnotherOver(const QString& project) {
    Restart();
    main->MINewClick();
    SaveAsFromMenu(project);
  }

protected:
  void TearDown() override {
    if (main && main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    ProjectWindowTest::TearDown();
  }

  void Stop() {
    main->Actions().MIstop->trigger();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
    ProcessPostedEvents();
  }
  // The open project's run pauses at its first event and writes a step file
  // at every new element.
  void StepAtEveryElement() {
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    main->Model()->SetSaveStageCount(1);
  }
  // A new project saved as path that has written steps step files: it
  // stores the step counter steps.
  void ProjectWithSteps(const QString& path, int steps) {
    main->MINewClick();
    SaveAsFromMenu(path);
    for (int k = 0; k < steps; ++k)
      ASSERT_TRUE(main->SaveStep());
  }
  // A run of a new project saved as path, stopped after it wrote steps step
  // files; its next run writes one step, at its start.
  void StoppedRunWithSteps(const QString& path, int steps) {
    main->MINewClick();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    SaveAsFromMenu(path);
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    for (int k = 0; k < steps; ++k)
      ASSERT_TRUE(main->SaveStep());
    ASSERT_NO_FATAL_FAILURE(Stop());
    main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    main->Model()->SetSaveStageCount(100000);
  }
  QString Messages() const {
    QStringList texts;
    for (const auto& message : calls.messages)
      texts << message.text;
    return texts.join(" | ");
  }

  TDialogScope<TFCloneProject> cloneProject{FCloneProject};
};

} // namespace stepowners
