// The settings file itself: the same file as QSettings kept, read and written
// in its form both ways; replaced whole, keeping what this program does not
// know; and a write that fails says why, naming the file, and leaves nothing
// behind.
#include "data/qt/IniText.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../../../support/CaseName.h"
#include "../../../support/SettingsFolder.h"
#include "../../../support/SmallMedium.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// QSettings keeps the files it read or wrote in a cache of the process and
// takes a changed file for the cached one when its size and time match; a
// copy under a name it has not seen is read from the disk.
QString UnseenCopy(const QString& path) {
  static int copies = 0;
  const QString copy = path + QString(".read%1").arg(++copies);
  QFile::copy(path, copy);
  return copy;
}

// --- the form QSettings reads and writes ------------------------------------------

struct TFormCase {
  const char* name;
  const char* key;
  const char* text;
};

class SettingsForm : public testing::TestWithParam<TFormCase> {
protected:
  QString Key() const { return QString::fromUtf8(GetParam().key); }
  QString Text() const { return QString::fromUtf8(GetParam().text); }

  QTemporaryDir dir;
};

// What this program writes, QSettings reads the same.
TEST_P(SettingsForm, QSettingsReadsWhatTheStoreWrote) {
  const QString path = dir.filePath("ours.conf");
  TSettingsFile(path).Update([&](TIniText& text) { text.SetText(Key(), Text()); });
  const QVariant read = QSettings(path, QSettings::IniFormat).value(Key());
  EXPECT_EQ(read.typeId(), QMetaType::QString) << ReadFile(path).toStdString();
  EXPECT_EQ(read.toString(), Text()) << ReadFile(path).toStdString();
}

// What QSettings wrote, this program reads the same.
TEST_P(SettingsForm, StoreReadsWhatQSettingsWrote) {
  const QString path = dir.filePath("theirs.conf");
  {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(Key(), Text());
  }
  const TIniText::TValue read = TIniText(TSettingsFile(path).Read()).Value(Key());
  EXPECT_EQ(read.kind, TIniText::TValue::TKind::Text) << ReadFile(path).toStdString();
  EXPECT_EQ(read.text, Text()) << ReadFile(path).toStdString();
}

// A value changed again stays the one value QSettings reads.
TEST_P(SettingsForm, AChangedValueReplacesItsEntry) {
  const QString path = dir.filePath("changed.conf");
  {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(Key(), "before");
  }
  TSettingsFile(path).Update([&](TIniText& text) { text.SetText(Key(), Text()); });
  const QSettings read(UnseenCopy(path), QSettings::IniFormat);
  EXPECT_EQ(read.value(Key()).toString(), Text()) << ReadFile(path).toStdString();
  EXPECT_EQ(read.allKeys(), QStringList{Key()}) << ReadFile(path).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsForm,
    testing::Values(TFormCase{"plain", "WorkFolders/LastProject", "/home/u/work/"},
                    TFormCase{"top level", "DataExpExt", "2"}, TFormCase{"empty", "Windows/FParam", ""},
                    TFormCase{"commas", "Windows/FParam", "10,20,300,400,1,1,-1,-1,-1,-1,0"},
                    TFormCase{"comma and space", "RecentProjects/project0", "a, b"},
                    TFormCase{"quotes", "WorkFolders/LastImport", "say \"да\" \""},
                    TFormCase{"outer spaces", "WorkFolders/LastImport", "  /p/x  "},
                    TFormCase{"tab", "WorkFolders/LastImport", "a\tb\t"}, TFormCase{"at", "new obj", "@Point(1 2)"},
                    TFormCase{"two at", "new obj", "@@x"}, TFormCase{"invalid", "icons", "@Invalid()"},
                    TFormCase{"semicolon", "icons", "a;b ; c"}, TFormCase{"equals", "icons", "a=b"},
                    TFormCase{"percent", "icons", "100% %20 %U0041"},
                    TFormCase{"backslashes", "icons", "C:\\Users\\x\\"},
                    TFormCase{"newlines", "icons", "line 1\nline 2\r\n"},
                    TFormCase{"control", "icons",
                              "\x01"
                              "a\x1f"
                              "7"},
                    TFormCase{"hash and brackets", "icons", "#[General] x"},
                    TFormCase{"cyrillic", "RecentProjects/project1", "/home/студент/опыт_1.vzt"},
                    TFormCase{"key with spaces", "new map", "/карты/k.bmp"},
                    TFormCase{"cyrillic key", "Windows/Окно 1", "1,2"},
                    TFormCase{"key with signs", "Windows/a%b=c;d", "x"}, TFormCase{"general group", "General/x", "y"},
                    TFormCase{"nested group", "Windows/Sub/FDialog", "z"}),
    CaseName());

