// Children of documents and parts through their links and embedded objects,
// the re-open and context-resolution rules, link behaviour names, and the
// children cache of document items.
#include "VORBindParameters.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiDocumentLinks.h"
#include "VORPdiLinkBehavior.h"
#include "VORPdiStructureRoutines.h"
#include "VORPdiTrellanSettings.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

// Shared base of the tests here: starts a session per test and turns child lists and loaded
// documents into short strings, so that a failed comparison shows file names and link types.
class ChildrenFixture : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORSession::Create_Session("children");
  }

  std::string P(const std::string& relative) { return VORWorkspace(Workspace()).Path(relative); }

  VORDocument* Open(const std::string& relative) {
    return VORWorkspace(Workspace()).Open(relative);
  }

  bool IsLoaded(const std::string& relative) {
    VORDocument* document = nullptr;
    return SUCCEEDED(VORDocumentServices::GetDocumentInSession(P(relative), document));
  }

  // The loaded documents by file name, in session order.
  Entries SessionFiles() {
    Entries files;
    for (VORDocument* document : VORSession::GetPtrSession()->GetListOfDocuments())
      files.push_back(Name(document->StorageName()));
    return files;
  }

  // Cuts the workspace folder and its slash off the front, so "plan.vordrawing" remains of a path
  // in it. A path outside the folder comes back whole, which makes it visible in a failed
  // comparison.
  std::string Name(const VORUnicodeString& path) {
    std::string text = path.str(), root = Workspace().string() + "/";
    return text.starts_with(root) ? text.substr(root.size()) : text;
  }

  // "file|LinkType" per entry; a file that is not loaded is marked "~file".
  Entries Describe(const VORIDBChildrenInt_var& children) {
    Entries entries;
    // A null list describes as empty, so a test that must tell null from empty has to check the
    // handle itself.
    if (!children) return entries;
    for (int i = 1; i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      children->GetChild(i, child);
      const VORLinkType* type = children->GetLinkType(i);
      std::string name = child ? Name(child->GetRealFullName()) : "(null)";
      // An item can stand for a file without a loaded document. The mark lets the expected lists
      // state that listing a child did not load it.
      if (child && !child->GetDocument()) name = "~" + name;
      entries.push_back(name + "|" + (type ? type->GetName() : "(none)"));
    }
    return entries;
  }

  // Asks the document function directly with a null list, which the call fills in. Duplicates are
  // the caller's choice here, while ItemChildren goes through the item and its own rules.
  Entries DocChildren(VORDocument* document, int allowDuplicates) {
    VORIDBChildrenInt_var children;
    EXPECT_EQ(VORPdiGetChildren_Doc(document, children, allowDuplicates, 0), S_OK);
    return Describe(children);
  }

  // Goes through the document's item, where the context resolution, the skipped links and the
  // cache tested further down take effect.
  Entries ItemChildren(VORDocument* document) {
    VORIDBItemInt_var item(document);
    VORIDBChildrenInt_var children;
    EXPECT_TRUE(item);
    // EXPECT does not stop the helper, so a missing item must be kept from being called.
    if (item) {
      EXPECT_EQ(item->GetChildren(children), S_OK);
    }
    return Describe(children);
  }
};

// ---- Links to one file ----------------------------------------------------------

struct TwoLinksCase {
  const char* label;
  const char* firstType;
  const char* secondType;
  // Whether the target is opened before the document, and so whether its item comes from a loaded
  // document or from the file alone.
  bool targetLoaded;
  int allowDuplicates;
  int expected;
};

class TwoLinksTest : public ChildrenFixture, public ::testing::WithParamInterface<TwoLinksCase> {};

