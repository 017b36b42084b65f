// The session: opening loads what must come along, prohibition and load modes,
// unloading, life events, lookups and the pointing relations.
#include "VORBindParameters.h"
#include "VORDictionary.h"
#include "VORDocEnvManager.h"
#include "VORDocumentNotification.h"
#include "VORDocumentServices.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <vector>

namespace {

using json = nlohmann::json;

class SessionTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    // Built after the base SetUp has run, because it takes its folder from the base fixture's
    // Workspace().
    _ws = std::make_unique<VORWorkspace>(Workspace());
  }
  VORWorkspace& Ws() { return *_ws; }
  // Asked for anew on each call, since some tests delete the session or unload the platform and a
  // stored pointer would then be stale.
  VORSession* Session() { return VORSession::GetPtrSession(); }
  // Tells by the pointer alone whether a file is loaded: the result code is dropped and a failed
  // lookup leaves null.
  VORDocument* Loaded(const std::string& relative) {
    VORDocument* document = nullptr;
    VORDocumentServices::GetDocumentInSession(Ws().Path(relative), document);
    return document;
  }
  // Keeps the session's own order and drops the folders, so comparisons with this list also fix
  // the order in which documents were loaded. Without a session the list is empty.
  std::vector<std::string> SessionFiles() {
    std::vector<std::string> files;
    if (!Session()) return files;
    for (VORDocument* document : Session()->GetListOfDocuments())
      files.push_back(std::filesystem::path(document->StorageName().str()).filename().string());
    return files;
  }
  // top -> sub -> bracket (twice), top -> bracket; sub links to frame.
  void WriteAssembly() {
    // This only writes files; the session stays empty until a test opens one of them.
    Ws().Part("bracket");
    Ws().Part("frame");
    Ws().Product("sub",
                 {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                  VORWorkspace::Instance("B.2", "bracket.vorpart")},
                 {{"links", {VORWorkspace::Link("Ctx", "Contextual", "frame.vorpart")}}});
    Ws().Product("top", {VORWorkspace::Instance("S.1", "sub.vorproduct"),
                         VORWorkspace::Instance("B.3", "bracket.vorpart")});
  }
  std::unique_ptr<VORWorkspace> _ws;
};

// Gives the first instance with that name directly below the root, or null. The tests use the
// result unchecked, so the name must be one that the product file contains.
VORPrdObject* InstanceNamed(VORDocument* document, const char* name) {
  for (VORPrdObject* instance : document->GetRootProduct()->GetInstances())
    if (instance->GetName() == name) return instance;
  return nullptr;
}

TEST_F(SessionTest, OpeningAProductLoadsThePlacedDocumentsAndBindsTheInstances) {
  WriteAssembly();
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  // bracket is placed three times but loaded once. frame is missing because sub only links to it,
  // and links are not followed in the default load mode.
  EXPECT_EQ(SessionFiles(),
            (std::vector<std::string>{"top.vorproduct", "sub.vorproduct", "bracket.vorpart"}));
  VORDocument* sub = Loaded("sub.vorproduct");
  VORDocument* bracket = Loaded("bracket.vorpart");
  ASSERT_TRUE(sub && bracket);
  VORIProduct_var reference;
  ASSERT_EQ(InstanceNamed(top, "S.1")->GetReferenceProduct(reference), S_OK);
  // The reference is the very root product of the loaded sub document, not a copy, and through it
  // the owning document can be reached.
  EXPECT_TRUE(reference == PrdGiveDocRootProduct(sub));
  EXPECT_EQ(VORILinkableObject_var(reference)->GetDocument(), sub);
  EXPECT_TRUE(PrdGiveDocRootProduct(top)->IsReference());
  EXPECT_EQ(top->IsSaved(), true);
  // Opening again answers the loaded document.
  VORDocument* again = nullptr;
  // The path is spelled differently on purpose: "./" must be resolved before the lookup, or the
  // same file would be loaded twice and the count would be 4.
  ASSERT_EQ(VORDocumentServices::Open(Ws().Path("./top.vorproduct"), again), S_OK);
  EXPECT_EQ(again, top);
  EXPECT_EQ(Session()->GetDocumentCount(), 3);
  EXPECT_STREQ(Session()->IsA(), "VORSession");
}