// Entries the program does not write (other types, comments, other groups)
// come through a write as they stood, and QSettings still reads them.
TEST(SettingsFile, KeepsWhatItDoesNotTouch) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.conf");
  const std::map<QString, QVariant> others = {
      {"Windows/Point", QPoint(1, 2)},
      {"Windows/Rect", QRect(1, 2, 3, 4)},
      {"RecentProjects/project1", QStringList{"a", "b"}},
      {"Bytes", QByteArray("\x01\xff")},
      {"Other/Text", "t"},
  };
  {
    QSettings settings(path, QSettings::IniFormat);
    for (const auto& [key, value] : others)
      settings.setValue(key, value);
  }
  const QByteArray before = ReadFile(path) + "; a comment of the user\n";
  WriteFile(path, before);
  WriteFile(dir.filePath("before.conf"), before);

  TSettingsFile(path).Update([](TIniText& text) {
    text.SetText("Windows/FParam", "1,2");
    text.SetText("RecentProjects/project0", "/p/a.vzt");
    text.SetText("LastOne", "x");
  });
  const QByteArray after = ReadFile(path);
  for (const QByteArray& line : before.split('\n'))
    EXPECT_TRUE(after.contains(line)) << line.toStdString() << "\n" << after.toStdString();
  const QSettings settings(UnseenCopy(path), QSettings::IniFormat);
  const QSettings earlier(dir.filePath("before.conf"), QSettings::IniFormat);
  for (const auto& [key, value] : others) {
    EXPECT_EQ(earlier.value(key).toString(), value.toString()) << key.toStdString();
    EXPECT_EQ(settings.value(key), earlier.value(key)) << key.toStdString() << "\n" << after.toStdString();
  }
  EXPECT_EQ(settings.value("Windows/FParam"), QVariant("1,2"));
  EXPECT_EQ(settings.value("RecentProjects/project0"), QVariant("/p/a.vzt"));
  EXPECT_EQ(settings.value("LastOne"), QVariant("x"));
}

// --- the file in its place -----------------------------------------------------

class SettingsFilePlace : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

