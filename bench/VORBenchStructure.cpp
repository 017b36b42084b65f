// The structure benchmark: the library's whole structure walk against the
// host's own product graph walk, on synthetic workspaces of 1 000, 10 000 and
// 100 000 instances (1 000 000 when asked), with the heap of each walk and a
// summary of the targets: the library within 2 times the host at every size,
// in the steady state and in the first walk of a fresh session; its growth
// from one size to the next ten times larger within 1.05 times the host's
// growth; at most 220 heap bytes per child entry; measuring on within 2
// times the walk with measuring off.
//
//   vor_bench_structure [--sizes=1000,10000] [Google Benchmark flags]
//
// Workspaces are written under $VOR_BENCH_TMP (else the system's temporary
// folder) and removed at exit.
#include "VORBenchMemory.h"
#include "VORBenchWalks.h"
#include "VORBenchWorkspace.h"

#include "VORDocumentServices.h"
#include "VORLoadHooks.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct SizeResult {
  VORBenchWorkspace workspace;
  double generateSeconds = 0;
  double openSeconds = 0;
  VORBenchFacts hostFacts, libraryFacts;
  std::int64_t hostPeak = 0;        // heap bytes above the level before the walk
  std::int64_t libraryPeak = 0;     // first walk: items are created as well
  std::int64_t libraryRetained = 0; // what the first walk left allocated (items, caches)
  // CPU seconds per walk of each benchmark (see Reporter), by name.
  std::map<std::string, double> seconds;
  std::map<std::string, int> ranks; // what the figures come from
  double Seconds(const std::string& name) const {
    auto found = seconds.find(name);
    return found == seconds.end() ? 0 : found->second;
  }
};

std::filesystem::path g_base;
std::map<int, SizeResult> g_results;
int g_loadedSize = 0;
VORDocument* g_root = nullptr;
bool g_loaded = false;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Unload() {
  if (!g_loaded) return;
  VORPdiServicesUnload();
  VORPlatformUnload();
  g_loaded = false;
  g_root = nullptr;
  g_loadedSize = 0;
}

// Loads the host and the library with a session holding the workspace of
// `size` instances, writing the workspace the first time. Measures the heap
// peaks of both walks once, on the fresh session.
// Loads the host and the library with a fresh session holding the workspace
// of `size` instances (written the first time) and opens its root.
bool Open(int size, std::string& error) {
  Unload();
  SizeResult& result = g_results[size];
  if (result.workspace.root.empty()) {
    auto start = std::chrono::steady_clock::now();
    if (!VORBenchWriteWorkspace(g_base / ("ws" + std::to_string(size)), size, result.workspace,
                                error))
      return false;
    result.generateSeconds = Since(start);
  }
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) {
    error = "the host or the library does not load";
    return false;
  }
  g_loaded = true;
  VORSession::Create_Session("bench");
  auto start = std::chrono::steady_clock::now();
  VORDocument* root = nullptr;
  if (FAILED(VORDocumentServices::Open(result.workspace.root.string(), root)) || !root) {
    error = "opening the workspace fails: " + VORDocumentServices::GetLastError().str();
    return false;
  }
  result.openSeconds = Since(start);
  g_root = root;
  g_loadedSize = size;
  return true;
}

// A session holding the workspace of `size` instances, opened once for the
// steady-state walks. The heap of both walks is measured once, on the fresh
// session.
bool Ensure(int size, std::string& error) {
  if (g_loadedSize == size && g_root) return true;
  if (!Open(size, error)) return false;
  SizeResult& result = g_results[size];
  VORBenchMemory::Begin();
  VORBenchHostWalk(g_root, result.hostFacts);
  VORBenchMemory::End();
  result.hostPeak = VORBenchMemory::Peak();

  VORBenchMemory::Begin();
  VORBenchLibraryWalk(g_root, result.libraryFacts);
  VORBenchMemory::End();
  result.libraryPeak = VORBenchMemory::Peak();
  result.libraryRetained = VORBenchMemory::Current();
  return true;
}

enum class WalkKind { Host, Library, LibraryMeasured };

void WalkOnce(WalkKind kind, VORBenchFacts& facts) {
  switch (kind) {
  case WalkKind::Host:
    VORBenchHostWalk(g_root, facts);
    break;
  case WalkKind::Library:
    VORBenchLibraryWalk(g_root, facts);
    break;
  case WalkKind::LibraryMeasured:
    // As the tool's --perf does it: a fresh registry, the walk, the stop.
    VORPdiPerfoManager::Start();
    VORBenchLibraryWalk(g_root, facts);
    VORPdiPerfoManager::Stop();
    break;
  }
}

