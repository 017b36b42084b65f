// The automation faces of items and children lists, on real children lists of
// a small product.
#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIAPdiDBItem.h"
#include "VORIDBChildrenInt.h"
#include "VORPdiItemManager.h"
#include "VORProduct.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <memory>
#include <string>

namespace {

using json = VORWorkspace::json;

// The product has two children in a fixed order that the tests index from 1: Bolt.1, an instance
// of a part file, and Kit.1, an instance of a component defined inside the product itself.
class AutomationWrappersTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bolt");
    json extra;
    extra["product"]["components"] = json::array({{{"name", "Kit"}}});
    ws->Product("top",
                {VORWorkspace::Instance("Bolt.1", "bolt.vorpart"),
                 VORWorkspace::ComponentInstance("Kit.1", "Kit")},
                extra);
    top = ws->Open("top.vorproduct");
    ASSERT_NE(top, nullptr);
  }
  // The string count is checked last, after the workspace and the base fixture are down. A test
  // that receives a VORBSTR and does not free it fails here, not at the line that leaked.
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
    EXPECT_EQ(VORBSTRLiveCount(), 0);
  }
  // Takes over the string: the text is copied first and the VORBSTR freed after, so the caller
  // must not use or free it again.
  static std::string Text(VORBSTR text) {
    VORUnicodeString string;
    string.BuildFromBSTR(text);
    VORSysFreeString(text);
    return string.str();
  }
  // The out pointer goes to Adopt, as the other raw out pointers in these tests do, so that the
  // returned handle takes charge of releasing it.
  VORIAPdiDBChildren_var Children(VORIAPdiDBItem_var& item) {
    VORIAPdiDBChildren* out = nullptr;
    EXPECT_EQ(item->get_Children(out), S_OK);
    return VORIAPdiDBChildren_var::Adopt(out);
  }

  std::unique_ptr<VORWorkspace> ws;
  VORDocument* top = nullptr;
};

