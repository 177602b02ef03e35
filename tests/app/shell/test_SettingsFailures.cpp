// The program's own settings (the remembered folders, the recent list, window
// placements) never stop the work: a command does what it was asked whatever
// the settings file does, and a failure of the settings is told once a run,
// naming the file: in the window in a box after the command, which waits
// for nobody, in a batch run on a line of the error output.
#include "support/StepOwnerTest.h"

#include "data/qt/RegistrySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include "../../support/CaseName.h"
#include "../../support/UnwritableSettings.h"

// Named: the unity build puts this file together with others.
namespace settingsfailures {

using namespace stepowners;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class SettingsFailureTest : public StepOwnerTest {
protected:
  void TearDown() override {
    // The windows store their placements as the program ends, with these
    // settings still in force.
    StepOwnerTest::TearDown();
    settings.reset();
  }
  void MakeSettingsUnwritable() { settings = std::make_unique<TUnwritableSettings>(); }
  QString NoticeTexts() const {
    QStringList texts;
    for (const auto& notice : calls.notices)
      texts << notice.text;
    return texts.join(" | ");
  }

  std::unique_ptr<TUnwritableSettings> settings;
};

// --- in the window --------------------------------------------------------------

class SettingsFailureInTheWindow;

struct TWindowCase {
  const char* name;
  // Made while the settings can still be written.
  std::function<void(SettingsFailureInTheWindow&)> prepare;
  // The command, with settings that cannot be written.
  std::function<void(SettingsFailureInTheWindow&)> command;
  // What the command did.
  std::function<void(SettingsFailureInTheWindow&)> check;
};

class SettingsFailureInTheWindow : public SettingsFailureTest, public ::testing::WithParamInterface<TWindowCase> {
public:
  using SettingsFailureTest::calls;
  using SettingsFailureTest::main;
  using SettingsFailureTest::OpenFromMenu;
  using SettingsFailureTest::Path;
  using SettingsFailureTest::ProjectWithSteps;
  using SettingsFailureTest::Restart;
  using SettingsFailureTest::SaveAsFromMenu;
};

TEST_P(SettingsFailureInTheWindow, DoesTheWorkAndTellsOnceAfterIt) {
  const TWindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  MakeSettingsUnwritable();

  c.command(*this);
  EXPECT_TRUE(calls.notices.empty()) << "told before the command ends: " << NoticeTexts().toStdString();
  ProcessPostedEvents();
  ASSERT_NO_FATAL_FAILURE(c.check(*this));
  // Another command meets the same settings: told once is enough.
  SaveAsFromMenu(Path("again.vzt"));
  ProcessPostedEvents();
  EXPECT_TRUE(QFileInfo::exists(Path("again.vzt")));
  EXPECT_EQ(main->ProjectFileName(), Path("again.vzt"));

  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  EXPECT_EQ(calls.notices[0].icon, QMessageBox::Warning);
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"" + settings->File() + "\"")) << told.toStdString();
  EXPECT_TRUE(told.contains(SystemReason(ENOTDIR))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("Работа не прервана"))) << told.toStdString();
}

// The same commands with settings that can be written tell nothing.
TEST_P(SettingsFailureInTheWindow, WithWritableSettingsTellsNothing) {
  const TWindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  c.command(*this);
  ProcessPostedEvents();
  ASSERT_NO_FATAL_FAILURE(c.check(*this));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_TRUE(calls.notices.empty()) << NoticeTexts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailureInTheWindow,
    ::testing::Values(TWindowCase{"open from the menu",
                                  [](SettingsFailureInTheWindow& t) {
                                    t.main->MINewClick();
                                    t.SaveAsFromMenu(t.Path("proj.vzt"));
                                    t.main->MINewClick();
                                  },
                                  [](SettingsFailureInTheWindow& t) { t.OpenFromMenu(t.Path("proj.vzt")); },
                                  [](SettingsFailureInTheWindow& t) {
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("proj.vzt"));
                                    EXPECT_EQ(t.main->RecentProjects().value(0), t.Path("proj.vzt"));
                                  }},
                      TWindowCase{"save as from the menu", [](SettingsFailureInTheWindow& t) { t.main->MINewClick(); },
                                  [](SettingsFailureInTheWindow& t) { t.SaveAsFromMenu(t.Path("named.vzt")); },
                                  [](SettingsFailureInTheWindow& t) {
                                    EXPECT_TRUE(QFileInfo::exists(t.Path("named.vzt")));
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("named.vzt"));
                                    EXPECT_FALSE(t.main->Modified());
                                  }},
                      TWindowCase{"step data from the menu",
                                  [](SettingsFailureInTheWindow& t) {
                                    ASSERT_NO_FATAL_FAILURE(t.ProjectWithSteps(t.Path("proj.vzt"), 2));
                                    t.Restart();
                                    t.main->MINewClick();
                                  },
                                  [](SettingsFailureInTheWindow& t) {
                                    t.calls.fileAnswers = {t.Path("proj_0001.vzt")};
                                    t.main->Actions().MILoadData->trigger();
                                  },
                                  [](SettingsFailureInTheWindow& t) {
                                    // The step opens under its project's name.
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("proj.vzt"));
                                    EXPECT_EQ(t.main->StepCounter(), 2);
                                  }}),
    CaseName());