// Two links to one target with a link of the document to itself in between. With duplicates off,
// Design twice gives one entry, but Design and Contextual give two, because the link type is part
// of what makes an entry a duplicate.
TEST_P(TwoLinksTest, DuplicatesAreListedOncePerLinkTypeUnlessAllowed) {
  const TwoLinksCase& c = GetParam();
  WriteFile("target.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("doc.vorpart", std::string(R"({"format":1,"type":"VORPart","links":[
      {"name":"First","type":")") +
                               c.firstType + R"(","target":"target.vorpart"},
      {"name":"Self","type":"Reference","target":"doc.vorpart"},
      {"name":"Second","type":")" +
                               c.secondType + R"(","target":"target.vorpart"}]})");
  // Has to be opened before the document is analysed, so that the links meet a target that is
  // already in the session. Stays null for the unloaded cases.
  VORDocument* target = c.targetLoaded ? Open("target.vorpart") : nullptr;
  VORDocument* doc = Open("doc.vorpart");
  ASSERT_TRUE(doc);

  VORIDBChildrenInt_var children;
  ASSERT_EQ(VORPdiGetChildren_Doc(doc, children, c.allowDuplicates, 0), S_OK);
  ASSERT_TRUE(children);
  ASSERT_EQ(children->Size(), c.expected);
  EXPECT_EQ(children->GetLinkType(1)->GetName(), std::string(c.firstType));
  if (c.expected == 2) {
    EXPECT_EQ(children->GetLinkType(2)->GetName(), std::string(c.secondType));
  }
  // Every entry is the target's one item: the loaded document's, or the
  // item of the file when it is not loaded. The document itself never is.
  VORIDBItemInt_var expected;
  // For a loaded target the expected item is obtained independently of the list. Otherwise the
  // first entry serves as the measure for the others, and the path check in the loop ties it to
  // the right file.
  if (target)
    expected = VORIDBItemInt_var(target);
  else
    children->GetChild(1, expected);
  for (int i = 1; i <= children->Size(); ++i) {
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    EXPECT_TRUE(child == expected);
    EXPECT_EQ(child->GetRealFullName(), P("target.vorpart"));
    // Target is null in the unloaded cases, so this also checks that listing the children did not
    // load the file.
    EXPECT_EQ(child->GetDocument(), target);
  }
  EXPECT_EQ(children->Locate(VORIDBItemInt_var(doc)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Links, TwoLinksTest,
    ::testing::Values(TwoLinksCase{"SameTypeAllowed", "Design", "Design", true, 1, 2},
                      TwoLinksCase{"SameTypeOnce", "Design", "Design", true, 0, 1},
                      TwoLinksCase{"SameTypeUnloadedOnce", "Design", "Design", false, 0, 1},
                      TwoLinksCase{"SameTypeUnloadedAllowed", "Design", "Design", false, 1, 2},
                      TwoLinksCase{"TwoTypesAllowed", "Design", "Contextual", true, 1, 2},
                      TwoLinksCase{"TwoTypesNoDuplicates", "Design", "Contextual", false, 0, 2}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- The "Attribute" link of drawings ---------------------------------------------

TEST_F(ChildrenFixture, AttributeLinkOfDrawingsCountsOnlyWhenAttributeLinksAreSaved) {
  WriteFile("shown.vorpart", R"({"format":1,"type":"VORPart"})");
  // Both documents get the same two links to one file, so a difference between their lists can
  // come only from the document type and the setting.
  const char* links = R"("links":[{"name":"Attribute","type":"Attribute","target":"shown.vorpart"},
                                  {"name":"Other","type":"Reference","target":"shown.vorpart"}])";
  WriteFile("plan.vordrawing", std::string(R"({"format":1,"type":"VORDrawing",)") + links + "}");
  WriteFile("holder.vorpart", std::string(R"({"format":1,"type":"VORPart",)") + links + "}");
  VORDocument* plan = Open("plan.vordrawing");
  VORDocument* holder = Open("holder.vorpart");
  ASSERT_TRUE(plan && holder);

  struct Case {
    VORDocument* document;
    int saveAttributeLinks;
    Entries expected;
  } cases[] = {
      {plan, 0, {"~shown.vorpart|Reference"}},
      {plan, 1, {"~shown.vorpart|Attribute", "~shown.vorpart|Reference"}},
      {holder, 0, {"~shown.vorpart|Attribute", "~shown.vorpart|Reference"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.document->StorageName()) + " save " + std::to_string(c.saveAttributeLinks));
    // The setting is static and stays from one case to the next, so each case sets its own value.
    // The documents remain open throughout: the value has to be looked at when the children are
    // listed, not when the document is opened.
    VOREDBItemIntAdapter::SetSaveAttributeLinks(c.saveAttributeLinks);
    EXPECT_EQ(DocChildren(c.document, 1), c.expected);
  }
}

// ---- Embedded objects and owners ---------------------------------------------------

class EmbeddedTest : public ChildrenFixture, public ::testing::WithParamInterface<bool> {};

// The part links to the notes and also embeds them, embeds a file that was not written, and embeds
// a photo that no link mentions. Run with the improved link management on and off; only the list
// of owners differs.
TEST_P(EmbeddedTest, EmbeddedFilesFollowTheLinksAndOwnersStayInStep) {
  const bool improved = GetParam();
  // Set before the part is opened and its children are listed, so that both steps see the same
  // value.
  VORSetEnv("BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT", improved ? "YES" : "NO");
  WriteFile("notes.pdf", "%PDF");
  WriteFile("photo.png", "png");
  WriteFile("ctx.vorproduct", R"({"format":1,"type":"VORProduct"})");
  // The owner of the Ctx link names the part's own product, which is what the check of the second
  // owner relies on.
  WriteFile("part.vorpart", R"({"format":1,"type":"VORPart","product":{"name":"Bracket"},
    "links":[{"name":"Notes","type":"Reference","target":"notes.pdf"},
             {"name":"Ctx","type":"Contextual","target":"ctx.vorproduct","owner":"Bracket"}],
    "embedded":["notes.pdf","gone.pdf","photo.png"]})");
  VORDocument* part = Open("part.vorpart");
  ASSERT_TRUE(part);

  // Without duplicates the embedded notes are the linked notes; the embedded
  // file that is gone has no item.
  VORIDBChildrenInt_var children;
  VORListValVORBaseUnknown_var owners;
  ASSERT_EQ(VORPdiGetChildren_Doc(part, children, owners, 0, 0), S_OK);
  // Links come first in their own order and embedded files after them. Embedded files are listed
  // as references, and none of the targets is loaded.
  EXPECT_EQ(Describe(children), (Entries{"~notes.pdf|Reference", "~ctx.vorproduct|Contextual",
                                         "~photo.png|Reference"}));
  if (improved) {
    // One owner per child, at the same index, including a null where no product owns the link.
    // Leaving nulls out would shift the later owners against their children.
    ASSERT_EQ(owners.Size(), 3);
    EXPECT_FALSE(owners[1]); // owned by the document, not by a product
    EXPECT_TRUE(VORIProduct_var(owners[2].get()) == PrdGiveDocRootProduct(part));
    EXPECT_FALSE(owners[3]);
  } else {
    EXPECT_EQ(owners.Size(), 0);
  }

  // With duplicates the embedded notes make an entry of their own.
  children = nullptr;
  ASSERT_EQ(VORPdiGetChildren_Doc(part, children, 1, 0), S_OK);
  EXPECT_EQ(Describe(children), (Entries{"~notes.pdf|Reference", "~ctx.vorproduct|Contextual",
                                         "~notes.pdf|Reference", "~photo.png|Reference"}));
}

INSTANTIATE_TEST_SUITE_P(Links, EmbeddedTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "ImprovedLinkManagement" : "PlainLinks");
});

