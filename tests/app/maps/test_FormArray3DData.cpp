// The data window of a three-dimensional array as the frame's "Данные" button
// opens it: the level shown, the fill over a box of levels, and the text
// export and import of a box of cells.
#include "MapsTestSupport.h"

#include "data/NoValue.h"
#include "data/qt/RegistrySettings.h"
#include "gis/GArray3D.h"
#include "maps/FormArray3DData.h"
#include "maps/FormArray3DExtract.h"
#include "maps/FormArrayFilling.h"
#include "maps/FrameArray3D.h"
#include "maps/Stringgrids.h"

#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace mapstest;

namespace {

// A 3 x 2 x 4 array with the values 0 .. 23, over 0..30 x 0..30 world units.
class Array3DDataTest : public TMapsFixture {
protected:
  // Places the array at the origin with a unit relative rect, so it covers the whole transform.
  // The loop makes element c hold c, so cell (i, j, k) holds (k * 2 + j) * 3 + i, which is the
  // same layout At reads.
  void SetUp() override {
    gis.SetTransform(0, 0, 30, 30, 0, 40);
    array = Add(std::make_unique<TGArray3D>(&gis, 3, 2, 4, 0), "V", 0, 0);
    array->SetRelativeRect(0, 0, 1, 1);
    for (int c = 0; c < 24; ++c)
      array->GetVolumeData()[c] = c;
    // Level 1 is the second level, and the window's level box shows it as 2. The first test checks
    // that closing the window brings the array back to this level.
    array->SetLevel(1);
    // Counts the GIS change notices, so tests can check how many stores a step made, or that it
    // made none.
    gis.OnChange = [this](void*) { ++changes; };
  }
  void TearDown() override {
    // Cleared before the forms are destroyed, so nothing they do on destruction reaches the
    // counter of a finished fixture.
    gis.OnChange = nullptr;
    DestroyArray3DData();
    DestroyArrayData();
  }

  QTableWidget& Grid() { return *Array3DDataForm()->SGdata; }
  // i runs fastest over the 3 columns, then j over the 2 rows, then the level k. For example,
  // At(2, 1, 1) reads element (1 * 2 + 1) * 3 + 2 = 11.
  double At(int i, int j, int k) const { return array->GetVolumeData()[(k * 2 + j) * 3 + i]; }

  void OpenThroughFrame(const std::function<int(TFArray3DData&)>& act) {
    // answer goes in by reference and is read each time a dialog opens. A test can therefore
    // assign it inside act, just before it triggers the command that opens the dialog.
    OpenDataThroughFrame<TFArray3DData>(acting, *array, act, answer);
  }

  void Select(int col1, int row1, int col2, int row2) { SelectCells(Grid(), col1, row1, col2, row2); }

