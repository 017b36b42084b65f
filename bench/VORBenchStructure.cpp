// The structure benchmark: the library's whole structure walk against the
// host's own product graph walk, on synthetic workspaces of 1 000, 10 000 and
// 100 000 instances, with the heap peak of each walk and a summary of the
// targets (library within 3 times the host at 100 000 instances, and at most
// 12 times the 10 000 case).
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
  double hostSecondsPerWalk = 0, librarySecondsPerWalk = 0; // CPU time
  int hostRank = 0, libraryRank = 0; // what the figures come from (see Reporter)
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
bool Ensure(int size, std::string& error) {
  if (g_loadedSize == size && g_root) return true;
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

  VORBenchMemory::Begin();
  VORBenchHostWalk(root, result.hostFacts);
  VORBenchMemory::End();
  result.hostPeak = VORBenchMemory::Peak();

  VORBenchMemory::Begin();
  VORBenchLibraryWalk(root, result.libraryFacts);
  VORBenchMemory::End();
  result.libraryPeak = VORBenchMemory::Peak();
  result.libraryRetained = VORBenchMemory::Current();
  return true;
}

void Walk(benchmark::State& state, bool library) {
  int size = static_cast<int>(state.range(0));
  std::string error;
  if (!Ensure(size, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SizeResult& result = g_results[size];
  VORBenchFacts facts;
  for (auto _ : state) {
    if (library)
      VORBenchLibraryWalk(g_root, facts);
    else
      VORBenchHostWalk(g_root, facts);
    benchmark::DoNotOptimize(facts);
  }
  const VORBenchFacts& expected = library ? result.libraryFacts : result.hostFacts;
  if (!(facts == expected)) state.SkipWithError("the walk read different facts on a later run");
  int instances = result.workspace.instances;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * instances);
  state.counters["per_instance"] = benchmark::Counter(
      instances, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["entries"] = static_cast<double>(facts.entries);
  state.counters["peak_heap_B"] =
      static_cast<double>(library ? result.libraryPeak : result.hostPeak);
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
      bool library = name == "LibraryWalk";
      double& target = library ? result.librarySecondsPerWalk : result.hostSecondsPerWalk;
      int& targetRank = library ? result.libraryRank : result.hostRank;
      if (rank >= targetRank) {
        target = seconds;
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
  std::printf("\nStructure walk summary (CPU time per instance)\n");
  std::printf("%9s %7s %7s %12s %12s %7s %12s %12s %12s %8s %8s\n", "instances", "entries", "files",
              "host ns/i", "library ns/i", "ratio", "host peak", "library peak", "lib retained",
              "open s", "facts");
  for (const auto& [size, r] : g_results) {
    if (r.hostSecondsPerWalk <= 0 || r.librarySecondsPerWalk <= 0) continue;
    double n = r.workspace.instances;
    double host = r.hostSecondsPerWalk * 1e9 / n, library = r.librarySecondsPerWalk * 1e9 / n;
    bool agree = r.hostFacts == r.libraryFacts;
    std::printf("%9d %7ld %7d %12.1f %12.1f %7.2f %12s %12s %12s %8.2f %8s\n", size,
                r.libraryFacts.entries, r.workspace.files, host, library, library / host,
                Bytes(r.hostPeak).c_str(), Bytes(r.libraryPeak).c_str(),
                Bytes(r.libraryRetained).c_str(), r.openSeconds, agree ? "agree" : "DIFFER");
    if (!agree) {
      std::printf("  host:    %s\n", r.hostFacts.Describe().c_str());
      std::printf("  library: %s\n", r.libraryFacts.Describe().c_str());
    }
  }
  auto big = g_results.find(100000), mid = g_results.find(10000);
  if (big != g_results.end() && big->second.hostSecondsPerWalk > 0 &&
      big->second.librarySecondsPerWalk > 0) {
    double ratio = big->second.librarySecondsPerWalk / big->second.hostSecondsPerWalk;
    std::printf("target: library within 3x the host at 100000 instances: %.2fx %s\n", ratio,
                ratio <= 3.0 ? "met" : "MISSED");
  }
  if (big != g_results.end() && mid != g_results.end() && mid->second.librarySecondsPerWalk > 0 &&
      big->second.librarySecondsPerWalk > 0) {
    double growth = big->second.librarySecondsPerWalk / mid->second.librarySecondsPerWalk;
    std::printf("target: library walk at 100000 within 12x the 10000 walk: %.2fx %s\n", growth,
                growth <= 12.0 ? "met" : "MISSED");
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
    benchmark::RegisterBenchmark("HostWalk", [](benchmark::State& s) { Walk(s, false); })
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LibraryWalk", [](benchmark::State& s) { Walk(s, true); })
        ->Arg(size)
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
