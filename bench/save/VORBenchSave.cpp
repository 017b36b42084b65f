// The ordered save benchmark: the disc-save manager's analysis of sessions of
// 1 000, 10 000 and 100 000 linked documents, against building their graph of
// links alone, measured in the same run. A session holds product trees whose
// products share parts, drawings of parts and a few parts designed in the
// context of a product above them (part-to-product loops); the root product
// and every drawing are stacked to be saved; one part in fifty and a few
// products in loops are renamed. Summary targets: the analysis of 10 000 documents within 3 times
// its graph alone, and its growth from 10 000 to 100 000 documents within 1.1 times the growth of
// the host's own walk of the same documents.
//
//   vor_bench_save [--sizes=1000,10000] [--without-installation] [Google Benchmark flags]
//
// The host runs from an installation folder (VORInstallPath), as a real host
// does: the validity of each document then rests on its real path. With
// --without-installation it is left unset, and the analysis need not find
// any real path.
//
// Workspaces are written under $VOR_BENCH_TMP (else the system's temporary
// folder) and removed at exit.
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORLoadHooks.h"
#include "VORPdiServicesLoad.h"
#include "VORPdjDiscSaveManager.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

// Reaches the manager's single steps, so that the graph can be timed alone.
class VORPdjDiscSaveManagerProbe {
public:
  static VORPdjDiscSaveManager* Instance() { return VORPdjDiscSaveManager::_theUniqueInstance; }
  static void Clear(VORPdjDiscSaveManager& m) { m.RemoveAll(); }
  static HRESULT BuildGraphOfLinks(VORPdjDiscSaveManager& m) { return m.BuildGraphOfLinks(); }
  static HRESULT PerformAnalysis(VORPdjDiscSaveManager& m) { return m.PerformAnalysis(); }
  static int Documents(const VORPdjDiscSaveManager& m) { return m.lDocs.Size(); }
  static int Removed(const VORPdjDiscSaveManager& m) { return m._lRemovedFrom.Size(); }
  static int PreSave(const VORPdjDiscSaveManager& m) { return m._lPreSave.Size(); }
  static int Ordered(const VORPdjDiscSaveManager& m) { return m._lOrdered.Size(); }
};

namespace {

using json = nlohmann::json;
using Probe = VORPdjDiscSaveManagerProbe;

constexpr int kFanOut = 8; // sub-products per product

// Files are kept a thousand to a folder, by kind: "prt/012/prt_012345.vorpart".
std::string Name(const char* prefix, int n, const char* extension) {
  char text[64];
  std::snprintf(text, sizeof text, "%s/%03d/%s_%06d.%s", prefix, n / 1000, prefix, n, extension);
  return text;
}

// The same file as a document's target: every document is two folders deep.
std::string Target(const char* prefix, int n, const char* extension) {
  return "../../" + Name(prefix, n, extension);
}

struct Workspace {
  std::filesystem::path folder;
  int products = 0, parts = 0, drawings = 0, loops = 0, renamed = 0;
  std::vector<int> renamedProducts; // products above a loop part, renamed
};

bool Write(const std::filesystem::path& path, const json& content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out << content.dump();
  return static_cast<bool>(out);
}

// documents files: a quarter products (an 8-ary tree), half parts, a quarter
// drawings. Each product places its sub-products, two parts of its own and one
// part shared with others; every 250th part is designed in the context of
// the product above the one that places it.
bool WriteWorkspace(const std::filesystem::path& folder, int documents, Workspace& w) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  if (ec) return false;
  w = Workspace{};
  w.folder = folder;
  w.products = documents / 4;
  w.parts = documents / 2;
  w.drawings = documents - w.products - w.parts;

  std::vector<json> instances(w.products, json::array());
  auto place = [&](int product, const std::string& file) {
    json& list = instances[product];
    list.push_back({{"name", "I." + std::to_string(list.size() + 1)}, {"reference", file}});
  };
  for (int k = 1; k < w.products; ++k)
    place((k - 1) / kFanOut, Target("prd", k, "vorproduct"));
  for (int j = 0; j < w.parts; ++j)
    place(j % w.products, Target("prt", j, "vorpart"));
  for (int k = 0; k < w.products; ++k)
    place(k, Target("prt", static_cast<int>((k * 7919L + 13) % w.parts), "vorpart"));

