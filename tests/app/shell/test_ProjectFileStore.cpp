// Project files with the real model: round trips in every form, view windows
// recreated by kind, damaged and hostile files refused with the open project
// left as it was, failed writes that keep the old file and the modified flags,
// and result data loaded into an open project.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "data/ByteOrder.h"
#include "data/LzhCoder.h"
#include "data/StreamPrimitives.h"
#include "base/WindowKind.h"
#include "gis/BitGIS.h"
#include "gis/ContourLevels.h"
#include "gis/GArray3D.h"
#include "gis/GIS.h"
#include "gis/ObjectTypeCode.h"
#include "shell/ProjectLock.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ProjectBodyBounds.h"
#include "shell/Projectfile.h"
#include "shell/ViewMakers.h"
#include "base/ScriptedModalCalls.h"
#include "model/breakdown/OutputQuantities.h"
#include "model/store/EngineStateStore.h"
#include "model/store/ModelPersistence.h"
#include "plots/FormSelectTimeSeries.h"
#include "plots/FormSimplePlot.h"
#include "plots/FormTimePlot.h"

#include "support/CraftedBodies.h"

#include "../../support/AllocationMeter.h"
#include "../../support/CaseName.h"
#include "../../support/EnvironmentVariable.h"
#include "../../support/ImmutableFile.h"
#include "../../support/LzhBomb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace projecttest;
using namespace crafted;

namespace {

const QString FormatError = QString::fromUtf8("Неправильный формат файла");
const QString VersionError = QString::fromUtf8("Неправильная версия файла");
const QString WriteError = QString::fromUtf8("Ошибка записи в файл.");
const QString NotSaved = QString::fromUtf8("Проект не сохранен, файлы на диске остались прежними.");
// A step write names its step file: the project itself was not being saved.
QString StepNotWritten(const char* step) {
  return QString::fromUtf8("Шаг расчета \"%1\" не записан, файлы на диске остались прежними.").arg(step);
}

// A disk that takes no more than 256 bytes per file while the object lives
// (the limit holds for root as well; the signal it raises is ignored, so
// writes just fail).
class TSmallFileLimit {
public:
  TSmallFileLimit() : oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 256;
    active = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~TSmallFileLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
  }
  TSmallFileLimit(const TSmallFileLimit&) = delete;
  TSmallFileLimit& operator=(const TSmallFileLimit&) = delete;
  bool Active() const { return active; }

private:
  void (*oldHandler)(int);
  rlimit saved{};
  bool active = false;
};

// Runs the call on a disk that takes no more than 256 bytes per file.
template <class Call> auto OnASmallDisk(Call call) {
  TSmallFileLimit limit;
  EXPECT_TRUE(limit.Active());
  return call();
}

class ProjectFileTest : public ProjectWindowTest {
protected:
  // Saves a new project, writes its image as craft changes it to file, and
  // opens that in a program started afresh; the messages are the open's.
  void OpenCrafted(const std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>& craft, const QString& file) {
    main->MINewClick();
    const QString good = Path("good.vzt");
    ASSERT_TRUE(SaveAs(good));
    const std::vector<uint8_t> crafted = craft(UnpackedImage(good));
    ASSERT_FALSE(crafted.empty());
    WriteBytes(file, crafted);
    Restart();
    calls.messages.clear();
    calls.fileAnswers = {file};
    main->OpenProject(QString());
  }

  // A new project whose model has run to its breakdown (paused there).
  void NewRunProject() {
    main->MINewClick();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    main->BStartClick();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    ASSERT_TRUE(main->Model()->StopConditionReached());
  }

  bool SaveAs(const QString& path) {
    main->UpdateCaption(path);
    return main->MISaveClick(TSaveSender::Button);
  }

  // Saves the project, starts the program again and opens the file, which
  // must open without a word.
  void ReopenAfterRestart(const QString& path) {
    ASSERT_TRUE(SaveAs(path));
    Restart();
    calls.messages.clear();
    main->OpenProject(path);
    ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    ASSERT_EQ(main->ProjectFileName(), path);
  }

  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  QList<int> Kinds() const {
    QList<int> kinds;
    for (TFSimpleView* view : main->Views())
      kinds.append(view->Tag());
    return kinds;
  }
};

TEST_F(ProjectFileTest, RunProjectWithViewsOpensEqualAndSavesTheSameImageAgain) {
  // A main window that fits the screen opens as it was saved.
  const QRect screen = main->screen()->availableGeometry();
  main->setGeometry(screen.left() + 10, screen.top() + 40, screen.width() - 60, screen.height() - 100);
  ProcessPostedEvents();
  NewRunProject();
  TFakeView* plot = AddFakeView(*main, 9, "время", 9);
  AddFakeView(*main, 104, "дерево", 104);
  AddFakeView(*main, 5, "сечение", 5);
  AddFakeView(*main, 1104, "сводка", 1104);
  main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(plot->parentWidget()));
  ASSERT_EQ(main->ActiveView(), plot);
  const double time = main->Model()->GetTime();
  const int steps = main->Model()->GetStepCount();
  const int series = main->Model()->GetSeriesCount();
  const int objects = main->Gis()->GetObjectCount();

  const QString first = Path("first.vzt");
  ASSERT_TRUE(SaveAs(first));
  std::vector<uint8_t> packed = ReadBytes(first);
  ASSERT_GT(packed.size(), 10u);
  EXPECT_EQ(std::string(packed.begin(), packed.begin() + 6), "%GMFPK");
  std::vector<uint8_t> image = UnpackedImage(first);
  ASSERT_GT(image.size(), 8u);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "%GMF");
  EXPECT_EQ(GetInt32LE(image.data() + 4), 10);
  EXPECT_EQ(GetInt32LE(packed.data() + 6), static_cast<int32_t>(image.size()));

  TFModel* before = main->Model();
  main->OpenProject(first);
  EXPECT_TRUE(calls.messages.empty());
  ASSERT_NE(main->Model(), before);
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_EQ(main->Model()->GetTime(), time);
  EXPECT_EQ(main->Model()->GetStepCount(), steps);
  EXPECT_EQ(main->Model()->GetSeriesCount(), series);
  EXPECT_EQ(main->Gis()->GetObjectCount(), objects);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(main->Modified());
  EXPECT_FALSE(main->Gis()->IsModified());
  EXPECT_FALSE(main->Model()->IsModified());
  // Back to front as they were stacked, the time plot in front again.
  EXPECT_EQ(Kinds(), QList<int>({104, 5, 1104, 9}));
  ASSERT_NE(main->ActiveView(), nullptr);
  EXPECT_EQ(main->ActiveView()->Tag(), 9);
  for (TFSimpleView* view : main->Views()) {
    auto* fake = static_cast<TFakeView*>(view);
    EXPECT_EQ(fake->number, fake->Tag());
    EXPECT_EQ(fake->model, main->Model());
  }
  EXPECT_EQ(static_cast<TFakeView*>(main->ActiveView())->note, "время");

  const QString second = Path("second.vzt");
  ASSERT_TRUE(SaveAs(second));
  EXPECT_EQ(UnpackedImage(second), image);
}

TEST_F(ProjectFileTest, PlainAndCompressedFilesOfAnotherWriterLoadLikePackedOnes) {
  NewRunProject();
  AddFakeView(*main, 209, "каналы", 1);
  const QString packed = Path("p.vzt");
  ASSERT_TRUE(SaveAs(packed));
  const std::vector<uint8_t> image = UnpackedImage(packed);
  ASSERT_GT(image.size(), 8u);

  // Plain: the unpacked image itself. Compressed: the same body, packed after the header.
  std::vector<uint8_t> compressed = {'%', 'G', 'M', 'Z', 10, 0, 0, 0};
  std::vector<uint8_t> coded;
  ASSERT_EQ(LzhEncodeBytes(image.data() + 8, image.size() - 8, coded), LzhOk);
  uint8_t length[4];
  PutInt32LE(length, static_cast<int32_t>(image.size() - 8));
  compressed.insert(compressed.end(), length, length + 4);
  compressed.insert(compressed.end(), coded.begin(), coded.end());
  struct TForm {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  for (const TForm& form : {TForm{"plain.vzt", image}, TForm{"compressed.vzt", compressed}}) {
    SCOPED_TRACE(form.name);
    // Beside the packed project, so its lattice side file is there too.
    QFile::copy(Path("p.hex"), Path(QString(form.name).replace(".vzt", ".hex")));
    WriteBytes(Path(form.name), form.bytes);
    TFModel* before = main->Model();
    main->OpenProject(Path(form.name));
    EXPECT_TRUE(calls.messages.empty());
    EXPECT_NE(main->Model(), before);
    EXPECT_EQ(Kinds(), QList<int>({209}));
    EXPECT_EQ(main->CalcState(), CalcPaused);
  }
}

TEST_F(ProjectFileTest, StorageModesWriteFilesTheReaderTakes) {
  main->MINewClick();
  AddFakeView(*main, 110, "размерность", 3);
  std::vector<uint8_t> plainBody;
  // Temporary images have no name, so a killed program leaves none behind.
  QTemporaryDir temps;
  const TEnvironmentVariable temp("TMPDIR", QFile::encodeName(temps.path()));
  const auto tempsLeft = [&] { return QDir(temps.path()).entryList(QDir::Files | QDir::Hidden); };
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    const std::string path = Path(QString("mode%1.vzt").arg(mode)).toStdString();
    ASSERT_TRUE(WriteProjectFile(path, mode, [&](TStream& body) {
      EXPECT_EQ(tempsLeft(), QStringList());
      return TProjectFileStore::WriteBody(*main, body, path);
    }));
    {
      TOpenedProject opened;
      ASSERT_EQ(OpenProjectFile(path, opened), TProjectOpenResult::Ok);
      TProjectBodyLayout layout;
      ASSERT_TRUE(ScanProjectBody(opened.Body(), layout));
      EXPECT_EQ(layout.windowCount, 1);
      std::vector<uint8_t> body(static_cast<size_t>(opened.Body().Remaining()));
      opened.Body().ReadExact(body.data(), body.size());
      if (mode == 0)
        plainBody = body;
      EXPECT_EQ(body, plainBody);
      EXPECT_EQ(tempsLeft(), QStringList());
    }
  }
}

TEST_F(ProjectFileTest, WindowsOfKindsNotRecreatedAreSkippedAndTheRestLoad) {
  main->MINewClick();
  AddFakeView(*main, 9, "a", 1);
  AddFakeView(*main, 12, "b", 2);
  AddFakeView(*main, 1105, "c", 3);
  AddFakeView(*main, 14, "d", 4);
  AddFakeView(*main, 209, "e", 5);
  const QString path = Path("kinds.vzt");
  ASSERT_TRUE(SaveAs(path));
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty());
  ASSERT_EQ(Kinds(), QList<int>({9, 209}));
  EXPECT_EQ(static_cast<TFakeView*>(main->Views()[1])->note, "e");
  EXPECT_EQ(static_cast<TFakeView*>(main->Views()[1])->number, 5);
}

TEST_F(ProjectFileTest, ProjectWithoutWindowsStoresTheCountZero) {
  main->MINewClick();
  const QString path = Path("bare.vzt");
  ASSERT_TRUE(SaveAs(path));
  TOpenedProject opened;
  ASSERT_EQ(OpenProjectFile(path.toStdString(), opened), TProjectOpenResult::Ok);
  TProjectBodyLayout layout;
  ASSERT_TRUE(ScanProjectBody(opened.Body(), layout));
  EXPECT_EQ(layout.windowCount, 0);
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_TRUE(main->Views().isEmpty());
  EXPECT_EQ(main->CalcState(), CalcNotStarted);
}

// --- damaged and hostile files ---------------------------------------------------

TGArray3D* FirstVolume(TFMain& main) {
  return dynamic_cast<TGArray3D*>(main.Gis()->GetObjectOfType(0, ObjectTypeArray3D));
}

THeap& Engine(TFMain& main) { return *dynamic_cast<TFBitModel*>(main.Model())->GetEngine(); }

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

struct TDamage {
  const char* name;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& plain)> make;
  QString message;
};

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t size) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

std::vector<uint8_t> Header(const char* signature, int32_t value, int32_t extra, size_t junk) {
  std::vector<uint8_t> bytes(signature, signature + std::strlen(signature));
  uint8_t field[4];
  PutInt32LE(field, value);
  bytes.insert(bytes.end(), field, field + 4);
  if (extra >= 0) {
    PutInt32LE(field, extra);
    bytes.insert(bytes.end(), field, field + 4);
  }
  bytes.insert(bytes.end(), junk, 0x5A);
  return bytes;
}

// The value of record id in the main-window record of a plain image.
std::vector<uint8_t> WithMainRecord(std::vector<uint8_t> plain, int id, int32_t value) {
  PutInt32LE(plain.data() + 8 + 4 + id * 20 + 16, value);
  return plain;
}

// The plain image with the model window's own block (record 0) replaced by a
// packed record that claims the given size with the code of 64 KB of zeros.
std::vector<uint8_t> WithPackedModelBlock(const std::vector<uint8_t>& plain, int32_t claimed) {
  TMemoryStream body(plain);
  body.SetPosition(8);
  TProjectBodyLayout layout;
  if (!ScanProjectBody(body, layout))
    return {};
  body.SetPosition(layout.modelStart);
  TTagStream model(&body, TagStreamRead);
  const std::vector<uint8_t> zeros(1 << 16);
  std::vector<uint8_t> claim(4);
  PutInt32LE(claim.data(), claimed);
  std::vector<uint8_t> coded;
  LzhEncodeBytes(zeros.data(), zeros.size(), coded);
  claim.insert(claim.end(), coded.begin(), coded.end());

  std::vector<TTagRecord> records = model.Records();
  for (TTagRecord& record : records)
    if (record.group == ModelBlock::WindowGroup && record.id == 0)
      record = TTagRecord{~0, record.group, claim};
  std::vector<uint8_t> bytes(plain.begin(), plain.begin() + layout.modelStart);
  AppendImage(bytes, records);
  bytes.insert(bytes.end(), plain.begin() + layout.windowsStart, plain.end());
  return bytes;
}

// The plain image with the double of record (group, id) of the first GIS
// object replaced.
std::vector<uint8_t> WithFirstObjectDouble(const std::vector<uint8_t>& plain, int32_t group, int32_t id, double value) {
  TMemoryStream body(plain);
  body.SetPosition(8);
  TProjectBodyLayout layout;
  if (!ScanProjectBody(body, layout) || layout.objectCount < 1)
    return {};
  body.SetPosition(layout.gisStart);
  TTagStream header(&body, TagStreamRead);
  const int64_t objectStart = body.GetPosition();
  TTagStream object(&body, TagStreamRead);
  std::vector<TTagRecord> records = object.Records();
  for (TTagRecord& record : records)
    if (record.group == group && record.id == id)
      PutDoubleLE(record.data.data(), value);
  std::vector<uint8_t> bytes(plain.begin(), plain.begin() + objectStart);
  AppendImage(bytes, records);
  bytes.insert(bytes.end(), plain.begin() + body.GetPosition(), plain.end());
  return bytes;
}

