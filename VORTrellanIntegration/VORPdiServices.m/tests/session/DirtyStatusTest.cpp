// Dirty status with its two thresholds, the mapping-dirty services, and the
// preview timestamps of products against their components' files.
#include "VORIDBChildrenInt.h"
#include "VORIDBItemInt.h"
#include "VORIDBProperty.h"
#include "VORPdiIsDirty.h"
#include "VORPdmVault.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <map>
#include <string>
#include <vector>

namespace {

class DirtyStatusTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
  }
  std::unique_ptr<VORWorkspace> ws;
};

TEST_F(DirtyStatusTest, EachStatusAgainstBothThresholds) {
  // VORPdiIsDirty reports 1 only in the VOROmbDocModified row, while VORPdiIsDirtyForSave already
  // does so from VOROmbDocModifiedBySynchro on. VOROmbDocDirtyThroughLinks, for example, expects 0
  // from the first function and 1 from the second.
  struct Case {
    VOROmbDocDirtyStatus status;
    int dirty, dirtyForSave;
  } cases[] = {{VOROmbDocNotModified, 0, 0},
               {VOROmbDocModifiedBySynchro, 0, 1},
               {VOROmbDocDirtyThroughLinks, 0, 1},
               {VOROmbDocModified, 1, 1}};
  ws->Part("bracket");
  VORDocument* bracket = ws->Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  for (const Case& c : cases) {
    bracket->SetDirtyStatus(c.status);
    // Starting at -1, which neither function is expected to report, makes a call that leaves the
    // output unwritten fail the comparison instead of passing by chance as 0 or 1.
    int dirty = -1, dirtyForSave = -1;
    VOROmbDocDirtyStatus status = VOROmbDocNotModified, statusForSave = VOROmbDocNotModified;
    EXPECT_EQ(VORPdiIsDirty(bracket, dirty, status), S_OK);
    EXPECT_EQ(VORPdiIsDirtyForSave(bracket, dirtyForSave, statusForSave), S_OK);
    EXPECT_EQ(dirty, c.dirty) << "status " << c.status;
    EXPECT_EQ(dirtyForSave, c.dirtyForSave) << "status " << c.status;
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(statusForSave, c.status);
  }

  // A null document touches nothing; a failed read (an unloaded document)
  // leaves dirty at 1.
  int dirty = -1;
  VOROmbDocDirtyStatus status = VOROmbDocModified;
  EXPECT_EQ(VORPdiIsDirty(nullptr, dirty, status), E_FAIL);
  EXPECT_EQ(dirty, -1);
  // The handle holds the document past Unload, so the raw pointer can still be passed to both
  // functions while its content is gone.
  VORVar<VORDocument> held(bracket);
  ASSERT_EQ(bracket->Unload(), S_OK);
  for (auto call : {&VORPdiIsDirty, &VORPdiIsDirtyForSave}) {
    // Reset to 0 before each call, so the 1 expected afterwards must have been written by the
    // failing call itself. The null case above is different: there the caller's -1 has to survive.
    dirty = 0;
    EXPECT_EQ(call(bracket, dirty, status), E_FAIL);
    EXPECT_EQ(dirty, 1);
  }
}

TEST_F(DirtyStatusTest, MappingDirtyIsReadAndClearedThroughTheItemProperty) {
  ws->Part("bracket");
  VORDocument* bracket = ws->Open("bracket.vorpart");
  ASSERT_TRUE(bracket);
  EXPECT_EQ(VORPdiIsMappingDirty(bracket), 0);
  EXPECT_EQ(VORPdiUnsetMappingDirty(bracket), S_OK) << "already clear";
  // Sets the flag through the item's property interface rather than through the services, which
  // shows that both services work on that same flag.
  VORIDBProperty_var(bracket)->SetMappingDirty();
  EXPECT_EQ(VORPdiIsMappingDirty(bracket), 1);
  EXPECT_EQ(VORPdiUnsetMappingDirty(bracket), S_OK);
  EXPECT_EQ(VORPdiIsMappingDirty(bracket), 0);
  // Null reads as 0, the same answer as for a document whose mapping is not dirty, whereas
  // clearing null is an error. A caller that must tell the two apart has to look at the result of
  // the unset call.
  EXPECT_EQ(VORPdiIsMappingDirty(nullptr), 0);
  EXPECT_EQ(VORPdiUnsetMappingDirty(nullptr), E_FAIL);
}

// Timestamps in nanoseconds: a second apart from a base, plus a few
// nanoseconds where the order within one second matters.
constexpr long long kBase = 1700000000LL * 1000000000LL;

