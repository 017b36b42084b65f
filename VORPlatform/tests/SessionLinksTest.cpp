// The session's re-routing of links from one file to another, in both
// document environments, and what it reports when something stands in the way.
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORISessionLinksMgt.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// One row of the table. The first members shape the workspace and the call, the last three are
// what must hold afterwards. The result and productRerouted are kept apart because a reroute can
// fail for one user of the file and still succeed for another.
struct LinksCase {
  const char* name;
  const char* environment;
  const char* destination; // the file the links go to
  bool readOnlyUser;       // the product is read-only
  bool contextualUser;     // the part links contextually to the old file too
  HRESULT result;
  bool productRerouted; // the product points at the destination afterwards
  // Compared as a whole, so a report too many or in another order fails the row; empty means that
  // nothing may be reported.
  std::vector<std::pair<std::string, std::string>> reported; // catalog, key
};

class SessionLinksTest : public VORHostTest, public ::testing::WithParamInterface<LinksCase> {};

TEST_P(SessionLinksTest, ReroutesWhatPointsAtTheSource) {
  const LinksCase& c = GetParam();
  VORWorkspace ws(Workspace());
  ws.Part("old");
  ws.Part("new");
  // "new" exists both as a part and as a product, so the row with another type has a real file as
  // its destination.
  ws.Product("new");
  ws.Product("top", {VORWorkspace::Instance("Old.1", "old.vorpart")});
  ws.Part(
      "user",
      c.contextualUser
          ? VORWorkspace::json{{"links", {VORWorkspace::Link("Ctx", "Contextual", "old.vorpart")}}}
          : VORWorkspace::json::object());
  VORDocument* top = ws.Open("top.vorproduct");
  VORDocument* user = ws.Open("user.vorpart");
  VORDocument* old = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(ws.Path("old.vorpart"), old), S_OK);
  // Opening the product also loaded the old part. It is unloaded here, so Reroute has to work on
  // links to a file that is not in the session.
  ASSERT_EQ(VORSession::GetPtrSession()->UnloadDocument(old), S_OK);
  // Set only after opening, and on the product; the part named "user" stays writable in each row.
  if (c.readOnlyUser) top->SetReadOnly(1);

  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment(c.environment);
  ASSERT_TRUE(environment);
  VORIDocId* source = nullptr;
  VORIDocId* destination = nullptr;
  std::string to = ws.Path(c.destination);
  ASSERT_EQ(environment->CreateDocId(ws.Path("old.vorpart"), "vorpart", source), S_OK);
  // The type comes from the extension, so new.vorproduct gives an identifier of another type than
  // the source. An identifier can also be made for missing.vorpart, which is never written; that
  // failure has to come from Reroute.
  ASSERT_EQ(environment->CreateDocId(to, VORGetFileExtension(to), destination), S_OK);
  // The handles hold both identifiers until the test ends, so the raw pointers stay valid for the
  // Reroute call.
  VORIDocId_var heldSource = VORIDocId_var::Adopt(source);
  VORIDocId_var heldDestination = VORIDocId_var::Adopt(destination);

  VORISessionLinksMgt_var links(VORSession::GetPtrSession());
  ASSERT_TRUE(links);
  EXPECT_EQ(links->Reroute(source, destination), c.result);

  // Locate answers a position counted from 1, so a value above zero means that the product now
  // names the destination file.
  bool rerouted = top->PointedFileNames().Locate(to) > 0;
  EXPECT_EQ(rerouted, c.productRerouted);
  // A refused reroute must not mark the product as modified, or it would look as if it needed
  // saving.
  EXPECT_EQ(top->GetDirtyStatus(), rerouted ? VOROmbDocModified : VOROmbDocNotModified);
  if (rerouted) {
    VORDocument* loaded = nullptr;
    ASSERT_EQ(VORDocumentServices::GetDocumentInSession(to, loaded), S_OK)
        << "the product loads what it now places";
    EXPECT_EQ(top->IsPointingAt(), (VORListPtrVORDocument{loaded}));
  }
  if (c.contextualUser) {
    EXPECT_EQ(user->PointedFileNames().Locate(ws.Path("old.vorpart")), 1)
        << "a contextual link is left as it is";
    EXPECT_EQ(user->GetDirtyStatus(), VOROmbDocNotModified);
  }

  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  std::vector<std::pair<std::string, std::string>> reported;
  for (const VORBaseUnknown_var& handle : infos) {
    VORIReporterInfo_var info(handle.get());
    VORError* error = info->GetError();
    // Each report must be an error with some text. Only its catalog and key are compared with the
    // row, so the wording can change without touching the table.
    EXPECT_EQ(error->GetInformationOnErrorType(), VORError::Error);
    EXPECT_FALSE(error->GetNLSMessage().IsEmpty());
    reported.emplace_back(error->GetMessageCatalog().str(), error->GetMessageKey().str());
  }
  EXPECT_EQ(reported, c.reported);
}

// In the contextual row the product moves to new.vorpart while the part keeps old.vorpart, so
// E_FAIL goes together with productRerouted being true and one report about the link left behind.
const LinksCase kLinksCases[] = {
    {"FenwickInstancesFollow", "Fenwick", "new.vorpart", false, false, S_OK, true, {}},
    {"FileInstancesFollow", "File", "new.vorpart", false, false, S_OK, true, {}},
    {"AnotherTypeChangesNothing",
     "Fenwick",
     "new.vorproduct",
     false,
     false,
     E_FAIL,
     false,
     {{"MechModError", "MfErrReplaceLinkOnDifferentDocument"}}},
    {"AReadOnlyUserKeepsItsLink",
     "File",
     "new.vorpart",
     true,
     false,
     E_FAIL,
     false,
     {{"VORCkeParmExternalLink", "WhySetDocumentNotAllowed"}}},
    {"AContextualLinkStays",
     "Fenwick",
     "new.vorpart",
     false,
     true,
     E_FAIL,
     true,
     {{"MechModError", "MfErrReplaceLinkOnContextualImport"}}},
    {"AMissingDestinationChangesNothing",
     "File",
     "missing.vorpart",
     false,
     false,
     E_FAIL,
     false,
     {{"VORSessionLinks", "RerouteTargetMissing"}}},
};

// GoogleTest builds the test names from this, so the name in each row must be unique and made of
// letters and digits only.
std::string LinksCaseName(const ::testing::TestParamInfo<LinksCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Reroutes, SessionLinksTest, ::testing::ValuesIn(kLinksCases),
                         LinksCaseName);

} // namespace