const TDamage Damages[] = {
    {"foreign", [](auto&, auto&) { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r'}; },
     FormatError},
    {"empty", [](auto&, auto&) { return std::vector<uint8_t>{}; }, FormatError},
    {"versionNine", [](auto&, auto&) { return Header("%GMF", 9, -1, 40); }, VersionError},
    {"packedCutInSignature", [](auto& p, auto&) { return Cut(p, 5); }, FormatError},
    {"packedCutInLength", [](auto& p, auto&) { return Cut(p, 8); }, FormatError},
    {"packedCutEarly", [](auto& p, auto&) { return Cut(p, 30); }, FormatError},
    {"packedCutHalf", [](auto& p, auto&) { return Cut(p, p.size() / 2); }, FormatError},
    {"packedCutLastByte", [](auto& p, auto&) { return Cut(p, p.size() - 1); }, FormatError},
    {"packedClaimsTwoGigabytes", [](auto&, auto&) { return Header("%GMFPK", 0x7FFFFFFF, -1, 10); }, FormatError},
    {"packedClaimsOneGigabyte", [](auto&, auto&) { return Header("%GMFPK", 1 << 30, -1, 10); }, FormatError},
    {"packedNegativeLength", [](auto&, auto&) { return Header("%GMFPK", -5, -1, 10); }, FormatError},
    {"compressedClaimsOneGigabyte", [](auto&, auto&) { return Header("%GMZ", 10, 1 << 30, 8); }, FormatError},
    {"compressedClaimsTooMuch", [](auto&, auto&) { return Header("%GMZ", 10, 0x7FFFFFFF, 8); }, FormatError},
    {"packedForeignInside",
     [](auto&, auto&) {
       std::vector<uint8_t> inner(100, 'x');
       std::vector<uint8_t> coded;
       LzhEncodeBytes(inner.data(), inner.size(), coded);
       std::vector<uint8_t> bytes = Header("%GMFPK", 100, -1, 0);
       bytes.insert(bytes.end(), coded.begin(), coded.end());
       return bytes;
     },
     FormatError},
    {"plainCutInBody", [](auto&, auto& plain) { return Cut(plain, plain.size() * 3 / 4); }, FormatError},
    {"plainCutAtHeader", [](auto&, auto& plain) { return Cut(plain, 8); }, FormatError},
    {"plainWithTrailingBytes",
     [](auto&, auto& plain) {
       std::vector<uint8_t> bytes = plain;
       bytes.push_back(0);
       bytes.push_back(0);
       return bytes;
     },
     FormatError},
    {"compressedZeroBomb", [](auto&, auto&) { return lzhbomb::CompressedProjectBomb(); }, FormatError},
    {"packedZeroBomb",
     [](auto&, auto&) {
       std::vector<uint8_t> bytes{'%', 'G', 'M', 'F', 'P', 'K'};
       const std::vector<uint8_t> image = lzhbomb::PackedZeros(1 << 30);
       bytes.insert(bytes.end(), image.begin(), image.end());
       return bytes;
     },
     FormatError},
    {"packedModelRecordClaimsOneGigabyte", [](auto&, auto& plain) { return WithPackedModelBlock(plain, 1 << 30); },
     FormatError},
    // More windows than the body holds, fewer than a project may have.
    {"windowCountTooHigh", [](auto&, auto& plain) { return WithMainRecord(plain, 11, 150); }, FormatError},
    {"windowCountNegative", [](auto&, auto& plain) { return WithMainRecord(plain, 11, -3); }, FormatError},
    {"recordCountTooHigh",
     [](auto&, auto& plain) {
       std::vector<uint8_t> bytes = plain;
       PutInt32LE(bytes.data() + 8, 0x7FFFFFF0);
       return bytes;
     },
     FormatError},
};

void PrintTo(const TDamage& damage, std::ostream* out) { *out << damage.name; }

class DamagedFileTest : public ProjectFileTest, public ::testing::WithParamInterface<TDamage> {};

TEST_P(DamagedFileTest, IsRefusedWithAMessageAndTheOpenProjectStays) {
  main->MINewClick();
  TFakeView* view = AddFakeView(*main, 9, "x", 1);
  const QString good = Path("good.vzt");
  ASSERT_TRUE(SaveAs(good));
  const std::vector<uint8_t> packed = ReadBytes(good);
  const std::vector<uint8_t> plain = UnpackedImage(good);
  const QString bad = Path("bad.vzt");
  WriteBytes(bad, GetParam().make(packed, plain));

  TFModel* model = main->Model();
  TGIS* gis = main->Gis();
  const QString caption = main->windowTitle();
  AllocationMeter::TScope meter;
  main->OpenProject(bad);
  EXPECT_LT(meter.Bytes(), size_t{100} << 20);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, GetParam().message);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_EQ(main->Model(), model);
  EXPECT_EQ(main->Gis(), gis);
  EXPECT_EQ(main->Views(), QList<TFSimpleView*>({view}));
  EXPECT_EQ(main->CalcState(), CalcNotStarted);
  EXPECT_EQ(main->ProjectFileName(), good);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(main->RecentProjects().contains(bad));

  // As result data the same file is refused with the texts that end in a period.
  calls.messages.clear();
  main->SetCalcState(CalcStopped);
  main->LoadResultFile(bad);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, GetParam().message + ".");
  EXPECT_EQ(main->Model(), model);
  EXPECT_EQ(main->ProjectFileName(), good);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, ::testing::ValuesIn(Damages),
                         [](const ::testing::TestParamInfo<TDamage>& info) { return std::string(info.param.name); });

// --- files whose framing is exact but whose images hold more than they can ---------

// The plain file with one more view window whose image holds records of the
// given sizes.
std::vector<TPiece> WithLargeWindow(std::vector<uint8_t> plain, const std::vector<int64_t>& sizes) {
  const size_t windowCount = 8 + 4 + MainRecordWindowCount * 20 + 16;
  PutInt32LE(plain.data() + windowCount, GetInt32LE(plain.data() + windowCount) + 1);
  std::vector<TPiece> pieces{{std::move(plain), 0}};
  AppendInt(pieces[0].bytes, static_cast<int32_t>(sizes.size()));
  for (size_t k = 0; k < sizes.size(); ++k) {
    std::vector<uint8_t>& header = k == 0 ? pieces[0].bytes : pieces.emplace_back().bytes;
    AppendFraming(header, static_cast<int32_t>(k), TagGroup::ViewWindow, sizes[k], sizes[k]);
    pieces.back().more = sizes[k];
  }
  return pieces;
}

void WriteEnvelope(const QString& path, TEnvelope envelope, const std::vector<TPiece>& pieces) {
  ASSERT_TRUE(crafted::WriteEnvelope(path.toStdString(), envelope, pieces));
}

// A compressed body inside a packed file is watched as the outer decoder gives
// it: a gigabyte of content behind a bomb is neither stored nor decoded.
TEST_F(ProjectFileTest, ACompressedBodyInsideAPackedFileIsWatchedAsItComes) {
  std::vector<uint8_t> content = lzhbomb::CompressedProjectBomb();
  const auto padding = Mebibytes(1024) - static_cast<int64_t>(content.size());
  const std::vector<uint8_t> file = [&] {
    std::vector<uint8_t> bytes{'%', 'G', 'M', 'F', 'P', 'K'};
    const std::vector<uint8_t> image = Coded({{content, padding}}, 0);
    bytes.insert(bytes.end(), image.begin(), image.end());
    return bytes;
  }();
  EXPECT_LT(file.size(), 8000u);
  const QString bad = Path("nested.vzt");
  WriteBytes(bad, file);

  TOpenedProject opened;
  EXPECT_EQ(OpenProjectFile(bad.toStdString(), opened), TProjectOpenResult::BadFormat);
  EXPECT_GT(opened.BytesDecoded(), 0);
  EXPECT_LT(opened.BytesDecoded(), Mebibytes(1));

  main->MINewClick();
  ASSERT_TRUE(SaveAs(Path("good.vzt")));
  TFModel* model = main->Model();
  AllocationMeter::TScope meter;
  main->OpenProject(bad);
  EXPECT_LT(meter.Bytes(), size_t{300} << 20);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, FormatError);
  EXPECT_EQ(main->Model(), model);
}

// --- crafted bodies that add up ------------------------------------------------

// What a crafted body may cost before it is refused or opened: memory, the
// temporary file and what the decoder produces.
constexpr int64_t kCraftedCost = int64_t{300} * 1000 * 1000;

struct TCraftedBody {
  const char* name;
  TEnvelope envelope;
  std::function<std::vector<TPiece>(const std::vector<uint8_t>& plain)> make;
  // What the refusal names after "Неправильный формат файла"; empty: the file opens.
  std::function<std::string()> reason;
  // The most memory the open may take at once.
  int64_t memory = kCraftedCost;
  // The most the decoder may produce.
  int64_t decoded = kCraftedCost;
};

int64_t ObjectRecord() {
  return MaxBodyImageSize(TBodyPart::Object) - static_cast<int64_t>(kTagImageCountSize + TTagRecordHeader::Size);
}

int64_t WindowRecord() {
  return MaxBodyImageSize(TBodyPart::Window) - static_cast<int64_t>(kTagImageCountSize + TTagRecordHeader::Size);
}

std::string TotalReason(const char* what, TBodyPart part) {
  return std::string(what) + ": больше " + std::to_string(MaxBodyPartSize(part)) + " байт";
}

std::string WindowReason() { return BodyImageTooLarge(TBodyPart::Window, 3, 0); }

const TCraftedBody CraftedBodies[] = {
    // A window image holds a window's settings: one that holds hundreds of
    // megabytes is refused, naming the window.
    {"packedWindowOf900MB", TEnvelope::Packed, [](auto& plain) { return WithLargeWindow(plain, {Mebibytes(900)}); },
     WindowReason},
    {"compressedWindowOf900MB", TEnvelope::Compressed,
     [](auto& plain) { return WithLargeWindow(plain, {Mebibytes(900)}); }, WindowReason},
    {"plainWindowOfThreeRecordsOf300MB", TEnvelope::Plain,
     [](auto& plain) {
       return WithLargeWindow(plain, {Mebibytes(300), Mebibytes(300), Mebibytes(300)});
     },
     WindowReason},
    {"objectsAtTheirBoundManyTimesOver", TEnvelope::Compressed,
     [](auto& plain) { return WithObjects(plain, static_cast<int32_t>(MaxProjectObjects()), ObjectRecord(), true); },
     [] { return TotalReason("объекты ГИС вместе", TBodyPart::Object); }},
    {"plainObjectsAtTheirBoundManyTimesOver", TEnvelope::Plain,
     [](auto& plain) { return WithObjects(plain, static_cast<int32_t>(MaxProjectObjects()), ObjectRecord(), true); },
     [] { return TotalReason("объекты ГИС вместе", TBodyPart::Object); }},
    {"packedHoldingACompressedBodyOfSuchObjects", TEnvelope::PackedCompressed,
     [](auto& plain) { return WithObjects(plain, static_cast<int32_t>(MaxProjectObjects()), ObjectRecord(), true); },
     [] { return TotalReason("объекты ГИС вместе", TBodyPart::Object); }},
    {"windowsAtTheirBoundManyTimesOver", TEnvelope::Compressed,
     [](auto& plain) { return WithWindows(plain, 300, WindowRecord()); },
     [] { return "окон больше " + std::to_string(MaxProjectWindows()); }},
    {"sixtyWindowsAtTheirBound", TEnvelope::Compressed,
     [](auto& plain) { return WithWindows(plain, 60, WindowRecord()); }, [] { return std::string(); }},
    {"modelRecordOf256MiB", TEnvelope::Compressed,
     [](auto& plain) { return WithModelRecord(plain, ModelBlock::WindowGroup, 22, Mebibytes(256) - Mebibytes(1)); },
     [] { return "модель, запись 22 группы 1300: больше " + std::to_string(BodyBound::kText) + " байт"; }},
    // Its data hold an empty tree: nothing of the rest is kept, and nothing
    // read but their first bytes.
    {"treeRecordAtItsBound", TEnvelope::Compressed,
     [](auto& plain) {
       return WithTreeRecordsAtTheirBound(
           plain, MaxBodyRecordSize(TBodyPart::Model, ModelBlock::BreakdownGroup, ModelBlock::TreeRecord), 1);
     },
     [] { return std::string(); }, Mebibytes(16)},
    {"recordLengthOnlyAtTwelve", TEnvelope::Compressed,
     [](auto& plain) { return WithLengthOnlyAtTwelve(plain, Mebibytes(900)); },
     [] { return "модель, запись 99 группы 1300: больше " + std::to_string(BodyBound::kText) + " байт"; }},
    // Counts no project has: each within every byte bound, each costing far
    // more than its file.
    {"fourMillionEmptySeries", TEnvelope::Compressed, [](auto& plain) { return WithEmptySeries(plain, 4000000); },
     [] { return "список рядов: рядов больше " + std::to_string(CountWithRoom(kOutputQuantityCount)); }},
    {"modelRecordsOf32KiBFillingTheModel", TEnvelope::Compressed,
     [](auto& plain) { return WithModelRecords(plain, 26237, 32 * 1024); },
     [] { return "модель: записей больше " + std::to_string(MaxModelRecords()); }},
    {"aSmallWindowCopiedManyTimes", TEnvelope::Coded,
     [](auto& plain) { return WithWindowCopies(plain, 400000, WindowKindModelInfo, 181); },
     [] { return "окон больше " + std::to_string(MaxProjectWindows()); }},
    // The reader takes the first tree: the copies after it are not kept, in
    // memory or in the temporary file.
    {"treeRecordRepeated", TEnvelope::Compressed,
     [](auto& plain) {
       return WithTreeRecordsAtTheirBound(
           plain, MaxBodyRecordSize(TBodyPart::Model, ModelBlock::BreakdownGroup, ModelBlock::TreeRecord), 3);
     },
     [] { return std::string(); }, Mebibytes(16), Mebibytes(512)},
    // Nested images of millions of empty records, within their record's
    // bound: the engine parameters and the series list's header.
    {"engineParametersOfManyEmptyRecords", TEnvelope::Compressed,
     [](auto& plain) {
       return WithEmptyRecords(plain, ModelBlock::BreakdownGroup, ModelBlock::EngineParamsRecord, 6000000);
     },
     [] { return "параметры модели: записей больше " + std::to_string(CountWithRoom(HeapParamsRecordCount())); }},
    {"seriesListOfManyEmptyRecords", TEnvelope::Compressed,
     [](auto& plain) { return WithEmptyRecords(plain, ModelBlock::WindowGroup, ModelBlock::SeriesRecord, 15000000); },
     [] { return "список рядов: записей больше " + std::to_string(CountWithRoom(2)); }},
    // GIS objects in counts no project has, each within every byte bound:
    // empty images, images of empty records, bare arrays that each make a
    // layer.
    {"manyEmptyGisObjects", TEnvelope::Compressed, [](auto& plain) { return WithEmptyObjects(plain, 10000000); },
     [] { return "объектов ГИС больше " + std::to_string(MaxProjectObjects()); }},
    {"gisObjectOfManyEmptyRecords", TEnvelope::Compressed,
     [](auto& plain) { return WithObjectsOfEmptyRecords(plain, 1, 500000); },
     [] { return "объект ГИС 1: записей больше " + std::to_string(MaxObjectRecords()); }},
    {"manyBareArrays", TEnvelope::Coded, [](auto& plain) { return WithBareArrays(plain, 100000); },
     [] { return "объектов ГИС больше " + std::to_string(MaxProjectObjects()); }},
    // Windows of empty records within their byte bound: each lookup of a
    // window's reader passes over all of them.
    {"windowsOfManyEmptyRecords", TEnvelope::Compressed,
     [](auto& plain) { return WithWindowsOfEmptyRecords(plain, 199, WindowKindModelInfo, 28671); },
     [] { return "окно 1: записей больше " + std::to_string(MaxWindowRecords()); }},
    // A packed series whose image claims more than the list holds is a
    // damaged file, not an unexpected error.
    {"damagedPackedSeries", TEnvelope::Compressed,
     [](auto& plain) {
       std::vector<uint8_t> head;
       std::vector<uint8_t> count(4), format(4);
       PutInt32LE(count.data(), 3);
       PutInt32LE(format.data(), 2); // packed series
       AppendImage(head, {TTagRecord{0, TagGroup::TimeSeries, count}, TTagRecord{1, TagGroup::TimeSeries, format}});
       AppendInt(head, 0x7ffffff0); // the first series' size
       AppendInt(head, 1);          // its version
       return WithModelRecordData(plain, ModelBlock::WindowGroup, ModelBlock::SeriesRecord, head, 0);
     },
     [] { return std::string("список рядов: ряд 1 поврежден"); }},
};