TEST_F(SessionTest, ProhibitedLoadingKeepsComponentsUnloadedUntilTheyAreOpened) {
  WriteAssembly();
  VORBindParameters::ProhibitLoad();
  VORDocument* top = Ws().Open("top.vorproduct");
  // The prohibition is a global switch. It is lifted right after this one open, because the opens
  // further down are expected to load components again.
  VORBindParameters::ResetDefault();
  ASSERT_TRUE(top);
  EXPECT_EQ(SessionFiles(), std::vector<std::string>{"top.vorproduct"});
  VORPrdObject* instance = InstanceNamed(top, "B.3");
  VORIProduct_var reference;
  ASSERT_EQ(instance->GetReferenceProduct(reference), S_OK);
  // A stand-in reference: not linkable; its specification object chain ends at the file.
  EXPECT_FALSE(VORILinkableObject_var(reference));
  VORISpecObject_var spec(static_cast<VORIProduct*>(instance));
  // Climbs from father to father until there is none. Each round moves spec up one step, so after
  // the loop it holds the topmost object, whose name stands for the file.
  for (VORISpecObject_var father; spec->GetFather(father) == S_OK && father;)
    spec = father;
  _SEQUENCE_octet name;
  ASSERT_EQ(spec->GetName(name), S_OK);
  VORUnicodeString file;
  ASSERT_EQ(GetFileFromName_B(name, file), S_OK);
  EXPECT_EQ(file, Ws().Path("bracket.vorpart"));
  // The helper gives in one call the same path that the climb above found step by step.
  VORUnicodeString path;
  ASSERT_EQ(VORPrdReferencePath(static_cast<VORISpecObject*>(instance), path), S_OK);
  EXPECT_EQ(path, Ws().Path("bracket.vorpart"));

  // Opening the part binds the waiting instance to it.
  VORDocument* bracket = Ws().Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  ASSERT_EQ(instance->GetReferenceProduct(reference), S_OK);
  EXPECT_TRUE(reference == PrdGiveDocRootProduct(bracket));
  // Opening the product again without prohibition loads what is still missing.
  ASSERT_EQ(VORDocumentServices::Open(Ws().Path("top.vorproduct"), top), S_OK);
  // bracket now comes before sub because it was opened on its own first; the second open of top,
  // already loaded, only added sub.
  EXPECT_EQ(SessionFiles(),
            (std::vector<std::string>{"top.vorproduct", "bracket.vorpart", "sub.vorproduct"}));
}

TEST_F(SessionTest, InstancesThatTheFileKeepsUnloadedComeInTwoForms) {
  Ws().Part("bracket");
  Ws().Product("top", {{{"name", "P.1"}, {"reference", "bracket.vorpart"}, {"unloaded", "product"}},
                       {{"name", "Q.1"}, {"reference", "bracket.vorpart"}, {"unloaded", "path"}}});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  // No prohibition is set here: the entries in the file alone keep bracket from being loaded.
  EXPECT_EQ(Session()->GetDocumentCount(), 1);
  VORIProduct_var reference;
  ASSERT_EQ(InstanceNamed(top, "P.1")->GetReferenceProduct(reference), S_OK);
  EXPECT_FALSE(VORILinkableObject_var(reference));
  EXPECT_EQ(InstanceNamed(top, "Q.1")->GetReferenceProduct(reference), E_FAIL);
  // The handle still held P.1's reference before the failing call, so this also shows that a
  // failure clears it.
  EXPECT_FALSE(reference);
  VORUnicodeString path;
  ASSERT_EQ(VORPrdReferencePath(static_cast<VORISpecObject*>(InstanceNamed(top, "Q.1")), path),
            S_OK);
  EXPECT_EQ(path, Ws().Path("bracket.vorpart"));
  // Even with the part loaded they stay as the file says.
  ASSERT_TRUE(Ws().Open("bracket.vorpart"));
  // Unlike an instance left waiting by prohibited loading, one marked as unloaded in the file is
  // not bound when its part is opened.
  EXPECT_EQ(InstanceNamed(top, "Q.1")->GetReferenceProduct(reference), E_FAIL);
  ASSERT_EQ(InstanceNamed(top, "P.1")->GetReferenceProduct(reference), S_OK);
  EXPECT_FALSE(VORILinkableObject_var(reference));
}