// Each table row goes through the same order: Reset, then Times, then opening the product. Times
// touches just the files a row names, so without Reset the previews and times of the row before
// would leak into the next.
class PreviewTimestampTest : public DirtyStatusTest {
protected:
  // top -> sub -> deep.vorpart; top -> near.vorpart; top links to ctx.vorpart.
  void WriteStructure() {
    // The shape matters to the tables below: deep is reached through sub alone, near is placed
    // directly by top, and ctx hangs on top by a link and not by an instance.
    ws->Part("deep");
    ws->Part("near");
    ws->Part("ctx");
    ws->Product("sub", {VORWorkspace::Instance("D.1", "deep.vorpart")});
    ws->Product("top",
                {VORWorkspace::Instance("S.1", "sub.vorproduct"),
                 VORWorkspace::Instance("N.1", "near.vorpart")},
                {{"links", {VORWorkspace::Link("Ctx", "Contextual", "ctx.vorpart")}}});
  }
  // No preview file, every document at the base time.
  void Reset() {
    // Removing a file that is not there is no error for std::filesystem::remove, so the first row
    // passes here too. A preview name newly used in a table must be added to this list, or it
    // stays for the rows after it.
    for (const char* preview : {"top.vorproduct.png", "top.vorproduct.cgr", "sub.vorproduct.png"})
      std::filesystem::remove(ws->Path(preview));
    for (const char* file :
         {"deep.vorpart", "near.vorpart", "ctx.vorpart", "sub.vorproduct", "top.vorproduct"})
      VORSetFileTimeNs(ws->Path(file), kBase);
  }
  // Sets the modification times (ns) of files, writing the preview files named.
  void Times(const std::map<std::string, long long>& times) {
    for (const auto& [file, ns] : times) {
      // A missing file has to be created before its time is set, since writing it afterwards would
      // stamp it with the current time. Files that exist keep their content and change only their
      // time.
      if (!std::filesystem::exists(ws->Path(file))) ws->WriteText(file, "preview");
      ASSERT_EQ(VORSetFileTimeNs(ws->Path(file), ns), S_OK) << file;
    }
  }
  // Reduces each item to the last part of its file's path, in list order, so the comparisons check
  // the order as well. Items that share a file get the same name and cannot be told apart this
  // way.
  std::vector<std::string> Names(const VORListValVORBaseUnknown_var& items) {
    std::vector<std::string> names;
    for (const VORBaseUnknown_var& unknown : items)
      names.push_back(VORGetFileName(VORIDBItemInt_var(unknown)->GetRealFullName()).str());
    return names;
  }
  // A preview is named after its whole document file plus one of these extensions, as in
  // top.vorproduct.png and top.vorproduct.cgr, so one product can have two previews of different
  // ages.
  VORListValVORUnicodeString extensions{"png", "cgr"};
};

TEST_F(PreviewTimestampTest, TheOldestPreviewAgainstDirectComponents) {
  WriteStructure();
  struct Case {
    const char* what;
    std::map<std::string, long long> times;
    short expected;
  } cases[] = {
      {"no preview at all", {{"near.vorpart", kBase + 9}}, 0},
      {"previews newer than every component",
       {{"top.vorproduct.png", kBase + 5}, {"near.vorpart", kBase + 4}, {"sub.vorproduct", kBase}},
       0},
      {"the oldest of two previews counts (100 and 50 against 70)",
       {{"top.vorproduct.png", kBase + 100},
        {"top.vorproduct.cgr", kBase + 50},
        {"near.vorpart", kBase + 70}},
       1},
      {"one nanosecond newer is newer",
       {{"top.vorproduct.png", kBase + 100}, {"near.vorpart", kBase + 101}},
       1},
      {"a contextual link never counts",
       {{"top.vorproduct.png", kBase + 100}, {"ctx.vorpart", kBase + 900}},
       0},
      {"a file two levels down is not looked at",
       {{"top.vorproduct.png", kBase + 100}, {"deep.vorpart", kBase + 900}},
       0},
  };
  // In the third row the previews stand at 100 and 50 and near.vorpart at 70. Since 70 is later
  // than the oldest, 50, the answer is 1, although the other preview is newer than the part.
  for (const Case& c : cases) {
    Reset();
    Times(c.times);
    VORDocument* top = ws->Open("top.vorproduct");
    ASSERT_TRUE(top);
    EXPECT_EQ(VORPdiIsPreviewTSDirty(top, extensions), c.expected) << c.what;
    top->Unload();
  }
  EXPECT_EQ(VORPdiIsPreviewTSDirty(nullptr, extensions), 0);
  VORDocument* part = ws->Open("near.vorpart");
  // The part gets a preview file of its own, so the 0 expected next cannot come from a missing
  // preview.
  ws->WriteText("near.vorpart.png", "preview");
  EXPECT_EQ(VORPdiIsPreviewTSDirty(part, extensions), 0) << "only products are examined";
}