void PrintTo(const TCraftedBody& c, std::ostream* out) { *out << c.name; }

class CraftedBodyTest : public ProjectFileTest, public ::testing::WithParamInterface<TCraftedBody> {};

// Bodies whose framing is exact and whose records each fit their kind, but
// that add up to far more than any project holds, or that a reader of the
// size field would take for another: refused as soon as the decoder gives
// the byte that passes a bound, or opened at the cost of what they hold.
TEST_P(CraftedBodyTest, IsRefusedOrOpensWithinItsBounds) {
  main->MINewClick();
  const QString good = Path("good.vzt");
  ASSERT_TRUE(SaveAs(good));
  const QString crafted = Path("crafted.vzt");
  WriteEnvelope(crafted, GetParam().envelope, GetParam().make(UnpackedImage(good)));
  if (GetParam().envelope != TEnvelope::Plain) {
    EXPECT_LT(QFileInfo(crafted).size(), 1500000);
  }

  TFModel* model = main->Model();
  calls.messages.clear();
  AllocationMeter::TScope meter;
  main->OpenProject(crafted);
  EXPECT_LT(static_cast<int64_t>(meter.PeakBytes()), GetParam().memory);
  EXPECT_LT(store.LastOpenCost().temporaryBytes, kCraftedCost);
  EXPECT_LT(store.LastOpenCost().decoded, GetParam().decoded);
  const std::string reason = GetParam().reason();
  if (reason.empty()) {
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    EXPECT_NE(main->Model(), model);
    return;
  }
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, FormatError + "\n" + QString::fromStdString(reason));
  EXPECT_EQ(main->Model(), model);
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedBodyTest, ::testing::ValuesIn(CraftedBodies),
                         [](const ::testing::TestParamInfo<TCraftedBody>& info) {
                           return std::string(info.param.name);
                         });

// The largest lattice with every one of its layers opens as it was saved.
TEST_F(ProjectFileTest, AProjectOfTheLargestLatticeStillOpens) {
  main->MINewClick();
  auto* model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_TRUE(THeapSetLatticeSize(model->GetEngine(), 101, 101, 101));
  model->UpdateLatticeSize();
  TGArray3D* volume = FirstVolume(*main);
  ASSERT_NE(volume, nullptr);
  ASSERT_EQ(volume->GetCellCount(), 101 * 101 * 101);
  volume->GetVolumeData()[101 * 101 * 101 - 1] = 7.5;
  const int layers = main->Gis()->GetObjectCount();
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(Path("largest.vzt")));
  EXPECT_EQ(main->Gis()->GetObjectCount(), layers);
  EXPECT_EQ(Engine(*main).N1, 101);
  EXPECT_EQ(FirstVolume(*main)->GetCellCount(), 101 * 101 * 101);
  EXPECT_EQ(FirstVolume(*main)->GetVolumeData()[101 * 101 * 101 - 1], 7.5);
}

// Every output series at the largest capacity takes more than any other part
// of a project: a list of more than 256 MiB opens with every point.
TEST_F(ProjectFileTest, SeriesOfTheLargestCapacityStillOpen) {
  main->MINewClick();
  auto* model = dynamic_cast<TFBitModel*>(main->Model());
  model->SetSeriesCapacity(kMaxSeriesCapacity);
  model->SyncSeries();
  ASSERT_EQ(model->GetSeriesCount(), kOutputQuantityCount);
  constexpr int Points = 480000;
  for (int k = 0; k < model->GetSeriesCount(); ++k)
    for (int i = 0; i < Points; ++i)
      model->GetSeries(k)->Add(i, k + 0.001 * i);
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(Path("series.vzt")));
  model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_EQ(model->GetSeriesCount(), kOutputQuantityCount);
  for (int k = 0; k < model->GetSeriesCount(); ++k) {
    ASSERT_EQ(model->GetSeries(k)->GetCount(), Points) << "series " << k;
    double time = 0, value = 0;
    ASSERT_TRUE(model->GetSeries(k)->GetPoint(Points - 1, time, value));
    EXPECT_EQ(value, k + 0.001 * (Points - 1));
  }
  EXPECT_EQ(model->GetSeriesCapacity(), kMaxSeriesCapacity);
}

std::string LongText(char letter) { return std::string(BodyBound::kText - 1, letter); }

int64_t ImageSize(const std::function<void(TTagStream&)>& save) {
  TMemoryStream stream;
  {
    TTagStream image(&stream, TagStreamWrite);
    save(image);
  }
  return stream.GetSize();
}

// The largest images the program writes fit the bounds a body is held to,
// with little room to spare: an array of the largest lattice with the longest
// level table and its texts at their longest, and view windows of every kind
// the loader recreates with every text at its longest.
TEST_F(ProjectFileTest, TheLargestImagesTheProgramWritesFitTheirBounds) {
  TBitGIS gis(nullptr);
  TGArray3D array(&gis, 101, 101, 101, 20001);
  array.SetName(LongText('n'));
  array.SetUnitText(LongText('u'));
  const std::vector<std::string> names{LongText('a'), LongText('b'), LongText('c')};
  array.SetLevelNames(&names);
  TFontRecord font;
  font.name = LongText('f');
  array.SetLabelFont(font);
  array.SetLevelCount(MaxContourValues + 1);
  const int64_t object = ImageSize([&](TTagStream& image) { array.Save(image); });
  EXPECT_LE(object, MaxBodyImageSize(TBodyPart::Object));
  EXPECT_GT(object, MaxBodyImageSize(TBodyPart::Object) * 99 / 100);

  main->MINewClick();
  TViewFactory programViews;
  RegisterViewMakers(programViews);
  RegisterPlotWindows(programViews);
  std::vector<TFSimpleView*> views;
  for (int kind : {WindowKindTimePlot, WindowKindDimPlot, WindowKindTreePlot, WindowKindArrayPlot,
                   WindowKindArray3DPlot, WindowKindModelInfo, WindowKindSectionView, WindowKindBit3DView})
    views.push_back(programViews.Create(kind, *main, main->Model()));
  int64_t largest = 0;
  for (TFSimpleView* view : views) {
    ASSERT_NE(view, nullptr);
    main->AddView(view);
    view->SetUserCaption(QString::fromStdString(LongText('u')));
    view->SetReportTitle(QString::fromStdString(LongText('r')));
    if (auto* plot = dynamic_cast<TFSimplePlot*>(view)) {
      plot->Settings.ChartTitle = QString::fromStdString(LongText('t'));
      plot->Settings.XTitle = QString::fromStdString(LongText('x'));
      plot->Settings.YTitle = {QString::fromStdString(LongText('y')), QString::fromStdString(LongText('z'))};
      for (TFontRecord* font : {&plot->Settings.TitleFont, &plot->Settings.LegendFont, &plot->Settings.AxisTitleFont,
                                &plot->Settings.AxisLabelFont})
        font->name = LongText('f');
    }
    const int64_t size = ImageSize([&](TTagStream& image) { view->SaveToStream(&image); });
    EXPECT_LE(size, MaxBodyImageSize(TBodyPart::Window)) << "kind " << view->Tag();
    largest = std::max(largest, size);
  }
  EXPECT_GT(largest, MaxBodyImageSize(TBodyPart::Window) * 3 / 4);
}

// Each count a body is held to, against the most the program's own commands
// make: a run to its breakdown (every output series, every layer of the
// model) and a window of every kind the loader recreates, the time plot
// showing every quantity. Each bound leaves the writer room to grow (a record
// more must not make these projects unopenable), and the project opens.
TEST_F(ProjectFileTest, EveryCountBoundHasRoomOverTheLargestProjectTheProgramMakes) {
  ASSERT_NO_FATAL_FAILURE(NewRunProject());
  TViewFactory programViews;
  RegisterViewMakers(programViews);
  RegisterPlotWindows(programViews);
  for (int kind : {WindowKindTimePlot, WindowKindDimPlot, WindowKindTreePlot, WindowKindArrayPlot,
                   WindowKindArray3DPlot, WindowKindModelInfo, WindowKindSectionView, WindowKindBit3DView}) {
    TFSimpleView* view = programViews.Create(kind, *main, main->Model());
    ASSERT_NE(view, nullptr);
    main->AddView(view);
    if (auto* plot = dynamic_cast<TFTimePlot*>(view))
      for (int k = 0; k < main->Model()->GetSeriesCount(); ++k)
        plot->SeriesItemClick(KeyOf(*main->Model()->GetSeries(k)));
  }
  const int seriesCount = main->Model()->GetSeriesCount();
  const int seriesBound = main->Model()->GetSeriesList()->MaxCount();
  const QString path = Path("largest.vzt");
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(path));
  EXPECT_EQ(main->Views().size(), 8);
  EXPECT_EQ(main->Model()->GetSeriesCount(), seriesCount);

  const std::vector<uint8_t> plain = UnpackedImage(path);
  const TProjectBodyLayout layout = LayoutOf(plain);
  TMemoryStream body(plain);
  body.SetPosition(layout.gisStart);
  auto nextImageRecords = [&body] {
    TTagStream image(&body, TagStreamRead);
    return static_cast<int64_t>(image.Records().size());
  };
  nextImageRecords(); // the GIS header
  int64_t objectRecords = 0;
  for (int32_t k = 0; k < layout.objectCount; ++k)
    objectRecords = std::max(objectRecords, nextImageRecords());
  const int64_t modelRecords = nextImageRecords();
  int64_t windowRecords = 0;
  for (int32_t k = 0; k < layout.windowCount; ++k)
    windowRecords = std::max(windowRecords, nextImageRecords());

  struct TCount {
    const char* what;
    int64_t written;
    int64_t bound;
  };
  const TCount counts[] = {
      {"GIS objects", layout.objectCount, MaxProjectObjects()},
      {"records of a GIS object", objectRecords, MaxObjectRecords()},
      {"records of the model", modelRecords, MaxModelRecords()},
      {"series of the model", seriesCount, seriesBound},
      {"records of a window", windowRecords, MaxWindowRecords()},
  };
  for (const TCount& count : counts) {
    EXPECT_GT(count.written, 0) << count.what;
    EXPECT_LE(2 * count.written, count.bound) << count.what;
  }
}

// Should a project hold more windows than a file of it may (the window
// commands open fewer), the save refuses to write a file that would never
// open, and the one on disk stays as it was.
TEST_F(ProjectFileTest, AProjectOfMoreWindowsThanItsFileHoldsIsNotSaved) {
  main->MINewClick();
  const QString path = Path("windows.vzt");
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> before = ReadBytes(path);
  while (main->Views().size() <= MaxProjectWindows())
    AddFakeView(*main, WindowKindTimePlot, "время", 9);
  main->SetModified(true);
  calls.messages.clear();
  EXPECT_FALSE(main->MISaveClick(TSaveSender::Button));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(
      calls.messages[0].text.contains(QString::fromStdString("окон больше " + std::to_string(MaxProjectWindows()))))
      << calls.messages[0].text.toStdString();
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(main->Modified());
}

// The model image the program writes holds every record it has once, and the
// body's bounds keep each of them for its reader; a second copy of one is
// skipped.
TEST_F(ProjectFileTest, EveryRecordTheModelWritesIsKeptOnce) {
  main->MINewClick();
  TMemoryStream stream;
  main->Model()->SaveToStream(&stream);
  stream.SetPosition(0);
  TTagStream image(&stream, TagStreamRead);
  const std::vector<TTagRecord>& records = image.Records();
  EXPECT_LT(static_cast<int64_t>(records.size()), MaxModelRecords());
  TBodyTally tally;
  ASSERT_TRUE(tally.StartImage(2, 0, static_cast<int64_t>(records.size())));
  auto header = [](const TTagRecord& record) {
    const auto size = static_cast<int32_t>(record.Size());
    return TTagRecordHeader{record.id, record.group, size, size};
  };
  for (const TTagRecord& record : records)
    EXPECT_EQ(tally.TakeRecord(header(record)), TRecordTake::Keep) << record.group << " " << record.id;
  EXPECT_EQ(tally.TakeRecord(header(records[1])), TRecordTake::Skip); // the model time again
}

