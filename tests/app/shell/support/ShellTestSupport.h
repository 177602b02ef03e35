#pragma once
// Helpers of the shell's tests: a model window on the real worker with the
// fewest quantities, a maker of such windows, and a recording project-file
// layer that installs a fresh project on every load.

#include "gis/BitGIS.h"
#include "model/FormModel.h"
#include "shell/FormMain.h"
#include "shell/ModelWindowMaker.h"
#include "shell/ProjectFiles.h"

#include "../../../support/WaitFor.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A dialog that the program reaches through its global, made for one test:
// the global points to it while the scope lives, and it is freed after.
template <class TDialog> class TDialogScope {
public:
  explicit TDialogScope(TDialog*& global) : global(global), dialog(std::make_unique<TDialog>()) {
    global = dialog.get();
  }
  ~TDialogScope() { global = nullptr; }
  TDialogScope(const TDialogScope&) = delete;
  TDialogScope& operator=(const TDialogScope&) = delete;

private:
  TDialog*& global;
  std::unique_ptr<TDialog> dialog;
};

class TTestModel : public TFModel {
public:
  TTestModel() { StartWorker(); }
  ~TTestModel() override {
    Abort(false);
    if (destroyed)
      *destroyed = true;
  }

  void Start() override {
    ++starts;
    TFModel::Start();
  }
  // As the stop test leaves it when the stop condition ended a run.
  void MarkStopConditionReached() { stopReached = true; }
  std::string GetQuantityName(int) const override { return "величина"; }
  std::string GetQuantityUnit(int) const override { return "В"; }
  int GetQuantityUnitCode(int) const override { return 0; }

  int starts = 0;
  // Set when the model is destroyed.
  bool* destroyed = nullptr;
};

class TTestModelMaker : public TModelWindowMaker {
public:
  std::unique_ptr<TFModel> CreateModel(TFMain&) override {
    ++created;
    return std::make_unique<TTestModel>();
  }
  void SetUpNewProject(TFMain&) override { ++setUps; }
  void FinishNewProject(TFMain&) override { ++finishes; }

  int created = 0;
  int setUps = 0;
  int finishes = 0;
};

class TRecordingProjectFiles : public TProjectFiles {
public:
  bool LoadProject(TFMain& main, const QString& path) override {
    loaded.append(path);
    if (!loadSucceeds)
      return false;
    main.CloseProject();
    main.CreateModelWindow(std::make_unique<TBitGIS>(nullptr));
    return true;
  }
  bool WriteProject(TFMain&, const QString& path) override {
    written.append(path);
    return writeSucceeds;
  }
  bool HoldForStepFiles(TFMain&, const QString&) override { return true; }
  // A step file is one more write here.
  bool WriteStepFile(TFMain& main, const QString& path, const TEarlierSteps*, const TFreeStepNames&) override {
    return WriteProject(main, path);
  }
  bool RemoveEarlierSteps(TFMain&, const TEarlierSteps&) override {
    ++removals;
    return true;
  }
  bool LoadResultData(TFMain&, const QString& path) override {
    results.append(path);
    return true;
  }

  bool loadSucceeds = true;
  bool writeSucceeds = true;
  QStringList loaded;
  QStringList written;
  QStringList results;
  int removals = 0;
};

inline void ProcessPostedEvents() {
  for (int i = 0; i < 5; ++i)
    QCoreApplication::processEvents();
}