  for (int k = 0; k < w.products; ++k) {
    json product = {{"format", 1},
                    {"type", "VORProduct"},
                    {"product", {{"name", "P" + std::to_string(k)}, {"instances", instances[k]}}}};
    if (!Write(folder / Name("prd", k, "vorproduct"), product)) return false;
  }
  for (int j = 0; j < w.parts; ++j) {
    json part = {
        {"format", 1}, {"type", "VORPart"}, {"product", {{"name", "T" + std::to_string(j)}}}};
    int owner = j % w.products;
    if (j % 250 == 249 && owner > 0) {
      int above = (owner - 1) / kFanOut;
      part["links"] = json::array({{{"name", "Ctx"},
                                    {"type", "Contextual"},
                                    {"target", Target("prd", above, "vorproduct")}}});
      ++w.loops;
      if (j % 500 == 249) w.renamedProducts.push_back(above);
    }
    if (!Write(folder / Name("prt", j, "vorpart"), part)) return false;
  }
  for (int i = 0; i < w.drawings; ++i) {
    std::string part = Target("prt", static_cast<int>((i * 31L) % w.parts), "vorpart");
    json drawing = {
        {"format", 1},
        {"type", "VORDrawing"},
        {"drawing",
         {{"sheets", json::array({{{"name", "Sheet.1"},
                                   {"views", json::array({{{"name", "Front"},
                                                           {"documents", {part}}}})}}})}}}};
    if (!Write(folder / Name("drw", i, "vordrawing"), drawing)) return false;
  }
  // The folders look as those of a real workspace do, last changed long
  // before the session opens them: the host may then take what a folder's
  // status says of its entries instead of looking at each again, whatever the
  // seconds since the workspace was written.
  auto aged = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
    if (entry.is_directory(ec)) std::filesystem::last_write_time(entry.path(), aged, ec);
  std::filesystem::last_write_time(folder, aged, ec);
  return !ec;
}

struct Loaded {
  Workspace workspace;
  VORDocument* root = nullptr;
  std::vector<VORDocument*> drawings, renamed;
  std::vector<std::string> newNames;
};

std::filesystem::path g_base;
bool g_installation = true; // VORInstallPath set
std::map<int, Loaded> g_loaded;
int g_current = 0;
bool g_platform = false;

void Unload() {
  if (!g_platform) return;
  VORPdiServicesUnload();
  VORPlatformUnload();
  g_platform = false;
  g_current = 0;
}

// A session with the workspace of that size, written the first time.
Loaded* Ensure(int size, std::string& error) {
  if (g_current == size) return &g_loaded[size];
  Unload();
  Loaded& l = g_loaded[size];
  if (l.workspace.folder.empty() &&
      !WriteWorkspace(g_base / ("save" + std::to_string(size)), size, l.workspace)) {
    error = "the workspace cannot be written";
    return nullptr;
  }
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) {
    error = "the host or the library does not load";
    return nullptr;
  }
  g_platform = true;
  VORSession::Create_Session("bench");
  const Workspace& w = l.workspace;
  auto open = [&](const std::string& file) -> VORDocument* {
    VORDocument* document = nullptr;
    if (FAILED(VORDocumentServices::Open((w.folder / file).string(), document))) return nullptr;
    return document;
  };
  l.drawings.clear();
  l.renamed.clear();
  l.newNames.clear();
  if (!(l.root = open(Name("prd", 0, "vorproduct")))) {
    error = "the root product does not open: " + VORDocumentServices::GetLastError().str();
    return nullptr;
  }
  for (int i = 0; i < w.drawings; ++i) {
    VORDocument* drawing = open(Name("drw", i, "vordrawing"));
    if (!drawing) {
      error = "a drawing does not open";
      return nullptr;
    }
    l.drawings.push_back(drawing);
  }
  auto rename = [&](const std::string& file, const std::string& newFile) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession((w.folder / file).string(), document);
    if (!document) return false;
    l.renamed.push_back(document);
    l.newNames.push_back((w.folder / newFile).string());
    return true;
  };
  // One part in fifty (the loop parts among them) and the products above
  // every other loop part.
  for (int j = 49; j < w.parts; j += 50)
    if (!rename(Name("prt", j, "vorpart"), Name("new", j, "vorpart"))) {
      error = "a part was not loaded with its product";
      return nullptr;
    }
  for (int k : w.renamedProducts)
    if (!rename(Name("prd", k, "vorproduct"), Name("new", k, "vorproduct"))) {
      error = "a product was not loaded with the root";
      return nullptr;
    }
  l.workspace.renamed = static_cast<int>(l.renamed.size());
  g_current = size;
  return &l;
}