// Random damage to a packed and a plain project: every file either loads or is
// refused, never more. KESTOVAR_FUZZ_ITERATIONS runs it longer (under the
// sanitizers, for instance) and KESTOVAR_FUZZ_SEED draws other damage.
TEST_F(ProjectFileTest, RandomDamageIsLoadedOrRefusedButNeverMore) {
  NewRunProject();
  AddFakeView(*main, 9, "время", 9);
  AddFakeView(*main, 104, "дерево", 104);
  const QString good = Path("good.vzt");
  ASSERT_TRUE(SaveAs(good));
  const std::vector<uint8_t> packed = ReadBytes(good);
  const std::vector<uint8_t> plain = UnpackedImage(good);
  int iterations = 40;
  if (const char* wanted = std::getenv("KESTOVAR_FUZZ_ITERATIONS"))
    iterations = std::max(1, std::atoi(wanted));
  uint32_t seed = 20261210;
  if (const char* wanted = std::getenv("KESTOVAR_FUZZ_SEED"))
    seed = static_cast<uint32_t>(std::strtoul(wanted, nullptr, 10));
  std::mt19937 random(seed);
  const QString bad = Path("fuzz.vzt");
  int refused = 0;
  for (int i = 0; i < iterations; ++i) {
    std::vector<uint8_t> bytes = (i % 2 == 0) ? plain : packed;
    const int kind = static_cast<int>(random() % 5);
    if (kind == 3) {
      bytes.resize(random() % bytes.size());
    } else if (kind == 4) {
      // Counts and sizes inside the records: an aligned int32 becomes an extreme.
      static const int32_t extremes[] = {0, -1, 1, 0x7FFFFFFF, INT32_MIN, 1000000, 65536};
      const int fields = 1 + static_cast<int>(random() % 3);
      for (int f = 0; f < fields && bytes.size() >= 4; ++f) {
        const size_t at = (random() % (bytes.size() / 4)) * 4;
        PutInt32LE(bytes.data() + at, extremes[random() % std::size(extremes)]);
      }
    } else {
      const int flips = 1 + static_cast<int>(random() % 8);
      for (int f = 0; f < flips && !bytes.empty(); ++f) {
        size_t at = random() % bytes.size();
        // The headers and the records' length fields are hit more often than chance would.
        if (kind == 1)
          at = random() % std::min<size_t>(bytes.size(), 600);
        bytes[at] = kind == 2 ? static_cast<uint8_t>(0xFF) : static_cast<uint8_t>(random());
      }
    }
    WriteBytes(bad, bytes);
    calls.messages.clear();
    // The last file may have loaded and run on: no save question in between.
    if (main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    ProcessPostedEvents();
    main->SetModified(false);
    if (main->Gis())
      main->Gis()->SetModified(false);
    if (main->Model())
      main->Model()->SetModified(false);
    TFModel* model = main->Model();
    const int views = static_cast<int>(main->Views().size());
    main->OpenProject(bad);
    if (main->Model() == model) {
      ++refused;
      // A file that did not load says why.
      ASSERT_FALSE(calls.messages.empty()) << "iteration " << i;
      const QString caption = calls.messages[0].caption;
      EXPECT_TRUE(caption == QString::fromUtf8("Ошибка") || caption == QString::fromUtf8("Критическая ошибка"))
          << "iteration " << i;
      EXPECT_EQ(main->Views().size(), views) << "iteration " << i;
    } else if (main->Model()) {
      EXPECT_GE(main->CalcState(), CalcNotStarted);
      EXPECT_LE(main->CalcState(), CalcStopped);
    }
  }
  EXPECT_GT(refused, 0);
  RecordProperty("loaded", iterations - refused);
  RecordProperty("refused", refused);
}

// --- failed writes -------------------------------------------------------------

TEST_F(ProjectFileTest, SaveUnderAFileThatIsNoFolderFailsAndKeepsTheFlags) {
  main->MINewClick();
  const QString blocker = Path("plain-file");
  WriteBytes(blocker, {1, 2, 3});
  main->SetModified(true);
  main->Model()->SetModified(true);
  main->Gis()->SetModified(true);
  EXPECT_FALSE(SaveAs(blocker + "/project.vzt"));
  ASSERT_EQ(calls.messages.size(), 1u);
  // The file and the system's reason on the line below the text.
  EXPECT_EQ(calls.messages[0].text, WriteError + "\n" + blocker + "/project.vzt: " +
                                        QString::fromLocal8Bit(std::strerror(ENOTDIR)) + "\n" + NotSaved);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_TRUE(main->Modified());
  EXPECT_TRUE(main->Model()->IsModified());
  EXPECT_TRUE(main->Gis()->IsModified());
}

TEST_F(ProjectFileTest, SaveThatRunsOutOfSpaceKeepsTheOldFileAndTheFlags) {
  NewRunProject();
  TFakeView* view = AddFakeView(*main, 9, "время", 9);
  const QString path = Path("full.vzt");
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> old = ReadBytes(path);
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);
  main->SetModified(true);
  main->Model()->SetModified(true);
  main->Gis()->SetModified(true);
  view->SetViewModified(true);

  const bool saved_ok = OnASmallDisk([&] { return main->MISaveClick(TSaveSender::MenuSave); });

  EXPECT_FALSE(saved_ok);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.startsWith(WriteError + "\n")) << calls.messages[0].text.toStdString();
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_TRUE(main->Modified());
  EXPECT_TRUE(main->Model()->IsModified());
  EXPECT_TRUE(main->Gis()->IsModified());
  EXPECT_TRUE(view->ViewModified());
  EXPECT_FALSE(main->RecentProjects().contains(path));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before) << "nothing left behind";

  // A step file that cannot be written is reported and keeps its number.
  calls.messages.clear();
  main->SetStepCounter(4);
  const bool stepWritten = OnASmallDisk([&] { return main->SaveStep(); });
  EXPECT_FALSE(stepWritten);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.startsWith(WriteError + "\n")) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->StepCounter(), 4);
  EXPECT_FALSE(QFileInfo::exists(Path("full_0004.vzt")));
  EXPECT_TRUE(main->SaveStep());
  EXPECT_TRUE(QFileInfo::exists(Path("full_0004.vzt")));
}

// The side file is written before the view windows: a project write that
// fails after it once left the new side file beside the old project, and the
// run could no longer be continued from either.
TEST_F(ProjectFileTest, AProjectWriteThatFailsAfterTheSideFileKeepsTheOldPair) {
  NewRunProject();
  TFakeView* view = AddFakeView(*main, 9, "время", 9);
  const QString path = Path("pair.vzt");
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> oldProject = ReadBytes(path);
  const std::vector<uint8_t> oldSide = ReadBytes(Path("pair.hex"));
  ASSERT_FALSE(oldSide.empty());
  const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

  auto* bit = dynamic_cast<TFBitModel*>(main->Model());
  bit->GetEngine()->StepCount += 5; // a lattice that no longer matches the old project
  view->failSave = true;
  EXPECT_FALSE(main->MISaveClick(TSaveSender::MenuSave));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.startsWith(WriteError + "\n" + path)) << calls.messages[0].text.toStdString();
  EXPECT_EQ(ReadBytes(path), oldProject);
  EXPECT_EQ(ReadBytes(Path("pair.hex")), oldSide);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before) << "nothing left behind";

  // The project as it was saved: nothing to ask before another opens.
  bit->GetEngine()->StepCount -= 5;
  view->failSave = false;
  calls.messages.clear();
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty());
  ASSERT_NE(dynamic_cast<TFBitModel*>(main->Model()), nullptr);
  EXPECT_TRUE(dynamic_cast<TFBitModel*>(main->Model())->IsSideFileLoaded());
  EXPECT_EQ(main->CalcState(), CalcPaused);
}

// A save is one transaction: when the side file cannot be written (the
// temporary folder is full, a folder stands where it goes), neither the project
// file nor the side file changes, the message names the file that failed and
// says the project was not saved, and the project stays modified. Step files,
// which autosave writes the same way, likewise.
TEST_F(ProjectFileTest, ASideFileThatCannotBeWrittenLeavesTheOldPairAndTheProjectModified) {
  if (!QFileInfo::exists("/dev/full"))
    GTEST_SKIP() << "no /dev/full to stand for a full temporary folder";
  NewRunProject();
  const QString path = Path("pair.vzt");
  ASSERT_TRUE(SaveAs(path));
  ASSERT_TRUE(main->SaveStep());
  const std::vector<uint8_t> oldProject = ReadBytes(path);
  const std::vector<uint8_t> oldSide = ReadBytes(Path("pair.hex"));
  ASSERT_FALSE(oldSide.empty());
  auto* bit = dynamic_cast<TFBitModel*>(main->Model());
  bit->GetEngine()->StepCount += 5; // a lattice that no longer matches the old project
  main->Model()->SetModified(true);
  const QStringList before = Files();

  // The lattice image goes to a temporary file that takes no byte: the system's own "disk full".
  int links = 0;
  const auto fullTemporaryFolder = [&] {
    const QString link = Path(QString("full-%1").arg(links++));
    EXPECT_TRUE(QFile::link("/dev/full", link));
    return link.toStdString();
  };
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  struct TWrite {
    const char* what;
    std::function<bool()> write;
    QString side;       // the file the message names
    QString reason;     // what it says of it
    QString notWritten; // the message's last line
  };
  const TWrite writes[] = {
      {"save", [&] { return main->MISaveClick(TSaveSender::MenuSave); }, Path("pair.hex"), full, NotSaved},
      {"step", [&] { return main->SaveStep(); }, Path("pair_0001.hex"), full, StepNotWritten("pair_0001.vzt")},
      {"folder in the step's side file's place",
       [&] {
         main->SetTempFileMaker({});
         EXPECT_TRUE(QDir().mkdir(Path("pair_0001.hex")));
         const bool written = main->SaveStep();
         EXPECT_TRUE(QDir().rmdir(Path("pair_0001.hex")));
         return written;
       },
       Path("pair_0001.hex"), QString::fromUtf8("папка"), StepNotWritten("pair_0001.vzt")},
  };
  main->SetTempFileMaker(fullTemporaryFolder);
  for (const TWrite& w : writes) {
    SCOPED_TRACE(w.what);
    calls.messages.clear();
    EXPECT_FALSE(w.write());
    ASSERT_EQ(calls.messages.size(), 1u);
    const QString text = calls.messages[0].text;
    EXPECT_TRUE(text.startsWith(WriteError + "\n" + w.side + ": ")) << text.toStdString();
    EXPECT_TRUE(text.contains(w.reason)) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n" + w.notWritten)) << text.toStdString();
    EXPECT_EQ(ReadBytes(path), oldProject);
    EXPECT_EQ(ReadBytes(Path("pair.hex")), oldSide);
    EXPECT_EQ(Files(), before) << "no step file, nothing left behind";
    EXPECT_EQ(main->StepCounter(), 1);
    EXPECT_TRUE(main->Model()->IsModified());
  }
  // Closing asks, since nothing was saved.
  calls.messages.clear();
  calls.messageAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(main->ConfirmSaveChanges());
  EXPECT_EQ(calls.messages.size(), 1u);

  // The old pair still continues its run.
  bit->GetEngine()->StepCount -= 5;
  main->Model()->SetModified(false);
  main->SetModified(false);
  calls.messages.clear();
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_NE(dynamic_cast<TFBitModel*>(main->Model()), nullptr);
  EXPECT_TRUE(dynamic_cast<TFBitModel*>(main->Model())->IsSideFileLoaded());
  EXPECT_EQ(main->CalcState(), CalcPaused);
}

// The side file is the project's base name + ".hex": a project under such a
// name would be overwritten by its own side file, its step files likewise.
TEST_F(ProjectFileTest, ANameThatIsItsOwnSideFileIsRefused) {
  NewRunProject();
  calls.fileAnswers = {Path("x.hex")};
  EXPECT_FALSE(main->MISaveAsClick());
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(Path("x.hex"))) << calls.messages[0].text.toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("Проект не сохранен")))
      << calls.messages[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Path("x.hex")));
  EXPECT_EQ(main->ProjectFileName(), QString::fromUtf8("Новый"));
  EXPECT_TRUE(main->Model()->IsModified());

  // A project that bears such a name already writes no step file over its side file.
  main->UpdateCaption(Path("y.hex"));
  calls.messages.clear();
  EXPECT_FALSE(main->SaveStep());
  EXPECT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(Files().filter("y_").isEmpty()) << Files().join(' ').toStdString();

  calls.messages.clear();
  calls.fileAnswers = {Path("x")};
  EXPECT_TRUE(main->MISaveAsClick());
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_EQ(main->ProjectFileName(), Path("x.vzt"));
  EXPECT_TRUE(QFileInfo::exists(Path("x.hex")));
}

// "run.vzt" and "run.bak" share the side file "run.hex": a program that has one
// of them open keeps the other out as well.
TEST_F(ProjectFileTest, ProjectsOfOneBaseNameShareTheLockOfTheirSideFile) {
  NewRunProject();
  const QString vzt = Path("run.vzt");
  const QString bak = Path("run.bak");
  ASSERT_TRUE(SaveAs(vzt));
  const std::vector<uint8_t> side = ReadBytes(Path("run.hex"));
  std::unique_ptr<TProjectLock> other;
  EXPECT_EQ(TProjectLock::Take(bak.toStdString(), other), TProjectLock::TResult::HeldElsewhere);

  Restart();
  ASSERT_EQ(TProjectLock::Take(bak.toStdString(), other), TProjectLock::TResult::Taken);
  calls.messages.clear();
  main->OpenProject(vzt);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Проект уже открыт в другом окне программы: ") + vzt);
  EXPECT_EQ(main->Model(), nullptr);
  NewRunProject();
  calls.messages.clear();
  EXPECT_FALSE(SaveAs(vzt));
  EXPECT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(ReadBytes(Path("run.hex")), side);
}

// Takes the lock of the project as another user would: in a child process
// that drops root to "nobody", or here on a lock file this user may not write.
TProjectLock::TResult TakeAsAnotherUser(const QString& folder, const QString& path) {
  const std::string project = path.toStdString();
  if (geteuid() != 0) {
    chmod(TProjectLock::LockFileName(project).c_str(), 0444);
    std::unique_ptr<TProjectLock> lock;
    return TProjectLock::Take(project, lock);
  }
  chmod(folder.toLocal8Bit().constData(), 0755);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(99);
    std::unique_ptr<TProjectLock> lock;
    _exit(static_cast<int>(TProjectLock::Take(project, lock)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  chmod(folder.toLocal8Bit().constData(), 0700);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 99) << "the child could not become another user";
  return static_cast<TProjectLock::TResult>(WEXITSTATUS(status));
}

// In a shared folder the lock file of another user's program cannot be opened
// for writing: that user's program holds it all the same, and nobody else may
// have the project.
TEST_F(ProjectFileTest, ALockFileOfAnotherUsersProgramKeepsTheProjectOut) {
  main->MINewClick();
  const QString path = Path("shared.vzt");
  ASSERT_TRUE(SaveAs(path));
  EXPECT_EQ(TakeAsAnotherUser(dir.path(), path), TProjectLock::TResult::HeldElsewhere);
}

// A packed project unpacks into a temporary file: a full temporary folder is
// the machine's fault, and the message says so instead of blaming the file.
TEST_F(ProjectFileTest, AFullTemporaryFolderIsNoDamagedFile) {
  main->MINewClick();
  const QString path = Path("valid.vzt");
  ASSERT_TRUE(SaveAs(path));
  TFModel* model = main->Model();
  OnASmallDisk([&] { main->OpenProject(path); });

  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.startsWith(QString::fromUtf8("Невозможно открыть файл \"") + path + "\": "))
      << calls.messages[0].text.toStdString();
  EXPECT_GT(calls.messages[0].text.size(), QString::fromUtf8("Невозможно открыть файл \"\": ").size() + path.size());
  EXPECT_EQ(main->Model(), model);
}