// A null document fails in the document, part, link and file type functions alike.
TEST_F(ChildrenFixture, NullDocumentAndNullListHandling) {
  VORIDBChildrenInt_var children;
  VORListValVORBaseUnknown_var owners;
  EXPECT_EQ(VORPdiGetChildren_Doc(nullptr, children, owners, 1, 0), E_FAIL);
  EXPECT_EQ(VORPdiGetChildren_Part(nullptr, children), E_FAIL);
  VORList<_SEQUENCE_octet> identifiers;
  VORListPtrVORLinkType types;
  EXPECT_EQ(VORPdiCollectDocumentLinks(nullptr, 0, identifiers, types, owners), E_FAIL);
  VORListValVORUnicodeString fileTypes;
  EXPECT_EQ(VORPdiGetPointedFileTypes(nullptr, fileTypes), E_FAIL);

  // Entries already in the caller's list stay; a null list is made.
  WriteFile("target.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("doc.vorpart", R"({"format":1,"type":"VORPart",
    "links":[{"name":"L","type":"Design","target":"target.vorpart"}]})");
  VORDocument* doc = Open("doc.vorpart");
  ASSERT_EQ(VORPdiGetChildren_Doc(doc, children, 1, 0), S_OK);
  // The second call gets the list the first one made and adds to it, hence the same link twice.
  // Callers that want a fresh result have to clear the handle first.
  ASSERT_EQ(VORPdiGetChildren_Doc(doc, children, 1, 0), S_OK);
  EXPECT_EQ(Describe(children), (Entries{"~target.vorpart|Design", "~target.vorpart|Design"}));
}

// ---- Re-open with all links ------------------------------------------------------

struct ReopenCase {
  // One document listed with or without a load scope. The children and the session are both
  // expected, because a re-open can load files without adding a child.
  const char* label;
  const char* document; // the file to open and analyse
  int loadMode;
  Entries children;
  Entries session; // after the analysis
};

class ReopenTest : public ChildrenFixture, public ::testing::WithParamInterface<ReopenCase> {};

// Inside a load scope a document is opened again when it has links that are not all loaded, which
// brings the targets into the session. Outside one the same document is only read: its children
// stay marked as not loaded and the session keeps its single file.
TEST_P(ReopenTest, DocumentWithLinksNotAllLoadedIsOpenedAgainInLoadScopes) {
  const ReopenCase& c = GetParam();
  WriteFile("frame.vorproduct", R"({"format":1,"type":"VORProduct"})");
  WriteFile("shaft.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("gear.vorpart", R"({"format":1,"type":"VORPart"})");
  // A part designed in the context of a product.
  WriteFile("incontext.vorpart", R"({"format":1,"type":"VORPart",
    "links":[{"name":"Ctx","type":"Contextual","target":"frame.vorproduct"}]})");
  // A part whose links account for every file it points at.
  WriteFile("plain.vorpart", R"({"format":1,"type":"VORPart",
    "links":[{"name":"Copy","type":"Design","target":"gear.vorpart"}]})");
  // A part with a contextual input that is known only once its target is
  // loaded: its links account for every file the host knows of.
  WriteFile("input.vorpart", R"({"format":1,"type":"VORPart",
    "links":[{"name":"Input","type":"Contextual","target":"gear.vorpart","deferred":true}]})");
  // A drawing whose attribute link is not collected while attribute links are
  // not saved: it points at a file that its collected links miss.
  WriteFile("plan.vordrawing", R"({"format":1,"type":"VORDrawing",
    "links":[{"name":"Attribute","type":"Attribute","target":"shaft.vorpart"}]})");
  // Needed for the drawing cases: with attribute links saved, the link would be collected and the
  // drawing would not be missing a target.
  VOREDBItemIntAdapter::SetSaveAttributeLinks(0);
  VORDocument* document = Open(c.document);
  ASSERT_TRUE(document);

  // The scope is opened only after the document, so whatever else appears in the session was
  // loaded by the listing and not by the first open.
  if (c.loadMode) VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  EXPECT_EQ(DocChildren(document, 0), c.children);
  if (c.loadMode) VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  // In AttributeLinkMissedReopens the child list is empty, yet shaft.vorpart is expected here: the
  // re-open loads the target although its link is still not collected. For InputStaysUnknown
  // nothing is loaded, since the deferred input gives no sign that something is missing.
  EXPECT_EQ(SessionFiles(), c.session);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ReopenTest,
    ::testing::Values(
        ReopenCase{"PartInContextOutsideScope",
                   "incontext.vorpart",
                   0,
                   {"~frame.vorproduct|Contextual"},
                   {"incontext.vorpart"}},
        ReopenCase{"PartInContextLoadsItsProduct",
                   "incontext.vorpart",
                   1,
                   {"frame.vorproduct|Contextual"},
                   {"incontext.vorpart", "frame.vorproduct"}},
        ReopenCase{
            "AllLinksKnown", "plain.vorpart", 1, {"~gear.vorpart|Design"}, {"plain.vorpart"}},
        ReopenCase{"InputStaysUnknown", "input.vorpart", 1, {}, {"input.vorpart"}},
        ReopenCase{
            "AttributeLinkMissedOutsideScope", "plan.vordrawing", 0, {}, {"plan.vordrawing"}},
        ReopenCase{"AttributeLinkMissedReopens",
                   "plan.vordrawing",
                   1,
                   {},
                   {"plan.vordrawing", "shaft.vorpart"}}),
    [](const auto& info) { return std::string(info.param.label); });

