/*
 * Reports for each document of the session whether it is modified and whether it can be unloaded,
 * then asks the same question of all of them together as one bunch. A single loop does the
 * per-document analysis and fills the bunch that the second half passes on. Text is printed as the
 * answers come, while JSON is gathered in one object and written once at the end. A failed
 * analysis of one document only marks its own entry; a failed bunch call also decides the exit
 * code.
 */
#include "Unloadable.h"

#include "Output.h"
#include "Pdm.h"
#include "Session.h"

#include "VORDocument.h"
#include "VORPdiIsModifiedDocUnloadable.h"
#include "VORPdiUnloadDocuments.h"
#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

std::string FileName(const VORDocument* document) {
  return VORGetFileName(document->StorageName()).str();
}

} // namespace

int RunUnloadable(const Options& options) {
  // Refused before the session starts, so a wrong format costs no loading.
  if (options.format == OutputFormat::Dot) {
    std::cerr << "vorpdi unloadable: --format dot is for the tree command\n";
    return kExitUsage;
  }
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  bool json = options.format == OutputFormat::Json;
  nlohmann::ordered_json out = JsonEnvelope();
  out["documents"] = nlohmann::ordered_json::array();

  VORListPtrVORDocument bunch;
  for (VORDocument* document : session.Documents()) {
    unsigned char modified = 0, unloadable = 0;
    HRESULT hr =
        VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(document, modified, unloadable);
    // Positions in these lists start at 1, so 0 means not found. A document that the session lists
    // twice is reported twice but enters the bunch once.
    if (bunch.Locate(document) == 0) bunch.Append(document);
    if (json) {
      nlohmann::ordered_json j;
      j["file"] = ShownPath(document->StorageName().str());
      j["path"] = document->StorageName().str();
      // On failure both flags are left out of the entry, so their initial zeros cannot be read as
      // an answer.
      if (FAILED(hr)) {
        j["error"] = "the analysis failed";
      } else {
        j["modified"] = modified != 0;
        j["unloadable"] = unloadable != 0;
      }
      out["documents"].push_back(std::move(j));
    } else if (FAILED(hr)) {
      std::cout << FileName(document) << ": the analysis failed\n";
    } else {
      std::cout << FileName(document) << ": " << (modified ? "modified" : "not modified") << ", "
                << (unloadable ? "unloadable" : "not unloadable") << "\n";
    }
  }

  unsigned char bunchUnloadable = 0;
  VORRawCollint statuses;
  VORListPtrVORDocument documents;
  HRESULT hr =
      VORPdiUnloadDocuments::IsBunchUnloadable(bunch, bunchUnloadable, statuses, documents);
  VORListValVORUnicodeString texts;
  VORPdiUnloadDocuments::ConstructErrorMsgForAllDocs(statuses, documents, texts);
  if (json) {
    nlohmann::ordered_json b;
    if (FAILED(hr)) b["error"] = "the bunch could not be built";
    b["unloadable"] = bunchUnloadable != 0;
    b["statuses"] = nlohmann::ordered_json::array();
    // The lists are parallel and 1-based: entry i of each describes the same document. The loop
    // ends with the shorter of the two, and a missing text becomes an empty string.
    for (int i = 1; i <= statuses.Size() && i <= documents.Size(); ++i) {
      nlohmann::ordered_json s;
      s["file"] = documents[i] ? ShownPath(documents[i]->StorageName().str()) : std::string();
      s["path"] = documents[i] ? documents[i]->StorageName().str() : std::string();
      s["status"] = statuses[i];
      s["bits"] = VORPdiUnloadDocuments::StatusNames(statuses[i]);
      s["text"] = i <= texts.Size() ? texts[i].str() : std::string();
      b["statuses"].push_back(std::move(s));
    }
    out["bunch"] = std::move(b);
    WriteJson(std::cout, out);
  } else {
    std::cout << "bunch of " << bunch.Size() << ": "
              << (FAILED(hr)        ? "could not be built"
                  : bunchUnloadable ? "unloadable"
                                    : "not unloadable")
              << "\n";
    for (int i = 1; i <= statuses.Size() && i <= documents.Size(); ++i) {
      std::cout << "  " << (documents[i] ? FileName(documents[i]) : std::string("?")) << "  status "
                << statuses[i];
      std::vector<std::string> names = VORPdiUnloadDocuments::StatusNames(statuses[i]);
      // Two names A and B come out as " (A, B)"; with no names, neither bracket is printed.
      for (std::size_t k = 0; k < names.size(); ++k)
        std::cout << (k ? ", " : " (") << names[k];
      if (!names.empty()) std::cout << ")";
      std::cout << "\n";
      if (i <= texts.Size()) std::cout << "    " << texts[i].str() << "\n";
    }
  }
  if (!session.Finish()) return kExitFailed;
  return FAILED(hr) ? kExitFailed : kExitOk;
}
