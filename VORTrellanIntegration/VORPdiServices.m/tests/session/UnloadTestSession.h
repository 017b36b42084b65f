// Small sessions of document files for the unload tests: parts, products that
// place them, documents linked to others, each opened and held by a handle so
// that a test can still ask an unloaded document whether it reports IsNull.
#pragma once

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORSession.h"
#include "VORTestFixture.h"

#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

// One document of a session that Build writes and opens.
struct UnloadFileSpec {
  UnloadFileSpec(const char* file, std::vector<std::string> places = {},
                 std::vector<std::string> links = {}, int status = 0, bool locked = false,
                 bool inMemory = false)
      : file(file), places(std::move(places)), links(std::move(links)), status(status),
        locked(locked), inMemory(inMemory) {}
  std::string file;
  std::vector<std::string> places; // instance references (products)
  std::vector<std::string> links;  // contextual links
  int status;                      // dirty status
  bool locked;
  bool inMemory; // unsaved modifications
};

class UnloadSessionTest : public VORTest {
protected:
  void TearDown() override {
    _held.clear();
    VORTest::TearDown();
  }

  // Writes a document file: name with its extension ("a.vorpart"), the
  // documents its instances place (products only) and the documents it links
  // to (contextual links).
  std::string Write(const std::string& file, std::initializer_list<std::string> places = {},
                    std::initializer_list<std::string> linksTo = {}) {
    nlohmann::json doc = {{"format", 1}, {"type", TypeOf(file)}};
    if (places.size()) {
      nlohmann::json instances = nlohmann::json::array();
      int n = 0;
      for (const std::string& target : places)
        instances.push_back({{"name", "I." + std::to_string(++n)}, {"reference", target}});
      doc["product"] = {{"instances", instances}};
    }
    if (linksTo.size()) {
      nlohmann::json links = nlohmann::json::array();
      int n = 0;
      for (const std::string& target : linksTo)
        links.push_back(
            {{"name", "L." + std::to_string(++n)}, {"type", "Contextual"}, {"target", target}});
      doc["links"] = links;
    }
    return WriteFile(file, doc.dump()).string();
  }

  // Writes the files, opens (and holds) them all, then leaves each in its
  // state. Links may point forward: every file exists before anything opens.
  template <class Spec> void Build(const std::vector<Spec>& files) {
    static_assert(std::is_base_of_v<UnloadFileSpec, Spec>);
    for (const UnloadFileSpec& spec : files) {
      nlohmann::json doc = {{"format", 1}, {"type", TypeOf(spec.file)}};
      if (!spec.places.empty()) {
        nlohmann::json instances = nlohmann::json::array();
        for (const std::string& target : spec.places)
          instances.push_back({{"name", target + ".1"}, {"reference", target}});
        doc["product"] = {{"instances", instances}};
      }
      if (!spec.links.empty()) {
        nlohmann::json links = nlohmann::json::array();
        for (const std::string& target : spec.links)
          links.push_back({{"name", "To " + target}, {"type", "Contextual"}, {"target", target}});
        doc["links"] = links;
      }
      WriteFile(spec.file, doc.dump());
    }
    for (const UnloadFileSpec& spec : files) {
      VORDocument* document = Loaded(spec.file);
      if (!document) document = Open(spec.file);
      ASSERT_NE(document, nullptr) << spec.file;
    }
    for (const UnloadFileSpec& spec : files) {
      VORDocument* document = Loaded(spec.file);
      document->SetDirtyStatus(static_cast<VOROmbDocDirtyStatus>(spec.status));
      document->SetModifiedInMemory(spec.inMemory);
      if (spec.locked) document->Lock();
    }
  }

  // Opens a written document (by its file name) and holds it.
  VORDocument* Open(const std::string& file) {
    VORDocument* document = nullptr;
    HRESULT hr = VORDocumentServices::Open((Workspace() / file).string(), document, 0);
    EXPECT_EQ(hr, S_OK) << file << ": " << VORDocumentServices::GetLastError().str();
    Hold(document);
    return document;
  }

  // The loaded document of a file (held), or null.
  VORDocument* Loaded(const std::string& file) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession((Workspace() / file).string(), document);
    Hold(document);
    return document;
  }

  void Hold(VORDocument* document) {
    if (document) _held[document] = VORBaseUnknown_var(document);
  }

  static bool IsGone(VORDocument* document) { return document && document->IsNull(); }

  static std::string TypeOf(const std::string& file) {
    static const std::map<std::string, std::string> types = {{"vorpart", "VORPart"},
                                                             {"vorproduct", "VORProduct"},
                                                             {"vordrawing", "VORDrawing"},
                                                             {"catalog", "catalog"},
                                                             {"model", "model"}};
    auto found = types.find(file.substr(file.rfind('.') + 1));
    return found == types.end() ? "" : found->second;
  }

private:
  std::map<VORDocument*, VORBaseUnknown_var> _held;
};
