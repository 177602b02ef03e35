// Opening projects through the main window's load, and what that costs.
//
// BM_OpenLargestProject: the largest project the program can make: a
// 101 x 101 x 101 lattice with every layer the model makes, a discharge tree
// of one node per cell, every output series full at the largest series
// capacity the program allows, and one window of every kind the loader
// recreates with each of its texts as long as a line edit takes. The project is
// built and saved (packed, as the program writes it) once; each repeat then
// opens it into an empty main window.
//
// BM_OpenCraftedBody: files of a few kilobytes whose bodies are crafted to
// cost (the cases of the project-file tests), each opened (or refused) the
// same way.
//
// BM_OpenBesideNote: a small project with its first step file, opened beside
// a note of a replacement under way at the project's note name: none, one of
// this user's at the largest size the writer writes (every step number ten
// digits long, its first step the project's own, so that the open acts on it
// and looks for every file it names), and a well-formed one of 35 MB (780,000
// steps), over that size.
//
// All report the wall and processor time of the open, the peak resident
// memory it reached above what the program held before, and the bytes it wrote
// to its temporary file; BM_OpenBesideNote also the bytes the open read.
//
//   KESTOVAR_BENCH_SERIES_POINTS=n   points per series (default: the most the largest capacity keeps)
#include <benchmark/benchmark.h>

#include "Timing.h"

#include "base/ModalCalls.h"
#include "base/ScriptedModalCalls.h"
#include "base/WindowKind.h"
#include "data/PackedFile.h"
#include "gis/GIS.h"
#include "model/FormBitModel.h"
#include "model/store/ModelPersistence.h"
#include "plots/FormArray3DPlot.h"
#include "plots/FormArrayPlot.h"
#include "plots/FormDimPlot.h"
#include "plots/FormTimePlot.h"
#include "plots/FormTreePlot.h"
#include "plots/info/FormModelInfo.h"
#include "shell/BitModelWindowMaker.h"
#include "shell/FormMain.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ProjectBodyBounds.h"
#include "shell/EarlierSteps.h"
#include "shell/ProjectFileStore.h"
#include "shell/Projectfile.h"
#include "shell/StepFiles.h"
#include "shell/ViewMakers.h"
#include "views3d/FormSectionView.h"

#include "../tests/app/shell/support/CraftedBodies.h"
#include "../tests/app/shell/support/NoteFiles.h"
#include "../tests/app/shell/support/PresetModelMaker.h"

#include <korvane.h>

#include <malloc.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Side = KORVANE_MAX_SIDE;
constexpr int Cells = KORVANE_MAX_CELLS;
// The longest text a line edit takes.
constexpr int LongestText = 32767;

// New projects on a lattice of the given side, without the parameter dialog.
class TModelMaker : public TPresetModelMaker {
public:
  explicit TModelMaker(int side) : side(side) {}
  std::unique_ptr<TFModel> CreateModel(TFMain&) override {
    auto model = std::make_unique<TFBitModel>();
    THeapSetLatticeSize(model->GetEngine(), side, side, side);
    model->UpdateLatticeSize();
    return model;
  }

private:
  int side;
};

// A tree through every cell: node i sits in cell i and hangs on node (i - 1) / 2.
void FillTree(TFBitModel& model) {
  TTree tree{};
  TTreeNew(&tree);
  TTreeSetSize(&tree, Cells);
  tree.count = Cells;
  for (int i = 0; i < Cells; ++i) {
    TNode& n = tree.nodes[i];
    n = TNode{};
    n.x = i % Side;
    n.z = (i / Side) % Side;
    n.y = i / (Side * Side);
    n.cell = i;
    n.parent = i == 0 ? -1 : (i - 1) / 2;
    n.generation = static_cast<int32_t>(std::log2(i + 1.0));
    n.g = 1e-6 * (1 + i % 97);
    n.current = 1e-3 * std::sin(i * 0.001);
    n.invLength = 1.0;
    n.pathLength = 1e-5 * n.generation;
    n.field = 1e7 + i % 1013;
    n.potential = 1e4 * std::cos(i * 0.0007);
    n.charge = 1e-9 * (i % 7);
    n.lnL = 1e300;
    n.lnR = 1e300;
    n.ec = 2e7;
    n.heatDensity = 1e3 * (i % 11);
    n.powerDensity = 1e2 * (i % 13);
    n.linearHeat = 1e-3 * (i % 17);
    n.linearPower = 1e-4 * (i % 19);
    n.linearCharge = 1e-12 * (i % 23);
  }
  model.GetSnapshot().SetTree(tree);
  TTreeDelete(&tree);
}

