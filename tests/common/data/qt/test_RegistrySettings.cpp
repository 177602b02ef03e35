/*
 * Tests the settings readers and writers against the INI file QSettings would keep for the
 * organisation and the program. A global test environment points XDG_CONFIG_HOME at one temporary
 * folder for the whole run. Each fixture test deletes the settings file first, so every test
 * starts from no stored values. Values go in through the write functions and are checked either
 * through the matching readers or by reading the file directly. The RecentAdd cases exercise
 * AddRecentProject on lists in memory only, without the file.
 */
#include "data/qt/RegistrySettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include "../../../support/CaseName.h"

namespace {

// Every test runs against a config folder of its own, never the user's.
class SettingsFolder : public testing::Environment {
public:
  void SetUp() override {
    dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir->isValid());
    // The last argument 1 overwrites any value the user's shell set. It runs before the first
    // test, so SettingsFileName resolves under this folder, as StoreIsTheFileQSettingsKept checks.
    setenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit().constData(), 1);
  }
  // Deletes the folder and everything written in it once all tests are over.
  void TearDown() override { dir.reset(); }

private:
  std::unique_ptr<QTemporaryDir> dir;
};

// Registering during static initialisation makes the environment run before any test. gtest takes
// ownership of the object.
const auto* const folderEnvironment = testing::AddGlobalTestEnvironment(new SettingsFolder);