TEST_F(AutomationWrappersTest, ItemsAnswerInAutomationTypes) {
  VORIAPdiDBItem_var item{VORIDBItemInt_var(top)};
  ASSERT_TRUE(item);
  VORBSTR fullName = nullptr;
  ASSERT_EQ(item->get_FullName(fullName), S_OK);
  EXPECT_EQ(Text(fullName), ws->Path("top.vorproduct"));
  // 7 is neither of the expected answers, so a call that succeeds without writing the flag is
  // noticed.
  unsigned char flag = 7;
  EXPECT_EQ(item->get_IsRoot(flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(item->get_IsCFOType(flag), S_OK);
  // The internal method answers an int, the automation face a flag of 0 or 1; any nonzero int has
  // to arrive as 1.
  EXPECT_EQ(flag, VORIDBItemInt_var(top)->IsCFOType() != 0 ? 1 : 0);
  VORIADocument* document = nullptr;
  ASSERT_EQ(item->get_Document(document), S_OK);
  VORIADocument_var held = VORIADocument_var::Adopt(document);
  // The wrapper leads back to the very document that was opened.
  EXPECT_EQ(held->GetImpl(), top);
  VORBSTR name = nullptr;
  ASSERT_EQ(held->get_Name(name), S_OK);
  EXPECT_EQ(Text(name), "top.vorproduct");

  // The children and their link types.
  VORIAPdiDBChildren_var children = Children(item);
  ASSERT_TRUE(children);
  long count = 0;
  ASSERT_EQ(children->get_Count(count), S_OK);
  ASSERT_EQ(count, 2);
  VORIAPdiDBItem* child = nullptr;
  ASSERT_EQ(children->Item(VORVariant(1), child), S_OK);
  VORIAPdiDBItem_var bolt = VORIAPdiDBItem_var::Adopt(child);
  // fullName can be reused because Text freed its earlier string.
  ASSERT_EQ(bolt->get_FullName(fullName), S_OK);
  EXPECT_EQ(VORGetFileName(Text(fullName)), VORUnicodeString("bolt.vorpart"));
  // An index as a string converts too; the kit is a component item.
  ASSERT_EQ(children->Item(VORVariant("2"), child), S_OK);
  VORIAPdiDBItem_var kit = VORIAPdiDBItem_var::Adopt(child);
  EXPECT_EQ(kit->get_IsCFOType(flag), S_OK);
  EXPECT_EQ(flag, 1);
  VORBSTR linkType = nullptr;
  ASSERT_EQ(children->GetLinkTypeName(VORVariant(1), linkType), S_OK);
  // The automation list also converts to the internal children interface, which gives the link
  // object whose class name the automation call returned.
  VORIDBChildrenInt_var list(children.get());
  ASSERT_TRUE(list);
  EXPECT_EQ(Text(linkType), list->GetLinkType(1)->IsA());
}

TEST_F(AutomationWrappersTest, IndicesOutsideTheListFailWithANullOutValue) {
  VORIAPdiDBItem_var item{VORIDBItemInt_var(top)};
  VORIAPdiDBChildren_var children = Children(item);
  ASSERT_TRUE(children);
  // With two children, 0 and 3 lie just outside the list and 1.5 lies between two entries.
  // 4294967297 is 2^32 + 1: cut down to 32 bits it would become 1 and wrongly select the bolt.
  for (const VORVariant& index : {VORVariant(0), VORVariant(3), VORVariant(-1), VORVariant("x"),
                                  VORVariant(1.5), VORVariant(), VORVariant(4294967297L)}) {
    // A non-null start value shows that the failing call itself writes the null; the same goes for
    // the name below.
    VORIAPdiDBItem* child = reinterpret_cast<VORIAPdiDBItem*>(0x1);
    EXPECT_EQ(children->Item(index, child), E_FAIL);
    EXPECT_EQ(child, nullptr);
    VORBSTR name = reinterpret_cast<VORBSTR>(0x1);
    EXPECT_EQ(children->GetLinkTypeName(index, name), E_FAIL);
    EXPECT_EQ(name, nullptr);
  }
}

TEST_F(AutomationWrappersTest, InAChildrenLoadScopeTheSameListComesBack) {
  VORIAPdiDBItem_var item{VORIDBItemInt_var(top)};
  // Every load scope opened has to be closed again, since the mode is class-wide and not tied to
  // this item.
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIAPdiDBChildren_var first = Children(item);
  VORIAPdiDBChildren_var second = Children(item);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  ASSERT_TRUE(first && second);
  // The implementations are compared because the two handles could be different wrappers around
  // one list.
  EXPECT_EQ(first->GetImpl(), second->GetImpl());
  // Outside a scope each call computes a new list.
  VORIAPdiDBChildren_var third = Children(item);
  // first is still held here, so a new list cannot happen to reuse its address.
  EXPECT_NE(third->GetImpl(), first->GetImpl());
}

TEST_F(AutomationWrappersTest, ItemsOfFilesNotLoadedHaveNoDocument) {
  // This part exists on disk but is not opened, while gone.vorpart is not written at all. Both
  // items still know their path, which is why the full name succeeds where the document fails.
  ws->Part("loose");
  VORIDBItemInt_var descriptor, unreachable;
  ASSERT_EQ(VORPdiItemManager::GetFileDescriptor(ws->Path("loose.vorpart"), descriptor, 1), S_OK);
  ASSERT_EQ(VORPdiItemManager::GetUnreachable(ws->Path("gone.vorpart"), unreachable, 1), S_OK);
  for (VORIDBItemInt_var* kind : {&descriptor, &unreachable}) {
    VORIAPdiDBItem_var item(*kind);
    ASSERT_TRUE(item) << (*kind)->IsA();
    VORIADocument* document = reinterpret_cast<VORIADocument*>(0x1);
    EXPECT_EQ(item->get_Document(document), E_FAIL);
    EXPECT_EQ(document, nullptr);
    VORBSTR fullName = nullptr;
    EXPECT_EQ(item->get_FullName(fullName), S_OK);
    EXPECT_FALSE(Text(fullName).empty());
  }
  // Product instances and proxies have no automation face.
  VORPrdObject* instance = top->GetRootProduct()->GetInstances()[0];
  // Conversion to an interface the object does not support shows as an empty handle.
  EXPECT_FALSE(VORIAPdiDBItem_var(static_cast<VORIProduct*>(instance)));
}

} // namespace