TEST_F(SessionTest, LoadModeOneAlsoLoadsLinkTargetsAndCompletesALoadedDocument) {
  WriteAssembly();
  // gone.vorpart is never written, so the drawing has a link target that cannot be loaded.
  Ws().Write("plan.vordrawing",
             {{"links", {VORWorkspace::Link("Shows", "Drawing", "gone.vorpart")}}});
  VORDocument* sub = Ws().Open("sub.vorproduct");
  ASSERT_TRUE(sub);
  EXPECT_FALSE(Loaded("frame.vorpart"));
  VORStorageManager::SetLoadMode(1);
  VORDocument* again = nullptr;
  // sub is already in the session. Opening it under mode 1 answers the same object but still
  // follows its link, which brings in frame.
  ASSERT_EQ(VORDocumentServices::Open(sub->StorageName(), again), S_OK);
  EXPECT_EQ(again, sub);
  EXPECT_TRUE(Loaded("frame.vorpart"));
  // A missing link target is no error.
  EXPECT_TRUE(Ws().Open("plan.vordrawing"));
  // The mode is a global setting and not part of the session, so it is put back to the default
  // here.
  VORStorageManager::SetLoadMode(0);
}

// Counts how often the session asks a document's extensions to drop caches.
class ICacheProbe : public virtual VORBaseUnknown {
public:
  // The interface has no methods of its own. It exists so that a handle for it can be asked of a
  // document, which makes the dictionary create the CacheProbe.
  VOR_DECLARE_IID(ICacheProbe)
};
// A global counter, because the probe is created by the registered function and the test only gets
// an interface handle to it.
int gDropped = 0;
class CacheProbe : public VORExtension, public ICacheProbe {
public:
  explicit CacheProbe(VORBaseUnknown* object) : VORExtension(object) {}
  void DropCachedReferences() override { ++gDropped; }

protected:
  VOR_QUERY_OWN(VORExtension, ICacheProbe)
};

TEST_F(SessionTest, UnloadingRemovesTheDocumentMarksItNullAndUnbindsItsUsers) {
  WriteAssembly();
  // Registered before any document is asked for the interface; the function creates a probe for
  // the object it is given.
  VORDictionary::Register(
      "CacheProbe", 2, "VORDocument", ICacheProbe::IID(),
      [](VORBaseUnknown* o) -> VORBaseUnknown* { return new CacheProbe(o); }, nullptr, "Tests");
  gDropped = 0;
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORVar<VORDocument> bracket(Loaded("bracket.vorpart"));
  // Asked for before the unload, so that bracket already has an extension that can be told to drop
  // its caches when it goes.
  VORVar<ICacheProbe> probe(bracket.get());
  ASSERT_TRUE(probe);
  // Held across the unload to show that the root product becomes null together with its document,
  // and to compare it with the reference the instance gives later.
  VORIProduct_var root = PrdGiveDocRootProduct(bracket.get());
  ASSERT_EQ(bracket->GetSession(), Session());

  ASSERT_EQ(bracket->Unload(), S_OK);
  EXPECT_TRUE(bracket->IsNull());
  EXPECT_TRUE(root->IsNull());
  EXPECT_EQ(bracket->GetSession(), nullptr);
  EXPECT_EQ(gDropped, 1);
  EXPECT_EQ(SessionFiles(), (std::vector<std::string>{"top.vorproduct", "sub.vorproduct"}));
  EXPECT_FALSE(Loaded("bracket.vorpart"));
  // The instance that placed it now places an unloaded document.
  VORIProduct_var reference;
  ASSERT_EQ(InstanceNamed(top, "B.3")->GetReferenceProduct(reference), S_OK);
  EXPECT_FALSE(reference == root);
  EXPECT_FALSE(VORILinkableObject_var(reference));
  // top pointed at sub and bracket before; only sub is left.
  EXPECT_EQ(top->IsPointingAt().Size(), 1);
  // The document no longer belongs to the session, so a second unload is refused as an invalid
  // argument.
  EXPECT_EQ(Session()->UnloadDocument(bracket.get()), E_INVALIDARG);
  // The handles keep the unloaded document readable.
  EXPECT_EQ(bracket->StorageName(), Ws().Path("bracket.vorpart"));
}

