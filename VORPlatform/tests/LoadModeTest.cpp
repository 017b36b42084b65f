#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

namespace {

class LoadModeTest : public VORHostTest {};

// Load mode 1 loads what a document links to, not the components its product
// keeps unloaded, neither at the first open nor when the document is opened again.
TEST_F(LoadModeTest, ComponentsKeptUnloadedStayUnloaded) {
  VORWorkspace ws(Workspace());
  ws.Part("kept");
  ws.Part("linked");
  std::string top = ws.Write(
      "top.vorproduct",
      {{"product",
        {{"instances",
          {{{"name", "Kept.1"}, {"reference", "kept.vorpart"}, {"unloaded", "product"}}}}}},
       {"links", {{{"name", "L"}, {"type", "Reference"}, {"target", "linked.vorpart"}}}}});
  VORSession::Create_Session("test");
  VORDocument* document = nullptr;
  ASSERT_EQ(VORDocumentServices::Open(top, document), S_OK);
  VORStorageManager::SetLoadMode(1);
  ASSERT_EQ(VORDocumentServices::Open(top, document), S_OK);
  VORStorageManager::SetLoadMode(0);
  VORDocument* found = nullptr;
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(ws.Path("linked.vorpart"), found), S_OK);
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(ws.Path("kept.vorpart"), found), E_FAIL);
}

} // namespace
