// The host's documents. A document is read from one JSON file (the extension
// tells its type; docs/document-format.md) and lives in the session until it is
// unloaded. Once unloaded it reports IsNull and answers its last state; handles
// to it stay valid.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORCallbackManager.h"
#include "VORDocId.h"
#include "VORLinkType.h"
#include "VORList.h"
#include "VOROmbWDocServices.h"
#include "VORResult.h"
#include "VORSessionChanges.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

#include <memory>
#include <string>
#include <vector>

class VORSession;
class VORPrdObject;
class VORDrwDrawing;
class VORDocumentModel;
struct VORPartGeometry;

// The host's dirty status of a document.
enum VOROmbDocDirtyStatus {
  VOROmbDocNotModified = 0,
  VOROmbDocModifiedBySynchro = 1, // modified when synchronised with others
  VOROmbDocDirtyThroughLinks = 2, // unchanged itself, a document it points at changed
  VOROmbDocModified = 3,
};

// One link of a document, as its file states it.
struct VOR_EXPORT VORDocLink {
  VORUnicodeString name;
  const VORLinkType* type = nullptr;
  // The real path of the target file (relative targets are resolved against
  // the document's folder).
  VORUnicodeString target;
  // The product of this document that owns the link (its root product or one of
  // its components), or null.
  VORPrdObject* owner = nullptr;
  // A contextual input whose identifier can be read only after it was asked to
  // resolve itself.
  bool deferred = false;
};

// A representation of a product: a name and the documents attached to it.
struct VOR_EXPORT VORPrdRepresentationData {
  VORUnicodeString name;
  VORListValVORUnicodeString documents; // real paths
};

// Offered by documents: removes the document from its session.
class VOR_EXPORT VORIUnload : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIUnload)
  virtual HRESULT Unload() = 0;
};
using VORIUnload_var = VORVar<VORIUnload>;

// The host's catalog test: 0 when type is the catalog document type
// ("catalog", exactly: late type names are case-sensitive), else 1.
VOR_EXPORT int VORIsCatalogType(const VORUnicodeString& type);

// A document of the session: storage name, late type, dirty and lock state,
// links, identifier, and its product or drawing root.
class VOR_EXPORT VORDocument : public VORIUnload {
public:
  VOR_DECLARE_IID(VORDocument)
  VORDocument(const VORDocument&) = delete;
  VORDocument& operator=(const VORDocument&) = delete;

  // The late type: "VORPart", "VORProduct", "VORDrawing", "VORRaster", "model",
  // "catalog", ... (all kinds of "VORDocument").
  const char* IsA() const override { return _type.c_str(); }
  VORUnicodeString GetType() const { return _type; }
  bool IsNull() const override { return _null; }

  // The real path of the document's file; empty for a new document not yet saved.
  const VORUnicodeString& StorageName() const { return _storageName; }
  // What the user sees: the storage name, or "<type> <n>" for a new document.
  VORUnicodeString DisplayName() const;
  VORUnicodeString displayName() const { return DisplayName(); }
  // True once the document has a file (opened from one or saved).
  bool IsSaved() const { return _saved; }

  // Modification state: the dirty status (0-3) and the modified-in-memory flag
  // are separate facts. SetDirty marks a modification: modified in memory,
  // status 3, and status 2 for every loaded document that points at this one
  // (directly or not) and was not modified itself.
  virtual unsigned char IsModifiedInMemory() const { return _modifiedInMemory ? 1 : 0; }
  void SetModifiedInMemory(bool modified) {
    _modifiedInMemory = modified;
    VORNoteSessionChange();
  }
  VOROmbDocDirtyStatus GetDirtyStatus() const { return _dirtyStatus; }
  void SetDirtyStatus(VOROmbDocDirtyStatus status) {
    _dirtyStatus = status;
    VORNoteSessionChange();
  }
  void SetDirty();
  // Back to unmodified (status 0, not modified in memory), as after a save.
  void ResetDirty();
  // Makes VORGetDocumentDirtyStatus fail for this document (as a host whose
  // document cannot tell its state does); tests.
  void SetDirtyStatusReadFailure(bool fail) {
    _dirtyStatusReadFails = fail;
    VORNoteSessionChange();
  }
  bool DirtyStatusReadFails() const { return _dirtyStatusReadFails; }

  // The oldest application version able to read the document's file, as the
  // file records it (VersionManagement::GetFirstVersion() when it records
  // none); empty for a new document. Saving sets the running version.
  const VORUnicodeString& GetMinimalVersion() const { return _minimalVersion; }
  // What the session read from the document's file (or wrote, at the last
  // save); not taken for a new document.
  const VORFileSnapshot& GetFileSnapshot() const { return _fileSnapshot; }

  // What a save changes of the document itself: saved and modification state,
  // the version its file records and what the session knows of the file. A
  // caller that puts the file of a save back as it was gives the document
  // back this state too, so that the session holds the edits again.
  struct SaveState {
    bool saved = false;
    bool modifiedInMemory = false;
    VOROmbDocDirtyStatus dirtyStatus = VOROmbDocNotModified;
    VORUnicodeString minimalVersion;
    VORFileSnapshot fileSnapshot;
  };
  SaveState GetSaveState() const {
    return {_saved, _modifiedInMemory, _dirtyStatus, _minimalVersion, _fileSnapshot};
  }
  void RestoreSaveState(const SaveState& state) {
    _saved = state.saved;
    _modifiedInMemory = state.modifiedInMemory;
    _dirtyStatus = state.dirtyStatus;
    _minimalVersion = state.minimalVersion;
    _fileSnapshot = state.fileSnapshot;
    VORNoteSessionChange();
  }