TEST_F(SessionTest, LifeEventsAnnounceEveryOpenedAndRemovedDocument) {
  WriteAssembly();
  struct Recorder : VOREventSubscriber {
    std::vector<std::string> events;
  } recorder;
  // The session is created by hand here, so that the subscription is in place before the first
  // document is opened.
  VORSession* session = VORSession::Create_Session("events");
  VORIDocLifeEvents_var events(static_cast<VORIDocLifeEvents*>(session));
  ASSERT_TRUE(events);
  // Makes a callback for one word. The word is captured by value because the callback outlives
  // this call; the recorder is captured by reference and must live until Unsubscribe.
  auto record = [&](const char* what) {
    return [&recorder, what](VORCallbackEvent, void*, VORNotification* n, VORSubscriberData,
                             VORCallback) {
      // Callbacks receive the general notification type, and the document is only reachable
      // through the derived one. The file name can still be read when the removal is announced.
      auto* notification = dynamic_cast<VORDocumentNotification*>(n);
      recorder.events.push_back(
          std::string(what) + " " +
          std::filesystem::path(notification->GiveDocument()->StorageName().str())
              .filename()
              .string());
    };
  };
  events->Subscribe(&recorder, record("created"), record("removed"));
  ASSERT_TRUE(Ws().Open("sub.vorproduct"));
  ASSERT_EQ(Loaded("bracket.vorpart")->Unload(), S_OK);
  events->Unsubscribe(&recorder);
  // Opened after unsubscribing, so it must leave no entry in the list.
  ASSERT_TRUE(Ws().Open("frame.vorpart"));
  // The opened product is announced before the part that was loaded because of it.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"created sub.vorproduct", "created bracket.vorpart",
                                      "removed bracket.vorpart"}));
  EXPECT_STREQ(events->GetInitializeEventName(), "Created");
  EXPECT_STREQ(events->GetRemoveEventName(), "Removed");
}