// Every output series full: one point per second of model time.
void FillSeries(TFBitModel& model, int points) {
  model.SetSeriesCapacity(kMaxSeriesCapacity);
  model.SyncSeries();
  for (int s = 0; s < model.GetSeriesCount(); ++s) {
    TTimeSerie* series = model.GetSeries(s);
    for (int i = 0; i < points; ++i)
      series->Add(i, std::sin(0.001 * i + s) * (1 + s));
  }
}

QString LongText(char letter) { return QString(LongestText, QChar(letter)); }

void DescribeView(TFSimpleView* view, char letter) {
  view->SetUserCaption(LongText(letter));
  view->SetReportTitle(LongText(static_cast<char>(letter + 1)));
}

void DescribePlot(TFSimplePlot* plot, char letter) {
  DescribeView(plot, letter);
  plot->Settings.ChartTitle = LongText(static_cast<char>(letter + 2));
  plot->Settings.XTitle = LongText(static_cast<char>(letter + 3));
  plot->Settings.YTitle = {LongText(static_cast<char>(letter + 4)), LongText(static_cast<char>(letter + 5))};
}

void AddWindows(TFMain& main) {
  TFModel* model = main.Model();
  TGIS* gis = main.Gis();
  TFSimplePlot* plots[] = {new TFTimePlot(&main, nullptr, gis, model), new TFDimPlot(&main, nullptr, gis, model),
                           new TFTreePlot(&main, nullptr, gis, model), new TFArrayPlot(&main, nullptr, gis),
                           new TFArray3DPlot(&main, nullptr, gis)};
  char letter = 'a';
  for (TFSimplePlot* plot : plots) {
    DescribePlot(plot, letter);
    main.AddView(plot);
    letter = static_cast<char>(letter + 6);
  }
  auto* info = new TFModelInfo(&main, nullptr, model);
  DescribeView(info, 'A');
  main.AddView(info);
  auto* section = new TFSectionView(&main, nullptr);
  DescribeView(section, 'K');
  main.AddView(section);
}

// A bounded series halves its points when the next one would fill it: it
// holds at most one point less than its capacity.
int SeriesPoints() {
  if (const char* wanted = std::getenv("KESTOVAR_BENCH_SERIES_POINTS"))
    return std::max(1, std::atoi(wanted));
  return kMaxSeriesCapacity - 1;
}

// The program's main window on the real project files, its views and a model
// of the given side; what it would ask or tell is recorded, not shown.
struct TProgram {
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  TModelMaker maker;
  TProjectFileStore store;
  std::unique_ptr<TFMain> main;

  explicit TProgram(int side = Side) : maker(side) {
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&store);
    main->SetModelWindowMaker(&maker);
  }
};

struct TLargestProject {
  QTemporaryDir dir;
  QString path;
  int64_t fileBytes = 0;
  int64_t bodyBytes = 0;