  // Locks: a document is locked while its lock count is above 0.
  void Lock() {
    ++_lockCount;
    VORNoteSessionChange();
  }
  // E_FAIL when the document is not locked.
  HRESULT Unlock();
  bool IsLocked() const { return _lockCount > 0; }
  int LockCount() const { return _lockCount; }

  bool DocReadOnly() const { return _readOnly; }
  // 1 makes the document read-only, 0 writable (the file is not touched).
  HRESULT SetReadOnly(int readOnly);

  // The UUID from the document's file. The document answers VORIUuid (by
  // query) only when its file has one.
  bool HasUuid() const { return !_uuid.IsNil(); }
  HRESULT GetUuid(VORUuid& uuid);

  // The document identifier (no reference added) and its environment.
  VORIDocId* GetDocId() const { return _docId.get(); }
  VORIDocEnvironment* GetDocEnvironment() const;

  // The loaded documents this document points at (instance references, links,
  // representations, documents shown in drawing views), each once, in that
  // order; and the loaded documents that point at this one, in session order.
  // mode is kept for the host's signature (1: direct pointing documents).
  VORListPtrVORDocument IsPointingAt() const;
  VORListPtrVORDocument IsPointedBy(int mode = 1) const;
  // What IsPointingAt answers, into a list that the caller keeps (emptied
  // first): a walk over many documents allocates nothing once it has room.
  void GetPointedDocuments(std::vector<VORDocument*>& documents) const;
  // The real paths of every file the document points at, loaded or not (the
  // same sources as IsPointingAt, then embedded files), each once.
  const VORListValVORUnicodeString& PointedFileNames() const;

  // The manager of the document's own events (no reference added), made on
  // first use; it lives as long as the document.
  VORCallbackManager* GetDefaultCallbackManager();

  // The session that holds the document (null once it is unloaded).
  VORSession* GetSession() const { return _session; }
  HRESULT Unload() override;

  // ---- Content ------------------------------------------------------------
  // The root product (parts and products; null for other types), the
  // components defined inside the document ("ASMPRODUCT" products that are not
  // its root), the links, the embedded (OLE) files (real paths) and, for a
  // drawing, its drawing root.
  VORPrdObject* GetRootProduct() const;
  const std::vector<VORPrdObject*>& GetComponents() const;
  VORPrdObject* FindComponent(const VORUnicodeString& name) const;
  const std::vector<VORDocLink>& GetLinks() const;
  const VORListValVORUnicodeString& GetEmbeddedFiles() const;
  VORDrwDrawing* GetDrawing() const;
  // The mechanical feature of a part ("MechanicalPart"), null for other types.
  VORBaseUnknown* GetMechanicalPart() const;
  // True for a product document that is a 2D layout ("layout2D" in its file).
  bool IsLayout2D() const;
  // The shapes of a part ("geometry" in its file), or null when it gives none.
  const VORPartGeometry* GetGeometry() const;

  ~VORDocument() override;

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  // The list that IsPointingAt and GetPointedDocuments copy, kept until the
  // session changes.
  const std::vector<VORDocument*>& PointedDocuments() const;

  friend class VORSession;
  friend class VORDocumentLoader;
  friend class VORDocumentWriter;
  friend class VORDocumentServices;
  friend class VORPrdObject;
  friend class VORDocumentModel;
  friend class VORSessionLinks;
  VORDocument(const std::string& type);

  std::string _type;
  VORUnicodeString _storageName;
  int _newNumber = 0;
  bool _saved = false;
  bool _null = false;
  bool _modifiedInMemory = false;
  VOROmbDocDirtyStatus _dirtyStatus = VOROmbDocNotModified;
  bool _dirtyStatusReadFails = false;
  int _lockCount = 0;
  bool _readOnly = false;
  VORUuid _uuid;
  VORIDocId_var _docId;
  VORSession* _session = nullptr;
  // Made from the model's pointed files when first asked after they were
  // computed (an opening that never asks makes no copy of every path).
  mutable VORListValVORUnicodeString _pointedFiles;
  mutable bool _pointedFilesStale = false;
  std::unique_ptr<VORDocumentModel> _model;
  VORCallbackManager_var _callbackManager;
  VORUnicodeString _minimalVersion;
  VORFileSnapshot _fileSnapshot;
};

// Host free functions on documents.
// 0 and the dirty status; E_FAIL (out left alone) for a null document or one
// made to fail (SetDirtyStatusReadFailure).
VOR_EXPORT HRESULT VORGetDocumentDirtyStatus(VORDocument& document, VOROmbDocDirtyStatus& status);
// A dirty status in words: "not modified", "modified by synchronisation",
// "dirty through links", "modified"; "unknown" for another value.
VOR_EXPORT const char* VORDirtyStatusName(int status);
VOR_EXPORT HRESULT VORLockDocument(VORDocument* document);
VOR_EXPORT HRESULT VORUnLockDocument(VORDocument* document);
