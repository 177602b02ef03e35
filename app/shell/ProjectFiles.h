#pragma once
// The reader and writer of project files as the main window uses them. Each
// call reports the failures it meets to the user and answers whether it worked.

#include <QString>

class TEarlierSteps;
struct TFreeStepNames;
class TFMain;
class TFModel;
class TFSimpleView;

class TProjectFiles {
public:
  virtual ~TProjectFiles() = default;
  // Replaces the open project by the one in the file.
  virtual bool LoadProject(TFMain& main, const QString& path) = 0;
  virtual bool WriteProject(TFMain& main, const QString& path) = 0;
  // Holds the open project for its step files (the step at path the next):
  // false, the user told, where another program holds it.
  virtual bool HoldForStepFiles(TFMain& main, const QString& path) = 0;
  // Writes a numbered step file of the open project. The first step of a
  // series that replaces the step files of an earlier run (replacing) notes
  // so beside the project and moves those files aside before it goes in
  // place; where one cannot go, nothing changes and the series is declined. Its names that place
  // found free are taken only while still free: where a file came there
  // since, nothing is written and the series is declined, the student told.
  virtual bool WriteStepFile(TFMain& main, const QString& path, const TEarlierSteps* replacing,
                             const TFreeStepNames& place) = 0;
  // Removes the step files of an earlier run of the open project, which the
  // new run's series has replaced (they stand aside since its first step).
  virtual bool RemoveEarlierSteps(TFMain& main, const TEarlierSteps& steps) = 0;
  // Loads the results of a step file into the open project.
  virtual bool LoadResultData(TFMain& main, const QString& path) = 0;
  // Whether the last load, of a project or of results, was refused for want
  // of room in the temporary folder, where a packed file is unpacked (it
  // told so, naming the folder): the project it was to replace is untouched,
  // and every other packed file is refused the same way until room is made.
  virtual bool TemporaryFolderFull() const { return false; }
};