// A dotfile manager's link stays a link; the file it names gets the text,
// with the mode the user gave it.
TEST_F(SettingsFilePlace, ALinkedFileIsWrittenWhereTheLinkLeads) {
  ASSERT_TRUE(QDir().mkpath(Path("dotfiles")) && QDir().mkpath(Path("config/Orvalen")));
  WriteFile(Path("dotfiles/Kestovar.conf"), "[Other]\nkept=1\n");
  ASSERT_EQ(chmod(QFile::encodeName(Path("dotfiles/Kestovar.conf")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("../../dotfiles/Kestovar.conf", Path("config/Orvalen/Kestovar.conf")));

  TSettingsFile(Path("config/Orvalen/Kestovar.conf")).Update([](TIniText& text) { text.SetText("A/b", "c"); });

  EXPECT_TRUE(QFileInfo(Path("config/Orvalen/Kestovar.conf")).isSymLink());
  EXPECT_EQ(ReadFile(Path("dotfiles/Kestovar.conf")), "[Other]\nkept=1\n\n[A]\nb=c\n");
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(Path("dotfiles/Kestovar.conf")).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(QDir(Path("dotfiles")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

// Two programs changing their own settings at the same moment, many times:
// each keeps all of its own.
TEST_F(SettingsFilePlace, TwoWritersAtOnceBothKeepTheirs) {
  const QString path = Path("config/Orvalen/Kestovar.conf");
  constexpr int Writes = 60;
  auto writeAll = [&](const QString& group) {
    for (int k = 0; k < Writes; ++k)
      TSettingsFile(path).Update([&](TIniText& text) { text.SetText(group + "/v" + QString::number(k), "x"); });
  };
  const pid_t other = fork();
  if (other == 0) {
    try {
      writeAll("Other");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(other, 0);
  writeAll("Mine");
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const TIniText stored(TSettingsFile(path).Read());
  for (const char* group : {"Mine", "Other"})
    for (int k = 0; k < Writes; ++k)
      EXPECT_EQ(stored.Value(QString(group) + "/v" + QString::number(k)).text, "x") << group << k;
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

// --- a write that fails --------------------------------------------------------------

struct TFailureCase {
  const char* name;
  // Makes the config folder (XDG_CONFIG_HOME, under the home) such that no
  // setting can be written; false with the reason where this machine cannot.
  std::function<bool(const QString& home, const QString& config, std::unique_ptr<TSmallMedium>& medium,
                     std::string& missing)>
      prepare;
  // The system's reason told.
  int reason;
};

class SettingsWriteFailure : public testing::TestWithParam<TFailureCase> {
protected:
  // Every name under the folder, with what a file holds.
  static std::map<QString, QByteArray> Everything(const QString& folder) {
    std::map<QString, QByteArray> found;
    QDir here(folder);
    for (const QFileInfo& entry :
         here.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      found[entry.absoluteFilePath()] = entry.isFile() ? ReadFile(entry.absoluteFilePath()) : QByteArray();
      if (entry.isDir() && !entry.isSymLink())
        found.merge(Everything(entry.absoluteFilePath()));
    }
    return found;
  }

  QTemporaryDir dir;
  std::unique_ptr<TSmallMedium> medium;
};

TEST_P(SettingsWriteFailure, NamesTheFileAndTheReasonAndLeavesNothing) {
  const QString home = dir.filePath("home");
  const QString config = home + "/.config";
  ASSERT_TRUE(QDir().mkpath(home));
  std::string missing;
  if (!GetParam().prepare(home, config, medium, missing))
    GTEST_SKIP() << missing;
  const TSettingsFolder settings(config);
  const auto before = Everything(dir.path());

  try {
    RegWriteSetting("LastProject", "/p/", "WorkFolders");
    ADD_FAILURE() << "written";
  } catch (const ERegistryError& error) {
    const QString text = QString::fromStdString(error.what());
    EXPECT_EQ(error.Kind(), ERegistryError::TKind::NotWritten);
    EXPECT_EQ(error.File(), config + "/Orvalen/Kestovar.conf");
    EXPECT_TRUE(text.contains("\"" + config + "/Orvalen/Kestovar.conf\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(GetParam().reason)))) << text.toStdString();
  }
  EXPECT_EQ(Everything(dir.path()), before);
}

// A small medium of its own at the config folder; false, with the reason,
// where none can be mounted.
bool MediumAt(const QString& config, std::unique_ptr<TSmallMedium>& medium, std::string& missing) {
  if (!QDir().mkpath(config))
    return false;
  medium = std::make_unique<TSmallMedium>(config, "64k");
  missing = "no medium can be mounted here: " + medium->Missing();
  return medium->Missing().empty();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWriteFailure,
    testing::Values(
        TFailureCase{"a folder at the file's name",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QDir().mkpath(config + "/Orvalen/Kestovar.conf");
                     },
                     EISDIR},
        TFailureCase{"a dangling config folder",
                     [](const QString& home, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QFile::link(home + "/gone", config);
                     },
                     ENOENT},
        TFailureCase{"a folder it may not write",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string& missing) {
                       if (geteuid() == 0) {
                         missing = "root writes any folder; the read-only medium stands for it";
                         return false;
                       }
                       return QDir().mkpath(config + "/Orvalen") &&
                              chmod(QFile::encodeName(config + "/Orvalen").constData(), 0555) == 0;
                     },
                     EACCES},
        TFailureCase{
            "a read-only medium",
            [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>& medium, std::string& missing) {
              return MediumAt(config, medium, missing) && QDir().mkpath(config + "/Orvalen") && medium->MakeReadOnly();
            },
            EROFS},
        TFailureCase{"a full medium",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>& medium,
                        std::string& missing) { return MediumAt(config, medium, missing) && medium->FillUp(); },
                     ENOSPC}),
    CaseName());

} // namespace
