#pragma once
// The project files of the breakdown model: writes the open project (main-window
// record, GIS, model window, view windows) and reads it back, or reads only the
// results of a file (a step file) into the open project.
//
// A project file is checked whole before anything of the open project changes:
// a file that is short, foreign or damaged is refused with a message and the
// open project stays as it was. A write puts the file in place only when it is
// complete, together with its lattice side file: when any part fails, neither
// changes, the message names the file that failed and every modified flag
// stays set. Every message goes through the main window's TellAboutRun, so a
// batch run writes it on the error output instead of waiting at a box.

#include "shell/ProjectFiles.h"
#include "shell/ViewFactory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TFModel;
class TGIS;
class TOpenedProject;
class TStream;
struct TProjectBodyLayout;

class TProjectFileStore : public TProjectFiles {
public:
  using TModelMaker = std::function<std::unique_ptr<TFModel>()>;

  // Without a maker the store makes breakdown model windows.
  explicit TProjectFileStore(TModelMaker maker = {});

  // The makers of the view windows that a project recreates.
  TViewFactory& Views() { return views; }

  // A test seam between the two moves that put a saved pair in place (the
  // project file, then its lattice side file): false stops the save there as
  // a killed program would, leaving on disk whatever is there.
  using TCommitSeam = std::function<bool()>;
  void SetSideFileCommitSeam(TCommitSeam seam) { sideFileCommitSeam = std::move(seam); }

  // What the last open (of a project or of result data) cost before its
  // parts were read: the bytes its decoder produced and the bytes it wrote
  // to its temporary file, also for a file it refused.
  struct TOpenCost {
    int64_t decoded = 0;
    int64_t temporaryBytes = 0;
  };
  const TOpenCost& LastOpenCost() const { return lastOpenCost; }

  bool LoadProject(TFMain& main, const QString& path) override;
  bool WriteProject(TFMain& main, const QString& path) override;
  // Refused (the user told) unless this program holds the project's lock or
  // takes it now.
  bool HoldForStepFiles(TFMain& main, const QString& path) override;
  // A first step that replaces an earlier series, and the removal of that
  // series, are refused (the user told) unless this program holds the lock of
  // the project whose steps they are; a note that cannot be written, or a
  // file that cannot be moved aside or removed, is told too.
  bool WriteStepFile(TFMain& main, const QString& path, const TEarlierSteps* replacing,
                     const TFreeStepNames& place) override;
  bool RemoveEarlierSteps(TFMain& main, const TEarlierSteps& steps) override;
  bool LoadResultData(TFMain& main, const QString& path) override;
  bool TemporaryFolderFull() const override { return temporaryFolderFull; }

  // The project body as WriteProject stores it (the model takes the name for
  // its side file); false when any part could not be written.
  static bool WriteBody(TFMain& main, TStream& body, const std::string& projectName);

private:
  // Writes the project or one of its step files (the first step of a series
  // that replaces an earlier one with replacing; with place, the step's names
  // that were free are taken only while still free); a failed write is told
  // with notWritten as what it means.
  bool Write(TFMain& main, const QString& path, const TEarlierSteps* replacing, const TFreeStepNames* place,
             const QString& notWritten);
  std::unique_ptr<TFModel> MakeModel() const;
  // A model that reads the file at the path; without electrode records of its
  // own it takes those of the open project.
  std::unique_ptr<TFModel> MakeModelToLoad(const TFMain& main, const QString& path) const;

  // Opens and checks a file, reports what is wrong with it; false: nothing to read.
  bool OpenChecked(TFMain& main, const QString& path, TOpenedProject& opened, TProjectBodyLayout& layout,
                   bool withPeriod);

  TModelMaker modelMaker;
  TViewFactory views;
  TCommitSeam sideFileCommitSeam;
  TOpenCost lastOpenCost;
  bool temporaryFolderFull = false;
};
