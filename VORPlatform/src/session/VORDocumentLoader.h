// Private to the platform: reading document files into documents, and the
// all-or-nothing open that brings them into the session.
#pragma once

#include "VORDocId.h"
#include "VORDocument.h"
#include "VORResult.h"
#include "VORSession.h"
#include "VORSharedText.h"

#include <cstdint>
#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The real paths of the target texts met in one folder. The slots, the
// entries and the texts are each kept in one contiguous block: a table of
// nodes spreads them over the whole heap, and a million lookups among the
// 19 001 files of one folder then missed the caches on nearly every one.
class VORPathTable {
public:
  // The real path of text, or null when it was not added.
  const VORSharedText* Find(std::string_view text) const;
  // Adds a text that Find does not know.
  void Add(std::string_view text, const VORSharedText& real);

private:
  struct Entry {
    std::size_t offset; // of the text in _texts
    std::size_t length;
    std::size_t hash;
    VORSharedText real;
  };
  std::string_view TextOf(const Entry& entry) const {
    return std::string_view(_texts).substr(entry.offset, entry.length);
  }
  struct Slot {
    std::uint32_t entry; // the entry's position + 1; 0 for a free slot
    std::uint32_t hash;  // low bits of the entry's hash
  };
  std::size_t SlotOf(std::size_t hash, std::string_view text) const;
  std::string _texts; // every text added, one after the other
  std::vector<Entry> _entries;
  std::vector<Slot> _slots; // a power of two, at most half full
};

// Real paths of target texts, by the folder they are relative to. Every
// instance placing a file met through the cache shares its text.
using VORPathCache = std::unordered_map<VORUnicodeString, VORPathTable>;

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
  // A document as the cycle check walks it and the binding places it: a
  // staged file, or a loaded document that a loaded instance places.
  struct File {
    VORDocument* document;
    VORPrdObject* root;
    int walk; // the cycle check's mark
  };
  // The staged file an instance places, or null: the note on the path text
  // that the instances placing one file share, else the staged file of the
  // path (then noted on the text).
  File* StagedFor(const VORPrdObject* instance);
  void Note(const VORPrdObject* instance, File* staged);
  void ClearNotes();
  void CheckCycles();
  void Commit(VORDocument* opened, VORIDocId* identifier, bool readOnly);
  // Binds the instances of document to the root products that find(path,
  // instances) gives for the files they place (null: unloaded).
  template <class Find> static void BindInstances(VORDocument* document, Find find);
  // Bind for the documents of a commit, while the staged files are known.
  void BindCommitted(VORDocument* document);
  void Discard();

  VORSession* _session;
  bool _prohibit;
  int _loadMode;
  std::deque<File> _files; // the staged files, in the order of _order
  std::unordered_map<VORUnicodeString, File*> _staged;
  std::unordered_map<const VORDocument*, File> _loadedFiles;
  // The texts that carry a note of this loader, cleared when it commits or
  // discards what it staged.
  std::vector<VORSharedText> _noted;
  std::vector<VORDocument*> _order;
  VORPathCache _pathCache;
};
