// The file menu's recent list and clone command, and the save question before
// result data replace the model's.
#include "support/ShellTestSupport.h"
#include "shell/actions/MainActions.h"

#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"
#include "shell/CloneFiles.h"
#include "shell/FormCloneProject.h"
#include "base/ScriptedModalCalls.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

#include "../../support/CaseName.h"
#include "support/CloneDialog.h"
#include "../../support/SmallMedium.h"

namespace {

// The script's first lines: it runs from its own folder and counts no
// failure yet; its last line ends it with the status of all its runs.
const QString ScriptHead = "#!/bin/sh\ncd -- \"$(dirname -- \"$0\")\" || exit 1\nfailed=0\n";
const QString ScriptTail = "exit $failed\n";

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteWhole(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QString SideFileOf(const QString& project) {
  return QString::fromStdString(LatticeSideFileName(ProjectFileBase(project.toStdString())));
}

// Writes a small file for every project write (and its side file when asked),
// so that the clone command has something to copy.
class TWritingProjectFiles : public TRecordingProjectFiles {
public:
  bool WriteProject(TFMain& main, const QString& path) override {
    TRecordingProjectFiles::WriteProject(main, path);
    WriteWhole(path, "project " + path.toUtf8());
    if (withSideFile)
      WriteWhole(SideFileOf(path), "lattice " + path.toUtf8());
    if (withFifoSideFile)
      mkfifo(SideFileOf(path).toLocal8Bit().constData(), 0600);
    return writeSucceeds;
  }
  bool withSideFile = false;
  bool withFifoSideFile = false;
};

class ProjectCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&files);
    main->SetModelWindowMaker(&maker);
    ProcessPostedEvents();
  }
  void TearDown() override { main.reset(); }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString MakeProjectFile(const QString& name) const {
    WriteWhole(Path(name), "x");
    return Path(name);
  }
  // A saved, unmodified project named own.vzt.
  void OpenOwnProject() {
    main->MINewClick();
    main->UpdateCaption(Path("own.vzt"));
    main->Gis()->SetModified(false);
    main->SetModified(false);
  }
  void AnswerCloneDialog(int first, int last, int digits, bool script, bool shortNames, const QString& chosen) {
    projecttest::AnswerCloneDialog(calls, {first, last, digits, script, shortNames}, chosen);
  }

  QTemporaryDir dir;
  TDialogScope<TFCloneProject> cloneProject{FCloneProject};
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  TWritingProjectFiles files;
  TTestModelMaker maker;
  std::unique_ptr<TFMain> main;
};

TEST_F(ProjectCommandsTest, RecentListKeepsTenDistinctPathsNewestFirst) {
  QStringList opened;
  for (int i = 0; i < 11; ++i) {
    opened.prepend(MakeProjectFile(QString("p%1.vzt").arg(i)));
    main->OpenProject(opened.first());
  }
  main->OpenProject(opened[4]);
  QStringList expected = opened.mid(0, 10);
  expected.move(4, 0);
  EXPECT_EQ(main->RecentProjects(), expected);
  // The drop-down menu shows the same list in the same order.
  QStringList inMenu;
  for (QAction* item : main->Actions().PMopen->actions())
    inMenu.append(item->data().toString());
  EXPECT_EQ(inMenu, expected);
}

TEST_F(ProjectCommandsTest, RecentItemOpensItsPathWhateverTheCaption) {
  QDir(dir.path()).mkpath("R&D");
  const QString path = MakeProjectFile("R&D/a&b.vzt");
  main->OpenProject(path);
  files.loaded.clear();
  QAction* item = main->Actions().PMopen->actions().value(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString(path).replace("&", "&&"));
  item->trigger();
  EXPECT_EQ(files.loaded, QStringList({path}));
}

TEST_F(ProjectCommandsTest, RecentEntriesAreAbsoluteAndAMissingOneIsReported) {
  const QString path = MakeProjectFile("rel.vzt");
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  main->OpenProject("rel.vzt");
  QDir::setCurrent(before);
  const QString canonical = QFileInfo(path).canonicalFilePath();
  EXPECT_EQ(main->RecentProjects(), QStringList({canonical}));
  EXPECT_EQ(main->ProjectFileName(), canonical);

  ASSERT_TRUE(QFile::remove(path));
  files.loaded.clear();
  main->Actions().PMopen->actions().value(0)->trigger();
  EXPECT_TRUE(files.loaded.isEmpty());
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(canonical));
}

