// vorpdi-gen: writes a synthetic workspace of document files, the one the
// structure benchmark measures, so that vorpdi can be tried at scale.
#include "VORBenchWorkspace.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char* const kUsage =
    "usage: vorpdi-gen --out DIR [--instances N]\n"
    "\n"
    "Writes a workspace of document files into DIR (created; it must be empty):\n"
    "root.vorproduct places sub-products (every tenth a component inside the root\n"
    "document), each placing 99 instances of parts shared across the workspace, with\n"
    "a few links between documents and a few inactive instances.\n"
    "\n"
    "options:\n"
    "  --out DIR        the folder to write\n"
    "  --instances N    product instances in the whole structure: a multiple of 100,\n"
    "                   at least 100 (default 10000)\n"
    "  --version        the version\n"
    "\n"
    "exit codes: 0 written, 1 the folder could not be written, 2 usage error\n";

// Prints to standard error and also returns the exit code, so main can leave with a single return
// at the first bad argument.
int Usage(const std::string& error) {
  std::cerr << "vorpdi-gen: " << error << "; see 'vorpdi-gen --help'\n";
  return 2;
}

// The --max-items a shared walk of the workspace needs when vorpdi's default
// budget (1000000 items) is too small: the walk meets every instance once and
// a few more items (sub-products, components, links), under 2% more.
std::string BudgetOption(long long instances) {
  // With 10000 instances the need is 10000 + 200 + 1000 = 11200, within the default, so nothing is
  // added. With 1000000 it is 1021000, rounded up to the next 100000, giving --max-items 1100000.
  // The result carries its own leading space, so the caller can append it directly even when it is
  // empty.
  long long needed = instances + instances / 50 + 1000;
  if (needed <= 1000000) return "";
  needed = (needed + 99999) / 100000 * 100000;
  return " --max-items " + std::to_string(needed);
}

} // namespace

int main(int argc, char** argv) {
  std::string out;
  int instances = 10000;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Help and version end the run as soon as they are met: later arguments are not looked at and
    // --out is not needed.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "vorpdi-gen " << VORPDI_VERSION << "\n";
      return 0;
    }
    if (arg != "--out" && arg != "--instances") return Usage("unknown option '" + arg + "'");
    if (i + 1 >= argc) return Usage(arg + ": missing value");
    std::string value = argv[++i];
    if (arg == "--out") {
      out = value;
      continue;
    }
    // from_chars accepts no leading space or plus sign and reports a number too large for int
    // through ec. The test of end refuses trailing text, as in 100x. The multiple of 100 comes
    // from the layout: a sub-product and its 99 parts.
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), instances);
    if (ec != std::errc() || end != value.data() + value.size() || instances < 100 ||
        instances % 100 != 0)
      return Usage("--instances: expected a multiple of 100 (100 or more), got '" + value + "'");
  }
  // Also catches --out given with an empty value.
  if (out.empty()) return Usage("--out: no folder given");

  VORBenchWorkspace workspace;
  std::string error;
  if (!VORBenchWriteWorkspace(out, instances, workspace, error)) {
    std::cerr << "vorpdi-gen: " << error << "\n";
    return 1;
  }
  // The figures are read from the workspace the writer filled in, not from the arguments.
  std::cout << "wrote " << workspace.files << " files to " << workspace.folder.string() << ":\n"
            << "  " << workspace.root.filename().string() << " with " << workspace.instances
            << " product instances\n"
            << "  " << workspace.subProducts << " sub-products (" << workspace.componentSubProducts
            << " of them components of the root document), " << workspace.instancesPerSubProduct
            << " part instances each\n"
            << "  " << workspace.parts << " parts, " << workspace.links << " links, "
            << workspace.inactive << " inactive instances\n"
            << "try: vorpdi tree --shared" << BudgetOption(workspace.instances) << " "
            << workspace.root.string() << "\n";
  return 0;
}