TEST_F(SessionTest, PointingRelationsFollowTheLoadedDocumentsLinks) {
  WriteAssembly();
  Ws().Drawing("plan",
               {VORWorkspace::Sheet(
                   "S1", {VORWorkspace::View("Front", {"bracket.vorpart", "gone.vorpart"})})},
               {{"links", {VORWorkspace::Link("Ref", "Reference", "top.vorproduct")}}});
  ASSERT_TRUE(Ws().Open("top.vorproduct"));
  ASSERT_TRUE(Ws().Open("plan.vordrawing"));
  VORDocument* top = Loaded("top.vorproduct");
  VORDocument* sub = Loaded("sub.vorproduct");
  VORDocument* bracket = Loaded("bracket.vorpart");
  VORDocument* plan = Loaded("plan.vordrawing");
  // The order follows the instances in the file: S.1 places sub, then B.3 places bracket.
  EXPECT_EQ(top->IsPointingAt(), (VORListPtrVORDocument{sub, bracket}));
  // The drawing's own link to top comes before what its view shows. gone.vorpart is left out
  // because no such document is loaded.
  EXPECT_EQ(plan->IsPointingAt(), (VORListPtrVORDocument{top, bracket}));
  // frame is not loaded: sub points at bracket only.
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{bracket}));
  // sub places bracket twice but appears once. The users come in the order in which they were
  // loaded: top, sub, plan.
  EXPECT_EQ(bracket->IsPointedBy(1), (VORListPtrVORDocument{top, sub, plan}));
  EXPECT_EQ(top->IsPointedBy(1), (VORListPtrVORDocument{plan}));
  EXPECT_EQ(plan->IsPointedBy(1).Size(), 0);
  // File names are listed whether or not the file is loaded, so frame appears here although
  // IsPointingAt leaves it out. bracket is again listed once for two instances.
  EXPECT_EQ(sub->PointedFileNames(),
            (VORListValVORUnicodeString{Ws().Path("bracket.vorpart"), Ws().Path("frame.vorpart")}));

  // A modification makes every document above it dirty through its links.
  bracket->SetDirty();
  EXPECT_EQ(bracket->GetDirtyStatus(), VOROmbDocModified);
  EXPECT_TRUE(bracket->IsModifiedInMemory());
  for (VORDocument* document : {top, sub, plan}) {
    // Being dirty through links is a status of its own: the three documents have no change in
    // their own content, so they do not count as modified in memory.
    EXPECT_EQ(document->GetDirtyStatus(), VOROmbDocDirtyThroughLinks);
    EXPECT_FALSE(document->IsModifiedInMemory());
  }
}

TEST_F(SessionTest, DocumentsAreFoundByNameByIdentifierAndByFileNameAndUuid) {
  std::string uuid = VORWorkspace::NewUuid();
  // The two parts share a file name in different folders, so the name alone cannot tell them
  // apart; the known uuid can.
  Ws().Part("bracket", {{"uuid", uuid}});
  Ws().Part("other/bracket");
  VORIDocEnvironment_var fenwick = VORDocEnvManager::GetEnvironment("Fenwick");
  ASSERT_TRUE(fenwick);
  VORIDocId* id = nullptr;
  ASSERT_EQ(fenwick->CreateDocId(Ws().Path("bracket.vorpart"), "VORPart", id), S_OK);
  VORIDocId_var identifier = VORIDocId_var::Adopt(id);
  VORDocument* bracket = nullptr;
  ASSERT_EQ(VORDocumentServices::Open(identifier.get(), bracket), S_OK);
  ASSERT_TRUE(Ws().Open("other/bracket.vorpart"));
  // Both sides are pointers: the document keeps the very identifier object it was opened with.
  EXPECT_EQ(bracket->GetDocId(), identifier.get());
  EXPECT_EQ(bracket->GetDocEnvironment(), fenwick.get());

  VORDocument* found = nullptr;
  // The test writes no folder "x"; the step into it and back cancels out, leaving the path of the
  // loaded part.
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(
                Workspace().string() + "/x/../bracket.vorpart", found),
            S_OK);
  EXPECT_EQ(found, bracket);
  // A separate identifier object with the same location finds the document, so the lookup goes by
  // what the identifier says and not by its address.
  VORDocId same(nullptr, "TRELLAN://_TRLFILE_" + Ws().Path("bracket.vorpart") + "%VERS_1", "");
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(&same, found), S_OK);
  EXPECT_EQ(found, bracket);
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession("bracket.vorpart",
                                                      VORUuid(VORUnicodeString(uuid)), found),
            S_OK);
  EXPECT_EQ(found, bracket);
  // The uuid is right but the capital B is not: the file name must match in case too. The failure
  // also clears found, which still held bracket.
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession("Bracket.vorpart",
                                                      VORUuid(VORUnicodeString(uuid)), found),
            E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("gone.vorpart"), found), E_FAIL);
  // The document opened by path carries a File identifier: its real path.
  VORDocument* other = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("other/bracket.vorpart"), other),
            S_OK);
  VORUnicodeString text;
  other->GetDocId()->GetIdentifier(text);
  EXPECT_EQ(text, Ws().Path("other/bracket.vorpart"));
}