// a.vorpart is reached by an instance and by two links and still yields one "vorpart". The two pdf
// files likewise yield one "pdf", although neither is written to disk in this test.
TEST_F(ChildrenFixture, PointedFileTypesAreThoseOfValidLinkTargets) {
  WriteFile("a.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("doc.vorproduct", R"({"format":1,"type":"VORProduct",
    "product":{"instances":[{"name":"A.1","reference":"a.vorpart"}]},
    "links":[{"name":"Cat","type":"Reference","target":"tools.catalog"},
             {"name":"A","type":"Design","target":"a.vorpart"},
             {"name":"Again","type":"Reference","target":"a.vorpart"},
             {"name":"Notes","type":"Reference","target":"notes.pdf"}],
    "embedded":["sketch.pdf"]})");
  VORDocument* doc = Open("doc.vorproduct");
  ASSERT_TRUE(doc);
  // Starts with an entry to show that the function adds to the caller's list and does not replace
  // it.
  VORListValVORUnicodeString types{"kept"};
  ASSERT_EQ(VORPdiGetPointedFileTypes(doc, types), S_OK);
  // A catalog is no PDM document; each file counts once.
  EXPECT_EQ(types, VORListValVORUnicodeString({"kept", "vorpart", "pdf"}));
}

// ---- Parts: context resolution and skipped links ------------------------------------

struct ContextCase {
  const char* label;
  std::optional<int> loadContext; // nullopt: the option cannot be read
  // 1 lists the children inside a load scope. The context is resolved only when this and the
  // option are both on.
  int loadMode;
  const char* designLink; // value of LUM_VORPART_DESIGNLINK, or null
  Entries children;
};

// Each row after Resolved changes one condition, and each such change leaves the deferred input
// out of the list.
class PartContextTest : public ChildrenFixture,
                        public ::testing::WithParamInterface<ContextCase> {};

// Resolving the context loads the frame for a while, which reveals the input from skin.vorpart.
// Afterwards both appear as not loaded, because what was loaded for this purpose is unloaded again
// before the list is returned.
TEST_P(PartContextTest, ContextIsResolvedAndUnloadedAgain) {
  const ContextCase& c = GetParam();
  if (c.designLink) VORSetEnv("LUM_VORPART_DESIGNLINK", c.designLink);
  // An option that cannot be read is simulated by making the setting fail, and must act like the
  // option switched off.
  if (c.loadContext)
    VORPdiTrellanSettings::SetValue(VORPdiTrellanSettings::kLoadContext, *c.loadContext);
  else
    VORPdiTrellanSettings::SetFailing(VORPdiTrellanSettings::kLoadContext, true);

  WriteFile("frame.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("skin.vorpart", R"({"format":1,"type":"VORPart"})");
  // The part knows its context; the input taken from the context is known
  // only once the context is resolved.
  WriteFile("rib.vorpart", R"({"format":1,"type":"VORPart","links":[
    {"name":"Ctx","type":"Contextual","target":"frame.vorpart"},
    {"name":"Input","type":"Contextual","target":"skin.vorpart","deferred":true}]})");
  VORDocument* rib = Open("rib.vorpart");
  ASSERT_TRUE(rib);

  if (c.loadMode) VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  // Asked through the item, since this is the path that resolves the context of a part.
  EXPECT_EQ(ItemChildren(rib), c.children);
  if (c.loadMode) VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  // The session is as it was, and no grouped open or load ban is left.
  EXPECT_EQ(SessionFiles(), Entries{"rib.vorpart"});
  // Resolving has to leave the global state balanced: a load ban or a grouped open that stayed on
  // would affect later opens in the same process. E_FAIL is the answer for no grouped open under
  // way.
  EXPECT_FALSE(VORBindParameters::IsLoadProhibited());
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartContextTest,
    ::testing::Values(
        ContextCase{
            "Resolved", 1, 1, nullptr, {"~frame.vorpart|Contextual", "~skin.vorpart|Contextual"}},
        ContextCase{"OptionOff", 0, 1, nullptr, {"~frame.vorpart|Contextual"}},
        ContextCase{"OptionUnreadable", std::nullopt, 1, nullptr, {"~frame.vorpart|Contextual"}},
        ContextCase{"OutsideLoadScope", 1, 0, nullptr, {"~frame.vorpart|Contextual"}},
        ContextCase{"DesignLinksSkipped", 1, 1, "no", {"~frame.vorpart|Contextual"}}),
    [](const auto& info) { return std::string(info.param.label); });

