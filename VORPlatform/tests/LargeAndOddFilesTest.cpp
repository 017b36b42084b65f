// Files that are legal but extreme: long chains of documents and of
// components, and names that are not UTF-8.
#include "VORDocumentServices.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>

namespace {

using json = nlohmann::json;

class LargeAndOddFilesTest : public VORHostTest {
protected:
  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  std::unique_ptr<VORWorkspace> _ws;
};

TEST_F(LargeAndOddFilesTest, AChainOfThousandsOfProductsEachPlacingTheNextOpens) {
  const int count = 5000;
  Ws().Product("p" + std::to_string(count));
  for (int i = count - 1; i >= 0; --i)
    Ws().Product("p" + std::to_string(i),
                 {VORWorkspace::Instance("N.1", "p" + std::to_string(i + 1) + ".vorproduct")});
  VORDocument* top = Ws().Open("p0.vorproduct");
  ASSERT_TRUE(top);
  VORSession* session = VORSession::GetPtrSession();
  EXPECT_EQ(session->GetDocumentCount(), count + 1);
  // The first of the chain placed in the last: a cycle through every file,
  // found without running out of stack.
  session->UnloadAll();
  Ws().Product("p" + std::to_string(count), {VORWorkspace::Instance("N.1", "p0.vorproduct")});
  VORDocument* cyclic = nullptr;
  EXPECT_EQ(Ws().TryOpen("p0.vorproduct", cyclic), E_FAIL);
  EXPECT_NE(VORDocumentServices::GetLastError().str().find("places this document inside itself"),
            std::string::npos);
  EXPECT_EQ(session->GetDocumentCount(), 0);
}

TEST_F(LargeAndOddFilesTest, AProductOfAHundredThousandComponentsInAChainOpens) {
  const int count = 100000;
  json components = json::array();
  for (int i = 0; i < count; ++i) {
    json component = {{"name", "C" + std::to_string(i)}};
    if (i + 1 < count)
      component["instances"] = json::array(
          {{{"name", "I" + std::to_string(i)}, {"component", "C" + std::to_string(i + 1)}}});
    components.push_back(std::move(component));
  }
  Ws().Write("big.vorproduct",
             {{"product",
               {{"instances", json::array({{{"name", "Top.1"}, {"component", "C0"}}})},
                {"components", std::move(components)}}}});
  VORDocument* big = Ws().Open("big.vorproduct");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->GetComponents().size(), std::size_t(count));
}

TEST_F(LargeAndOddFilesTest, NamesThatAreNotUtf8AreSavedWhereTheFormatCanHoldThem) {
  // A part whose file name is not UTF-8: its root product takes that name.
  std::string odd = "br\xff"
                    "cket";
  Ws().WriteText(odd + ".vorpart", R"({"format": 1, "type": "VORPart"})");
  VORDocument* part = Ws().Open(odd + ".vorpart");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetRootProduct()->GetName().str(), odd);
  part->SetDirty();
  ASSERT_EQ(VORDocumentServices::SaveAs(part, part->StorageName(), "VORPart", 0), S_OK)
      << VORDocumentServices::GetLastError().str();
  VORSession::GetPtrSession()->UnloadAll();
  part = Ws().Open(odd + ".vorpart");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->GetRootProduct()->GetName().str(), odd);

  // Saved under another name it would have to write that name: refused, with
  // the field named, and nothing written.
  EXPECT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("copy.vorpart"), "VORPart", 1), E_FAIL);
  EXPECT_EQ(VORDocumentServices::GetLastError().str(),
            Ws().Path("copy.vorpart") +
                ": product.name: not UTF-8 text, which the document format cannot hold");
  EXPECT_FALSE(std::filesystem::exists(Workspace() / "copy.vorpart"));
  // An export is a summary: the name shows with a replacement character.
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("odd.cgr"), "cgr", 1), S_OK);
  std::string exported;
  ASSERT_EQ(VORReadFile(Ws().Path("odd.cgr"), exported), S_OK);
  EXPECT_NE(exported.find("br\xef\xbf\xbd"
                          "cket"),
            std::string::npos);
}

} // namespace
