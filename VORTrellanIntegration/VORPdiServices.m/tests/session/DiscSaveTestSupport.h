// Sessions of small linked documents for the ordered disc save tests.
#pragma once

#include "VORDocument.h"
#include "VORPdjDiscSaveManager.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class DiscSaveTest : public VORTest {
protected:
  using json = nlohmann::json;

  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  // Writes name (its extension tells the type) pointing at targets through
  // links, in that order.
  std::string Doc(const std::string& name, const std::vector<std::string>& targets = {}) {
    json links = json::array();
    for (const std::string& target : targets)
      links.push_back(VORWorkspace::Link("L" + std::to_string(links.size()), "Reference", target));
    json content = json::object();
    if (!links.empty()) content["links"] = links;
    std::string stem = name.substr(0, name.find('.'));
    if (name.ends_with(".vorpart")) return Ws().Part(stem, content);
    if (name.ends_with(".vorproduct")) return Ws().Product(stem, {}, content);
    if (name.ends_with(".vordrawing"))
      return Ws().Drawing(stem, {VORWorkspace::Sheet("S")}, content);
    return Ws().Write(name, content);
  }
  VORDocument* Open(const std::string& name) {
    VORDocument* document = Ws().Open(name);
    _byName[name] = document;
    return document;
  }
  VORDocument* D(const std::string& name) { return _byName.at(name); }
  std::string NameOf(const VORDocument* document) const {
    for (const auto& [name, candidate] : _byName)
      if (candidate == document) return name;
    return "?";
  }
  std::vector<std::string> Names(const VORListPtrVORDocument& documents) const {
    std::vector<std::string> names;
    for (const VORDocument* document : documents)
      names.push_back(NameOf(document));
    return names;
  }
  // The names of the documents at these positions of an analysis.
  std::vector<std::string> At(const VORPdjDiscSaveAnalysis& analysis,
                              const VORRawCollint& positions) const {
    std::vector<std::string> names;
    for (int position : positions)
      names.push_back(NameOf(analysis.documents[position]));
    return names;
  }
  // The removed links as "from>to".
  std::vector<std::string> Removed(const VORPdjDiscSaveAnalysis& analysis) const {
    std::vector<std::string> links;
    for (int k = 1; k <= analysis.removedFrom.Size(); ++k)
      links.push_back(NameOf(analysis.documents[analysis.removedFrom[k]]) + ">" +
                      NameOf(analysis.documents[analysis.removedTo[k]]));
    return links;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The link targets a document file records, file names only.
  static std::vector<std::string> RecordedTargets(const std::string& path) {
    std::vector<std::string> targets;
    json content = json::parse(Read(path), nullptr, false);
    if (content.is_discarded() || !content.contains("links")) return targets;
    for (const json& link : content["links"])
      targets.push_back(VORGetFileName(link.value("target", std::string())).str());
    return targets;
  }
  // top.vorproduct pointing at a.vorpart and b.vorpart, the three opened and
  // stacked, a to be saved as a2.vorpart so that the product's new content
  // differs: the saves come in the order a (as a2), b, top. The files'
  // contents before the save.
  std::map<std::string, std::string> StackAProductAndTwoParts() {
    Doc("top.vorproduct", {"a.vorpart", "b.vorpart"});
    Doc("a.vorpart");
    Doc("b.vorpart");
    std::map<std::string, std::string> before;
    for (const char* name : {"top.vorproduct", "a.vorpart", "b.vorpart"}) {
      Open(name);
      before[name] = Read(Ws().Path(name));
    }
    EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(D("top.vorproduct"), 1), S_OK);
    EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(D("a.vorpart"), 1, Ws().Path("a2.vorpart")), S_OK);
    EXPECT_EQ(VORPdjDiscSaveManager::AddDoc(D("b.vorpart"), 1), S_OK);
    return before;
  }
  // Every entry of the workspace folder, names only, sorted.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Workspace()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::unique_ptr<VORWorkspace> _ws;
  // Does not own the documents.
  std::map<std::string, VORDocument*> _byName;
};