  TActingCalls acting;
  // Declared after the fixture's own scripted calls, so the dialogs these tests open reach acting
  // and its onExec.
  TModalCallsScope actingInstalled{acting};
  std::function<int(QDialog*)> answer;
  TGArray3D* array = nullptr;
  int changes = 0;
};

// Grid cell (1, 1) on shown level 2 is element 6. The -1 typed at column 3, row 2 is cell (2, 1,
// 1). Level 4 shows (3 * 2 + 0) * 3 + 0 = 18. The typed value must survive the level switch and
// reach the array on close.
TEST_F(Array3DDataTest, LevelSwitchStoresTheTypedCellsAndCloseBringsTheLevelBack) {
  OpenThroughFrame([&](TFArray3DData& window) {
    EXPECT_EQ(window.Elevel->value(), 2);
    EXPECT_EQ(GridCell(Grid(), 1, 1), "6");
    SetGridCell(Grid(), 3, 2, "-1");
    window.Elevel->setValue(4);
    EXPECT_EQ(GridCell(Grid(), 1, 1), "18");
    window.Eleveltype->setCurrentIndex(3);
    return 1;
  });
  EXPECT_EQ(At(2, 1, 1), -1);
  EXPECT_EQ(array->GetLevel(), 1);
  EXPECT_EQ(array->GetLevelFillMode(), 3);
  EXPECT_EQ(changes, 1);
}

TEST_F(Array3DDataTest, EveryControlAboveTheGridShowsWholeAtTheOpeningSize) {
  OpenThroughFrame([&](TFArray3DData& window) {
    window.show();
    window.layout()->activate();
    // Each control must be at least as wide as its size hint and lie wholly inside the window at
    // its opening size.
    QWidget* controls[] = {window.Elevel, window.Eleveltype, window.CBipType, window.Bexoptions, window.Bbuild};
    for (QWidget* control : controls) {
      EXPECT_GE(control->width(), control->sizeHint().width()) << control->metaObject()->className();
      const QRect placed(control->mapTo(&window, QPoint(0, 0)), control->size());
      EXPECT_TRUE(window.rect().contains(placed)) << control->metaObject()->className();
    }
    window.hide();
    return 1;
  });
}

TEST_F(Array3DDataTest, FillCoversABoxOfLevels) {
  OpenThroughFrame([&](TFArray3DData& window) {
    window.PMIselect->trigger();
    Select(1, 1, 1, 1);
    window.PMIfilldata->trigger();
    // A one-cell selection gets only a message; no fill dialog opens.
    EXPECT_EQ(acting.messages.size(), 1u) << "a single cell is no region";
    Select(1, 1, 2, 2);
    // The dialog opens on level 2, the one shown, with the x upper bound 2 taken from the
    // selection. Setting the first level to 1 makes the fill cover levels 1 to 2.
    answer = [](QDialog* dialog) {
      auto* fill = dynamic_cast<TFArray3DFilling*>(dialog);
      EXPECT_EQ(fill->Elevel1->value(), 2);
      EXPECT_EQ(fill->Ex2->value(), 2);
      fill->Elevel1->setValue(1);
      // x, y and z are 1-based cell indices. Cell (0, 0, 0) gets 1 * 1 * 1 = 1, and cell (1, 1, 1)
      // gets 2 * 2 * 2 = 8; grid cell (2, 2) of the shown level 2 shows that 8 at once.
      fill->Evalue->setText("x*y*z");
      return 1;
    };
    window.PMIfilldata->trigger();
    EXPECT_EQ(GridCell(Grid(), 2, 2), "8") << "the level shown is refreshed";
    return 1;
  });
  EXPECT_EQ(acting.messages[0].text, "Выделите регион для заполнения");
  const double expected[2][2][2] = {{{1, 2}, {2, 4}}, {{2, 4}, {4, 8}}};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(At(i, j, k), expected[k][j][i]) << i << j << k;
  // Cells outside the box keep their values: column 3 of the first level stays 2, and the third
  // level stays 12.
  EXPECT_EQ(At(2, 0, 0), 2);
  EXPECT_EQ(At(0, 0, 2), 12);
}

struct TTransferCase {
  const char* name;
  int kind;
  int x1, x2; // 1-based, as in the dialog
  const char* firstLine;
};

class Array3DTransferTest : public Array3DDataTest, public ::testing::WithParamInterface<TTransferCase> {};

TEST_P(Array3DTransferTest, ExportThenImportRestoresTheValues) {
  const TTransferCase& c = GetParam();
  // Guards the vertical placement that SetUp gives the array, on which the exported coordinates
  // rest.
  ASSERT_DOUBLE_EQ(array->GetWorldZ(), 0);
  ASSERT_DOUBLE_EQ(array->GetLevelThickness(), 10);
  QTemporaryDir dir;
  const QString path = dir.filePath("v.txt");
  // Each transfer fills in the file, kind and x bounds of the dialog and presses OK, then returns
  // the dialog's own result. Along the way it checks that the upper level bound starts at 4, the
  // whole array.
  const auto transfer = [&](QAction* command) {
    answer = [&](QDialog* dialog) {
      auto* extract = dynamic_cast<TFArray3DExtract*>(dialog);
      EXPECT_EQ(extract->Ez2->value(), 4) << "the whole array by default";
      extract->Efile->setText(path);
      extract->CBtype->setCurrentIndex(c.kind);
      extract->Ex1->setValue(c.x1);
      extract->Ex2->setValue(c.x2);
      extract->Bok->click();
      return extract->result();
    };
    command->trigger();
  };
  OpenThroughFrame([&](TFArray3DData& window) {
    transfer(window.PMIExtract);
    // Wiping every cell to NoValue shows that the import alone brings back the values 0 to 23.
    for (int k = 0; k < 24; ++k)
      array->GetVolumeData()[k] = NoValue;
    transfer(window.PMIImport);
    EXPECT_EQ(GridCell(Grid(), 1, 1), "6") << "the grid shows the import";
    return 1;
  });
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readLine(), QByteArray(c.firstLine));
  EXPECT_TRUE(acting.messages.empty());
  for (int k = 0; k < 24; ++k)
    EXPECT_EQ(array->GetVolumeData()[k], k) << "cell " << k;
  // Export, import and closing together send exactly one change notice.
  EXPECT_EQ(changes, 1);
}