  TLargestProject() : path(dir.filePath("largest.vzt")) {
    TProgram program;
    TFMain& main = *program.main;
    main.MINewClick();
    auto* model = dynamic_cast<TFBitModel*>(main.Model());
    FillTree(*model);
    FillSeries(*model, SeriesPoints());
    AddWindows(main);
    main.UpdateCaption(path);
    if (!program.store.WriteProject(main, path)) {
      std::fprintf(stderr, "the largest project could not be saved\n");
      std::exit(1);
    }
    fileBytes = QFileInfo(path).size();
    TOpenedProject opened;
    TProjectBodyLayout layout;
    if (OpenProjectFile(path.toStdString(), opened) == TProjectOpenResult::Ok && ScanProjectBody(opened.Body(), layout))
      bodyBytes = opened.Body().GetSize() - opened.Body().GetPosition();
  }
};

TLargestProject& Project() {
  static TLargestProject project;
  return project;
}

// A size of /proc/self/status in bytes: "VmRSS:" what is resident now,
// "VmHWM:" the resident peak since the last reset.
int64_t StatusBytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == name) {
      int64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What one open cost.
struct TOpenCost {
  bool opened = false;
  double wall = 0, cpu = 0, before = 0, peak = 0, temporary = 0;
};

TOpenCost Open(TProgram& program, const QString& path) {
  TOpenCost cost;
  program.main->CloseProject();
  // What the last project left to the allocator goes back, so that the peak
  // above what is held now is what the open itself took.
  malloc_trim(0);
  cost.before = static_cast<double>(StatusBytes("VmRSS:"));
  ResetPeakResident();
  const bench_timing::Clocks start = bench_timing::Now();
  cost.opened = program.store.LoadProject(*program.main, path);
  const bench_timing::Clocks took = bench_timing::Since(start);
  cost.wall = took.wall;
  cost.cpu = took.cpu;
  cost.peak = static_cast<double>(StatusBytes("VmHWM:"));
  cost.temporary = static_cast<double>(program.store.LastOpenCost().temporaryBytes);
  return cost;
}

void Report(benchmark::State& state, const TOpenCost& cost) {
  state.counters["open_s"] = cost.wall;
  state.counters["cpu_s"] = cost.cpu;
  state.counters["rss_before_MB"] = cost.before / 1e6;
  state.counters["rss_peak_MB"] = cost.peak / 1e6;
  state.counters["temp_MB"] = cost.temporary / 1e6;
}

void BM_OpenLargestProject(benchmark::State& state) {
  TLargestProject& project = Project();
  TProgram program;
  TFMain& main = *program.main;
  TOpenCost cost;
  for (auto _ : state) {
    cost = Open(program, project.path);
    if (!cost.opened) {
      const std::string told =
          program.calls.messages.empty() ? std::string() : program.calls.messages.back().text.toStdString();
      state.SkipWithError(("the largest project did not open: " + told).c_str());
      return;
    }
  }
  int64_t points = 0;
  for (int i = 0; i < main.Model()->GetSeriesCount(); ++i)
    points += main.Model()->GetSeries(i)->GetCount();
  Report(state, cost);
  state.counters["file_MB"] = project.fileBytes / 1e6;
  state.counters["body_MB"] = project.bodyBytes / 1e6;
  state.counters["points"] = static_cast<double>(points);
  state.counters["nodes"] = dynamic_cast<TFBitModel*>(main.Model())->GetSnapshot().NodeCount();
}
BENCHMARK(BM_OpenLargestProject)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// A small project's plain image, the ground the crafted bodies are made on.
std::vector<uint8_t> SmallPlainImage(const QTemporaryDir& dir) {
  TProgram program(7);
  program.main->MINewClick();
  const QString path = dir.filePath("small.vzt");
  program.main->UpdateCaption(path);
  const std::string plain = dir.filePath("small.plain").toStdString();
  if (!program.store.WriteProject(*program.main, path) ||
      !LzhUnpackFile(path.toStdString(), plain, kPackedProjectSignature))
    return {};
  std::ifstream file(plain, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int64_t WholeImageRecord(TBodyPart part) {
  return MaxBodyImageSize(part) - static_cast<int64_t>(kTagImageCountSize + TTagRecordHeader::Size);
}

// Empty records (their framing alone) that fill one object image.
int32_t EmptyRecordsInAnObject() {
  return static_cast<int32_t>((MaxBodyImageSize(TBodyPart::Object) - static_cast<int64_t>(kTagImageCountSize)) /
                              static_cast<int64_t>(TTagRecordHeader::Size));
}

struct TCraftedCase {
  const char* name;
  crafted::TEnvelope envelope;
  std::vector<crafted::TPiece> (*make)(const std::vector<uint8_t>& plain);
};

const TCraftedCase CraftedCases[] = {
    // What opening the small project itself takes, for the cases to be read against.
    {"the small project itself", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return std::vector<crafted::TPiece>{{plain, 0}};
     }},
    {"23 objects at their bound", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithObjects(plain, 23, WholeImageRecord(TBodyPart::Object), true);
     }},
    {"the same in a packed file", crafted::TEnvelope::PackedCompressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithObjects(plain, 23, WholeImageRecord(TBodyPart::Object), true);
     }},
    {"300 windows at their bound", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithWindows(plain, 300, WholeImageRecord(TBodyPart::Window));
     }},
    {"60 windows at their bound", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithWindows(plain, 60, WholeImageRecord(TBodyPart::Window));
     }},
    {"a model record of 256 MiB", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithModelRecord(plain, ModelBlock::WindowGroup, 22,
                                       crafted::Mebibytes(256) - crafted::Mebibytes(1));
     }},
    {"the tree record at its bound", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithTreeRecordsAtTheirBound(
           plain, MaxBodyRecordSize(TBodyPart::Model, ModelBlock::BreakdownGroup, ModelBlock::TreeRecord), 1);
     }},
    {"the series record at its bound", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       // An empty list, then bytes no reader takes.
       const std::vector<uint8_t> head = crafted::SeriesListHeader(0);
       return crafted::WithModelRecordData(
           plain, ModelBlock::WindowGroup, ModelBlock::SeriesRecord, head,
           MaxBodyRecordSize(TBodyPart::Model, ModelBlock::WindowGroup, ModelBlock::SeriesRecord) -
               static_cast<int64_t>(head.size()));
     }},
    {"900 MB whose length sits only at +12", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) { return crafted::WithLengthOnlyAtTwelve(plain, crafted::Mebibytes(900)); }},
    {"6,000,000 empty records in the engine parameters", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithEmptyRecords(plain, ModelBlock::BreakdownGroup, ModelBlock::EngineParamsRecord, 6000000);
     }},
    {"15,000,000 empty records in the series list", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithEmptyRecords(plain, ModelBlock::WindowGroup, ModelBlock::SeriesRecord, 15000000);
     }},
    {"4,000,000 empty series in the series list", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) { return crafted::WithEmptySeries(plain, 4000000); }},
    {"26,237 model records of 32 KiB", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) { return crafted::WithModelRecords(plain, 26237, 32 * 1024); }},
    {"400,000 copies of a 181-byte window", crafted::TEnvelope::Coded,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithWindowCopies(plain, 400000, WindowKindModelInfo, 181);
     }},
    {"the tree record at its bound three times", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithTreeRecordsAtTheirBound(
           plain, MaxBodyRecordSize(TBodyPart::Model, ModelBlock::BreakdownGroup, ModelBlock::TreeRecord), 3);
     }},
    {"47,000,000 empty GIS objects", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       // Images of no records (4 bytes each) nearly filling what the objects
       // may hold together.
       return crafted::WithEmptyObjects(plain, 47000000);
     }},
    {"a GIS object of 542,696 empty records", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithObjectsOfEmptyRecords(plain, 1, EmptyRecordsInAnObject());
     }},
    {"21 GIS objects of 542,696 empty records", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithObjectsOfEmptyRecords(plain, 21, EmptyRecordsInAnObject());
     }},
    {"1,000,000 bare 3D arrays", crafted::TEnvelope::Coded,
     [](const std::vector<uint8_t>& plain) { return crafted::WithBareArrays(plain, 1000000); }},
    {"199 windows of 28,671 empty records", crafted::TEnvelope::Compressed,
     [](const std::vector<uint8_t>& plain) {
       return crafted::WithWindowsOfEmptyRecords(plain, 199, WindowKindModelInfo, 28671);
     }},
};

