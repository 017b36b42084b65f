// The host's document unloader: unloads a set of documents from the session
// in three steps, each of which reports what stands in the way to a reporter.
//
// 1. AnalyzeDocsToUnload checks the requested documents. A locked one is
//    refused. A document that stays loaded and points at a requested one
//    would keep a link to a file that is no longer loaded: that is accepted
//    only when the caller allows it.
// 2. AnalyzeDocsToRemove finds the documents that only the unloaded ones
//    needed (pointed at by them, directly or not, by no document that stays,
//    shown in no editor, not locked, not catalogs, not modified themselves)
//    and, when the caller asks, unloads them too. Modified ones are never
//    taken along: they stay loaded and are reported as warnings.
// 3. UnloadDocuments closes the editors that show the documents and unloads
//    them; it runs only after both analyses succeeded.
#pragma once

#include "VORExport.h"

#include "VORHashTabVORDocument.h"
#include "VORList.h"
#include "VORResult.h"

class VORDocument;
class VORIReporter;

// The catalog of the unloader's messages (keys below, each with the display
// name of the document as parameter 1, and the other document's as 2).
inline constexpr const char* VORDocumentsUnloaderCatalog = "VORDocumentsUnloader";

// The host's unloader: analyses a set of documents and unloads what can go.
class VOR_EXPORT VORDocumentsUnloader {
public:
  VORDocumentsUnloader() = default;
  VORDocumentsUnloader(const VORDocumentsUnloader&) = delete;
  VORDocumentsUnloader& operator=(const VORDocumentsUnloader&) = delete;

  // Takes the documents to unload (null entries and documents that already
  // left the session are ignored). Any earlier analysis is forgotten.
  HRESULT Initialize(const VORHashTabVORDocument& documents);

  // allowPointed 1 accepts documents that stay loaded and point at a
  // requested one (they keep links to files no longer loaded; see
  // GetPointingDocs). 0, or E_FAIL when a requested document is locked, or
  // pointed at while that is not allowed; each refusal is reported (errors
  // "Locked" and "UsedBy").
  HRESULT AnalyzeDocsToUnload(unsigned char& allowPointed, VORIReporter* reporter);
  // removeUnneeded 1 also unloads the documents that only the requested ones
  // needed (see GetDocsToRemove). 0; E_FAIL when called before a successful
  // AnalyzeDocsToUnload. Modified documents kept loaded are reported as
  // warnings ("KeptModified").
  HRESULT AnalyzeDocsToRemove(unsigned char& removeUnneeded, VORIReporter* reporter);
  // Unloads. E_FAIL (reported as "NotAnalyzed") unless both analyses
  // succeeded since Initialize; a document that cannot be unloaded is reported
  // ("UnloadFailed") and its code returned once the others are done.
  HRESULT UnloadDocuments(VORIReporter* reporter);

  // What the analyses found, in order.
  const VORListPtrVORDocument& GetDocsToUnload() const { return _toUnload; }
  const VORListPtrVORDocument& GetPointingDocs() const { return _pointing; }
  const VORListPtrVORDocument& GetDocsToRemove() const { return _toRemove; }

  // The documents that only leaving needed: pointed at by them (directly or
  // not), not among them, pointed at by no other loaded document, shown in no
  // editor, not locked, not a catalog (the catalog browser keeps those) and
  // not modified themselves (dirty status 0 or 2, not
  // modified in memory). Modified ones that would qualify otherwise go to kept.
  static void CollectUnneededDocs(const VORListPtrVORDocument& leaving,
                                  VORListPtrVORDocument& unneeded, VORListPtrVORDocument* kept);

private:
  VORListPtrVORDocument _requested;
  VORListPtrVORDocument _toUnload;
  VORListPtrVORDocument _pointing;
  VORListPtrVORDocument _toRemove;
  bool _unloadAnalyzed = false;
  bool _removeAnalyzed = false;
};
