// Children of drawings and their sheets: sheets, the documents shown in
// views, the files embedded in views, the drawing's own links, and the level
// at which "BRASK_FENWICK_DRLINK" lists the documents shown in views.
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiStructureRoutines.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;
using json = VORWorkspace::json;

// plan.vordrawing: sheet S1 with a view of shaft that embeds logo.png and a
// view drawn by hand that embeds cover.pdf; sheet S2 with a view of shaft and
// gear. The drawing links to logo.png and shaft (which its sheets account
// for) and to master.
class DrawingFixture : public VORTest {
protected:
  // The files are only written here, not opened, so a test that wants a document loaded must open
  // it itself. That is why most expected entries start with "~".
  void SetUp() override {
    VORTest::SetUp();
    VORSession::Create_Session("drawings");
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("shaft");
    ws->Part("gear");
    ws->Part("master");
    ws->WriteText("logo.png", "png");
    ws->WriteText("cover.pdf", "%PDF");
    // The order of these links matters: with sheets not exposed, the drawing's item lists them in
    // exactly this order.
    json extra;
    extra["links"] = json::array({VORWorkspace::Link("Ref", "Reference", "logo.png"),
                                  VORWorkspace::Link("Copy", "Design", "master.vorpart"),
                                  VORWorkspace::Link("Shows", "Downstream", "shaft.vorpart")});
    ws->Drawing(
        "plan",
        {VORWorkspace::Sheet("S1", {VORWorkspace::View("Front", {"shaft.vorpart"}, {"logo.png"}),
                                    VORWorkspace::View("Notes", {}, {"cover.pdf"})}),
         VORWorkspace::Sheet("S2",
                             {VORWorkspace::View("Side", {"shaft.vorpart", "gear.vorpart"})})},
        extra);
  }
  // The workspace is released before the base fixture is torn down, the reverse of the order in
  // SetUp.
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }

  // "file|LinkType" per entry, "~file" for a file that is not loaded,
  // "sheet:name" for a sheet.
  Entries Describe(const VORIDBChildrenInt_var& children) {
    // A null list and an empty one both give no entries, so a test that must tell them apart has
    // to look at the list itself.
    Entries entries;
    if (!children) return entries;
    // Positions in a children list run from 1 to Size(), unlike the vectors they are copied to.
    for (int i = 1; i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      children->GetChild(i, child);
      const VORLinkType* type = children->GetLinkType(i);
      std::string name = "(null)";
      // The sheet test has to come first: a sheet is a non-null item too and would otherwise be
      // described by a file name.
      if (auto* sheet = child ? dynamic_cast<VORDrwSheet*>(child->GetImpl()) : nullptr) {
        name = "sheet:" + sheet->Name().str();
      } else if (child) {
        name = (child->GetDocument() ? "" : "~") + VORGetFileName(child->GetRealFullName()).str();
      }
      entries.push_back(name + "|" + (type ? type->GetName() : "(none)"));
    }
    return entries;
  }

  // EXPECT is used because ASSERT can only stand in a function returning void. An object without
  // an item therefore records a failure and goes on to return an empty list.
  Entries ItemChildren(VORBaseUnknown* object) {
    VORIDBItemInt_var item(object);
    VORIDBChildrenInt_var children;
    EXPECT_TRUE(item);
    if (item) {
      EXPECT_EQ(item->GetChildren(children), S_OK);
    }
    return Describe(children);
  }

  std::unique_ptr<VORWorkspace> ws;
};

// One setting of the variable with the full, ordered lists expected from the drawing and from its
// sheet S1.
struct LevelCase {
  const char* label;
  const char* drlink; // null: undefined
  Entries drawing;
  Entries firstSheet;
};

class DrawingLevelTest : public DrawingFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(DrawingLevelTest, ViewDocumentsAreListedAtTheChosenLevels) {
  const LevelCase& c = GetParam();
  // The variable is set before the drawing is opened and before any children are asked for; a null
  // value leaves it undefined.
  if (c.drlink) VORSetEnv("BRASK_FENWICK_DRLINK", c.drlink);
  VOREDBItemIntAdapter::SetExposeModeSheet(1);
  VORDocument* plan = ws->Open("plan.vordrawing");
  ASSERT_TRUE(plan);

  EXPECT_EQ(ItemChildren(plan), c.drawing);
  // This vector counts from 0, so the first element is S1, the sheet with the views Front and
  // Notes.
  const std::vector<VORDrwSheet*>& sheets = plan->GetDrawing()->Sheets();
  EXPECT_EQ(ItemChildren(sheets[0]), c.firstSheet);
}

// shaft stands here twice, once for Front on S1 and once for Side on S2, because repeated view
// links are not merged. Of the drawing's own links only master is left; the embedded logo.png and
// cover.pdf belong to the sheet's list.
const Entries kViewsAtBothLevels = {
    "sheet:S1|IsComposedOf", "sheet:S2|IsComposedOf", "~master.vorpart|Design",
    // the view links of S1, then of S2
    "~shaft.vorpart|Downstream", "~shaft.vorpart|Downstream", "~gear.vorpart|Downstream"};