// A save killed in the middle leaves its temporaries in the project folder;
// the next save there removes them (those of a save under way are locked).
TEST_F(ProjectFileTest, ASaveRemovesWhatAKilledSaveLeftInTheFolder) {
  NewRunProject();
  const QString path = Path("killed.vzt");
  const QString leftover = Path(QString(TSiblingTempFile::Prefix) + "killed.vzt.Ab12Cd");
  const QString sideLeftover = Path(QString(TSiblingTempFile::Prefix) + "killed.hex.Ef34Gh");
  for (const QString& name : {leftover, sideLeftover}) {
    WriteBytes(name, std::vector<uint8_t>(1000, 7));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
  }
  TSiblingTempFile underWay(Path("other.vzt").toStdString());
  QFile aged(QString::fromStdString(underWay.Path()));
  ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
  aged.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
  aged.close();

  ASSERT_TRUE(SaveAs(path));
  EXPECT_EQ(
      QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
      QStringList({".killed.hex.lock", ".killed.vzt.lock", "killed.hex", "killed.vzt", QFileInfo(aged).fileName()}));
}

void SetAge(const QString& path, int seconds) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
  file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

QStringList PairHalves(const QStringList& files) { return files.filter(QString(TSiblingTempFile::PairPrefix)); }

// A save is killed after its project file went in place and before its side
// file did. The only whole lattice is then beside the project; a save of
// another project in the folder keeps it, and the next open takes it, puts it
// in place and continues the run from it.
class KilledBetweenCommitsTest : public ProjectFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledBetweenCommitsTest, LeavesAPairTheNextOpenRecoversAndContinues) {
  const bool overAnOldPair = GetParam();
  NewRunProject();
  const QString path = Path("run.vzt");
  const QString side = Path("run.hex");
  if (overAnOldPair) {
    ASSERT_TRUE(SaveAs(path));
    SetAge(side, 7200);
  }
  auto* bit = dynamic_cast<TFBitModel*>(main->Model());
  bit->GetEngine()->StepCount += 5; // a lattice the old side file does not match
  const int32_t steps = bit->GetEngine()->StepCount;
  store.SetSideFileCommitSeam([] { return false; });
  EXPECT_FALSE(SaveAs(path));
  store.SetSideFileCommitSeam({});
  const QStringList halves = PairHalves(Files());
  ASSERT_EQ(halves.size(), 1) << Files().join(' ').toStdString();
  EXPECT_EQ(QFileInfo::exists(side), overAnOldPair);
  SetAge(Path(halves[0]), 3600);

  Restart();
  main->MINewClick();
  ASSERT_TRUE(SaveAs(Path("other.vzt")));
  EXPECT_EQ(PairHalves(Files()), halves) << "a save in the folder keeps the only whole lattice";

  calls.messages.clear();
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  bit = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(bit, nullptr);
  EXPECT_TRUE(bit->IsSideFileLoaded());
  EXPECT_EQ(bit->GetEngine()->StepCount, steps);
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_TRUE(PairHalves(Files()).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(side));

  // The pair on disk is whole again: the next program continues from it too.
  Restart();
  main->OpenProject(path);
  bit = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(bit, nullptr);
  EXPECT_TRUE(bit->IsSideFileLoaded());
  EXPECT_EQ(main->CalcState(), CalcPaused);
  main->BStartClick();
  EXPECT_TRUE(WaitForEvents([&] { return bit->GetEngine()->StepCount > steps; }));
  main->BPauseClick();
  EXPECT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
}

INSTANTIATE_TEST_SUITE_P(Saves, KilledBetweenCommitsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OverAnOldPair" : "FirstSave");
                         });

// --- a pair that cannot be put in place whole ---------------------------------

int Refuse(int error) {
  errno = error;
  return -1;
}

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The lattice of a save cannot replace the old one after the project file
// went in place (the rename fails, or the old lattice is immutable). The
// project file it replaced goes back, so the old pair is on disk as it was;
// where that is refused too, the new lattice stays beside its place. Either
// way the message says which pair the disk holds, and that pair opens with its
// lattice and continues its run. Step files are written the same way.
struct TFailedLatticeCommit {
  const char* name;
  bool step;           // a step file written over an older one, else the project saved
  bool immutable;      // the old lattice is immutable, else its rename fails
  bool putBackRefused; // the file the project file replaced cannot go back either
};

// clang-format off
const TFailedLatticeCommit FailedLatticeCommits[] = {
    {"SaveWhoseLatticeRenameFails",      false, false, false},
    {"StepWhoseLatticeRenameFails",      true,  false, false},
    {"SaveOverAnImmutableLattice",       false, true,  false},
    {"StepOverAnImmutableLattice",       true,  true,  false},
    {"SaveWhoseOldProjectCannotGoBack",  false, false, true},
    {"StepWhoseOldStepFileCannotGoBack", true,  false, true},
};
// clang-format on

class FailedLatticeCommitTest : public ProjectFileTest, public ::testing::WithParamInterface<TFailedLatticeCommit> {};

TEST_P(FailedLatticeCommitTest, LeavesAPairThatOpensWithItsLatticeAndSaysWhichOne) {
  const TFailedLatticeCommit c = GetParam();
  NewRunProject();
  ASSERT_TRUE(SaveAs(Path("pair.vzt")));
  ASSERT_EQ(main->StepCounter(), 0);
  ASSERT_TRUE(main->SaveStep());
  const QString file = c.step ? Path("pair_0000.vzt") : Path("pair.vzt");
  const QString side = c.step ? Path("pair_0000.hex") : Path("pair.hex");
  const std::vector<uint8_t> oldFile = ReadBytes(file);
  const std::vector<uint8_t> oldSide = ReadBytes(side);
  ASSERT_FALSE(oldSide.empty());
  auto* bit = dynamic_cast<TFBitModel*>(main->Model());
  const int32_t oldSteps = bit->GetEngine()->StepCount;
  const int32_t newSteps = bit->GetEngine()->StepCount += 5; // a lattice that no longer matches the old file
  main->Model()->SetModified(true);
  const QStringList before = Files();

  TImmutableFile immutable;
  if (c.immutable && !immutable.Set(side))
    GTEST_SKIP() << "no immutable flag here (it needs root on ext4 or overlay): " << std::strerror(errno);
  bool written = true;
  {
    int projectMoves = 0;
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               const QString target = QString::fromStdString(to);
                               if (!c.immutable && target == side)
                                 return Refuse(EIO);
                               if (c.putBackRefused && target == file && ++projectMoves > 1)
                                 return Refuse(EIO);
                               return SystemCalls.rename(from, to);
                             },
                             {}});
    calls.messages.clear();
    if (c.step)
      main->SetStepCounter(0);
    written = c.step ? main->SaveStep() : main->MISaveClick(TSaveSender::MenuSave);
  }
  EXPECT_FALSE(written);
  ASSERT_EQ(calls.messages.size(), 1u);
  const QString text = calls.messages[0].text;
  EXPECT_TRUE(text.startsWith(WriteError + "\n" + side + ": " + SystemText(c.immutable ? EPERM : EIO) + "\n"))
      << text.toStdString();
  EXPECT_TRUE(main->Model()->IsModified());
  EXPECT_EQ(main->StepCounter(), c.step ? 0 : 1);
  EXPECT_EQ(ReadBytes(side), oldSide);
  if (c.putBackRefused) {
    const QStringList halves = PairHalves(Files());
    ASSERT_EQ(halves.size(), 1) << Files().join(' ').toStdString();
    EXPECT_TRUE(text.endsWith(
        QString::fromUtf8("\nФайл проекта записан, а его файл решетки оставлен рядом под именем \"") + Path(halves[0]) +
        QString::fromUtf8("\": при следующем открытии проекта расчет продолжится из него.")))
        << text.toStdString();
    EXPECT_NE(ReadBytes(file), oldFile);
  } else {
    EXPECT_TRUE(text.endsWith("\n" + (c.step ? StepNotWritten("pair_0000.vzt") : NotSaved))) << text.toStdString();
    EXPECT_EQ(ReadBytes(file), oldFile);
    EXPECT_EQ(Files(), before) << "nothing left behind";
  }

  // The next program opens the pair on disk: the old one, or the new one with
  // its lattice from beside its place, which then goes in place.
  Restart();
  calls.messages.clear();
  main->OpenProject(file);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  bit = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(bit, nullptr);
  EXPECT_TRUE(bit->IsSideFileLoaded());
  const int32_t steps = bit->GetEngine()->StepCount;
  EXPECT_EQ(steps, c.putBackRefused ? newSteps : oldSteps);
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_TRUE(PairHalves(Files()).isEmpty());
  main->BStartClick();
  EXPECT_TRUE(WaitForEvents([&] { return bit->GetEngine()->StepCount > steps; }));
  main->BPauseClick();
  EXPECT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedLatticeCommitTest, ::testing::ValuesIn(FailedLatticeCommits),
                         [](const ::testing::TestParamInfo<TFailedLatticeCommit>& info) {
                           return std::string(info.param.name);
                         });

// --- flushes ------------------------------------------------------------------

// The project save and the step write of a run, and the files they write.
struct TPairWrite {
  const char* what;
  std::function<bool()> write;
  QString project;
  QString side;
  QString notWritten; // the message's last line
};

class PairFlushTest : public ProjectFileTest {
protected:
  void SetUp() override {
    ProjectFileTest::SetUp();
    NewRunProject();
    ASSERT_TRUE(SaveAs(Path("pair.vzt")));
    ASSERT_EQ(main->StepCounter(), 0);
  }

  std::vector<TPairWrite> Writes() {
    return {{"save", [this] { return main->MISaveClick(TSaveSender::MenuSave); }, Path("pair.vzt"), Path("pair.hex"),
             NotSaved},
            {"step", [this] { return main->SaveStep(); }, Path("pair_0000.vzt"), Path("pair_0000.hex"),
             StepNotWritten("pair_0000.vzt")}};
  }
};

// Each file of a save is on the disk (flushed whole) before its name is, and
// the folder is flushed after each rename, the project file's first: after a
// power cut every name holds its old file or its whole new one, and a lattice
// in place always has its project file.
TEST_F(PairFlushTest, EachFileIsFlushedBeforeItsRenameAndTheFolderAfter) {
  for (const TPairWrite& w : Writes()) {
    SCOPED_TRACE(w.what);
    QStringList steps;
    std::map<QString, int64_t> flushedSizes;
    const auto name = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); };
    // A step's free names are taken by a rename that does not replace.
    const auto renameBy = [&](const std::function<int(const std::string&, const std::string&)>& rename) {
      return [&, rename](const std::string& from, const std::string& to) {
        EXPECT_TRUE(name(from).startsWith(TSiblingTempFile::Prefix)) << from;
        EXPECT_EQ(QFileInfo(QString::fromStdString(from)).absolutePath(),
                  QFileInfo(QString::fromStdString(to)).absolutePath());
        steps << "rename onto " + name(to);
        return rename(from, to);
      };
    };
    {
      TCommitCallsScope scope({[&](int fd, const std::string& path) {
                                 struct stat info {};
                                 ::fstat(fd, &info);
                                 flushedSizes[QString::fromStdString(path)] = info.st_size;
                                 steps << "flush " + name(path);
                                 return SystemCalls.syncFile(fd, path);
                               },
                               renameBy(SystemCalls.rename),
                               [&](const std::string& folder) {
                                 EXPECT_EQ(QDir(QString::fromStdString(folder)).canonicalPath(),
                                           QDir(dir.path()).canonicalPath());
                                 steps << "flush folder";
                                 return SystemCalls.syncFolder(folder);
                               },
                               renameBy(SystemCalls.renameNoReplace)});
      ASSERT_TRUE(w.write());
    }
    const QString project = QFileInfo(w.project).fileName();
    const QString side = QFileInfo(w.side).fileName();
    EXPECT_EQ(steps, QStringList({"flush " + side, "flush " + project, "rename onto " + project, "flush folder",
                                  "rename onto " + side, "flush folder"}));
    // Flushed after the last byte was written.
    EXPECT_EQ(flushedSizes[w.project], QFileInfo(w.project).size());
    EXPECT_EQ(flushedSizes[w.side], QFileInfo(w.side).size());
  }
}

// A flush that fails (of the project file, of its lattice, or of the folder
// after either went in place) fails the save: it is reported, and the files on
// disk stay as they were.
TEST_F(PairFlushTest, AFailedFlushRefusesTheSaveAndKeepsTheFilesOnDisk) {
  auto* bit = dynamic_cast<TFBitModel*>(main->Model());
  bit->GetEngine()->StepCount += 5; // a lattice that no longer matches the old pair
  struct TFlush {
    const char* what;
    const char* failingFile;  // the extension of the file whose flush fails
    int failingFolderFlush;   // which flush of the folder fails, 0 none
    bool namesTheProjectFile; // the message names it, else the lattice
  };
  const TFlush flushes[] = {
      {"project file", ".vzt", 0, true},
      {"lattice", ".hex", 0, false},
      {"folder after the project file", nullptr, 1, true},
      {"folder after the lattice", nullptr, 2, false},
  };
  for (const TPairWrite& w : Writes()) {
    for (const TFlush& f : flushes) {
      SCOPED_TRACE(std::string(w.what) + ", " + f.what);
      const std::vector<uint8_t> oldProject = ReadBytes(Path("pair.vzt"));
      const std::vector<uint8_t> oldSide = ReadBytes(Path("pair.hex"));
      main->Model()->SetModified(true);
      const QStringList before = Files();
      int folderFlushes = 0;
      bool written = true;
      {
        TCommitCallsScope scope({[&](int fd, const std::string& path) {
                                   return f.failingFile && QString::fromStdString(path).endsWith(f.failingFile)
                                              ? Refuse(EIO)
                                              : SystemCalls.syncFile(fd, path);
                                 },
                                 {},
                                 [&](const std::string& folder) {
                                   return ++folderFlushes == f.failingFolderFlush ? Refuse(EIO)
                                                                                  : SystemCalls.syncFolder(folder);
                                 }});
        calls.messages.clear();
        written = w.write();
      }
      EXPECT_FALSE(written);
      ASSERT_EQ(calls.messages.size(), 1u);
      const QString text = calls.messages[0].text;
      EXPECT_TRUE(text.startsWith(WriteError + "\n" + (f.namesTheProjectFile ? w.project : w.side) + ": "))
          << text.toStdString();
      EXPECT_TRUE(text.contains(SystemText(EIO))) << text.toStdString();
      EXPECT_TRUE(text.endsWith("\n" + w.notWritten)) << text.toStdString();
      EXPECT_EQ(ReadBytes(Path("pair.vzt")), oldProject);
      EXPECT_EQ(ReadBytes(Path("pair.hex")), oldSide);
      EXPECT_EQ(Files(), before) << "no new file, nothing left behind";
      EXPECT_EQ(main->StepCounter(), 0);
      EXPECT_TRUE(main->Model()->IsModified());
    }
  }
}