// A stored value that is no text reads as none: the open dialog starts
// nowhere in particular, and the value is told once.
TEST_F(SettingsFailureTest, AValueOfAnotherTypeReadsAsNone) {
  // The value goes with the test, whatever becomes of it.
  struct TDropValue {
    ~TDropValue() { QSettings("Orvalen", "Kestovar").remove("WorkFolders/LastProject"); }
  } drop;
  main->MINewClick();
  SaveAsFromMenu(Path("proj.vzt"));
  main->MINewClick();
  const QString file = QFileInfo(QSettings("Orvalen", "Kestovar").fileName()).absoluteFilePath();
  const size_t dialogsBefore = calls.fileFolders.size();

  for (int k = 0; k < 2; ++k) {
    QSettings("Orvalen", "Kestovar").setValue("WorkFolders/LastProject", QVariantList{1, 2});
    OpenFromMenu(Path("proj.vzt"));
    EXPECT_EQ(main->ProjectFileName(), Path("proj.vzt"));
    main->MINewClick();
  }
  ProcessPostedEvents();
  // The open wrote the folder over the value.
  EXPECT_EQ(QSettings("Orvalen", "Kestovar").value("WorkFolders/LastProject").toString(), dir.path() + "/");

  EXPECT_EQ(calls.fileFolders.size(), dialogsBefore + 2);
  EXPECT_EQ(calls.fileFolders.back(), QString());
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"WorkFolders/LastProject\"")) << told.toStdString();
  EXPECT_TRUE(told.contains("\"" + file + "\"")) << told.toStdString();
}

// --- in a batch run -------------------------------------------------------------

enum class TSettingsMedium { Writable, UnderAFile, Full, ReadOnly };

struct TBatchCase {
  const char* name;
  TSettingsMedium medium;
  // The system's reason told (0: nothing told).
  int reason;
};

class SettingsFailureInABatchRun : public SettingsFailureTest, public ::testing::WithParamInterface<TBatchCase> {
protected:
  // The program runs in a mount namespace of its own with a small medium at
  // its settings folder, filled up or made read-only: root cannot write there
  // either. Empty when no such namespace can be made here.
  QStringList MediumRunner(TSettingsMedium medium, QString& missing) {
    QProcess probe;
    probe.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs tmpfs \"$0\"", Path("config")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      missing = probe.errorString() + " " + QString::fromLocal8Bit(probe.readAllStandardError());
      return {};
    }
    const QString mount = QString("mount -t tmpfs -o %1size=64k tmpfs \"$XDG_CONFIG_HOME\" || exit 125; ")
                              .arg(medium == TSettingsMedium::ReadOnly ? "ro," : "");
    const QString fill =
        medium == TSettingsMedium::Full ? "head -c 1M /dev/zero > \"$XDG_CONFIG_HOME/fill\" 2>/dev/null; " : "";
    return {"unshare", "-rm", "sh", "-c", mount + fill + "exec \"$@\"", "sh", KESTOVAR_PROGRAM_PATH};
  }
};

TEST_P(SettingsFailureInABatchRun, WritesItsStepsEndsWellAndTellsOnce) {
  const TBatchCase& c = GetParam();
  const QString project = Path("proj.vzt");
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  main->Model()->SetSaveStageCount(100000);
  main->SetCloseWhenStopped(1);
  SaveAsFromMenu(project);
  // The batch run is another program: this one lets the project go.
  main.reset();

  QString config = Path("config");
  ASSERT_TRUE(QDir().mkpath(config));
  QStringList runner;
  if (c.medium == TSettingsMedium::UnderAFile) {
    MakeSettingsUnwritable();
    config = settings->Folder();
  } else if (c.medium != TSettingsMedium::Writable) {
    QString missing;
    runner = MediumRunner(c.medium, missing);
    if (runner.isEmpty())
      GTEST_SKIP() << "no mount namespace of the test's own: " << missing.toStdString();
  }
  const TProgramRun run = RunProgram({"-r", project}, config, WaitTimeout, runner);

  ASSERT_TRUE(run.finished) << "the run waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
  // Step 0 at the start of the run, step 1 on closing.
  EXPECT_TRUE(QFileInfo::exists(Path("proj_0000.vzt")));
  EXPECT_TRUE(QFileInfo::exists(Path("proj_0001.vzt")));
  const QString settingsFile = config + "/Orvalen/Kestovar.conf";
  const QStringList lines = run.told.split('\n', Qt::SkipEmptyParts);
  const QStringList aboutSettings = lines.filter(settingsFile);
  if (c.reason == 0) {
    EXPECT_TRUE(aboutSettings.isEmpty()) << run.told.toStdString();
    return;
  }
  ASSERT_EQ(aboutSettings.size(), 1) << run.told.toStdString();
  EXPECT_EQ(lines.filter(QString::fromUtf8("Kestovar: ")).size(), 1) << run.told.toStdString();
  EXPECT_TRUE(aboutSettings[0].startsWith(QString::fromUtf8("Kestovar: Настройки программы не записаны в файл \"") +
                                          settingsFile + "\": " + SystemReason(c.reason) + "."))
      << aboutSettings[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFailureInABatchRun,
                         ::testing::Values(TBatchCase{"settings that can be written", TSettingsMedium::Writable, 0},
                                           TBatchCase{"a settings folder that cannot be made",
                                                      TSettingsMedium::UnderAFile, ENOTDIR},
                                           TBatchCase{"a full home", TSettingsMedium::Full, ENOSPC},
                                           TBatchCase{"a read-only home", TSettingsMedium::ReadOnly, EROFS}),
                         CaseName());

} // namespace settingsfailures