TEST_F(PreviewTimestampTest, TheWholeStructureClassifiesEveryProductOnThePath) {
  WriteStructure();
  struct Case {
    const char* what;
    std::map<std::string, long long> times;
    int topState; // -1: not in the vault
    short expected;
    // Both lists are compared with their order, and a product comes after what lies below it:
    // deep.vorpart before sub.vorproduct, and sub.vorproduct before top.vorproduct. The top
    // product does not appear in the up-to-date list, even when nothing is newer.
    std::vector<std::string> outOfDate, upToDate;
  } cases[] = {
      {"a newer file two levels down, the sub-product's preview older still",
       {{"top.vorproduct.png", kBase + 100},
        {"sub.vorproduct.png", kBase + 50},
        {"deep.vorpart", kBase + 200}},
       -1,
       1,
       {"sub.vorproduct", "top.vorproduct"},
       {}},
      {"the sub-product's own preview is newer than the file below it",
       {{"top.vorproduct.png", kBase + 100},
        {"sub.vorproduct.png", kBase + 300},
        {"deep.vorpart", kBase + 200}},
       -1,
       1,
       {"top.vorproduct"},
       {"sub.vorproduct"}},
      {"a released top product is never listed out of date",
       {{"top.vorproduct.png", kBase + 100},
        {"sub.vorproduct.png", kBase + 50},
        {"deep.vorpart", kBase + 200}},
       1,
       1,
       {"sub.vorproduct"},
       {}},
      {"nothing newer: every component up to date",
       {{"top.vorproduct.png", kBase + 100}, {"sub.vorproduct.png", kBase + 50}},
       -1,
       0,
       {},
       {"deep.vorpart", "sub.vorproduct", "near.vorpart"}},
      {"a direct component newer than the preview stops the search",
       {{"top.vorproduct.png", kBase + 100}, {"near.vorpart", kBase + 150}},
       -1,
       1,
       {"top.vorproduct"},
       {"deep.vorpart", "sub.vorproduct"}},
      {"no preview of the top product: nothing is examined",
       {{"sub.vorproduct.png", kBase + 50}, {"deep.vorpart", kBase + 200}},
       -1,
       0,
       {},
       {}},
  };
  for (const Case& c : cases) {
    Reset();
    Times(c.times);
    // The vault is shared by all rows, so the entry that the released row adds for top.vorproduct
    // must be gone before the next row runs.
    VORPdmVault::Clear();
    if (c.topState >= 0) VORPdmVault::Add(ws->Path("top.vorproduct"), "", c.topState, "Top");
    VORDocument* top = ws->Open("top.vorproduct");
    ASSERT_TRUE(top);
    VORListValVORBaseUnknown_var outOfDate, upToDate;
    // In the second row deep.vorpart at 200 is older than sub's preview at 300 but newer than
    // top's at 100, so sub is up to date and top is not. In the released row the result is still 1
    // although top is missing from the list: the result and the lists have to be checked
    // separately.
    EXPECT_EQ(VORPdiCheckPreviewTSDirtyBeforeSave(top, extensions, outOfDate, upToDate), c.expected)
        << c.what;
    EXPECT_EQ(Names(outOfDate), c.outOfDate) << c.what;
    EXPECT_EQ(Names(upToDate), c.upToDate) << c.what;
    top->Unload();
  }
}

