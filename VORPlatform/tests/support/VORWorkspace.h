// Small sessions of document files for tests. A workspace writes document
// files under a folder (the fixture's Workspace()), filling in "format" and
// "type" from the extension, and opens them in the stand-in session.
//
//   VORWorkspace ws(Workspace());
//   ws.Part("bracket");                                       // bracket.vorpart
//   ws.Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart")});
//   VORDocument* top = ws.Open("top.vorproduct");
#pragma once

#include "VORDocument.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class VORWorkspace {
public:
  using json = nlohmann::json;

  explicit VORWorkspace(std::filesystem::path root);

  const std::filesystem::path& Root() const { return _root; }
  // The absolute path of a file of the workspace.
  std::string Path(const std::string& relative) const;

  // Writes a document file. "format" (1) and "type" (from the extension) are
  // added when content lacks them, and a fresh "uuid" unless content has one
  // (give "uuid": null to write none). Answers the file's path.
  std::string Write(const std::string& relative, json content = json::object());
  // Writes any text as is.
  std::string WriteText(const std::string& relative, const std::string& text);

  // name.vorpart, with a root product named name.
  std::string Part(const std::string& name, json extra = json::object());
  // name.vorproduct with these instances (Instance(), ComponentInstance()).
  std::string Product(const std::string& name, std::vector<json> instances = {},
                      json extra = json::object());
  // prefix1.vorproduct ... prefixN.vorproduct for N levels, each placing the
  // level below (the first: leaf, a file name) `copies` times; the name of the
  // top level's file.
  std::string Nested(const std::string& prefix, int levels, int copies, const std::string& leaf);
  // name.vordrawing with these sheets (Sheet()).
  std::string Drawing(const std::string& name, std::vector<json> sheets,
                      json extra = json::object());

  static json Instance(const std::string& name, const std::string& reference);
  static json Instance(const std::string& name, const std::string& reference,
                       const std::array<double, 12>& position);
  static json ComponentInstance(const std::string& name, const std::string& component);
  static json Link(const std::string& name, const std::string& type, const std::string& target);
  static json Sheet(const std::string& name, std::vector<json> views = {});
  static json View(const std::string& name, std::vector<std::string> documents,
                   std::vector<std::string> embedded = {});
  // A translation by (x, y, z).
  static std::array<double, 12> Translation(double x, double y, double z);
  static std::string NewUuid();

  // Opens a file of the workspace; null (and a test failure naming the error)
  // when it cannot be opened.
  VORDocument* Open(const std::string& relative);
  // Opens without failing the test: the result and the document.
  HRESULT TryOpen(const std::string& relative, VORDocument*& document);

private:
  std::filesystem::path _root;
};
