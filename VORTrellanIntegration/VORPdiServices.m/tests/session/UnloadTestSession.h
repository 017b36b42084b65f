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