// Another program that has the project open holds it: this one is told so and
// opens or writes nothing; a lock file whose program died blocks nobody.
TEST_F(ProjectFileTest, ASecondProgramIsToldTheProjectIsOpenElsewhere) {
  main->MINewClick();
  const QString path = Path("shared.vzt");
  ASSERT_TRUE(SaveAs(path));
  Restart();
  const std::vector<uint8_t> saved = ReadBytes(path);
  const QString told = QString::fromUtf8("Проект уже открыт в другом окне программы: ") + path;
  {
    std::unique_ptr<TProjectLock> other;
    ASSERT_EQ(TProjectLock::Take(path.toStdString(), other), TProjectLock::TResult::Taken);
    calls.messages.clear();
    main->OpenProject(path);
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text.toStdString(), told.toStdString());
    EXPECT_EQ(main->Model(), nullptr);

    // Nor does it write over the project with one of its own.
    main->MINewClick();
    calls.messages.clear();
    EXPECT_FALSE(SaveAs(path));
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text.toStdString(), told.toStdString());
    EXPECT_EQ(ReadBytes(path), saved);
  }
  // What a killed program left: its lock file, no lock on it.
  WriteBytes(QString::fromStdString(TProjectLock::LockFileName(path.toStdString())), {'9', '9', '9', '\n'});
  Restart();
  calls.messages.clear();
  main->OpenProject(path);
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_NE(main->Model(), nullptr);
  EXPECT_EQ(main->ProjectFileName(), path);
  // The program holds the project it opened.
  std::unique_ptr<TProjectLock> other;
  EXPECT_EQ(TProjectLock::Take(path.toStdString(), other), TProjectLock::TResult::HeldElsewhere);
}

// A step file of a run opens as its project and is saved under the project's
// name, so to the lock both are one project: opened from either, the other is
// refused elsewhere. A file merely named like a step (no run yet) is its own.
TEST_F(ProjectFileTest, AStepFileAndItsProjectAreOneProjectToTheLock) {
  main->MINewClick();
  const QString project = Path("model.vzt");
  ASSERT_TRUE(SaveAs(project));
  ASSERT_TRUE(main->SaveStep());
  const QString step = main->StepFileName(0);
  ASSERT_TRUE(QFileInfo::exists(step));
  calls.messageAnswers = {QMessageBox::No};
  main->MINewClick();
  const QString lookalike = Path("data_7.vzt");
  ASSERT_TRUE(SaveAs(lookalike));
  const QString told = QString::fromUtf8("Проект уже открыт в другом окне программы: ") + project;

  struct TCase {
    QString opened, held, free;
  };
  for (const TCase& c : {TCase{step, project, step}, TCase{lookalike, lookalike, Path("data.vzt")}}) {
    Restart();
    calls.messages.clear();
    main->OpenProject(c.opened);
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    EXPECT_EQ(main->ProjectFileName(), c.held);
    std::unique_ptr<TProjectLock> other;
    EXPECT_EQ(TProjectLock::Take(c.held.toStdString(), other), TProjectLock::TResult::HeldElsewhere)
        << c.opened.toStdString();
    EXPECT_EQ(TProjectLock::Take(c.free.toStdString(), other), TProjectLock::TResult::Taken) << c.opened.toStdString();
    other.reset();
    // Its own project saves as ever.
    EXPECT_TRUE(main->MISaveClick(TSaveSender::Button));
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  }

  // Another program has the project open: its step file is refused here too.
  Restart();
  std::unique_ptr<TProjectLock> other;
  ASSERT_EQ(TProjectLock::Take(project.toStdString(), other), TProjectLock::TResult::Taken);
  calls.messages.clear();
  main->OpenProject(step);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text.toStdString(), told.toStdString());
  EXPECT_EQ(main->Model(), nullptr);
}

// The plain image with the step counter of its main-window record replaced
// by a record of the bytes given, or left out without them.
std::vector<uint8_t> WithCounterRecord(const std::vector<uint8_t>& plain,
                                       const std::optional<std::vector<uint8_t>>& counter) {
  TMemoryStream body(plain);
  body.SetPosition(8);
  TTagStream record(&body, TagStreamRead);
  std::vector<TTagRecord> records;
  for (const TTagRecord& kept : record.Records())
    if (kept.group != TagGroup::MainWindow || kept.id != MainRecordStepCounter)
      records.push_back(kept);
  if (counter)
    records.push_back({MainRecordStepCounter, TagGroup::MainWindow, *counter});
  std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 8);
  AppendImage(bytes, records);
  bytes.insert(bytes.end(), plain.begin() + body.GetPosition(), plain.end());
  return bytes;
}

struct TCounterlessCase {
  const char* name;
  // The counter record's bytes; none: the record is left out.
  std::optional<std::vector<uint8_t>> counter;
  // Loaded with "Открыть данные ...", else opened with "Открыть".
  bool asResultData;
};

class CounterlessFileTest : public ProjectFileTest, public ::testing::WithParamInterface<TCounterlessCase> {};

// A file whose step counter cannot be read is no step: named like step 3 of
// lab.vzt and opened or loaded while another project at counter 4 is open,
// it is taken, locked and saved as itself, never over lab.vzt, and is itself
// again when opened anew.
TEST_P(CounterlessFileTest, IsTakenLockedAndSavedAsItself) {
  main->MINewClick();
  const QString lab = Path("lab.vzt");
  ASSERT_TRUE(SaveAs(lab));
  const QString file = Path("lab_0003.vzt");
  WriteBytes(file, WithCounterRecord(UnpackedImage(lab), GetParam().counter));
  ASSERT_FALSE(ReadStoredStepCounter(file.toStdString()));
  const std::vector<uint8_t> labBytes = ReadBytes(lab);
  main->MINewClick();
  ASSERT_TRUE(SaveAs(Path("other.vzt")));
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(main->SaveStep());
  ASSERT_EQ(main->StepCounter(), 4);

  calls.messages.clear();
  calls.messageAnswers = {QMessageBox::No};
  calls.fileAnswers = {file};
  (GetParam().asResultData ? main->Actions().MILoadData : main->Actions().MIOpen)->trigger();
  ASSERT_EQ(calls.messages.size(), 1u) << "the save question of other.vzt";
  EXPECT_EQ(main->ProjectFileName().toStdString(), file.toStdString());
  EXPECT_TRUE(main->MISaveClick(TSaveSender::Button));
  EXPECT_FALSE(Free(file));
  EXPECT_TRUE(Free(lab));
  EXPECT_EQ(ReadBytes(lab), labBytes);

  Restart();
  OpenFromMenu(file);
  EXPECT_EQ(main->ProjectFileName().toStdString(), file.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, CounterlessFileTest,
                         ::testing::Values(TCounterlessCase{"without the counter record", std::nullopt, false},
                                           TCounterlessCase{"with a counter record of two bytes",
                                                            std::vector<uint8_t>{4, 0}, false},
                                           TCounterlessCase{"loaded as result data", std::nullopt, true}),
                         CaseName());

// A save killed at any point leaves temporary files beside the project: the
// next open of that project removes them, also when they are younger than the
// program; those of other files and of saves under way stay.
TEST_F(ProjectFileTest, OpeningAProjectRemovesWhatKilledSavesOfItLeft) {
  NewRunProject();
  const QString path = Path("left.vzt");
  ASSERT_TRUE(SaveAs(path));
  const QString prefix = TSiblingTempFile::Prefix;
  const QStringList leftovers = {prefix + "left.vzt.Ab12Cd", QString(TSiblingTempFile::PairPrefix) + "left.hex.Ef34Gh"};
  const QString foreign = prefix + "other.vzt.Ij56Kl";
  for (const QString& name : leftovers + QStringList{foreign})
    WriteBytes(Path(name), std::vector<uint8_t>(100, 7));
  TSiblingTempFile underWay(path.toStdString());
  const QStringList expected = Files().filter(QRegularExpression("^(?!~gfm)")) +
                               QStringList{foreign, QFileInfo(QString::fromStdString(underWay.Path())).fileName()};

  main->OpenProject(path);
  ASSERT_EQ(main->ProjectFileName(), path);
  QStringList files = Files();
  QStringList wanted = expected;
  files.sort();
  wanted.sort();
  EXPECT_EQ(files, wanted);
}

// A step write killed before its step file went in place leaves the side
// file's temporary beside the project, as large as a side file and of no use.
// The next open of the project or of any of its step files removes it; the
// temporary of a step file that exists without its side file (a write killed
// between the two: the side file may be recovered from it, written before the
// step file went in place) and those of other projects stay.
TEST_F(ProjectFileTest, OpeningRemovesSideFileTempsOfStepsNeverWritten) {
  NewRunProject();
  const QString path = Path("steps.vzt");
  ASSERT_TRUE(SaveAs(path));
  ASSERT_TRUE(main->SaveStep());
  ASSERT_TRUE(main->SaveStep());
  const QString pair = TSiblingTempFile::PairPrefix;
  const QString orphan = pair + "steps_0003.hex.Ab12Cd";
  const QStringList kept = {pair + "other_0003.hex.Gh56Ij", pair + "steps_0001.hex.Cd34Ef"};
  struct TOpen {
    const char* what;
    std::function<void()> open;
  };
  const TOpen opens[] = {
      {"project", [&] { main->OpenProject(path); }},
      {"step file", [&] { main->OpenProject(Path("steps_0000.vzt")); }},
      {"step file as result data", [&] { main->LoadResultFile(Path("steps_0000.vzt")); }},
  };
  for (const TOpen& o : opens) {
    SCOPED_TRACE(o.what);
    Restart();
    if (std::string(o.what) == "step file as result data")
      main->OpenProject(path);
    for (const QString& name : kept + QStringList{orphan})
      WriteBytes(Path(name), std::vector<uint8_t>(100, 7));
    QFile::remove(Path("steps_0001.hex"));
    QFile written(Path(kept[1]));
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    written.setFileTime(QFileInfo(Path("steps_0001.vzt")).lastModified().addSecs(-1),
                        QFileDevice::FileModificationTime);
    written.close();
    calls.messages.clear();
    o.open();
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    EXPECT_EQ(main->ProjectFileName(), path);
    QStringList halves = PairHalves(Files());
    halves.sort();
    EXPECT_EQ(halves, kept);
  }
}

// A step file is not the project: after a run that wrote step files, or after
// "Сохранить расчет", the project file still lacks the run and "Выход" offers
// to save it.
TEST_F(ProjectFileTest, AfterStepFilesExitStillAsksToSaveTheProject) {
  const QString path = Path("asked.vzt");
  const QString question = QString::fromUtf8("Сохранить изменения в проекте \"") + path + "\".";
  for (bool run : {true, false}) {
    SCOPED_TRACE(run ? "run" : "step command");
    Restart();
    main->MINewClick();
    ASSERT_TRUE(SaveAs(path));
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    // A step file at every new element: the last one is written at the stop.
    main->Model()->SetSaveFlags(run ? TFModel::SaveOnGrowth : 0);
    main->Model()->SetSaveStageCount(1);
    main->BStartClick();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    ASSERT_TRUE(main->Model()->StopConditionReached());
    if (!run) {
      // The run saved with its project, then one step file written by hand.
      ASSERT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
      // The step files of the first pass are replaced.
      calls.messageAnswers = {QMessageBox::Yes};
      main->Actions().MIAutoSave->trigger();
    }
    ASSERT_GT(main->StepCounter(), 0);
    ASSERT_TRUE(QFileInfo::exists(Path("asked_0000.vzt")));
    calls.messages.clear();
    calls.messageAnswers = {QMessageBox::Cancel};
    main->Actions().FileExitItem->trigger();
    ProcessPostedEvents();
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text, question);
    EXPECT_TRUE(main->isVisible());
  }
}

// An open that fails once the project it replaces is closed (a window the
// file holds cannot be read) leaves no project behind, nor its name: nothing
// asks to save it, and "Да" to every question writes nothing over the file
// of the project that was open.
TEST_F(ProjectFileTest, AnOpenThatFailsLateLeavesNothingToSaveOverTheLastProject) {
  main->MINewClick();
  AddFakeView(*main, WindowKindTimePlot, "plot", 1);
  const QString last = Path("last.vzt");
  const QString other = Path("other.vzt");
  ASSERT_TRUE(main->WriteProject(other));
  ASSERT_TRUE(SaveAs(last));
  const std::vector<uint8_t> lastBytes = ReadBytes(last);
  class TUnreadableView : public TFakeView {
  public:
    using TFakeView::TFakeView;
    void LoadFromStream(TTagStream*) override { throw EStreamError("the window's record cannot be read"); }
  };
  store.Views().Register(WindowKindTimePlot, [](TFMain& main, TFModel* model) {
    return new TUnreadableView(&main, WindowKindTimePlot, model);
  });
  // A change the student chose not to save before the open.
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::No};
  OpenFromMenu(other);
  ASSERT_EQ(calls.messages.size(), 2u);
  EXPECT_EQ(calls.messages[1].caption, QString::fromUtf8("Критическая ошибка"));
  EXPECT_EQ(main->Gis(), nullptr);
  EXPECT_EQ(main->CalcState(), CalcNoProject);
  EXPECT_TRUE(main->ProjectFileName().isEmpty());

  calls.messages.clear();
  calls.messageAnswers.assign(3, QMessageBox::Yes);
  EXPECT_FALSE(main->MISaveClick(TSaveSender::Button));
  main->Actions().FileExitItem->trigger();
  ProcessPostedEvents();
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(ReadBytes(last) == lastBytes);
}