void Count(benchmark::State& state, const VORBenchFacts& facts, int instances) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * instances);
  state.counters["per_instance"] = benchmark::Counter(
      instances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["entries"] = static_cast<double>(facts.entries);
}

// The first walk of a session: every iteration opens the workspace in a
// fresh session (not timed) and walks it once, so that the items, the
// class-behaviour table and every cache are made inside the timed walk.
void FirstWalk(benchmark::State& state, bool library) {
  int size = static_cast<int>(state.range(0));
  std::string error;
  VORBenchFacts facts;
  for (auto _ : state) {
    state.PauseTiming();
    bool opened = Open(size, error);
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError(error.c_str());
      return;
    }
    WalkOnce(library ? WalkKind::Library : WalkKind::Host, facts);
    benchmark::DoNotOptimize(facts);
  }
  // The steady-state walks open their own session again.
  Unload();
  SizeResult& result = g_results[size];
  if (!(facts == (library ? result.libraryFacts : result.hostFacts)) &&
      result.hostFacts.entries > 0)
    state.SkipWithError("the first walk read other facts than the steady walks");
  Count(state, facts, result.workspace.instances);
}

void Walk(benchmark::State& state, WalkKind kind) {
  int size = static_cast<int>(state.range(0));
  std::string error;
  if (!Ensure(size, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SizeResult& result = g_results[size];
  VORBenchFacts facts;
  for (auto _ : state) {
    WalkOnce(kind, facts);
    benchmark::DoNotOptimize(facts);
  }
  const VORBenchFacts& expected = kind == WalkKind::Host ? result.hostFacts : result.libraryFacts;
  if (!(facts == expected)) state.SkipWithError("the walk read different facts on a later run");
  Count(state, facts, result.workspace.instances);
  state.counters["peak_heap_B"] =
      static_cast<double>(kind == WalkKind::Host ? result.hostPeak : result.libraryPeak);
}

// Keeps the CPU seconds per walk of every benchmark for the summary: the
// median when repetitions were asked for, else the run itself. CPU time,
// because the walks run on one thread and a busy machine only delays them.
class Reporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      int rank = run.run_type == Run::RT_Iteration ? 1 : run.aggregate_name == "median" ? 2 : 0;
      if (!rank) continue;
      std::string name = run.run_name.function_name;
      int size = std::atoi(run.run_name.args.c_str());
      double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      SizeResult& result = g_results[size];
      int& targetRank = result.ranks[name];
      if (rank >= targetRank) {
        result.seconds[name] = seconds;
        targetRank = rank;
      }
    }
  }
};