// A fresh stack: the root, every drawing, the renamed parts.
VORPdjDiscSaveManager* Stack(const Loaded& l) {
  if (VORPdjDiscSaveManager* m = Probe::Instance()) Probe::Clear(*m);
  VORPdjDiscSaveManager::AddDoc(l.root, 1);
  for (VORDocument* drawing : l.drawings)
    VORPdjDiscSaveManager::AddDoc(drawing, 1);
  for (size_t k = 0; k < l.renamed.size(); ++k)
    VORPdjDiscSaveManager::AddDoc(l.renamed[k], 1, l.newNames[k]);
  return Probe::Instance();
}

// Seconds per run of each benchmark and size, every repetition.
std::map<std::string, std::map<int, std::vector<double>>> g_seconds;
std::map<int, std::vector<int>> g_facts; // documents, removed links, pre-save, ordered

// CPU seconds of this thread (the kernel's work for it included): the steps
// run on one thread, and a busy machine only delays them.
double ThreadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Writes over a buffer three times the size of the largest cache: what the
// next step reads comes from memory, as it does for a save that follows other
// work, whatever the size of the session.
void EmptyCaches() {
  static std::vector<unsigned char> buffer(size_t(96) << 20);
  static unsigned char round = 0;
  ++round;
  for (size_t at = 0; at < buffer.size(); at += 64)
    buffer[at] = round;
  benchmark::DoNotOptimize(buffer.data());
}

