// Which of the processors this process may use share a core. A virtual
// machine may report every processor as a core of its own while pairs of them
// are the two hardware threads of one core of the host: work that keeps a
// core's arithmetic units busy then runs at about half speed on each of the
// pair, and a wavefront of threads, which goes at the pace of its slowest
// thread, gains less from its threads than their count. Each processor runs a
// loop of independent multiply-adds alone, then every pair runs it at once,
// then all processors together; printed are the slowdowns against alone.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Enough independent chains to keep every multiply and add unit of a core busy,
// vectorised or not.
constexpr int kChains = 32;
constexpr long kLoops = 20'000'000;

double ChainsOnProcessor(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  double y[kChains];
  for (int j = 0; j < kChains; ++j)
    y[j] = 1.0 + j;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < kLoops; ++i)
    for (double& v : y)
      v = v * 1.0000001 + 1e-9;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double sum = 0;
  for (double v : y)
    sum += v;
  benchmark::DoNotOptimize(sum);
  return seconds;
}

// Each processor's seconds with the given ones running at once.
std::vector<double> AtOnce(const std::vector<int>& cpus) {
  std::vector<double> seconds(cpus.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < cpus.size(); ++k)
    threads.emplace_back([&, k] { seconds[k] = ChainsOnProcessor(cpus[k]); });
  for (std::thread& t : threads)
    t.join();
  return seconds;
}

std::vector<int> ProcessorsAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set))
      cpus.push_back(c);
  return cpus;
}

// A pair slower than this against alone shares a core.
constexpr double kSharedCore = 1.4;

void ProcessorPairs(benchmark::State& state) {
  const std::vector<int> cpus = ProcessorsAllowed();
  for (auto _ : state) {
    std::vector<double> alone;
    for (int c : cpus)
      alone.push_back(AtOnce({c})[0]);
    std::printf("\nmultiply-add chains, seconds alone per processor:");
    for (std::size_t k = 0; k < cpus.size(); ++k)
      std::printf(" %d:%.3f", cpus[k], alone[k]);
    std::printf("\npairs at once, slowdown of the slower against alone:\n");
    int shared = 0;
    for (std::size_t a = 0; a < cpus.size(); ++a)
      for (std::size_t b = a + 1; b < cpus.size(); ++b) {
        const std::vector<double> s = AtOnce({cpus[a], cpus[b]});
        const double slowdown = std::max(s[0] / alone[a], s[1] / alone[b]);
        const bool sharesCore = slowdown > kSharedCore;
        std::printf("  %d+%d %.2f%s\n", cpus[a], cpus[b], slowdown, sharesCore ? "  shares a core" : "");
        shared += sharesCore;
      }
    const std::vector<double> all = AtOnce(cpus);
    std::printf("all %zu at once, slowdown per processor:", cpus.size());
    double work = 0;
    for (std::size_t k = 0; k < cpus.size(); ++k) {
      std::printf(" %d:%.2f", cpus[k], all[k] / alone[k]);
      work += alone[k] / all[k];
    }
    std::printf("\nall at once do the work of %.1f processors alone; pairs sharing a core: %d\n", work, shared);
    state.counters["processors_worth"] = work;
    state.counters["shared_pairs"] = shared;
  }
  std::fflush(stdout);
}

BENCHMARK(ProcessorPairs)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
