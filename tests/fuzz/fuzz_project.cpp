// libFuzzer target for the project open path without the windows' widgets: the
// stored step counter read from the head of the file, the envelope in its three
// forms, the body scan, the main-window record, the GIS, the model window's
// blocks with the engine record, and the window images, all under one open's
// expansion budget, as the program reads them.
//
// A hostile file may cost at most what the program allows a real one, on disk
// too: the process writes no file beyond 300 MB (the body's temporary file
// above all). A write past it raises SIGXFSZ, which libFuzzer reports as a
// finding with its input (-handle_xfsz, on by default), never a silent kill.
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "FuzzInputFile.h"
#include "HeapOwner.h"
#include "data/Stream.h"
#include "data/TagStream.h"
#include "data/TimeSeries.h"
#include "gis/BitGIS.h"
#include "model/store/ModelPersistence.h"
#include "shell/Projectfile.h"

namespace {

void ReadBody(TStream& body, const TProjectBodyLayout& layout) {
  {
    TTagStream main(&body, TagStreamRead);
    main.SetGroup(TagGroup::MainWindow);
    for (int32_t id = 0; id < MainRecordCount; ++id)
      main.ReadInt(0, id);
  }
  body.SetPosition(layout.gisStart);
  TBitGIS gis(nullptr);
  gis.LoadObjects(body);

  body.SetPosition(layout.modelStart);
  {
    TTagStream model(&body, TagStreamRead, TLargeRecords::InStream);
    TModelWindowState window;
    TTimeSeries series(kMaxSeriesCapacity);
    ReadModelWindowBlock(model, window, &series);
    // One engine record for the whole run (mapping one per input costs more
    // than the reading); an image the engine cannot take leaves it as it was.
    // It is freed at exit, before the leak check, which would otherwise read
    // all its pages and count them against the memory cap.
    static const korvane::HeapPtr heap = korvane::NewHeap();
    TTree tree;
    TTreeNew(&tree);
    TBreakdownModelState state;
    try {
      ReadBreakdownModelBlock(model, *heap, tree, state, true);
    } catch (...) {
      TTreeDelete(&tree);
      throw;
    }
    TTreeDelete(&tree);
  }
  body.SetPosition(layout.windowsStart);
  for (int32_t i = 0; i < layout.windowCount && body.Remaining() > 0; ++i) {
    TTagStream view(&body, TagStreamRead);
    view.SetGroup(TagGroup::ViewWindow);
    view.ReadInt(-1, 0);
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  constexpr rlim_t kLargestFile = rlim_t{300} * 1000 * 1000;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kLargestFile)
    limit.rlim_cur = kLargestFile;
  setrlimit(RLIMIT_FSIZE, &limit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::TInputFile file(data, size);
  // The step counter as the search for a project's step files reads it: from
  // the head of the body alone.
  ReadStoredStepCounter(file.path);
  TOpenedProject opened;
  if (OpenProjectFile(file.path, opened) != TProjectOpenResult::Ok)
    return 0;
  TProjectBodyLayout layout;
  if (!ScanProjectBody(opened.Body(), layout))
    return 0;
  TExpansionBudget budget(int64_t{512} << 20);
  try {
    ReadBody(opened.Body(), layout);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
  }
  return 0;
}
