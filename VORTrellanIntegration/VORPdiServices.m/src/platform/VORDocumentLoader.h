// Private to the platform: reading document files into documents, and the
// all-or-nothing open that brings them into the session.
#pragma once

#include "VORDocId.h"
#include "VORDocument.h"
#include "VORResult.h"
#include "VORSession.h"
#include "VORSharedText.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Real paths of target texts, by the folder they are relative to. Every
// instance placing a file met through the cache shares its text.
using VORPathCache =
    std::unordered_map<VORUnicodeString, std::unordered_map<std::string, VORSharedText>>;

// A problem in a file: "<file>: <field>: <problem>".
struct VORReadError {
  std::string message;
};

class VORDocumentLoader {
public:
  explicit VORDocumentLoader(VORSession* session);
  ~VORDocumentLoader();

  // Opens the file at a real path (and whatever must come with it), or
  // completes a loaded document's loading under the current load mode. 0 and
  // the document; on failure the session is unchanged and error says why.
  HRESULT Open(const VORUnicodeString& realPath, VORIDocId* identifier, bool readOnly,
               VORDocument*& document, std::string& error);
  HRESULT Complete(VORDocument* document, std::string& error);

  // Reads one file into a new document that belongs to no session. Throws
  // VORReadError.
  static VORDocument* Read(const VORUnicodeString& realPath, VORPathCache* pathCache);
  // The UUID recorded in a document file, read without building a document.
  static bool ReadUuid(const VORUnicodeString& realPath, VORUuid& uuid);
  // Fills a model of a new, empty document.
  static void InitialiseNew(VORDocument* document, const VORUnicodeString& name);
  // Binds the instances of a document in the session to the loaded documents
  // they place, or to stand-in references (no loading).
  static void Bind(VORSession* session, VORDocument* document);

private:
  class Reader;
  // A file to load with the document that needs it, and the instance whose
  // reference names it (null for a target). The path is the document's own
  // text, which stays while the document is staged.
  struct Dependency {
    const VORUnicodeString* path;
    const VORDocument* document;
    const VORPrdObject* instance;
  };
  // The field that names a dependency ("<file>: product.instances[2].reference"),
  // spelled out only when a problem is reported.
  static std::string From(const Dependency& dependency);
  VORDocument* Stage(const VORUnicodeString& realPath, const std::string& from);
  VORDocument* StageOne(const VORUnicodeString& realPath, const Dependency* needed,
                        const std::string* from);
  // Stages what a document needs, and what that needs, and so on.
  void StageDependencies(VORDocument* document);
  std::vector<Dependency> Dependencies(VORDocument* document) const;
  // The staged document of the file an instance places, or null: the note on
  // the path text that the instances placing one file share, else the staged
  // document of the path (then noted on the text).
  VORDocument* StagedFor(const VORPrdObject* instance);
  void Note(const VORPrdObject* instance, VORDocument* staged);
  void ClearNotes();
  void CheckCycles();
  void Commit(VORDocument* opened, VORIDocId* identifier, bool readOnly);
  // Binds the instances of document to the documents that find(path,
  // instances) gives for the files they place (null: unloaded).
  template <class Find> static void BindInstances(VORDocument* document, Find find);
  // Bind for the documents of a commit, while the staged files are known.
  void BindCommitted(VORDocument* document);
  void Discard();

  VORSession* _session;
  bool _prohibit;
  int _loadMode;
  std::unordered_map<VORUnicodeString, VORDocument*> _staged;
  // The texts that carry a note of this loader, cleared when it commits or
  // discards what it staged.
  std::vector<VORSharedText> _noted;
  std::vector<VORDocument*> _order;
  VORPathCache _pathCache;
};