template <class Step>
void Run(benchmark::State& state, const char* name, Step step, bool cold = false) {
  int size = static_cast<int>(state.range(0));
  std::string error;
  Loaded* l = Ensure(size, error);
  if (!l) {
    state.SkipWithError(error.c_str());
    return;
  }
  double total = 0;
  for (auto _ : state) {
    VORPdjDiscSaveManager* m = Stack(*l);
    if (cold) EmptyCaches();
    double start = ThreadSeconds();
    HRESULT hr = step(*m);
    double seconds = ThreadSeconds() - start;
    if (FAILED(hr)) {
      state.SkipWithError("the step failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    if (std::string(name) == "Analysis")
      g_facts[size] = {Probe::Documents(*m), Probe::Removed(*m), Probe::PreSave(*m),
                       Probe::Ordered(*m)};
  }
  if (state.iterations() > 0) g_seconds[name][size].push_back(total / state.iterations());
  state.counters["documents"] = Probe::Documents(*Probe::Instance());
}

void BM_BuildGraphOfLinks(benchmark::State& state) {
  Run(state, "BuildGraphOfLinks",
      [](VORPdjDiscSaveManager& m) { return Probe::BuildGraphOfLinks(m); });
}

void BM_Analysis(benchmark::State& state) {
  Run(state, "Analysis", [](VORPdjDiscSaveManager& m) { return Probe::PerformAnalysis(m); });
}

// The host's own walk over the same links, caches emptied first: every
// document of the session, the documents it points at, and what the analysis
// asks of each of those (unloaded or not, its kind). Its growth is what the
// machine's memory gives any walk of this session.
void BM_HostWalkCold(benchmark::State& state) {
  int size = static_cast<int>(state.range(0));
  std::string error;
  if (!Ensure(size, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<VORDocument*> targets;
  double total = 0;
  for (auto _ : state) {
    EmptyCaches();
    double start = ThreadSeconds();
    long seen = 0;
    for (VORDocument* document : VORSession::GetPtrSession()->GetListOfDocuments()) {
      if (document->IsNull()) continue;
      document->GetPointedDocuments(targets);
      for (VORDocument* target : targets)
        seen += !target->IsNull() && *target->IsA() != 0;
    }
    benchmark::DoNotOptimize(seen);
    double seconds = ThreadSeconds() - start;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  if (state.iterations() > 0) g_seconds["HostWalkCold"][size].push_back(total / state.iterations());
}

void BM_AnalysisCold(benchmark::State& state) {
  Run(
      state, "AnalysisCold",
      [](VORPdjDiscSaveManager& m) { return Probe::PerformAnalysis(m); }, true);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintSummary() {
  auto& analysis = g_seconds["Analysis"];
  auto& cold = g_seconds["AnalysisCold"];
  auto& graph = g_seconds["BuildGraphOfLinks"];
  std::printf("\nOrdered save analysis summary (CPU time per run, medians of %zu runs; cold: "
              "the caches emptied before each run; %s)\n",
              analysis.empty() ? size_t(0) : analysis.begin()->second.size(),
              g_installation ? "installation folder set" : "no installation folder");
  auto& host = g_seconds["HostWalkCold"];
  std::printf("%9s %9s %6s %8s %8s %10s %12s %14s %7s %10s %10s %10s %10s %10s\n", "documents",
              "in graph", "loops", "removed", "presave", "graph ms", "analysis ms", "spread ms",
              "ratio", "growth", "cold ms", "growth", "host ms", "growth");
  double previous = 0, previousCold = 0, previousHost = 0;
  int previousSize = 0;
  for (const auto& [size, runs] : analysis) {
    double hot = Median(runs);
    double coldRun = cold.count(size) ? Median(cold[size]) : 0;
    double alone = Median(graph[size]);
    double hostRun = host.count(size) ? Median(host[size]) : 0;
    auto [low, high] = std::minmax_element(runs.begin(), runs.end());
    const std::vector<int>& f = g_facts[size];
    char growth[32] = "", coldGrowth[32] = "", hostGrowth[32] = "";
    if (size == previousSize * 10) {
      if (previous > 0) std::snprintf(growth, sizeof growth, "%.2fx", hot / previous);
      if (previousCold > 0 && coldRun > 0)
        std::snprintf(coldGrowth, sizeof coldGrowth, "%.2fx", coldRun / previousCold);
      if (previousHost > 0 && hostRun > 0)
        std::snprintf(hostGrowth, sizeof hostGrowth, "%.2fx", hostRun / previousHost);
    }
    std::printf("%9d %9d %6d %8d %8d %10.2f %12.2f %6.2f-%7.2f %7.2f %10s %10.2f %10s %10.2f %10s\n",
                size, f.empty() ? 0 : f[0], g_loaded[size].workspace.loops, f.empty() ? 0 : f[1],
                f.empty() ? 0 : f[2], alone * 1e3, hot * 1e3, *low * 1e3, *high * 1e3,
                alone > 0 ? hot / alone : 0.0, growth, coldRun * 1e3, coldGrowth, hostRun * 1e3,
                hostGrowth);
    previous = hot;
    previousCold = coldRun;
    previousHost = hostRun;
    previousSize = size;
  }
  auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
  if (analysis.count(10000) && graph.count(10000)) {
    double ratio = Median(analysis[10000]) / Median(graph[10000]);
    std::printf("target: analysis of 10000 within 3x its graph alone: %.2fx %s\n", ratio,
                verdict(ratio <= 3.0));
  }
  // The growth from 10 000 to 100 000 measured against the host's own walk of
  // the same documents in the same run: what the machine's caches add to both
  // cancels out.
  auto& hostRuns = g_seconds["HostWalkCold"];
  if (hostRuns.count(10000) && hostRuns.count(100000)) {
    double hostGrowth = Median(hostRuns[100000]) / Median(hostRuns[10000]);
    for (auto [label, runs] : {std::pair{"", &analysis}, std::pair{" (cold)", &cold}}) {
      if (!runs->count(10000) || !runs->count(100000)) continue;
      double growth = Median((*runs)[100000]) / Median((*runs)[10000]);
      std::printf("target: analysis growth 10000 to 100000%s within 1.1x the host walk's "
                  "(%.2fx): %.2fx, %.2f times %s\n",
                  label, hostGrowth, growth, growth / hostGrowth,
                  verdict(growth <= 1.1 * hostGrowth));
    }
  }
}

std::vector<int> ParseSizes(int& argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--without-installation") == 0) {
      g_installation = false;
      continue;
    }
    const char* prefix = "--sizes=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    sizes.clear();
    for (const char* p = argv[i] + std::strlen(prefix); *p;) {
      char* end = nullptr;
      long value = std::strtol(p, &end, 10);
      if (end == p || value < 8) {
        std::fprintf(stderr, "--sizes: expected numbers of at least 8, comma-separated\n");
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
  const char* tmp = std::getenv("VOR_BENCH_TMP");
  g_base =
      std::filesystem::path(tmp && *tmp ? tmp : std::filesystem::temp_directory_path().c_str()) /
      ("vor_bench_save." + std::to_string(::getpid()));
  if (g_installation) VORSetEnv("VORInstallPath", (g_base / "installation" / "V1").c_str());
  for (int size : sizes) {
    benchmark::RegisterBenchmark("BuildGraphOfLinks", BM_BuildGraphOfLinks)
        ->Arg(size)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Analysis", BM_Analysis)
        ->Arg(size)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HostWalkCold", BM_HostWalkCold)
        ->Arg(size)
        ->Iterations(std::max(5, 200000 / size))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // Emptying the caches costs more than a small analysis: a fixed count of
    // runs keeps the repetitions short.
    benchmark::RegisterBenchmark("AnalysisCold", BM_AnalysisCold)
        ->Arg(size)
        ->Iterations(std::max(5, 200000 / size))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  Unload();
  std::error_code ec;
  std::filesystem::remove_all(g_base, ec);
  return 0;
}