// A FIFO where a file is expected would hold open() for good: it is refused at once.
TEST_F(ProjectFileTest, AFifoInPlaceOfASideFileOrAProjectIsRefusedAtOnce) {
  NewRunProject();
  const QString path = Path("fifo.vzt");
  ASSERT_TRUE(SaveAs(path));
  ASSERT_TRUE(QFile::remove(Path("fifo.hex")));
  ASSERT_EQ(mkfifo(Path("fifo.hex").toLocal8Bit().constData(), 0600), 0);
  calls.messages.clear();
  main->OpenProject(path);
  EXPECT_EQ(main->CalcState(), CalcStopped);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(Path("fifo.hex"))) << calls.messages[0].text.toStdString();

  ASSERT_EQ(mkfifo(Path("pipe.vzt").toLocal8Bit().constData(), 0600), 0);
  TFModel* model = main->Model();
  EXPECT_FALSE(main->LoadProject(Path("pipe.vzt")));
  EXPECT_EQ(main->Model(), model);
}

// A number that is no number where the program computes with it: the loader
// would refuse the file, so the save is refused, naming the field, and the
// file on disk stays as it was (a file that holds such a number all the same
// is refused as damaged: the crafted files below).
struct TNonFinite {
  const char* name;
  std::function<std::string(TFMain&)> spoil; // returns the field the message names
};

const TNonFinite NonFinites[] = {
    {"engineVoltage",
     [](TFMain& m) {
       Engine(m).GenU = NaN;
       return std::string("GenU");
     }},
    {"engineTimeStep",
     [](TFMain& m) {
       Engine(m).DtGrowth = -Inf;
       return std::string("DtGrowth");
     }},
    {"materialPermittivity",
     [](TFMain& m) {
       Engine(m).Materials[0].Eps = Inf;
       return std::string("Eps");
     }},
    {"electrodePotential",
     [](TFMain& m) {
       Engine(m).ElectrodePots[1] = NaN;
       return std::string("ElectrodePots");
     }},
    {"electrodeDiameter",
     [](TFMain& m) {
       auto& electrodes = dynamic_cast<TFBitModel*>(m.Model())->Electrodes();
       electrodes.emplace_back();
       electrodes.back().endDiameter = Inf;
       return "электрод " + std::to_string(electrodes.size());
     }},
    {"inhomogeneityCharge",
     [](TFMain& m) {
       auto& inhomogeneities = dynamic_cast<TFBitModel*>(m.Model())->Inhomogeneities();
       inhomogeneities.emplace_back();
       inhomogeneities.back().upper[0] = 1e-3;
       inhomogeneities.back().charge = NaN;
       return std::string("неоднородность 1");
     }},
    {"modelStopTime",
     [](TFMain& m) {
       m.Model()->SetStopTime(Inf);
       return std::string("время остановки");
     }},
    {"arrayCell",
     [](TFMain& m) {
       FirstVolume(m)->GetVolumeData()[3] = -Inf;
       return FirstVolume(m)->TGObj::GetName();
     }},
    {"objectPosition",
     [](TFMain& m) {
       FirstVolume(m)->SetXY(NaN, 0.0);
       return FirstVolume(m)->TGObj::GetName();
     }},
};

const QString Unsavable = QString::fromUtf8("Проект не сохранен: с таким значением его нельзя будет открыть.");
const QString FilesKept = QString::fromUtf8("Файлы на диске остались прежними.");

class NonFiniteFieldTest : public ProjectFileTest, public ::testing::WithParamInterface<TNonFinite> {};

TEST_P(NonFiniteFieldTest, IsNotSavedAndTheFileStaysAsItWas) {
  main->MINewClick();
  ASSERT_NE(FirstVolume(*main), nullptr);
  const QString path = Path("spoilt.vzt");
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> sound = ReadBytes(path);
  const std::string field = GetParam().spoil(*main);
  main->SetModified(true);
  calls.messages.clear();
  EXPECT_FALSE(main->MISaveClick(TSaveSender::MenuSave));
  ASSERT_EQ(calls.messages.size(), 1u);
  const QString& text = calls.messages[0].text;
  EXPECT_TRUE(text.startsWith(Unsavable + "\n" + path + ": ")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromStdString(field))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(FilesKept)) << text.toStdString();
  EXPECT_EQ(ReadBytes(path), sound);
  EXPECT_TRUE(main->Modified());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"spoilt.vzt"}) << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Fields, NonFiniteFieldTest, ::testing::ValuesIn(NonFinites),
                         [](const ::testing::TestParamInfo<TNonFinite>& info) { return std::string(info.param.name); });

// A run saved with its lattice, then a conductivity the loader refuses: neither
// "Сохранить" nor "Сохранить как" writes anything, the pair on disk stays byte
// for byte, the project keeps its name and stays modified; mended, it saves.
TEST_F(ProjectFileTest, AModelTheLoaderWouldRefuseIsNotSavedAndTheOldPairStays) {
  NewRunProject();
  const QString path = Path("run.vzt");
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> oldProject = ReadBytes(path);
  const std::vector<uint8_t> oldSide = ReadBytes(Path("run.hex"));
  ASSERT_FALSE(oldSide.empty());
  const QStringList before = Files();

  const double sigma = Engine(*main).Materials[0].Sigma;
  Engine(*main).Materials[0].Sigma = Inf;
  main->SetModified(true);
  main->Model()->SetModified(true);
  calls.messages.clear();
  EXPECT_FALSE(main->MISaveClick(TSaveSender::MenuSave));
  calls.fileAnswers = {Path("other.vzt")};
  EXPECT_FALSE(main->MISaveAsClick());
  ASSERT_EQ(calls.messages.size(), 2u);
  for (const QString& target : {path, Path("other.vzt")}) {
    const QString& text = calls.messages[target == path ? 0 : 1].text;
    EXPECT_TRUE(text.startsWith(Unsavable + "\n" + target + ": ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("материал 0, Sigma"))) << text.toStdString();
  }
  EXPECT_EQ(ReadBytes(path), oldProject);
  EXPECT_EQ(ReadBytes(Path("run.hex")), oldSide);
  EXPECT_EQ(Files(), before) << "nothing left behind";
  EXPECT_EQ(main->ProjectFileName(), path);
  EXPECT_TRUE(main->Modified());
  EXPECT_TRUE(main->Model()->IsModified());
  EXPECT_FALSE(main->RecentProjects().contains(Path("other.vzt")));

  Engine(*main).Materials[0].Sigma = sigma;
  calls.messages.clear();
  EXPECT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_FALSE(main->Modified());
}

// --- crafted values -------------------------------------------------------------------
//
// Files holding what no path of the program writes: values that are no
// number, and event times before the run's start, in a record stored under its
// own id or under its complement (the form of a packed record), which the
// reader takes alike.

// The plain image with one record of the model's image changed: path leads to
// it, the first id in group, the rest through the nested images (group 0).
std::vector<uint8_t> WithModelRecordChanged(const std::vector<uint8_t>& plain, int32_t group,
                                            const std::vector<int32_t>& path,
                                            const std::function<void(TTagRecord&)>& change) {
  const TProjectBodyLayout layout = LayoutOf(plain);
  TMemoryStream body(plain);
  body.SetPosition(layout.modelStart);
  TTagStream model(&body, TagStreamRead);
  std::vector<TTagRecord> records = model.Records();
  std::function<bool(std::vector<TTagRecord>&, size_t, int32_t)> reach = [&](std::vector<TTagRecord>& level,
                                                                             size_t step, int32_t inGroup) {
    for (TTagRecord& record : level) {
      if (record.group != inGroup || record.id != path[step])
        continue;
      if (step + 1 == path.size()) {
        change(record);
        return true;
      }
      TMemoryStream nested(record.data);
      TTagStream image(&nested, TagStreamRead);
      std::vector<TTagRecord> inner = image.Records();
      if (!reach(inner, step + 1, 0))
        return false;
      record.data.clear();
      AppendImage(record.data, inner);
      return true;
    }
    return false;
  };
  if (!reach(records, 0, group))
    return {};
  std::vector<uint8_t> bytes(plain.begin(), plain.begin() + layout.modelStart);
  AppendImage(bytes, records);
  bytes.insert(bytes.end(), plain.begin() + layout.windowsStart, plain.end());
  return bytes;
}

// The double at index of the record, the record stored under its complement
// (the form a packed record has) when complemented.
std::function<void(TTagRecord&)> DoubleAt(size_t index, double value, bool complemented = false) {
  return [=](TTagRecord& record) {
    PutDoubleLE(record.data.data() + 8 * index, value);
    if (complemented)
      record.id = ~record.id;
  };
}

struct TCraftedValue {
  const char* name;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& plain)> craft;
  const char* field; // what the message names
};

// The plain image with a record of the model changed (see WithModelRecordChanged).
auto ModelRecord(int32_t group, std::vector<int32_t> path, std::function<void(TTagRecord&)> change) {
  return [=](const std::vector<uint8_t>& plain) { return WithModelRecordChanged(plain, group, path, change); };
}

// The plain image with the first double of a record of the first map object changed.
auto ObjectRecord(int32_t group, int32_t id, double value) {
  return [=](const std::vector<uint8_t>& plain) { return WithFirstObjectDouble(plain, group, id, value); };
}

const int32_t Breakdown = ModelBlock::BreakdownGroup;
const int32_t Params = ModelBlock::EngineParamsRecord;

const TCraftedValue CraftedValues[] = {
    {"stepNaNComplemented", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, NaN, true)), "Dt"},
    {"stepNaN", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, NaN)), "Dt"},
    {"candidateNegative", ModelRecord(Breakdown, {Params, EngineImage::kParamTimeFirstCandidate}, DoubleAt(0, -1.0)),
     "TimeFirstCandidate"},
    {"candidateNaNComplemented",
     ModelRecord(Breakdown, {Params, EngineImage::kParamTimeFirstCandidate}, DoubleAt(0, NaN, true)),
     "TimeFirstCandidate"},
    {"growthInfiniteComplemented",
     ModelRecord(Breakdown, {Params, EngineImage::kParamTimeFirstGrowth}, DoubleAt(0, Inf, true)), "TimeFirstGrowth"},
    {"breakdownFarNegative", ModelRecord(Breakdown, {Params, EngineImage::kParamTimeBreakdown}, DoubleAt(0, -1e308)),
     "TimeBreakdown"},
    {"breakdownMinusInfComplemented",
     ModelRecord(Breakdown, {Params, EngineImage::kParamTimeBreakdown}, DoubleAt(0, -Inf, true)), "TimeBreakdown"},
    {"gapVoltageNaNComplemented", ModelRecord(Breakdown, {Params, EngineImage::kParamGapU}, DoubleAt(0, NaN, true)),
     "GapU"},
    {"eps0NaNComplemented", ModelRecord(Breakdown, {Params, 23}, DoubleAt(0, NaN, true)), "Eps0"},
    {"generatorVoltageNaN", ModelRecord(Breakdown, {Params, 133}, DoubleAt(0, NaN)), "GenU"},
    {"growthStepMinusInf", ModelRecord(Breakdown, {Params, 6}, DoubleAt(0, -Inf)), "DtGrowth"},
    {"riseTimeNaNComplemented", ModelRecord(Breakdown, {Params, 123}, DoubleAt(0, NaN, true)), "Tau"},
    {"electrodePotentialNaN", ModelRecord(Breakdown, {Params, 122}, DoubleAt(1, NaN)), "ElectrodePots"},
    {"codePotentialInfComplemented", ModelRecord(Breakdown, {Params, 121}, DoubleAt(0, Inf, true)), "CodePotentials"},
    {"materialPermittivityInf", ModelRecord(Breakdown, {Params, EngineImage::kParamMaterials, 2}, DoubleAt(0, Inf)),
     "материал 0, Eps"},
    {"materialConductivityInfComplemented",
     ModelRecord(Breakdown, {Params, EngineImage::kParamMaterials, 3}, DoubleAt(0, Inf, true)), "материал 0, Sigma"},
    {"modelStopTimeInf", ModelRecord(ModelBlock::WindowGroup, {14}, DoubleAt(0, Inf)), "время остановки"},
    // The first map object is an array: its x (record 3 of the object group)
    // and its first cell (the block of the array group).
    {"objectPositionNaN", ObjectRecord(TagGroup::MapObject, 3, NaN), "исходная плотность заряда\": x"},
    {"arrayCellMinusInf", ObjectRecord(TagGroup::Array, 2, -Inf), "исходная плотность заряда\", ячейка 1"},
};

void PrintTo(const TCraftedValue& c, std::ostream* out) { *out << c.name; }

class CraftedValueTest : public ProjectFileTest, public ::testing::WithParamInterface<TCraftedValue> {};

TEST_P(CraftedValueTest, IsRefusedAsADamagedFileNamingTheField) {
  const QString bad = Path("bad.vzt");
  ASSERT_NO_FATAL_FAILURE(OpenCrafted(GetParam().craft, bad));
  ASSERT_EQ(calls.messages.size(), 1u);
  const QString& text = calls.messages[0].text;
  EXPECT_TRUE(text.startsWith(FormatError + "\n")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("\"") + QString::fromUtf8(GetParam().field))) << text.toStdString();
  EXPECT_EQ(main->Model(), nullptr);
  EXPECT_NE(main->ProjectFileName(), bad);
}

INSTANTIATE_TEST_SUITE_P(Records, CraftedValueTest, ::testing::ValuesIn(CraftedValues),
                         [](const ::testing::TestParamInfo<TCraftedValue>& info) {
                           return std::string(info.param.name);
                         });

// Finite values that a run, the parameter dialog or an earlier build leaves in
// a project: each opens and saves again. A value the run cannot take is
// refused where the run starts, naming what is wrong.
struct TKeptValue {
  const char* name;
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>& plain)> craft;
  const char* startRefusal; // null: the project is not started here
};

// The three event times of a run in one image.
auto EventTimes(double candidate, double growth, double breakdown) {
  return [=](const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> image = plain;
    for (const auto& [id, time] : {std::pair{EngineImage::kParamTimeFirstCandidate, candidate},
                                   {EngineImage::kParamTimeFirstGrowth, growth},
                                   {EngineImage::kParamTimeBreakdown, breakdown}})
      image = WithModelRecordChanged(image, Breakdown, {Params, id}, DoubleAt(0, time));
    return image;
  };
}