class RegistrySettings : public testing::Test {
protected:
  void SetUp() override {
    // The folder lives for the whole run, so a file left by an earlier test would leak its values
    // into this one.
    QFile::remove(SettingsFileName());
    ASSERT_TRUE(files.isValid());
  }
  // The settings file as a user would have edited it.
  static void WriteSettingsFile(const QByteArray& text) {
    // The Orvalen folder may not exist yet when no write has made it.
    QDir().mkpath(QFileInfo(SettingsFileName()).absolutePath());
    QFile file(SettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  static QByteArray SettingsFileText() {
    QFile file(SettingsFileName());
    // A missing file reads as empty, so a check that the text lacks something also passes when
    // nothing was written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QString MakeFile(const QString& name) {
    QString path = files.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte is enough to make the file exist, which ReadLastProjectFolder checks.
    f.write("x");
    return path;
  }

  QTemporaryDir files;
};

// Where QSettings of the organisation and the program kept the settings, as
// it wrote them: a user's settings stay with the program.
TEST_F(RegistrySettings, StoreIsTheFileQSettingsKept) {
  RegWriteSetting("DataExpExt", "2");
  EXPECT_EQ(SettingsFileName(), QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME")) + "/Orvalen/Kestovar.conf");
  EXPECT_EQ(QSettings("Orvalen", "Kestovar").fileName(), SettingsFileName());
  // Reading the raw file by path as INI shows the value landed in that very file, stored as the
  // text "2".
  EXPECT_EQ(QSettings(SettingsFileName(), QSettings::IniFormat).value("DataExpExt"), QVariant("2"));
}

TEST_F(RegistrySettings, MissingValuesGiveDefaults) {
  EXPECT_EQ(RegReadSetting("location", "", "", TRegistryRoot::LocalMachine), "");
  EXPECT_EQ(RegReadSetting("DataExpExt", "1"), "1");
  EXPECT_EQ(RegReadSetting("Any", "d", "Windows"), "d");
  EXPECT_EQ(ReadLastProjectFolder(), "");
  EXPECT_EQ(ReadLastImportFolder(), "");
  QStringList list = {"keep"};
  // With no stored list, the reader leaves the caller's list as it was instead of clearing it.
  ReadRecentProjects(list);
  EXPECT_EQ(list, QStringList{"keep"});
}

struct RoundTripCase {
  const char* name;
  const char* text;
  const char* subkey;
};

class SettingRoundTrip : public RegistrySettings, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingRoundTrip, ReadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  RegWriteSetting(c.name, QString::fromUtf8(c.text), c.subkey);
  EXPECT_EQ(RegReadSetting(c.name, "default", c.subkey), QString::fromUtf8(c.text));
  // Another group does not see it.
  EXPECT_EQ(RegReadSetting(c.name, "default", "Other"), "default");
}

// The cases cover a Cyrillic path, commas that QSettings could take for a list, an empty text, and
// outer spaces that must survive.
INSTANTIATE_TEST_SUITE_P(Values, SettingRoundTrip,
                         testing::Values(RoundTripCase{"DataExpExt", "3", ""},
                                         RoundTripCase{"new obj", "/home/u/карта.bmp", ""},
                                         RoundTripCase{"TFParam", "10,20,300,400,1,1,-1,-1,-1,-1,0", "Windows"},
                                         RoundTripCase{"Empty", "", "Windows"},
                                         RoundTripCase{"Spaces", "  a, b ; c  ", "WorkFolders"}),
                         CaseName());

TEST_F(RegistrySettings, ProjectFolderOfExistingFileKeepsTheFolder) {
  QString file = MakeFile("model.vzt");
  WriteLastProjectFolder(file);
  // The folder of an existing file is its directory with a trailing slash.
  EXPECT_EQ(ReadLastProjectFolder(), files.path() + "/");
  EXPECT_EQ(RegReadSetting("LastProject", "", "WorkFolders"), files.path() + "/");

  // The stored text is whatever was given, unchanged; only the reader checks that it exists.
  WriteLastProjectFolder(files.path() + "/no such/thing.vzt");
  EXPECT_EQ(RegReadSetting("LastProject", "", "WorkFolders"), files.path() + "/no such/thing.vzt");
  EXPECT_EQ(ReadLastProjectFolder(), ""); // it does not exist
}

TEST_F(RegistrySettings, DeletedProjectFolderReadsEmpty) {
  QString folder = files.path() + "/gone";
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteLastProjectFolder(folder + "/");
  EXPECT_EQ(ReadLastProjectFolder(), folder + "/");
  ASSERT_TRUE(QDir(folder).removeRecursively());
  EXPECT_EQ(ReadLastProjectFolder(), "");
}

TEST_F(RegistrySettings, ImportFolderIsThePathUpToItsLastSlash) {
  WriteLastImportFolder("/data/series/values.txt");
  EXPECT_EQ(ReadLastImportFolder(), "/data/series/");
  // A path without a slash has no folder part, so the result is empty.
  WriteLastImportFolder("values.txt");
  EXPECT_EQ(ReadLastImportFolder(), "");
  WriteLastImportFolder("/missing/folder/x.dat");
  EXPECT_EQ(ReadLastImportFolder(), "/missing/folder/"); // not checked for existence
}

TEST_F(RegistrySettings, RecentProjectsKeepOrder) {
  const QStringList three = {"/p/a.vzt", "/p/b.vzt", "/p/c.vzt"};
  WriteRecentProjects(three);
  QStringList read;
  ReadRecentProjects(read);
  EXPECT_EQ(read, three);
  // Entries are keyed project0, project1, … from index 0, so project1 holds the second element,
  // "/p/b.vzt".
  EXPECT_EQ(RegReadSetting("project1", "", "RecentProjects"), "/p/b.vzt");
}

TEST_F(RegistrySettings, ShorterRecentListRemovesStaleEntries) {
  WriteRecentProjects({"/p/a.vzt", "/p/b.vzt", "/p/c.vzt"});
  WriteRecentProjects({"/p/d.vzt", "/p/e.vzt"});
  // "old" is there to show a stored list replaces the caller's contents.
  QStringList read = {"old"};
  ReadRecentProjects(read);
  EXPECT_EQ(read, (QStringList{"/p/d.vzt", "/p/e.vzt"}));
  // Writing two entries after three must delete the stored project2 key, or a later read would
  // bring it back.
  EXPECT_FALSE(SettingsFileText().contains("project2"));
}

TEST_F(RegistrySettings, RecentListHoldsAtMostTen) {
  QStringList list;
  for (int i = 0; i < 12; ++i)
    list.append(QString("/p/%1.vzt").arg(i));
  WriteRecentProjects(list);
  QStringList read;
  ReadRecentProjects(read);
  // Of the 12 written, only the first 10 come back.
  EXPECT_EQ(read, list.mid(0, 10));
}

struct RecentCase {
  QStringList before;
  QString added;
  QStringList after;
};

class RecentAdd : public testing::TestWithParam<RecentCase> {};

TEST_P(RecentAdd, NewestFirstWithoutDuplicates) {
  RecentCase c = GetParam();
  AddRecentProject(c.before, c.added);
  EXPECT_EQ(c.before, c.after);
}

// The cases cover these moves: an added entry goes to the front; an existing one moves there
// rather than appearing twice; a new entry on a full list of ten drops the last. Re-adding "/10"
// to a full list moves it instead of dropping it.
INSTANTIATE_TEST_SUITE_P(Cases, RecentAdd,
                         testing::Values(RecentCase{{}, "/a", {"/a"}},
                                         RecentCase{{"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
                                         RecentCase{{"/a", "/b", "/c"}, "/b", {"/b", "/a", "/c"}},
                                         RecentCase{{"/a", "/b", "/c"}, "/a", {"/a", "/b", "/c"}},
                                         RecentCase{{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"},
                                                    "/11",
                                                    {"/11", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}},
                                         RecentCase{{"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"},
                                                    "/10",
                                                    {"/10", "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}}),
                         CaseName());

TEST_F(RegistrySettings, MachineWideValuesAreReadOnly) {
  // Values under LocalMachine can be read but writing them throws.
  EXPECT_THROW(RegWriteSetting("location", "/opt", "", TRegistryRoot::LocalMachine), ERegistryError);
}

TEST_F(RegistrySettings, ValueOfAnotherTypeIsAnError) {
  // To QSettings, "1, 2" reads as a string list and "@Point(1 2)" as a point. Since neither is
  // plain text, reading either throws.
  WriteSettingsFile("Numbers=1, 2\nPoint=@Point(1 2)\n");
  EXPECT_THROW(RegReadSetting("Numbers", ""), ERegistryError);
  EXPECT_THROW(RegReadSetting("Point", ""), ERegistryError);
}

// A hand-edited recent list: an entry of another type goes alone, told; the
// others stay in order, and the list written back keeps them.
TEST_F(RegistrySettings, RecentEntryOfAnotherTypeGoesAlone) {
  WriteSettingsFile("[RecentProjects]\nproject0=/p/a.vzt\nproject1=a, b\nproject2=@Point(1 2)\n"
                    "project3=/p/d.vzt\n");
  QStringList read;
  QStringList odd;
  // The callback runs once for each entry that is not text, and reading goes on. Each message
  // names the key quoted as "group/key".
  ReadRecentProjects(read, [&](const ERegistryError& error) {
    EXPECT_EQ(error.Kind(), ERegistryError::TKind::NotText);
    odd << QString::fromStdString(error.what());
  });
  EXPECT_EQ(read, (QStringList{"/p/a.vzt", "/p/d.vzt"}));
  ASSERT_EQ(odd.size(), 2) << odd.join(" | ").toStdString();
  EXPECT_TRUE(odd[0].contains("\"RecentProjects/project1\"")) << odd[0].toStdString();
  EXPECT_TRUE(odd[1].contains("\"RecentProjects/project2\"")) << odd[1].toStdString();

  // The list written back holds only the readable entries, so the odd entries do not return on the
  // next read.
  AddRecentProject(read, "/p/e.vzt");
  WriteRecentProjects(read);
  QStringList again;
  ReadRecentProjects(again);
  EXPECT_EQ(again, (QStringList{"/p/e.vzt", "/p/a.vzt", "/p/d.vzt"}));
}

} // namespace