TEST_F(ProjectCommandsTest, ClonesAreSavedCopiedAndNamedInTheScript) {
  OpenOwnProject();
  files.withSideFile = true;
  AnswerCloneDialog(1, 3, 3, true, true, Path("set.vzt"));
  main->Actions().MISaveClones->trigger();

  // One full save, under the first clone's name; the others are its copies,
  // side file included.
  EXPECT_EQ(files.written, QStringList({Path("set001.vzt")}));
  for (const char* clone : {"set002.vzt", "set003.vzt"}) {
    EXPECT_EQ(ReadAll(Path(clone)), ReadAll(Path("set001.vzt"))) << clone;
    EXPECT_EQ(ReadAll(SideFileOf(Path(clone))), ReadAll(SideFileOf(Path("set001.vzt")))) << clone;
  }
  const QString program = ShellQuote(QCoreApplication::applicationFilePath());
  EXPECT_EQ(QString::fromUtf8(ReadAll(Path("run.sh"))), ScriptHead + program + " -r 'set001.vzt' || failed=1\n" +
                                                            program + " -r 'set002.vzt' || failed=1\n" + program +
                                                            " -r 'set003.vzt' || failed=1\n" + ScriptTail);
  EXPECT_TRUE(QFile::permissions(Path("run.sh")) & QFile::ExeOwner);
  // The project keeps its own name and, not having been written, its state.
  EXPECT_EQ(main->ProjectFileName(), Path("own.vzt"));
  EXPECT_FALSE(main->Modified());
  EXPECT_TRUE(calls.messages.empty());
}

// A medium with room for a few small files but not for the whole set: a file
// whose bytes the medium refused must never take its name empty and count as
// written. The set is written whole or not at all.
TEST_F(ProjectCommandsTest, ClonesOnAFullMediumAreNotWrittenAtAll) {
  OpenOwnProject();
  const QString folder = Path("medium");
  ASSERT_TRUE(QDir().mkdir(folder));
  TSmallMedium medium(folder, "64k");
  if (!medium.Missing().empty())
    GTEST_SKIP() << "no medium can be mounted here: " << medium.Missing();
  ASSERT_TRUE(medium.FillUp(2));
  AnswerCloneDialog(1, 2, 3, true, true, folder + "/set.vzt");
  main->Actions().MISaveClones->trigger();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(folder + "/")) << calls.messages[0].text.toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("Клоны не записаны")))
      << calls.messages[0].text.toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"fill"}));
}

TEST_F(ProjectCommandsTest, ClonesWithFullPathsAndWithoutScript) {
  OpenOwnProject();
  AnswerCloneDialog(9, 10, 1, false, false, Path("run.v1/set"));
  QDir(dir.path()).mkpath("run.v1");
  main->Actions().MISaveClones->trigger();
  EXPECT_EQ(files.written, QStringList({Path("run.v1/set9")}));
  EXPECT_TRUE(QFile::exists(Path("run.v1/set10")));
  EXPECT_FALSE(QFile::exists(Path("run.v1/run.sh")));

  // set9 is there now: replaced as the answer says.
  AnswerCloneDialog(9, 9, 1, true, false, Path("run.v1/set"));
  calls.messageAnswers = {QMessageBox::Yes};
  main->Actions().MISaveClones->trigger();
  EXPECT_EQ(QString::fromUtf8(ReadAll(Path("run.v1/run.sh"))).section('\n', 3, 3),
            ShellQuote(QCoreApplication::applicationFilePath()) + " -r " + ShellQuote(Path("run.v1/set9")) +
                " || failed=1");
}

TEST_F(ProjectCommandsTest, ReversedRangeWritesNoProjectAndAnEmptyScript) {
  OpenOwnProject();
  AnswerCloneDialog(5, 4, 3, true, true, Path("set.vzt"));
  main->Actions().MISaveClones->trigger();
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_EQ(QString::fromUtf8(ReadAll(Path("run.sh"))), ScriptHead + ScriptTail);
}

TEST_F(ProjectCommandsTest, CancelledCloneDialogsChangeNothing) {
  OpenOwnProject();
  main->Actions().MISaveClones->trigger();           // the clone dialog cancelled
  AnswerCloneDialog(1, 2, 3, true, true, QString()); // the save dialog cancelled
  main->Actions().MISaveClones->trigger();
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_FALSE(QFile::exists(Path("run.sh")));
  EXPECT_EQ(main->ProjectFileName(), Path("own.vzt"));
}

TEST_F(ProjectCommandsTest, ANameTakenByAFolderIsRefusedAndTheProjectStaysModified) {
  OpenOwnProject();
  main->SetModified(true);
  // A folder where the second clone should go.
  QDir(dir.path()).mkpath("set002.vzt");
  AnswerCloneDialog(1, 3, 3, true, true, Path("set.vzt"));
  main->Actions().MISaveClones->trigger();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_TRUE(calls.messages[0].text.contains(Path("set002.vzt")));
  // No half set: not even the first clone.
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_FALSE(QFile::exists(Path("set001.vzt")));
  EXPECT_FALSE(QFile::exists(Path("set003.vzt")));
  EXPECT_FALSE(QFile::exists(Path("run.sh")));
  EXPECT_EQ(main->ProjectFileName(), Path("own.vzt"));
  EXPECT_TRUE(main->Modified());
}