// "ShOnly" takes the three view links out of the drawing's list, leaving three of six entries, and
// "dronly" takes shaft out of the sheet's list. Any other value tried here acts as if the variable
// were undefined. The two embedded files stay with the sheet in all four cases.
INSTANTIATE_TEST_SUITE_P(
    Drawings, DrawingLevelTest,
    ::testing::Values(
        LevelCase{"Undefined",
                  nullptr,
                  kViewsAtBothLevels,
                  {"~shaft.vorpart|Downstream", "~logo.png|Reference", "~cover.pdf|Reference"}},
        LevelCase{"SheetsOnly",
                  "ShOnly",
                  {"sheet:S1|IsComposedOf", "sheet:S2|IsComposedOf", "~master.vorpart|Design"},
                  {"~shaft.vorpart|Downstream", "~logo.png|Reference", "~cover.pdf|Reference"}},
        LevelCase{"DrawingOnly",
                  "dronly",
                  kViewsAtBothLevels,
                  {"~logo.png|Reference", "~cover.pdf|Reference"}},
        LevelCase{"OtherValue",
                  "both",
                  kViewsAtBothLevels,
                  {"~shaft.vorpart|Downstream", "~logo.png|Reference", "~cover.pdf|Reference"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Through the item, only the drawing's own three links are listed. gear is shown in a view but has
// no link of its own, so it does not appear.
TEST_F(DrawingFixture, SheetsNotExposedGiveTheLinkedDocumentsOnce) {
  VOREDBItemIntAdapter::SetExposeModeSheet(0);
  VORDocument* plan = ws->Open("plan.vordrawing");
  ASSERT_TRUE(plan);
  EXPECT_EQ(ItemChildren(plan), (Entries{"~logo.png|Reference", "~master.vorpart|Design",
                                         "~shaft.vorpart|Downstream"}));

  // Asked directly, the drawing routine replaces its sheets by their children.
  VORIDBChildrenInt_var children;
  // The nine entries are master, the three view links of both sheets, then the three children of
  // S1 (shaft, logo, cover) and the two of S2 (shaft, gear). shaft comes up four times, as nothing
  // removes duplicates on this path.
  ASSERT_EQ(VORPdiGetChildren_Drawing(plan, children), S_OK);
  EXPECT_EQ(
      Describe(children),
      (Entries{"~master.vorpart|Design", "~shaft.vorpart|Downstream", "~shaft.vorpart|Downstream",
               "~gear.vorpart|Downstream", "~shaft.vorpart|Downstream", "~logo.png|Reference",
               "~cover.pdf|Reference", "~shaft.vorpart|Downstream", "~gear.vorpart|Downstream"}));
}

TEST_F(DrawingFixture, SheetListsSeparateViewLinksFromEmbeddedFiles) {
  // shaft is opened so that its view link leads to a loaded document; its entry below has no "~"
  // for that reason.
  VORDocument* shaft = ws->Open("shaft.vorpart");
  VORDocument* plan = ws->Open("plan.vordrawing");
  ASSERT_TRUE(plan && shaft);
  VORListValVORBaseUnknown_var sheets;
  sheets.Append(VORBaseUnknown_var(plan)); // entries already there stay
  ASSERT_EQ(VORPdiGetSheetsOfDrawing(plan, sheets), S_OK);
  // The three entries are the plan put in beforehand and the two sheets added after it.
  ASSERT_EQ(sheets.Size(), 3);

  // This list counts from 1: entry 1 is the plan, entry 2 is S1.
  VORISheet_var first(sheets[2].get());
  ASSERT_TRUE(first);
  VORIDBChildrenInt_var viewLinks, embeddedFiles;
  ASSERT_EQ(VORPdiGetChildren_Sheet(first, viewLinks, embeddedFiles), S_OK);
  // A loaded document shown in a view is its document's item.
  EXPECT_EQ(Describe(viewLinks), Entries{"shaft.vorpart|Downstream"});
  VORIDBItemInt_var child;
  viewLinks->GetChild(1, child);
  EXPECT_TRUE(child == VORIDBItemInt_var(shaft));
  EXPECT_EQ(Describe(embeddedFiles), (Entries{"~logo.png|Reference", "~cover.pdf|Reference"}));
}

// Both a null document and a part are turned down with E_FAIL, and the caller's list gains no
// entries.
TEST_F(DrawingFixture, WhatIsNoDrawingIsRefused) {
  VORDocument* shaft = ws->Open("shaft.vorpart");
  ASSERT_TRUE(shaft);
  VORListValVORBaseUnknown_var sheets;
  EXPECT_EQ(VORPdiGetSheetsOfDrawing(nullptr, sheets), E_FAIL);
  EXPECT_EQ(VORPdiGetSheetsOfDrawing(shaft, sheets), E_FAIL);
  EXPECT_EQ(sheets.Size(), 0);

  VORIDBChildrenInt_var children;
  EXPECT_EQ(VORPdiGetChildren_Drawing(nullptr, children), E_FAIL);
  EXPECT_EQ(VORPdiGetChildren_Drawing(shaft, children), E_FAIL);
  // The list may still be null after a refusal, so null and empty are both accepted.
  EXPECT_EQ(children ? children->Size() : 0, 0);

  VORISheet_var none;
  VORIDBChildrenInt_var viewLinks, embeddedFiles;
  EXPECT_EQ(VORPdiGetChildren_Sheet(none, viewLinks, embeddedFiles), E_FAIL);
}

} // namespace
