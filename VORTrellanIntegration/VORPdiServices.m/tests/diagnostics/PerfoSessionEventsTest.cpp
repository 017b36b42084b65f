#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORPdiPerfoManager.h"
#include "VORSession.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <string>

namespace {

class PerfoSessionEventsTest : public VORTest {
protected:
  // The "Additional Info on Documents" rows of a counts-only report.
  static std::string DocumentRows() {
    VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
    const std::string& text = VORPdiPerfoManager::GetResultText().str();
    std::size_t start = text.find("| Additional Info on Documents :");
    if (start == std::string::npos) return {};
    start = text.find('\n', start) + 1;
    return text.substr(start, text.find("+--", start) - start);
  }
};

// Measuring subscribes to the session's document events: a document opened
// twice counts twice, its removal once; after Stop nothing is counted.
TEST_F(PerfoSessionEventsTest, DocumentsOpenedWhileMeasuringAreCounted) {
  VORWorkspace ws(Workspace());
  std::string part = ws.Part("a");
  VORSession* session = VORSession::Create_Session("test");
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  VORDocument* document = nullptr;
  ASSERT_EQ(VORDocumentServices::Open(part, document), S_OK);
  ASSERT_EQ(session->UnloadDocument(document), S_OK);
  ASSERT_EQ(VORDocumentServices::Open(part, document), S_OK);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  ASSERT_EQ(session->UnloadDocument(document), S_OK); // not measured any more

  EXPECT_EQ(DocumentRows(), "| Init                     |       2|\n"
                            "|       a.vorpart [Init]   |       2|\n"
                            "| Remove                   |       1|\n"
                            "|       a.vorpart [Remove] |       1|\n");
}

} // namespace