TEST_F(SessionTest, PlatformUnloadClosesTheSessionAndResetsTheSwitches) {
  WriteAssembly();
  // The handle keeps the document object alive through the platform unload, so that it can still
  // be asked whether it is null.
  VORVar<VORDocument> top(Ws().Open("top.vorproduct"));
  ASSERT_TRUE(top);
  // The three switches are moved away from their defaults first; otherwise the checks after the
  // unload would pass without any reset.
  VORBindParameters::ProhibitLoad();
  VORStorageManager::SetLoadMode(1);
  VORStartOpen();
  VORPlatformUnload();
  EXPECT_EQ(VORSession::GetPtrSession(), nullptr);
  EXPECT_TRUE(top->IsNull());
  EXPECT_FALSE(VORBindParameters::IsLoadProhibited());
  EXPECT_EQ(VORStorageManager::GetLoadMode(), 0);
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
  ASSERT_EQ(VORPlatformLoad(), S_OK);
}

// Each answer is asked before the next change: a pointed list kept from an
// earlier answer must follow loads, unloads, renames and new sessions.
TEST_F(SessionTest, PointedDocumentsFollowEveryChangeOfTheSession) {
  WriteAssembly();
  VORDocument* sub = Ws().Open("sub.vorproduct");
  ASSERT_TRUE(sub);
  VORDocument* bracket = Loaded("bracket.vorpart");
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{bracket}));
  VORDocument* frame = Ws().Open("frame.vorpart");
  ASSERT_TRUE(frame);
  // frame is listed after bracket although it is asked right after being opened: instances come
  // first, then the links of the product.
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{bracket, frame}));
  ASSERT_EQ(bracket->Unload(), S_OK);
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{frame}));
  // Saved under a new name, frame stays the document that sub points at.
  ASSERT_EQ(VORDocumentServices::SaveAs(frame, Ws().Path("frame2.vorpart"), "VORPart", 0), S_OK);
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{frame}));
  ASSERT_EQ(frame->Unload(), S_OK);
  EXPECT_EQ(sub->IsPointingAt().Size(), 0);
  // A document loaded again is a new object.
  VORDocument* again = Ws().Open("frame2.vorpart");
  ASSERT_TRUE(again);
  // SaveAs moved sub's link along to the new name, so opening frame2.vorpart satisfies it. A list
  // kept from before would still hold the unloaded object.
  EXPECT_EQ(sub->IsPointingAt(), (VORListPtrVORDocument{again}));

  // The documents fetched so far belong to the session deleted here, so everything below is looked
  // up again. The new session reads sub from its file, which was not saved after the rename.
  VORSession::Delete_Session();
  VORSession::Create_Session("second");
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORDocument* newSub = Loaded("sub.vorproduct");
  EXPECT_EQ(top->IsPointingAt(), (VORListPtrVORDocument{newSub, Loaded("bracket.vorpart")}));
  // sub's file still places frame.vorpart, which is not loaded.
  EXPECT_EQ(newSub->IsPointingAt(), (VORListPtrVORDocument{Loaded("bracket.vorpart")}));
}

TEST_F(SessionTest, NewDocumentsHaveNoFileUntilSaved) {
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORPart", part), S_OK);
  EXPECT_FALSE(part->IsSaved());
  EXPECT_TRUE(part->StorageName().IsEmpty());
  // With no file to take a name from, the document shows its type followed by a number.
  EXPECT_EQ(part->DisplayName(), "VORPart1");
  EXPECT_TRUE(PrdGiveDocRootProduct(part));
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("new.vorpart"), "VORPart", 0), S_OK);
  EXPECT_TRUE(part->IsSaved());
  // Saving keeps the same object and makes it findable by its new path.
  EXPECT_EQ(Loaded("new.vorpart"), part);
  VORDocument* none = nullptr;
  // An unknown type is an invalid argument, and no document is made for it.
  EXPECT_EQ(VORDocumentServices::New("VORNothing", none), E_INVALIDARG);
}

} // namespace
