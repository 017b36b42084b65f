/*
 * Generates the benchmark's input: a folder of JSON documents whose content depends only on the
 * instance count. The part files are written first, then the sub-products one by one, each as its
 * own file or as a component kept in memory for the root document, and the root last, once its
 * instance and component lists are complete. The caller's VORBenchWorkspace carries the sizes the
 * helpers read and gathers the counts of files, links and inactive instances on the way. For 1000
 * instances that gives 50 parts, 9 sub-product files, 1 component and the root: 60 files.
 */
#include "VORBenchWorkspace.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

constexpr int kPerSubProduct = 99; // part instances per sub-product: 100 instances per branch
constexpr int kComponentEvery = 10;

// Deterministic UUIDs, one per object of the workspace.
std::string Uuid(unsigned kind, unsigned serial) {
  // The text takes 36 characters plus the terminator. Callers give each sort of object its own
  // kind, so equal serials cannot clash: part 3 uses kinds 1 and 2, sub-product file 3 uses kinds
  // 3 and 5.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", kind, serial);
  return text;
}

// prefix followed by n (built with snprintf: GCC 12 warns wrongly about
// string concatenations here).
std::string Numbered(const char* prefix, long n) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%ld", prefix, n);
  return text;
}

// Gives both the name on disk and the reference other documents store, so the two must come from
// here; the files all lie side by side in one folder.
std::string PartFile(int p) {
  char name[32];
  std::snprintf(name, sizeof name, "part_%05d.vorpart", p);
  return name;
}

std::string SubFile(int s) {
  char name[32];
  std::snprintf(name, sizeof name, "sub_%05d.vorproduct", s);
  return name;
}

// Nine numbers of an identity rotation, then the translation.
json Position(double x, double y, double z) {
  return json::array({1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z});
}

// The part instances of sub-product s: parts are spread so that each is
// shared by many sub-products; a few instances are inactive.
json PartInstances(const VORBenchWorkspace& w, int s, int& inactive) {
  json instances = json::array();
  for (int i = 0; i < w.instancesPerSubProduct; ++i) {
    // Numbers part instances across the whole workspace. The multiplier is prime, so successive
    // serials step through the parts without repeating until all are used, unless the part count
    // is a multiple of it. With 50 parts, serial 1 picks part 19.
    long serial = static_cast<long>(s) * w.instancesPerSubProduct + i;
    int p = static_cast<int>((serial * 7919) % w.parts);
    json instance = {{"name", Numbered("Part.", i + 1)},
                     {"reference", PartFile(p)},
                     {"position", Position(10.0 * i, 5.0 * s, 0)}};
    // Serials 5, 42 and 79 are the inactive ones of sub-product 0; active instances carry no
    // "active" key.
    if (serial % 37 == 5) {
      instance["active"] = false;
      ++inactive;
    }
    instances.push_back(std::move(instance));
  }
  return instances;
}

bool Write(const std::filesystem::path& path, const json& document, VORBenchWorkspace& w,
           std::string& error) {
  std::ofstream out(path, std::ios::binary);
  out << document.dump();
  if (!out) {
    error = path.string() + ": cannot be written";
    return false;
  }
  ++w.files;
  return true;
}

} // namespace

bool VORBenchWriteWorkspace(const std::filesystem::path& folder, int instances,
                            VORBenchWorkspace& w, std::string& error) {
  // Keeps the division into sub-products below exact: 250 is refused, 200 gives two.
  if (instances < 100 || instances % 100 != 0) {
    error = "instance count " + std::to_string(instances) + " is not a multiple of 100";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_empty(folder, ec) || ec) {
    error = folder.string() + ": cannot be created or is not empty";
    return false;
  }
  w = VORBenchWorkspace{};
  w.folder = folder;
  w.root = folder / "root.vorproduct";
  w.subProducts = instances / (kPerSubProduct + 1);
  w.instancesPerSubProduct = kPerSubProduct;
  w.instances = w.subProducts * (kPerSubProduct + 1);
  // The lower bound holds up to 5000 instances and keeps the modulo in PartInstances away from
  // zero.
  w.parts = std::max(50, instances / 100);

  // Parts: part 0 is a frame that others are designed against; every 25th
  // part keeps a design link to it.
  for (int p = 0; p < w.parts; ++p) {
    json part = {{"format", 1},
                 {"type", "VORPart"},
                 {"uuid", Uuid(1, p)},
                 {"product", {{"name", Numbered("P", p)}, {"uuid", Uuid(2, p)}}}};
    // Matches parts 7, 32, 57 and so on, never part 0, which would otherwise link to itself.
    if (p % 25 == 7) {
      part["links"] =
          json::array({{{"name", "Frame"}, {"type", "Design"}, {"target", PartFile(0)}}});
      ++w.links;
    }
    if (!Write(folder / PartFile(p), part, w, error)) return false;
  }

  json rootInstances = json::array();
  json components = json::array();
  for (int s = 0; s < w.subProducts; ++s) {
    json instance = {{"name", Numbered("Sub.", s + 1)}, {"position", Position(0, 1000.0 * s, 0)}};
    // First true at s = 9, so fewer than 1000 instances yield no component.
    if (s % kComponentEvery == kComponentEvery - 1) {
      std::string name = Numbered("Cmp", s);
      components.push_back(
          {{"name", name}, {"uuid", Uuid(4, s)}, {"instances", PartInstances(w, s, w.inactive)}});
      // Must equal the component's name above, the only tie between the two.
      instance["component"] = name;
      ++w.componentSubProducts;
    } else {
      json sub = {{"format", 1},
                  {"type", "VORProduct"},
                  {"uuid", Uuid(3, s)},
                  {"product",
                   {{"name", Numbered("S", s)},
                    {"uuid", Uuid(5, s)},
                    {"instances", PartInstances(w, s, w.inactive)}}}};
      // A few sub-products refer to a part outside their own structure.
      if (s % 20 == 3) {
        sub["links"] = json::array(
            {{{"name", "Catalog"}, {"type", "Reference"}, {"target", PartFile(1 % w.parts)}}});
        ++w.links;
      }
      if (!Write(folder / SubFile(s), sub, w, error)) return false;
      instance["reference"] = SubFile(s);
    }
    rootInstances.push_back(std::move(instance));
  }

  json root = {
      {"format", 1},
      {"type", "VORProduct"},
      {"uuid", Uuid(6, 0)},
      {"product",
       {{"name", "Root"},
        {"uuid", Uuid(7, 0)},
        {"instances", std::move(rootInstances)},
        {"components", std::move(components)}}},
      {"links",
       json::array({{{"name", "Frame"}, {"type", "Reference"}, {"target", PartFile(0)}}})}};
  ++w.links;
  return Write(w.root, root, w, error);
}