// Each file begins with row j = 0 of the first level. The table kind writes one tab-ended row of
// values, right to left when x1 > x2. The index kind writes 0-based i, j and k, then the value.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Array3DTransferTest,
    ::testing::Values(TTransferCase{"Table", 0, 1, 3, "0.000000e+00\t1.000000e+00\t2.000000e+00\t\n"},
                      TTransferCase{"TableBackwards", 0, 3, 1, "2.000000e+00\t1.000000e+00\t0.000000e+00\t\n"},
                      TTransferCase{"Indices", 1, 1, 3, "0\t0\t0\t0.000000e+00\n"},
                      // Cell (0, 0, 0) of the unit square, one deep: the centre
                      // (1/6, 1/4, 1/8) in the coordinates the project keeps.
                      TTransferCase{"RelativeCoordinates", 2, 1, 3,
                                    "1.666667e-01\t2.500000e-01\t1.250000e-01\t0.000000e+00\n"}),
    [](const ::testing::TestParamInfo<TTransferCase>& info) { return std::string(info.param.name); });

struct TBrowseCase {
  const char* name;
  bool import;
  const char* title;
};

class Array3DBrowseTest : public Array3DDataTest, public ::testing::WithParamInterface<TBrowseCase> {};

// "..." of the export and import dialog: its own title, text files by
// default, and the chosen file's folder remembered for the next data file.
TEST_P(Array3DBrowseTest, BrowseShowsItsTitleAndRemembersTheFilesFolder) {
  const TBrowseCase& c = GetParam();
  QTemporaryDir dir;
  // The folder is never created, since the scripted file answer only has to name a file in it. The
  // remembered folder keeps its trailing slash.
  const QString folder = dir.filePath("series") + "/";
  acting.fileAnswers = {folder + "values.txt"};
  QString chosen;
  OpenThroughFrame([&](TFArray3DData& window) {
    answer = [&](QDialog* dialog) {
      auto* extract = dynamic_cast<TFArray3DExtract*>(dialog);
      extract->Bbrowse->click();
      chosen = extract->Efile->text();
      // Cancelling right after browsing shows that the folder is remembered as soon as a file is
      // chosen, before any transfer runs.
      extract->Bcancel->click();
      return extract->result();
    };
    (c.import ? window.PMIImport : window.PMIExtract)->trigger();
    return 1;
  });
  EXPECT_EQ(chosen.toStdString(), (folder + "values.txt").toStdString());
  EXPECT_EQ(ReadLastImportFolder().toStdString(), folder.toStdString());
  ASSERT_EQ(acting.fileDialogs.size(), 1u);
  EXPECT_EQ(acting.fileDialogs[0].caption.toStdString(), c.title);
  EXPECT_EQ(acting.fileDialogs[0].defaultSuffix, "txt");
}

INSTANTIATE_TEST_SUITE_P(Directions, Array3DBrowseTest,
                         ::testing::Values(TBrowseCase{"Export", false, "Сохранить в файл"},
                                           TBrowseCase{"Import", true, "Загрузить из файла"}),
                         [](const ::testing::TestParamInfo<TBrowseCase>& info) {
                           return std::string(info.param.name);
                         });

// The file lies in a folder that does not exist, so export and import each report an error. The
// import leaves cell (0, 0, 0) at 0 and sends no change notice.
TEST_F(Array3DDataTest, TransferToAFileThatCannotBeOpenedSaysSo) {
  QTemporaryDir dir;
  OpenThroughFrame([&](TFArray3DData& window) {
    for (QAction* command : {window.PMIExtract, window.PMIImport}) {
      answer = [&](QDialog* dialog) {
        auto* extract = dynamic_cast<TFArray3DExtract*>(dialog);
        extract->Efile->setText(dir.filePath("missing/v.txt"));
        extract->Bok->click();
        return extract->result();
      };
      command->trigger();
    }
    return 1;
  });
  ASSERT_EQ(acting.messages.size(), 2u);
  EXPECT_EQ(acting.messages[1].caption, "Ошибка");
  EXPECT_EQ(At(0, 0, 0), 0);
  EXPECT_EQ(changes, 0);
}

} // namespace