// A FIFO where the side file should be would hold the copy in open() for good.
TEST_F(ProjectCommandsTest, ASideFileThatIsNoRegularFileIsRefusedAtOnce) {
  OpenOwnProject();
  files.withFifoSideFile = true;
  AnswerCloneDialog(1, 2, 3, true, true, Path("set.vzt"));
  main->Actions().MISaveClones->trigger();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(Path("set002.vzt"))) << calls.messages[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(SideFileOf(Path("set002.vzt"))));
  EXPECT_FALSE(QFile::exists(Path("set001.vzt")));
}

TEST_F(ProjectCommandsTest, ScriptPassesAwkwardNamesToTheProgramUnchanged) {
  // A stand-in program that prints its arguments one per line.
  QDir(dir.path()).mkpath("my 'bin' $HOME");
  const QString program = Path("my 'bin' $HOME/args `x`.sh");
  WriteWhole(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
  const QStringList names = {"a b.vzt", "it's.vzt", "$(touch pwned).vzt", "`id`\"q\".vzt", "x;y&z.vzt"};
  const QString script = Path("run.sh");
  WriteWhole(script, CloneScript(program, names).toUtf8());

  QProcess shell;
  shell.setWorkingDirectory(dir.path());
  shell.start("/bin/sh", {script});
  ASSERT_TRUE(shell.waitForFinished(static_cast<int>(WaitTimeout.count())));
  QStringList expected;
  for (const QString& name : names)
    expected << "-r" << name;
  EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), expected);
  EXPECT_FALSE(QFile::exists(Path("pwned")));
}

// The script names its clones without their folder: started from any folder,
// it runs them all.
TEST_F(ProjectCommandsTest, TheScriptRunsItsClonesFromAnyFolder) {
  const QString folder = Path("class 'b' $1");
  ASSERT_TRUE(QDir().mkpath(folder));
  // A stand-in program that names the clone it is given when it finds it.
  const QString program = Path("present.sh");
  WriteWhole(program, "#!/bin/sh\n[ \"$1\" = -r ] && [ -f \"$2\" ] && printf '%s\\n' \"$2\"\n");
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
  const QStringList clones = {"set001.vzt", "set 002.vzt"};
  for (const QString& clone : clones)
    WriteWhole(folder + "/" + clone, "x");
  WriteWhole(folder + "/run.sh", CloneScript(program, clones).toUtf8());

  struct TStart {
    const char* what;
    QString workingFolder;
    QString script;
  };
  const TStart starts[] = {
      {"its own folder", folder, "run.sh"},
      {"the folder above", dir.path(), QFileInfo(folder).fileName() + "/run.sh"},
      {"the root", "/", folder + "/run.sh"},
  };
  for (const TStart& start : starts) {
    SCOPED_TRACE(start.what);
    QProcess shell;
    shell.setWorkingDirectory(start.workingFolder);
    shell.start("/bin/sh", {start.script});
    ASSERT_TRUE(shell.waitForFinished(static_cast<int>(WaitTimeout.count())));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), clones);
  }
}

struct TStepLikeCloneCase {
  const char* name;
  // The name chosen in the save dialog, below the test's folder.
  const char* chosen;
  int digits;
  // The first clone's name.
  const char* first;
};

class StepLikeClones : public ProjectCommandsTest, public ::testing::WithParamInterface<TStepLikeCloneCase> {};

// Clones named "_" and four or more digits at the end, as a step of the chosen
// name without extension is, would be written over by a run of that name
// ("-r grp" writes grp_0001): the set is refused before anything is written.
TEST_P(StepLikeClones, AreRefusedWithoutAnExtensionToo) {
  OpenOwnProject();
  ASSERT_TRUE(QDir(dir.path()).mkpath("runs.v2"));
  const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  AnswerCloneDialog(1, 3, GetParam().digits, true, true, Path(QString::fromUtf8(GetParam().chosen)));
  main->Actions().MISaveClones->trigger();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(Path(QString::fromUtf8(GetParam().first))))
      << calls.messages[0].text.toStdString();
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
  EXPECT_TRUE(QDir(Path("runs.v2")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StepLikeClones,
                         ::testing::Values(TStepLikeCloneCase{"grp with four digits", "grp_", 4, "grp_0001"},
                                           TStepLikeCloneCase{"in a folder with a dot, five digits", "runs.v2/группа_",
                                                              5, "runs.v2/группа_00001"}),
                         CaseName());

TEST_F(ProjectCommandsTest, ResultDataAskTheSaveQuestionFirst) {
  OpenOwnProject();
  const QString step = MakeProjectFile("own_0002.vzt");
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::Cancel};
  main->LoadResultFile(step);
  EXPECT_TRUE(files.results.isEmpty());
  ASSERT_EQ(calls.messages.size(), 1u);
  calls.messageAnswers = {QMessageBox::No};
  main->LoadResultFile(step);
  EXPECT_EQ(files.results, QStringList({step}));
}

} // namespace