const TKeptValue KeptValues[] = {
    // A breakdown in the first step stamps 0 and then the start of a later
    // step in which the tree touches the electrode again: before the growth.
    {"breakdownBeforeTheFirstGrowth", EventTimes(1e-9, 1.2e-9, 1e-9), nullptr},
    {"breakdownAloneStampedLater", EventTimes(0.0, 0.0, 3e-9), nullptr},
    // A start refused after a run kept the run's times with the clock at 0.
    {"eventsOfARunBeforeARefusedStart", EventTimes(1e-9, 2e-9, 3e-9), nullptr},
    {"candidateBeyondTheRun",
     ModelRecord(Breakdown, {Params, EngineImage::kParamTimeFirstCandidate}, DoubleAt(0, 1e-9)), nullptr},
    // The start step lowered in the dialog left the old one in use.
    {"stepLongerThanEveryStep", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, 1e-6)), nullptr},
    // Steps no run leaves: a fresh run starts from its first step all the same.
    {"stepNegative", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, -1e-9)), nullptr},
    {"stepZero", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, 0.0)), nullptr},
    {"stepHuge", ModelRecord(Breakdown, {Params, EngineImage::kParamDt}, DoubleAt(0, 1e300)), nullptr},
    // Typed into the parameter dialog before it refused such values.
    {"eps0Zero", ModelRecord(Breakdown, {Params, 23}, DoubleAt(0, 0.0)), "ε0"},
    {"eps0Negative", ModelRecord(Breakdown, {Params, 23}, DoubleAt(0, -8.8542e-12)), "ε0"},
    {"cellSizeZero", ModelRecord(Breakdown, {Params, 3}, DoubleAt(0, 0.0)), "Размеры ячейки"},
    {"cellSizeNegative", ModelRecord(Breakdown, {Params, 5}, DoubleAt(0, -1e-3)), "Размеры ячейки"},
    {"sparkStepZero", ModelRecord(Breakdown, {Params, 8}, DoubleAt(0, 0.0)), "Шаги по времени"},
};

void PrintTo(const TKeptValue& c, std::ostream* out) { *out << c.name; }

class KeptValueTest : public ProjectFileTest, public ::testing::WithParamInterface<TKeptValue> {};

TEST_P(KeptValueTest, OpensSavesAndOpensAgain) {
  const QString kept = Path("kept.vzt");
  ASSERT_NO_FATAL_FAILURE(OpenCrafted(GetParam().craft, kept));
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_EQ(main->ProjectFileName(), kept);
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(Path("again.vzt")));
  if (!GetParam().startRefusal)
    return;
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return !calls.messages.empty(); }));
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(GetParam().startRefusal)))
      << calls.messages[0].text.toStdString();
  EXPECT_NE(main->CalcState(), CalcRunning);
}

INSTANTIATE_TEST_SUITE_P(Records, KeptValueTest, ::testing::ValuesIn(KeptValues),
                         [](const ::testing::TestParamInfo<TKeptValue>& info) { return std::string(info.param.name); });

// An image written before the step in use was stored: a project whose steps
// are all shorter than a new record's step opens, runs on from its first step
// and saves again.
TEST_F(ProjectFileTest, AnOlderImageWithShortStepsOpensAndSavesAgain) {
  main->MINewClick();
  THeap& engine = Engine(*main);
  engine.DtInit = 1e-11;
  engine.DtGrowth = 1e-12;
  engine.DtSpark = 1e-13;
  engine.Dt = engine.DtInit;
  const QString good = Path("short_steps.vzt");
  ASSERT_TRUE(SaveAs(good));
  // A record no reader takes stands where the step was.
  const std::vector<uint8_t> older = WithModelRecordChanged(
      UnpackedImage(good), Breakdown, {Params, EngineImage::kParamDt}, [](TTagRecord& record) { record.id = 4999; });
  ASSERT_FALSE(older.empty());
  const QString old = Path("older.vzt");
  WriteBytes(old, older);
  Restart();
  calls.messages.clear();
  calls.fileAnswers = {old};
  main->OpenProject(QString());
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_NE(main->Model(), nullptr);
  EXPECT_EQ(Engine(*main).Dt, 1e-11);
  EXPECT_TRUE(SaveAs(Path("saved_again.vzt")));
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
}

// A project an earlier build saved after the start step was lowered in the
// parameter dialog: the step in use stayed the old start step, longer than
// every step of the scheme. It opens, saves and opens again.
TEST_F(ProjectFileTest, AProjectWithTheOldStartStepInUseOpensAndSavesAgain) {
  const QString earlier = Path("earlier.vzt");
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(KESTOVAR_SHELL_CASES "/project-step-edited-before-range-checks.vzt"), earlier));
  ASSERT_TRUE(QFile::setPermissions(earlier, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  calls.messages.clear();
  calls.fileAnswers = {earlier};
  main->OpenProject(QString());
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_EQ(main->ProjectFileName(), earlier);
  const THeap& engine = Engine(*main);
  EXPECT_GT(engine.Dt, std::max({engine.DtInit, engine.DtGrowth, engine.DtSpark})) << "the case it stands for";
  EXPECT_TRUE(main->MISaveClick(TSaveSender::MenuSave));
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(Path("saved_again.vzt")));
}

// The "no value" mark is a number like any other: cells without a value load.
TEST_F(ProjectFileTest, CellsWithoutAValueStillLoad) {
  main->MINewClick();
  FirstVolume(*main)->GetVolumeData()[0] = 1e300;
  FirstVolume(*main)->GetVolumeData()[1] = -1e300;
  ASSERT_NO_FATAL_FAILURE(ReopenAfterRestart(Path("empty_cells.vzt")));
  EXPECT_EQ(FirstVolume(*main)->GetVolumeData()[0], 1e300);
  EXPECT_EQ(FirstVolume(*main)->GetVolumeData()[1], -1e300);
}

// The extremes an array keeps beside its cells: one that is no number is
// refused by name; any finite one, however large, loads.
struct TExtremes {
  const char* name;
  double maximum;
  double minimum;
  const char* refused; // the extreme the message names; null: the file loads
};

const TExtremes Extremes[] = {
    {"nanMaximum", NaN, 0.0, "максимум"},      {"infiniteMaximum", Inf, 0.0, "максимум"},
    {"nanMinimum", 1.0, NaN, "минимум"},       {"negativeInfiniteMinimum", 1.0, -Inf, "минимум"},
    {"largestFinite", 1e308, -1e308, nullptr},
};

TEST_F(ProjectFileTest, ArrayExtremesThatAreNoNumberAreRefusedByName) {
  main->MINewClick();
  const QString good = Path("good.vzt");
  ASSERT_TRUE(SaveAs(good));
  const std::vector<uint8_t> plain = UnpackedImage(good);
  for (const TExtremes& c : Extremes) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QString::fromUtf8(c.name) + ".vzt");
    WriteBytes(path, WithFirstObjectDouble(WithFirstObjectDouble(plain, TagGroup::Array, 3, c.maximum), TagGroup::Array,
                                           4, c.minimum));
    TFModel* model = main->Model();
    calls.messages.clear();
    main->OpenProject(path);
    if (c.refused) {
      ASSERT_EQ(calls.messages.size(), 1u);
      const QString text = calls.messages[0].text;
      EXPECT_TRUE(text.startsWith(FormatError + "\n")) << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromUtf8("массив")) && text.contains(QString::fromUtf8(c.refused)))
          << text.toStdString();
      EXPECT_EQ(main->Model(), model);
    } else {
      EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
      EXPECT_EQ(main->ProjectFileName(), path);
    }
  }
}

// What "Открыть" is given that is no file it can read is told why, not passed over.
TEST_F(ProjectFileTest, OpeningWhatIsNoReadableFileSaysWhy) {
  struct TCase {
    const char* name;
    std::function<bool(const QString&)> make;
    const char* reason;
  };
  const TCase cases[] = {
      {"folder.vzt", [](const QString& p) { return QDir().mkpath(p); }, "это папка, а не файл"},
      {"fifo.vzt", [](const QString& p) { return mkfifo(p.toLocal8Bit().constData(), 0600) == 0; },
       "это не обычный файл, а канал или устройство"},
      {"link.vzt",
       [this](const QString& p) {
         return symlink(Path("gone.vzt").toLocal8Bit().constData(), p.toLocal8Bit().constData()) == 0;
       },
       "ссылка указывает на файл, которого нет"},
  };
  main->MINewClick();
  ASSERT_TRUE(SaveAs(Path("good.vzt")));
  TFModel* model = main->Model();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Path(QString::fromUtf8(c.name));
    ASSERT_TRUE(c.make(path));
    calls.messages.clear();
    calls.fileAnswers = {path};
    main->OpenProject(QString());
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text,
              QString::fromUtf8("Невозможно открыть файл \"") + path + "\": " + QString::fromUtf8(c.reason));
    EXPECT_EQ(main->Model(), model);
  }
}

TEST_F(ProjectFileTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders; the other write failures cover this";
  main->MINewClick();
  const QString folder = Path("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/p.vzt";
  ASSERT_TRUE(SaveAs(path));
  const std::vector<uint8_t> old = ReadBytes(path);
  main->SetModified(true);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const bool written = main->MISaveClick(TSaveSender::MenuSave);
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_TRUE(main->Modified());
}

// --- result data -----------------------------------------------------------------

TEST_F(ProjectFileTest, ResultDataKeepTheWindowsAndHandThemTheNewModel) {
  NewRunProject();
  const QString path = Path("res.vzt");
  ASSERT_TRUE(SaveAs(path));
  main->BStopClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  main->SetStepCounter(7);
  ASSERT_TRUE(main->SaveStep());
  const QString step = Path("res_0007.vzt");
  ASSERT_TRUE(QFileInfo::exists(step));
  const int steps = main->Model()->GetStepCount();

  // A fresh project of the same GIS, whose windows the result data must keep.
  calls.messageAnswers = {QMessageBox::No};
  main->OpenProject(path);
  calls.messages.clear();
  TFakeView* plot = AddFakeView(*main, 9, "время", 9);
  TFakeView* tree = AddFakeView(*main, 104, "дерево", 104);
  // An object the file has and the open GIS lacks comes back.
  const int objects = main->Gis()->GetObjectCount();
  ASSERT_GT(objects, 0);
  ASSERT_TRUE(main->Gis()->DeleteObject(nullptr, main->Gis()->GetObject(0), true));
  TFModel* old = main->Model();
  main->SetCalcState(CalcStopped);
  // The deletion is a change of the project: the save question comes first.
  calls.messageAnswers = {QMessageBox::No};
  main->LoadResultFile(step);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_NE(main->Model(), old);
  EXPECT_EQ(main->Views(), QList<TFSimpleView*>({plot, tree}));
  EXPECT_EQ(plot->model, main->Model());
  EXPECT_EQ(tree->model, main->Model());
  EXPECT_EQ(main->Gis()->GetObjectCount(), objects);
  EXPECT_EQ(main->Model()->GetStepCount(), steps);
  EXPECT_EQ(main->StepCounter(), 8);
  EXPECT_EQ(main->ProjectFileName(), path);
  EXPECT_FALSE(main->Modified());
}

TEST_F(ProjectFileTest, NothingIsLoadedOrOpenedWhileTheModelRuns) {
  main->MINewClick();
  const QString path = Path("busy.vzt");
  ASSERT_TRUE(SaveAs(path));
  main->Model()->SetStopMode(TFModel::StopNever);
  main->BStartClick();
  ASSERT_EQ(main->CalcState(), CalcRunning);
  TFModel* model = main->Model();
  main->LoadResultFile(path);
  main->OpenProject(path);
  main->OnDropFiles({path}, main->Actions().TBnavigator->mapToGlobal(QPoint(5, 5)));
  EXPECT_EQ(main->Model(), model);
  EXPECT_EQ(main->CalcState(), CalcRunning);
  EXPECT_TRUE(calls.messages.empty());
  main->BAbortClick();
}

// --- a kill while a new series replaces an earlier one -------------------------

// "Да" over an earlier run's steps: the new run's first step goes in place and
// the earlier files go. A program killed before or after any move of a file
// into place on the way leaves, once the project is opened again, the earlier
// series whole or only the new run's files, never the two mixed.
TEST_F(ProjectFileTest, AKillAtTheFirstStepOfANewSeriesNeverLeavesTwoRunsMixed) {
  NewRunProject();
  const QString path = Path("run.vzt");
  ASSERT_TRUE(SaveAs(path));
  for (int k = 0; k < 4; ++k)
    ASSERT_TRUE(main->SaveStep());
  const std::map<std::string, ino_t> earlier = StepFileInodes(dir.path(), "run");
  ASSERT_EQ(earlier.size(), 8u);
  main->BStopClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  main->Model()->SetSaveStageCount(100000);

  QTemporaryDir kills;
  QStringList instants;
  {
    int moves = 0;
    auto keep = [&](const char* when) {
      const QString into = kills.filePath(QString::number(instants.size()));
      KeepWhatAKillLeaves(dir.path(), into);
      instants << into + " " + when + " move " + QString::number(moves);
    };
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               // The first step's moves: the note, its step file, its lattice.
                               const bool watched = QString::fromStdString(to).startsWith(dir.path()) && moves < 3;
                               if (watched)
                                 keep("before");
                               const int result = SystemCalls.rename(from, to);
                               if (watched) {
                                 keep("after");
                                 ++moves;
                               }
                               return result;
                             },
                             {}});
    calls.messageAnswers = {QMessageBox::Yes};
    main->BStartClick();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    ProcessPostedEvents();
    ASSERT_EQ(calls.messages.size(), 1u) << "the question";
  }
  ASSERT_GE(instants.size(), 4);
  KeepWhatAKillLeaves(dir.path(), kills.filePath("end"));
  instants << kills.filePath("end") + " at the end";

  for (const QString& instant : instants) {
    SCOPED_TRACE(instant.toStdString());
    const QString folder = instant.section(' ', 0, 0);
    Restart();
    calls.messages.clear();
    main->OpenProject(QDir(folder).filePath("run.vzt"));
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    const std::map<std::string, ino_t> now = StepFileInodes(folder, "run");
    int fromEarlier = 0;
    for (const auto& [name, inode] : now)
      fromEarlier += earlier.count(name) && earlier.at(name) == inode;
    if (fromEarlier > 0) {
      EXPECT_EQ(now, earlier) << "the earlier series, whole";
    } else {
      EXPECT_FALSE(now.empty()) << "the new run's first step";
    }
    EXPECT_TRUE(QDir(folder).entryList({".*.steps"}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

} // namespace

namespace {

// A few hundred coded bytes that claim a gigabyte are refused after the first
// few kilobytes the decoder gives, in either envelope.
TEST(ProjectFileBombTest, IsRefusedAfterTheFirstBytesItExpandsTo) {
  QTemporaryDir dir;
  std::vector<uint8_t> packed{'%', 'G', 'M', 'F', 'P', 'K'};
  const std::vector<uint8_t> image = lzhbomb::PackedZeros(1 << 30);
  packed.insert(packed.end(), image.begin(), image.end());
  const std::vector<uint8_t> compressed = lzhbomb::CompressedProjectBomb();
  EXPECT_LT(compressed.size(), 450u);
  for (const std::vector<uint8_t>* bomb : std::initializer_list<const std::vector<uint8_t>*>{&compressed, &packed}) {
    const QString path = dir.filePath("bomb.vzt");
    WriteBytes(path, *bomb);
    TOpenedProject opened;
    EXPECT_EQ(OpenProjectFile(path.toStdString(), opened), TProjectOpenResult::BadFormat);
    EXPECT_GT(opened.BytesDecoded(), 0);
    EXPECT_LT(opened.BytesDecoded(), int64_t{1} << 20);
  }
}

} // namespace