std::string Bytes(std::int64_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
  else
    std::snprintf(text, sizeof text, "%.2f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

void PrintSummary() {
  std::printf("\nStructure walk summary (CPU time per instance; ratios to the host walk)\n");
  std::printf("%9s %7s %6s %10s %10s %6s %10s %10s %6s %9s %7s %10s %10s %6s %6s\n", "instances",
              "entries", "files", "host ns/i", "lib ns/i", "ratio", "host 1st", "lib 1st", "ratio",
              "--perf/i", "ratio", "lib peak", "retained", "B/entr", "facts");
  for (const auto& [size, r] : g_results) {
    double host = r.Seconds("HostWalk"), library = r.Seconds("LibraryWalk");
    if (host <= 0 || library <= 0) continue;
    double n = r.workspace.instances;
    double hostFirst = r.Seconds("HostFirstWalk"), libraryFirst = r.Seconds("LibraryFirstWalk");
    double measured = r.Seconds("LibraryWalkMeasured");
    bool agree = r.hostFacts == r.libraryFacts;
    std::printf("%9d %7ld %6d %10.1f %10.1f %6.2f %10.1f %10.1f %6.2f %9.1f %7.2f %10s %10s %6.0f "
                "%6s\n",
                size, r.libraryFacts.entries, r.workspace.files, host * 1e9 / n, library * 1e9 / n,
                library / host, hostFirst * 1e9 / n, libraryFirst * 1e9 / n,
                hostFirst > 0 ? libraryFirst / hostFirst : 0.0, measured * 1e9 / n,
                measured > 0 ? measured / library : 0.0, Bytes(r.libraryPeak).c_str(),
                Bytes(r.libraryRetained).c_str(),
                r.libraryFacts.entries ? static_cast<double>(r.libraryRetained) /
                                             static_cast<double>(r.libraryFacts.entries)
                                       : 0.0,
                agree ? "agree" : "DIFFER");
    if (!agree) {
      std::printf("  host:    %s\n", r.hostFacts.Describe().c_str());
      std::printf("  library: %s\n", r.libraryFacts.Describe().c_str());
    }
  }
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  for (const auto& [size, r] : g_results) {
    double host = r.Seconds("HostWalk"), library = r.Seconds("LibraryWalk");
    if (host <= 0 || library <= 0) continue;
    double ratio = library / host;
    std::printf("target: library within 2x the host at %d instances: %.2fx %s\n", size, ratio,
                verdict(ratio <= 2.0));
    double hostFirst = r.Seconds("HostFirstWalk"), libraryFirst = r.Seconds("LibraryFirstWalk");
    if (hostFirst > 0 && libraryFirst > 0)
      std::printf("target: first walk of a session within 2x the host's at %d: %.2fx %s\n", size,
                  libraryFirst / hostFirst, verdict(libraryFirst / hostFirst <= 2.0));
    double measured = r.Seconds("LibraryWalkMeasured");
    if (measured > 0)
      std::printf("target: measuring on within 2x measuring off at %d: %.2fx %s\n", size,
                  measured / library, verdict(measured / library <= 2.0));
    if (r.libraryFacts.entries > 0) {
      double perEntry =
          static_cast<double>(r.libraryRetained) / static_cast<double>(r.libraryFacts.entries);
      std::printf("target: at most 220 heap bytes per child entry at %d: %.0f %s\n", size, perEntry,
                  verdict(perEntry <= 220.0));
    }
    auto big = g_results.find(size * 10);
    if (big == g_results.end()) continue;
    double bigHost = big->second.Seconds("HostWalk"),
           bigLibrary = big->second.Seconds("LibraryWalk");
    if (bigHost <= 0 || bigLibrary <= 0) continue;
    double libraryGrowth = bigLibrary / library, hostGrowth = bigHost / host;
    std::printf("target: growth %d to %d within 1.05x the host's: library %.2fx, host %.2fx, "
                "relative %.3f %s\n",
                size, size * 10, libraryGrowth, hostGrowth, libraryGrowth / hostGrowth,
                verdict(libraryGrowth / hostGrowth <= 1.05));
  }
}

std::vector<int> ParseSizes(int& argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--sizes=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    sizes.clear();
    for (const char* p = argv[i] + std::strlen(prefix); *p;) {
      char* end = nullptr;
      long value = std::strtol(p, &end, 10);
      if (end == p || value < 100 || value % 100 != 0) {
        std::fprintf(stderr, "--sizes: \"%s\" is not a list of multiples of 100\n", argv[i]);
        std::exit(2);
      }
      sizes.push_back(static_cast<int>(value));
      p = *end == ',' ? end + 1 : end;
    }
  }
  argc = kept;
  return sizes;
}

} // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = ParseSizes(argc, argv);
  const char* base = std::getenv("VOR_BENCH_TMP");
  g_base = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
           ("vor_bench." + std::to_string(::getpid()));
  std::filesystem::remove_all(g_base);

  for (int size : sizes) {
    // Each first walk opens the workspace again: a few iterations are enough.
    int firstIterations = size >= 1000000 ? 1 : size >= 100000 ? 3 : 10;
    benchmark::RegisterBenchmark("HostWalk", [](benchmark::State& s) { Walk(s, WalkKind::Host); })
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibraryWalk",
                                 [](benchmark::State& s) { Walk(s, WalkKind::Library); })
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibraryWalkMeasured",
                                 [](benchmark::State& s) { Walk(s, WalkKind::LibraryMeasured); })
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HostFirstWalk", [](benchmark::State& s) { FirstWalk(s, false); })
        ->Arg(size)
        ->Iterations(firstIterations)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibraryFirstWalk",
                                 [](benchmark::State& s) { FirstWalk(s, true); })
        ->Arg(size)
        ->Iterations(firstIterations)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  PrintSummary();
  Unload();
  std::error_code ec;
  std::filesystem::remove_all(g_base, ec);
  return 0;
}
