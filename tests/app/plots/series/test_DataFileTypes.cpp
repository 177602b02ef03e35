// The file type and the folder chosen in the data dialogs of the series
// windows come back the next time, also in a fresh window after the program
// restarted.
#include "plots/series/FormSeriesDataView.h"
#include "plots/series/FormSeriesDataViewEx.h"
#include "plots/series/FrameEditTimeSeries.h"

#include "SeriesTestSupport.h"
#include "base/ScriptedModalCalls.h"
#include "data/TimeConversion.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "maps/Stringgrids.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include "../../../support/UnwritableSettings.h"

namespace {

// Opens one file dialog of a window made afresh, as after a restart.
using TOpenDialog = std::function<void()>;

struct TFileTypeCase {
  const char* name;
  const char* value;
  TOpenDialog open;
};

void SaveFromSeriesTable() {
  TFSeriesDataViewEx view;
  auto serie = MakeSerie({{0, 1}, {10, 2}}, "U", "кВ");
  const TTimeSerie* series[] = {serie.get()};
  view.ShowSeries(series, 1, TimeCodeSeconds, "t");
  view.Viewer->Bsave->click();
}

void LoadIntoSeriesTable() {
  TFmEditTimeSeries table;
  auto serie = MakeSerie({{0, 1}});
  const TTimeSerie* series[] = {serie.get()};
  table.SetSeries(series, 1, TimeCodeSeconds, "t");
  table.Bload->click();
}

void SaveFromSeriesDataView() {
  TFSeriesDataView view;
  view.ShowSerie(*MakeSerie({{0, 1}}));
  view.SBsave->click();
}

// The stored text as the next program reads it.
QString StoredValue(const char* name) { return RegReadSetting(name, QString()); }

class DataFileTypeTest : public ::testing::TestWithParam<TFileTypeCase> {};

TEST_P(DataFileTypeTest, ChosenTypeIsOfferedAgainAfterARestart) {
  const TFileTypeCase& c = GetParam();
  QFile::remove(SettingsFileName());
  QTemporaryDir dir;
  const QString path = dir.filePath("data.dat");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0\t1\n");
  file.close();

  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  calls.fileAnswers.push_back(path);
  calls.fileTypeAnswers.push_back(2); // "dat"
  c.open();
  ASSERT_EQ(calls.fileTypeOffers.size(), 1u);
  EXPECT_EQ(calls.fileTypeOffers[0], 1); // nothing stored yet: the first type
  EXPECT_EQ(StoredValue(c.value), "2");

  // A cancelled dialog leaves the stored type alone.
  calls.fileTypeAnswers.push_back(3);
  c.open();
  ASSERT_EQ(calls.fileTypeOffers.size(), 2u);
  EXPECT_EQ(calls.fileTypeOffers[1], 2);
  EXPECT_EQ(StoredValue(c.value), "2");

  // A value that is not a number offers the first type.
  RegWriteSetting(c.value, "dat");
  c.open();
  EXPECT_EQ(calls.fileTypeOffers.back(), 1);
}

// The chart's "Данные" table, as the data view and the array data windows,
// opens its next dialog where the last one chose its file.
TEST_P(DataFileTypeTest, NextDialogOpensInTheChosenFilesFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("before") && QDir(dir.path()).mkpath("series"));
  const QString before = dir.filePath("before") + "/";
  const QString series = dir.filePath("series") + "/";
  QFile file(series + "data.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0\t1\n");
  file.close();
  WriteLastImportFolder(before + "earlier.txt");

  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  calls.fileAnswers.push_back(series + "data.txt");
  GetParam().open();
  GetParam().open();
  EXPECT_EQ(calls.fileFolders, (std::vector<QString>{before, series}));
}

INSTANTIATE_TEST_SUITE_P(SeriesWindows, DataFileTypeTest,
                         ::testing::Values(TFileTypeCase{"TableSave", "DataImpExt", SaveFromSeriesTable},
                                           TFileTypeCase{"TableLoad", "DataImpExt", LoadIntoSeriesTable},
                                           TFileTypeCase{"DataViewSave", "DataExpExt", SaveFromSeriesDataView}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings that cannot be written change nothing of the dialogs' work: the
// file is written or read all the same, and the failure is told once in the
// run, naming the settings file.
struct TDataFileWork {
  const char* name;
  // Does the work on the file chosen in the dialog; whether it was done.
  std::function<bool(const QString& path)> work;
};

bool FileWritten(const QString& path) { return QFileInfo(path).size() > 0; }

class DataFileWithoutSettings : public ::testing::TestWithParam<TDataFileWork> {
protected:
  void SetUp() override {
    TSettingsGuard::InstallReporter(this, [this](const QString& text) { told << text; });
  }
  void TearDown() override { TSettingsGuard::RemoveReporter(this); }

  QStringList told;
};

TEST_P(DataFileWithoutSettings, DoesTheWorkAndTellsOnce) {
  TUnwritableSettings settings;
  QTemporaryDir dir;
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  for (const char* name : {"first.txt", "second.txt"}) {
    calls.fileAnswers.push_back(dir.filePath(name));
    EXPECT_TRUE(GetParam().work(dir.filePath(name))) << name;
  }
  EXPECT_TRUE(calls.messages.empty());
  ASSERT_EQ(told.size(), 1) << told.join(" | ").toStdString();
  EXPECT_TRUE(told[0].contains("\"" + settings.File() + "\"")) << told[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(SeriesWindows, DataFileWithoutSettings,
                         ::testing::Values(TDataFileWork{"TableSave",
                                                         [](const QString& path) {
                                                           SaveFromSeriesTable();
                                                           return FileWritten(path);
                                                         }},
                                           TDataFileWork{"TableLoad",
                                                         [](const QString& path) {
                                                           QFile file(path);
                                                           if (!file.open(QIODevice::WriteOnly) ||
                                                               file.write("5\t7\n") != 4)
                                                             return false;
                                                           file.close();
                                                           TFmEditTimeSeries table;
                                                           auto serie = MakeSerie({{0, 1}});
                                                           const TTimeSerie* series[] = {serie.get()};
                                                           table.SetSeries(series, 1, TimeCodeSeconds, "t");
                                                           table.SGdata->setCurrentCell(1, 0);
                                                           table.Bload->click();
                                                           return GridCell(*table.SGdata, 1, 1) == "7";
                                                         }},
                                           TDataFileWork{"DataViewSave",
                                                         [](const QString& path) {
                                                           SaveFromSeriesDataView();
                                                           return FileWritten(path);
                                                         }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
