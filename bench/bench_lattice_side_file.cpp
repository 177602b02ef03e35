// The lattice side file of a paused model: building the state image, writing
// and packing it (with the flushes that make it outlast a power cut, and
// without), and unpacking and taking it over again, on the largest lattice and
// on a middle one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/Stream.h"
#include "data/TagStream.h"
#include "HeapOwner.h"
#include "korvane.h"
#include "model/store/EngineStateStore.h"
#include "model/store/LatticeSideFile.h"

namespace {

using korvane::HeapPtr;

// A lattice of side n with smooth, not constant, fields (like a real state:
// packing compresses them only in part) and a short needle of nodes.
HeapPtr Model(int n) {
  HeapPtr h(THeapNew());
  THeapSetLatticeSize(h.get(), n, n, n);
  const int cells = n * n * n;
  for (int c = 0; c < cells; ++c) {
    h->Potential[c] = 1e5 * (c % (n * n)) / (n * n) + 0.001 * c;
    h->Charge[c] = 1e-6 * ((c * 7919) % 1000);
    h->CurrentX[c] = h->Potential[c] * 1e-9;
  }
  TTreeSetSize(&h->Nodes, 100);
  h->Nodes.count = 0;
  for (int i = 0; i < 40; ++i) {
    TNode& node = h->Nodes.nodes[h->Nodes.count++];
    node = TNode{};
    node.x = n / 2;
    node.y = i % n;
    node.z = n / 2;
    node.cell = node.x + n * (node.z + n * node.y);
    node.parent = i - 1;
    node.generation = i;
    node.g = 1e-9 * i;
    h->NodeOfCell[node.cell] = i;
  }
  return h;
}

void BM_StateImage(benchmark::State& state) {
  HeapPtr h = Model(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream stream;
    TTagStream image(&stream, TagStreamWrite);
    WriteHeapState(image, *h);
    image.Commit();
    benchmark::DoNotOptimize(stream.GetSize());
  }
}
BENCHMARK(BM_StateImage)->Arg(51)->Arg(101)->Unit(benchmark::kMillisecond);

// The saves with the flushes the program does (fsync of the file, and of the
// folder after the rename), timed on their own; or without them, when a save
// leaves its bytes to the system's cache, which writes them out later.
class TFlushes {
public:
  explicit TFlushes(bool on) {
    TFileCommitCalls calls = SystemFileCommitCalls();
    if (on) {
      calls.syncFile = [this, sync = calls.syncFile](int fd, const std::string& path) {
        return Timed([&] { return sync(fd, path); });
      };
      calls.syncFolder = [this, sync = calls.syncFolder](const std::string& folder) {
        return Timed([&] { return sync(folder); });
      };
    } else {
      calls.syncFile = [](int, const std::string&) { return 0; };
      calls.syncFolder = [](const std::string&) { return 0; };
    }
    previous = SetFileCommitCalls(std::move(calls));
  }
  ~TFlushes() { SetFileCommitCalls(previous); }
  TFlushes(const TFlushes&) = delete;
  TFlushes& operator=(const TFlushes&) = delete;

  double Seconds() const { return seconds; }

private:
  template <typename Flush> int Timed(const Flush& flush) {
    const auto start = std::chrono::steady_clock::now();
    const int result = flush();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
  }

  TFileCommitCalls previous;
  double seconds = 0;
};

// A side file in the current folder, on the disk projects are kept on (a
// temporary folder may be a memory file system, where a flush costs nothing),
// replaced by every save as a project's is.
void BM_SaveSideFile(benchmark::State& state) {
  HeapPtr h = Model(static_cast<int>(state.range(0)));
  TFlushes flushes(state.range(1) != 0);
  char name[] = "bench-side-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) {
    state.SkipWithError("cannot create a file in the current folder");
    return;
  }
  close(fd);
  const std::string path = name;
  for (auto _ : state) {
    std::string why;
    if (!SaveLatticeSideFile(path, *h, &why))
      state.SkipWithError(why.c_str());
  }
  state.counters["flush_ms"] = benchmark::Counter(1000 * flushes.Seconds(), benchmark::Counter::kAvgIterations);
  struct stat info {};
  stat(path.c_str(), &info);
  state.counters["file_MB"] = static_cast<double>(info.st_size) / 1e6;
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveSideFile)
    ->ArgNames({"n", "flushes"})
    ->ArgsProduct({{51, 101}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LoadSideFile(benchmark::State& state) {
  HeapPtr h = Model(static_cast<int>(state.range(0)));
  const std::string path = MakeGfmTempFile();
  SaveLatticeSideFile(path, *h);
  HeapPtr target = Model(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string why;
    if (!LoadLatticeSideFile(path, *target, {h->StepCount, h->Time}, &why))
      state.SkipWithError(why.c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadSideFile)->Arg(51)->Arg(101)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
