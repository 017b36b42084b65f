/*
 * Checks which children a drawing sheet reports, and in which order, for several values of one
 * environment variable. Each test starts from a workspace with one part, one picture and a drawing
 * whose single view uses both, then compares the file names of the first sheet's children with the
 * expected list. Changing the variable does not affect a library that has already read it, so the
 * tests unload and load the library between two settings.
 */
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORIDBChildrenInt.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

// A sheet whose view shows a part and embeds a picture.
class SheetItemTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORSetEnv("BRASK_FENWICK_DRLINK", nullptr);
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bracket");
    ws->WriteText("photo.jpg", "raster");
    ws->Drawing("plan",
                {VORWorkspace::Sheet(
                    "Sheet.1", {VORWorkspace::View("Front", {"bracket.vorpart"}, {"photo.jpg"})})});
  }
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }

  // The file names of the sheet's children, in order.
  std::vector<std::string> SheetChildren() {
    // A test calls this more than once, so the session is asked for the drawing first, and the
    // file is opened only when that gives nothing.
    VORDocument* drawing = nullptr;
    VORDocumentServices::GetDocumentInSession(ws->Path("plan.vordrawing"), drawing);
    if (!drawing) drawing = ws->Open("plan.vordrawing");
    VORIDBItemInt_var sheet(static_cast<VORBaseUnknown*>(drawing->GetDrawing()->Sheets()[0]));
    VORIDBChildrenInt_var children;
    EXPECT_EQ(sheet->GetChildren(children), S_OK);
    std::vector<std::string> names;
    // GetChild counts from 1, so the loop runs up to and including Size(). A null list gives no
    // names.
    for (int i = 1; children && i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      children->GetChild(i, child);
      names.push_back(VORGetFileName(child->GetRealFullName()).str());
    }
    return names;
  }

  std::unique_ptr<VORWorkspace> ws;
};

using Names = std::vector<std::string>;

// The same order is expected with the variable unset and with SHONLY.
TEST_F(SheetItemTest, ViewLinksComeBeforeEmbeddedFiles) {
  EXPECT_EQ(SheetChildren(), (Names{"bracket.vorpart", "photo.jpg"}));
  VORSetEnv("BRASK_FENWICK_DRLINK", "SHONLY");
  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(SheetChildren(), (Names{"bracket.vorpart", "photo.jpg"}));
}

TEST_F(SheetItemTest, OnlyEmbeddedFilesWhenViewLinksBelongToTheDrawing) {
  VORSetEnv("BRASK_FENWICK_DRLINK", "drOnly");
  EXPECT_EQ(SheetChildren(), (Names{"photo.jpg"}));

  // The switch is read once: a change shows only after the library is reloaded.
  VORSetEnv("BRASK_FENWICK_DRLINK", nullptr);
  EXPECT_EQ(SheetChildren(), (Names{"photo.jpg"}));
  VORPdiServicesUnload();
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(SheetChildren(), (Names{"bracket.vorpart", "photo.jpg"}));
}

} // namespace