struct SkipCase {
  const char* label;
  // Environment variable that is set to "No" for the case; null leaves the environment alone and
  // lists everything.
  const char* variable;
  Entries children;
};

class PartSkipTest : public ChildrenFixture, public ::testing::WithParamInterface<SkipCase> {};

// The choice depends on link type and target type together: switching off contextual links drops
// the product but keeps skin.vorpart, which is contextual too but a part. Switching off design
// links drops only the master.
TEST_P(PartSkipTest, ContextualProductsAndDesignPartsCanBeLeftOut) {
  const SkipCase& c = GetParam();
  // Written "No" here and "no" in PartContextTest, so both spellings have to switch the links off.
  if (c.variable) VORSetEnv(c.variable, "No");
  WriteFile("frame.vorproduct", R"({"format":1,"type":"VORProduct"})");
  WriteFile("master.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("skin.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("rib.vorpart", R"({"format":1,"type":"VORPart","links":[
    {"name":"Ctx","type":"Contextual","target":"frame.vorproduct"},
    {"name":"Copy","type":"Design","target":"master.vorpart"},
    {"name":"Skin","type":"Contextual","target":"skin.vorpart"}]})");
  VORDocument* rib = Open("rib.vorpart");
  ASSERT_TRUE(rib);
  EXPECT_EQ(ItemChildren(rib), c.children);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, PartSkipTest,
    ::testing::Values(SkipCase{"Everything",
                               nullptr,
                               {"~frame.vorproduct|Contextual", "~master.vorpart|Design",
                                "~skin.vorpart|Contextual"}},
                      SkipCase{"NoContextualProduct",
                               "LUM_VORPART_CONTEXTUALLINK",
                               {"~master.vorpart|Design", "~skin.vorpart|Contextual"}},
                      SkipCase{"NoDesignPart",
                               "LUM_VORPART_DESIGNLINK",
                               {"~frame.vorproduct|Contextual", "~skin.vorpart|Contextual"}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Link behaviours ---------------------------------------------------------------

TEST_F(ChildrenFixture, EveryLinkTypeHasItsBehaviourName) {
  // A null type and the types without a behaviour of their own, here Attribute and Import, share
  // the name used for references. A new type needs a decision whether it joins them or gets its
  // own name.
  const std::pair<const VORLinkType*, const char*> cases[] = {
      {nullptr, "TDM_VOR_REF_LNK"},
      {VORLinkTypeServices::GetReference(), "TDM_VOR_REF_LNK"},
      {VORLinkTypeServices::GetProduct(), "TDM_VOR_PRODUCT_LNK"},
      {VORLinkTypeServices::GetIsComposedOf(), "TDM_BRASK_COMPOSEDOF"},
      {VORLinkTypeServices::GetDesign(), "TDM_VOR_DESIGN_LNK"},
      {VORLinkTypeServices::GetByName("DesignTable"), "TDM_VOR_DESIGNTABLE_LNK"},
      {VORLinkTypeServices::GetByName("RuleBase"), "TDM_VOR_RULEBASE_LNK"},
      {VORLinkTypeServices::GetDownstream(), "TDM_VOR_DNSTR_LNK"},
      {VORLinkTypeServices::GetContextual(), "TDM_VOR_CONTXT_LNK"},
      {VORLinkTypeServices::GetByName("Result"), "TDM_VOR_RESULT_LNK"},
      {VORLinkTypeServices::GetByName("Attribute"), "TDM_VOR_REF_LNK"},
      {VORLinkTypeServices::GetByName("Import"), "TDM_VOR_REF_LNK"},
  };
  for (const auto& [type, expected] : cases) {
    // Filled beforehand, so a type for which the function wrote nothing would show up as "left" in
    // the comparison.
    VORUnicodeString name = "left";
    EXPECT_EQ(VORPdiGetLinkBehaviorNameFromType(type, name), S_OK);
    EXPECT_EQ(name, expected) << (type ? type->GetName() : "null");
  }
}

// ---- The children cache of document items ---------------------------------------------

TEST_F(ChildrenFixture, DocumentItemsComputeOncePerLoadScopeAndNeverListThemselves) {
  VOREDBItemIntAdapter::SetExposeModeSheet(0);
  WriteFile("target.vorpart", R"({"format":1,"type":"VORPart"})");
  const char* links = R"("links":[{"name":"Self","type":"Reference","target":"SELF"},
                                  {"name":"T","type":"Design","target":"target.vorpart"}])";
  // Writes a document of the given type whose first link points at the document itself, then opens
  // it.
  auto write = [&](const std::string& file, const char* type) {
    std::string text = std::string(R"({"format":1,"type":")") + type + "\"," + links + "}";
    // Puts the file's own name in place of the four letters SELF. The link's name is spelled
    // "Self" and is therefore not touched by the search.
    text.replace(text.find("SELF"), 4, file);
    WriteFile(file, text);
    return Open(file);
  };
  // A part, a model and a drawing get the same links, so that caching and the exclusion of the
  // document itself are checked for three document types.
  VORDocument* documents[] = {write("part.vorpart", "VORPart"), write("other.model", "model"),
                              write("plan.vordrawing", "VORDrawing")};
  for (VORDocument* document : documents) {
    ASSERT_TRUE(document);
    SCOPED_TRACE(Name(document->StorageName()));
    VORIDBItemInt_var item(document);
    ASSERT_TRUE(item);

    // Outside a load scope every call computes a new list.
    VORIDBChildrenInt_var first, second;
    ASSERT_EQ(item->GetChildren(first), S_OK);
    ASSERT_EQ(item->GetChildren(second), S_OK);
    // Compares the lists by identity, not content. Both handles are still held, so the second list
    // cannot have taken over the address of a released first one.
    EXPECT_FALSE(first == second);
    EXPECT_EQ(Describe(first), Entries{"~target.vorpart|Design"});
    EXPECT_EQ(first->Locate(item), 0);

    // Inside one scope the list is computed once; a new scope computes again.
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    VORIDBChildrenInt_var inScope, again;
    ASSERT_EQ(item->GetChildren(inScope), S_OK);
    ASSERT_EQ(item->GetChildren(again), S_OK);
    // Within a scope the second call must return the very same list. Callers therefore share it,
    // and a change made through one handle is seen through the other.
    EXPECT_TRUE(inScope == again);
    EXPECT_EQ(inScope->Locate(item), 0);
    // Ending the scope and starting a new one is what makes the cached list stale. Nothing in the
    // document changed in between, so a new list here can only come from the change of scope.
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    VORIDBChildrenInt_var nextScope;
    ASSERT_EQ(item->GetChildren(nextScope), S_OK);
    // inScope is still held here, which keeps the old list alive and makes the comparison of
    // identities meaningful.
    EXPECT_FALSE(nextScope == inScope);
    EXPECT_EQ(Describe(nextScope), Entries{"~target.vorpart|Design"});
    // The mode is static, so it is switched off before the next document, whose first two calls
    // must run outside a scope.
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  }
}

} // namespace
