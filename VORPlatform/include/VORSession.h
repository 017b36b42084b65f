// The host session: the ordered list of loaded documents. There is at most one
// session; it holds a reference on each of its documents. The session's late
// type is "VORSession".
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocument.h"
#include "VOREventSubscriber.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

#include <memory>

class VORSharedText;

// The session's document life events. The publisher is the session (the
// VORSession pointer); the notification is a VORDocumentNotification. Opening a
// document dispatches the initialisation event ("Created") once the document
// is in the session, with all documents opened with it; unloading dispatches
// the removal event ("Removed") while the document is still in the session.
class VOR_EXPORT VORIDocLifeEvents : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocLifeEvents)
  virtual VORCallbackEvent GetInitializeEventName() = 0;
  virtual VORCallbackEvent GetRemoveEventName() = 0;
  // Subscribes a callback object to both events (AddCallback on the session).
  virtual void Subscribe(VOREventSubscriber* subscriber, VORCallbackFunction onInitialize,
                         VORCallbackFunction onRemove, VORSubscriberData data = nullptr) = 0;
  // Removes what Subscribe added for that subscriber and data.
  virtual void Unsubscribe(VOREventSubscriber* subscriber, VORSubscriberData data = nullptr) = 0;
};
using VORIDocLifeEvents_var = VORVar<VORIDocLifeEvents>;

struct VORSessionIndex;

// The CAD session: its documents, editors, reporter and settings of loading.
class VOR_EXPORT VORSession : public VORIDocLifeEvents {
public:
  VOR_DECLARE_IID(VORSession)

  // The current session, or null when none was created.
  static VORSession* GetPtrSession();
  // Creates the session and makes it current; when one exists already it is
  // answered unchanged (one session per process).
  static VORSession* Create_Session(const VORUnicodeString& name);
  // Unloads every document and deletes the session (platform unload does it).
  static void Delete_Session();

  const char* IsA() const override { return "VORSession"; }
  const VORUnicodeString& GetName() const { return _name; }

  // The loaded documents, in the order they entered the session.
  const VORListPtrVORDocument& GetListOfDocuments() const { return _documents; }
  int GetDocumentCount() const { return _documents.Size(); }

  // Lookups (hashed). By real path of the storage name; by identifier string;
  // by file name (last path component, case counts) and UUID.
  VORDocument* FindByStorageName(const VORUnicodeString& realPath) const;
  VORDocument* FindByIdentifier(const VORUnicodeString& identifier) const;
  VORDocument* FindByFileNameAndUuid(const VORUnicodeString& fileName, const VORUuid& uuid) const;

  // Removes a document: dispatches the removal event, takes it out of the list,
  // rebinds the instances of other documents that placed it to stand-in
  // references, marks it null, drops its cached references and releases the
  // session's reference. E_INVALIDARG for a document of no session or of
  // another one.
  HRESULT UnloadDocument(VORDocument* document);
  // Unloads every document, last loaded first.
  void UnloadAll();

  // VORIDocLifeEvents
  VORCallbackEvent GetInitializeEventName() override { return "Created"; }
  VORCallbackEvent GetRemoveEventName() override { return "Removed"; }
  void Subscribe(VOREventSubscriber* subscriber, VORCallbackFunction onInitialize,
                 VORCallbackFunction onRemove, VORSubscriberData data = nullptr) override;
  void Unsubscribe(VOREventSubscriber* subscriber, VORSubscriberData data = nullptr) override;

  ~VORSession() override;

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORSession, VORIDocLifeEvents)

private:
  friend class VORDocumentLoader;
  friend class VORDocument;
  friend class VORDocumentServices;
  friend class VORSessionLinks;
  friend class VORDocumentModel;
  explicit VORSession(const VORUnicodeString& name);
  // Adds a document (taking a reference) and indexes it.
  void AddDocument(VORDocument* document);
  void Reindex(VORDocument* document, const VORUnicodeString& oldStorageName);
  void Index(VORDocument* document);
  // Indexes a document, indexed already, under one more target of its own.
  void IndexTarget(VORDocument* document, const VORSharedText& target);
  void Unindex(VORDocument* document);
  void DispatchCreated(VORDocument* document);

  VORUnicodeString _name;
  VORListPtrVORDocument _documents;
  std::unique_ptr<VORSessionIndex> _index;
  int _newDocuments = 0;
};
