/*
 * Writes JSON document files under a root folder and opens them through VORDocumentServices. Part,
 * Product and Drawing assemble a document's content, partly from the fragments that the static
 * helpers return, and pass it to Write, which fills in missing header keys and hands the text to
 * WriteText. References are written as given, with no check that the target exists, so a test can
 * write its files in any order.
 */
#include "VORWorkspace.h"

#include "VORDocumentServices.h"
#include "VORUuid.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
// The match is exact and case-sensitive; for any other extension the null result makes Write leave
// "type" out.
const char* TypeOfExtension(const std::string& extension) {
  if (extension == ".vorpart") return "VORPart";
  if (extension == ".vorproduct") return "VORProduct";
  if (extension == ".vordrawing") return "VORDrawing";
  if (extension == ".model") return "model";
  if (extension == ".catalog") return "catalog";
  return nullptr;
}
} // namespace

VORWorkspace::VORWorkspace(std::filesystem::path root) : _root(std::move(root)) {
  std::filesystem::create_directories(_root);
}

std::string VORWorkspace::Path(const std::string& relative) const {
  return (_root / relative).lexically_normal().string();
}

std::string VORWorkspace::WriteText(const std::string& relative, const std::string& text) {
  std::filesystem::path path = _root / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return Path(relative);
}

std::string VORWorkspace::Write(const std::string& relative, json content) {
  if (!content.contains("format")) content["format"] = 1;
  if (!content.contains("type"))
    if (const char* type = TypeOfExtension(std::filesystem::path(relative).extension().string()))
      content["type"] = type;
  // A uuid already in content is kept unchecked. A null one must be erased, since dump() would
  // otherwise write it out as null.
  if (!content.contains("uuid"))
    content["uuid"] = NewUuid();
  else if (content["uuid"].is_null())
    content.erase("uuid");
  return WriteText(relative, content.dump(2));
}

std::string VORWorkspace::Part(const std::string& name, json extra) {
  // A "product" in extra replaces the default whole, so its name is not filled in, unlike in
  // Product().
  if (!extra.contains("product")) extra["product"] = {{"name", name}};
  return Write(name + ".vorpart", std::move(extra));
}

std::string VORWorkspace::Product(const std::string& name, std::vector<json> instances,
                                  json extra) {
  // operator[] adds a null "product" when extra has none, and the first key assigned turns it into
  // an object. The reference points into extra, so it must not be used after the move below.
  json& product = extra["product"];
  if (!product.contains("name")) product["name"] = name;
  if (!instances.empty()) product["instances"] = std::move(instances);
  return Write(name + ".vorproduct", std::move(extra));
}

std::string VORWorkspace::Nested(const std::string& prefix, int levels, int copies,
                                 const std::string& leaf) {
  // Nested("L", 2, 3, "a.vorpart") writes L1 with a.vorpart placed three times and L2 with L1
  // placed three times: nine leaves from two files. The result "L2.vorproduct" is relative, ready
  // for Open(); with zero levels nothing is written and leaf comes back.
  std::string below = leaf;
  for (int level = 1; level <= levels; ++level) {
    std::vector<json> instances;
    for (int copy = 0; copy < copies; ++copy)
      instances.push_back(Instance("I" + std::to_string(copy) + ".1", below));
    const std::string name = prefix + std::to_string(level);
    Product(name, std::move(instances));
    below = name + ".vorproduct";
  }
  return below;
}

std::string VORWorkspace::Drawing(const std::string& name, std::vector<json> sheets, json extra) {
  // Replaces any "drawing" in extra; its other keys are kept.
  extra["drawing"] = {{"sheets", std::move(sheets)}};
  return Write(name + ".vordrawing", std::move(extra));
}

VORWorkspace::json VORWorkspace::Instance(const std::string& name, const std::string& reference) {
  return {{"name", name}, {"reference", reference}};
}

VORWorkspace::json VORWorkspace::Instance(const std::string& name, const std::string& reference,
                                          const std::array<double, 12>& position) {
  return {{"name", name}, {"reference", reference}, {"position", position}};
}

VORWorkspace::json VORWorkspace::ComponentInstance(const std::string& name,
                                                   const std::string& component) {
  return {{"name", name}, {"component", component}};
}

VORWorkspace::json VORWorkspace::Link(const std::string& name, const std::string& type,
                                      const std::string& target) {
  return {{"name", name}, {"type", type}, {"target", target}};
}

VORWorkspace::json VORWorkspace::Sheet(const std::string& name, std::vector<json> views) {
  json sheet = {{"name", name}, {"uuid", NewUuid()}};
  if (!views.empty()) sheet["views"] = std::move(views);
  return sheet;
}

VORWorkspace::json VORWorkspace::View(const std::string& name, std::vector<std::string> documents,
                                      std::vector<std::string> embedded) {
  json view = {{"name", name}};
  if (!documents.empty()) view["documents"] = std::move(documents);
  if (!embedded.empty()) view["embedded"] = std::move(embedded);
  return view;
}

std::array<double, 12> VORWorkspace::Translation(double x, double y, double z) {
  // Nine numbers of identity axes, then the offset: (5, 0, 0) ends in 5, 0, 0.
  return {1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z};
}

std::string VORWorkspace::NewUuid() {
  return VORUuid::Generate().UUID_to_chaine().str();
}

HRESULT VORWorkspace::TryOpen(const std::string& relative, VORDocument*& document) {
  return VORDocumentServices::Open(Path(relative), document);
}

VORDocument* VORWorkspace::Open(const std::string& relative) {
  VORDocument* document = nullptr;
  HRESULT hr = TryOpen(relative, document);
  // EXPECT lets the test run on, so callers must handle null. A success code other than S_OK fails
  // the test but still returns the document.
  EXPECT_EQ(hr, S_OK) << relative << ": " << VORDocumentServices::GetLastError().str();
  return SUCCEEDED(hr) ? document : nullptr;
}