void BM_OpenCraftedBody(benchmark::State& state) {
  const TCraftedCase& c = CraftedCases[state.range(0)];
  QTemporaryDir dir;
  const QString path = dir.filePath("crafted.vzt");
  if (!crafted::WriteEnvelope(path.toStdString(), c.envelope, c.make(SmallPlainImage(dir)))) {
    state.SkipWithError("the crafted file could not be written");
    return;
  }
  TProgram program(7);
  TOpenCost cost;
  for (auto _ : state)
    cost = Open(program, path);
  Report(state, cost);
  state.counters["file_KB"] = QFileInfo(path).size() / 1e3;
  state.counters["opened"] = cost.opened ? 1 : 0;
  state.SetLabel(c.name);
}
BENCHMARK(BM_OpenCraftedBody)
    ->DenseRange(0, static_cast<int>(std::size(CraftedCases)) - 1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

// A note whose first step is the file at firstStep, naming steps steps of ten
// digits, the last first, whose files are not there.
std::string NoteText(const QString& firstStep, int steps) {
  std::string text = notefiles::NoteHead(0, TEarlierSteps::FileIdentity(firstStep));
  text.reserve(text.size() + static_cast<size_t>(steps) * 45);
  for (int i = steps; i > 0; --i)
    text += std::to_string(1000000000 + i) + " 0123456789abcdef 0123456789abcdef\n";
  return text;
}

struct TNoteCase {
  const char* name;
  int steps; // -1: no note
};

const TNoteCase NoteCases[] = {
    {"no note", -1},
    {"a note at the bound", TEarlierSteps::MaxSteps},
    {"a well-formed note of 35 MB", 780000},
};

// The small project with its first step, saved once.
struct TSteppedProject {
  QTemporaryDir dir;
  QString path;

  TSteppedProject() : path(dir.filePath("small.vzt")) {
    TProgram program(7);
    program.main->MINewClick();
    program.main->UpdateCaption(path);
    if (!program.store.WriteProject(*program.main, path) || !program.main->SaveStep()) {
      std::fprintf(stderr, "the small project could not be saved\n");
      std::exit(1);
    }
  }
};

void BM_OpenBesideNote(benchmark::State& state) {
  const TNoteCase& c = NoteCases[state.range(0)];
  static TSteppedProject project;
  const QString note = TEarlierSteps::NoteName(project.path);
  int64_t noteBytes = 0;
  // An open acts on a note of the program's own and takes it down: each
  // repeat puts it there again.
  if (c.steps >= 0) {
    const std::string text = NoteText(StepFileName(project.path, 0), c.steps);
    std::ofstream(note.toStdString(), std::ios::binary) << text;
    noteBytes = static_cast<int64_t>(text.size());
  }
  TProgram program(7);
  TOpenCost cost;
  int64_t read = 0;
  for (auto _ : state) {
    const int64_t before = notefiles::BytesRead();
    cost = Open(program, project.path);
    read = notefiles::BytesRead() - before;
  }
  if (!cost.opened)
    state.SkipWithError("the project did not open");
  std::remove(note.toStdString().c_str());
  Report(state, cost);
  state.counters["note_MB"] = noteBytes / 1e6;
  state.counters["read_MB"] = read / 1e6;
  state.SetLabel(c.name);
}
BENCHMARK(BM_OpenBesideNote)
    ->DenseRange(0, static_cast<int>(std::size(NoteCases)) - 1)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