// Exposed components of one document share its file: each is still a
// sub-product of its own, searched below, so a clean first component does not
// hide a newer part below the second.
TEST_F(PreviewTimestampTest, ComponentsOfOneDocumentAreSearchedEachBelowItself) {
  ws->Part("p1");
  ws->Part("p2");
  using json = VORWorkspace::json;
  // Describes a component that lives inside the top document and places one part. It has a name
  // but no file, which is why ComponentInstance below refers to it by name.
  auto component = [](const char* name, const char* part) {
    return json{{"name", name}, {"instances", json::array({VORWorkspace::Instance("P.1", part)})}};
  };
  json top = json::object();
  top["product"]["components"] =
      json::array({component("C1", "p1.vorpart"), component("C2", "p2.vorpart")});
  ws->Product("top",
              {VORWorkspace::ComponentInstance("C1.1", "C1"),
               VORWorkspace::ComponentInstance("C2.1", "C2")},
              top);
  // With the preview at 100, p2 at 200 is the one file that is newer; p1 at 0 and the product's
  // own file at 10 are older. All four files are named, so no Reset is needed.
  Times({{"p1.vorpart", kBase},
         {"top.vorproduct", kBase + 10},
         {"top.vorproduct.png", kBase + 100},
         {"p2.vorpart", kBase + 200}});
  VORDocument* document = ws->Open("top.vorproduct");
  ASSERT_TRUE(document);

  // The items by position: top's children are C1 and C2, C1's child is p1.
  VORIDBItemInt_var topItem(document), c1, c2, p1;
  VORIDBChildrenInt_var children, below;
  ASSERT_EQ(topItem->GetChildren(children), S_OK);
  ASSERT_EQ(children->Size(), 2);
  children->GetChild(1, c1);
  children->GetChild(2, c2);
  ASSERT_EQ(c1->GetChildren(below), S_OK);
  below->GetChild(1, p1);
  ASSERT_TRUE(c1 && c2 && p1);
  // Compares the items themselves, because C1, C2 and the top product all report top.vorproduct as
  // their file. The sizes are checked first to keep both indexes in range: the list counts from 1,
  // the vector from 0.
  auto same = [](const VORListValVORBaseUnknown_var& items,
                 std::vector<const VORIDBItemInt_var*> expected) {
    if (items.Size() != static_cast<int>(expected.size())) return false;
    for (int i = 1; i <= items.Size(); ++i)
      if (!(VORIDBItemInt_var(items[i]) == *expected[i - 1])) return false;
    return true;
  };

  VORListValVORBaseUnknown_var outOfDate, upToDate;
  EXPECT_EQ(VORPdiCheckPreviewTSDirtyBeforeSave(document, extensions, outOfDate, upToDate), 1);
  EXPECT_TRUE(same(outOfDate, {&c2, &topItem})) << "out of date: C2, top";
  EXPECT_TRUE(same(upToDate, {&p1, &c1})) << "up to date: p1, C1";
}

// Sub-products placed through several paths: each is searched once and listed
// once, so a structure of 40 levels each placing the next twice (2^40 paths)
// is answered at once.
TEST_F(PreviewTimestampTest, ASharedSubProductIsSearchedAndListedOnce) {
  ws->Part("leaf");
  std::string below = "leaf.vorpart";
  // Builds from the bottom up, with below carrying the file that the next product places twice.
  // Level 40 places the leaf, level 39 places level 40, and so on up to level 1.
  for (int level = 40; level >= 1; --level) {
    std::string name = "level" + std::to_string(level);
    ws->Product(name, {VORWorkspace::Instance("A.1", below), VORWorkspace::Instance("B.1", below)});
    below = name + ".vorproduct";
  }
  ws->Product("top", {VORWorkspace::Instance("L.1", "level1.vorproduct"),
                      VORWorkspace::Instance("R.1", "level1.vorproduct")});
  // Freshly written files carry the current time, which is later than the preview time set next,
  // so each file in the folder is put back to the base first.
  for (const auto& entry : std::filesystem::directory_iterator(ws->Path("")))
    VORSetFileTimeNs(entry.path().string(), kBase);
  Times({{"top.vorproduct.png", kBase + 100}});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);

  VORListValVORBaseUnknown_var outOfDate, upToDate;
  EXPECT_EQ(VORPdiCheckPreviewTSDirtyBeforeSave(top, extensions, outOfDate, upToDate), 0);
  EXPECT_TRUE(Names(outOfDate).empty());
  // The leaf comes first and then level 40 up to level 1, each once: 41 names for a structure with
  // 2^40 paths below level 1.
  std::vector<std::string> expected{"leaf.vorpart"};
  for (int level = 40; level >= 1; --level)
    expected.push_back("level" + std::to_string(level) + ".vorproduct");
  EXPECT_EQ(Names(upToDate), expected);

  // The newest file at the bottom: found through the first path, and the
  // top product listed out of date.
  Times({{"leaf.vorpart", kBase + 200}});
  // The same open document is asked again after the leaf's time has changed, so the answer must
  // come from the times as they are now. The levels have no preview of their own and appear in
  // neither list.
  VORListValVORBaseUnknown_var outOfDate2, upToDate2;
  EXPECT_EQ(VORPdiCheckPreviewTSDirtyBeforeSave(top, extensions, outOfDate2, upToDate2), 1);
  EXPECT_EQ(Names(outOfDate2), std::vector<std::string>{"top.vorproduct"});
  EXPECT_TRUE(Names(upToDate2).empty());
}

} // namespace
