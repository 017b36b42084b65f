// Identifiers of the "Fenwick" environment: the string format, the path
// round trip, malformed identifiers and the identifier object.
#include "VORDictionary.h"
#include "VORFenwickDocId.h"
#include "VORPdiPerfoManager.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <string>

namespace {

class FenwickDocIdTest : public VORTest {};

TEST_F(FenwickDocIdTest, ComputeIdentifierWrapsTheRealPathBetweenTheMarks) {
  VORUnicodeString identifier;
  EXPECT_EQ(VORFenwickDocId::ComputeIdentifier("/data/a.vorpart", identifier), S_OK);
  EXPECT_EQ(identifier, "TRELLAN://_TRLFILE_/data/a.vorpart%VERS_1");

  // The path that goes in is the real path, not the one given.
  std::string folder = Workspace().string();
  WriteFile("sub/b.vorproduct", "{}");
  EXPECT_EQ(VORFenwickDocId::ComputeIdentifier(folder + "/sub/../sub/./b.vorproduct", identifier),
            S_OK);
  EXPECT_EQ(identifier, "TRELLAN://_TRLFILE_" + folder + "/sub/b.vorproduct%VERS_1");
}

TEST_F(FenwickDocIdTest, PathsSurviveTheRoundTrip) {
  std::string folder = Workspace().string();
  const std::string paths[] = {
      "/data/a.vorpart",
      folder + "/with space/b.vorproduct",
      folder + "/\xC3\xBC"
               "ber/c.vordrawing",        // non-ASCII folder
      folder + "/TRELLAN:/x_TRL.vorpart", // header-like pieces inside the path
      folder + "/dir/FILE.vorpart",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    VORUnicodeString identifier, back;
    ASSERT_EQ(VORFenwickDocId::ComputeIdentifier(path, identifier), S_OK);
    ASSERT_EQ(VORFenwickDocId::RetrievePathFromId(identifier, back), S_OK);
    EXPECT_EQ(back, path);
    // The object gives the same path and the version of the marks.
    VORVar<VORFenwickDocId> id(new VORFenwickDocId(nullptr, path, "VORPart"));
    VORUnicodeString fromObject, version;
    EXPECT_EQ(id->GetPath(fromObject), S_OK);
    EXPECT_EQ(fromObject, path);
    EXPECT_EQ(id->GetVersion(version), S_OK);
    EXPECT_EQ(version, "1");
  }
}

TEST_F(FenwickDocIdTest, ComputeIdentifierKeepsIdentifiersAndRefusesEmptyPaths) {
  VORUnicodeString identifier = "untouched";
  EXPECT_EQ(VORFenwickDocId::ComputeIdentifier("", identifier), E_FAIL);
  EXPECT_EQ(identifier, "untouched");
  // Anything holding the version mark is an identifier already, header or not.
  EXPECT_EQ(VORFenwickDocId::ComputeIdentifier("/x/a%VERS_7", identifier), S_OK);
  EXPECT_EQ(identifier, "/x/a%VERS_7");
}

TEST_F(FenwickDocIdTest, RetrievePathFromIdReadsWellFormedAndRejectsMalformedIdentifiers) {
  struct Case {
    const char* identifier;
    HRESULT result;
    const char* path; // expected out; "untouched" when the call leaves it
  };
  const Case cases[] = {
      {"TRELLAN://_TRLFILE_/x.vorpart%VERS_1", S_OK, "/x.vorpart"},
      {"/x.vorpart", S_OK, "/x.vorpart"},                  // a plain path
      {"FILE_/x%VERS_1", S_OK, "FILE_/x%VERS_1"},          // no header: a plain path
      {"TRELLAN://_TRLFILE_%VERS_1", S_OK, ""},            // nothing between the marks
      {"xTRELLAN://FILE_/p%VERS_2", S_OK, "/p"},           // marks found anywhere
      {"TRELLAN://_TRLFILE_/a%VERS_1%VERS_2", S_OK, "/a"}, // first version mark
      {"", E_FAIL, "untouched"},
      {"TRELLAN://_TRL/x.vorpart%VERS_1", E_FAIL, "untouched"}, // no path mark
      {"TRELLAN://_TRLFILE_/x.vorpart", E_FAIL, "untouched"},   // no version mark
      {"TRELLAN://%VERS_1FILE_/x", E_FAIL, "untouched"},        // version before path
      {"TRELLAN://FILE%VERS_", E_FAIL, "untouched"},            // marks overlap
      {"TRELLAN://", E_FAIL, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    VORUnicodeString path = "untouched";
    EXPECT_EQ(VORFenwickDocId::RetrievePathFromId(c.identifier, path), c.result);
    EXPECT_EQ(path, c.path);
  }
}

TEST_F(FenwickDocIdTest, TheObjectKeepsWhatItWasGivenAndAnswersFromItsIdentifier) {
  VORVar<VORFenwickDocId> id(new VORFenwickDocId(nullptr, "/data/a.vorpart", "VORPart"));
  VORUnicodeString text;
  // The base holds the given string; the object the computed identifier.
  id->GetIdentifier(text);
  EXPECT_EQ(text, "/data/a.vorpart");
  EXPECT_EQ(id->GetFenwickIdentifier(), "TRELLAN://_TRLFILE_/data/a.vorpart%VERS_1");
  id->GetType(text);
  EXPECT_EQ(text, "VORPart");
  EXPECT_EQ(id->GetDocEnvironment(), nullptr);

  // Built from an identifier, it keeps it.
  VORVar<VORFenwickDocId> fromId(
      new VORFenwickDocId(nullptr, "TRELLAN://_TRLFILE_/b.vorpart%VERS_3", "VORPart"));
  EXPECT_EQ(fromId->GetPath(text), S_OK);
  EXPECT_EQ(text, "/b.vorpart");
  EXPECT_EQ(fromId->GetVersion(text), S_OK);
  EXPECT_EQ(text, "3");

  // Nothing to compute from: both queries fail and leave the output alone.
  VORVar<VORFenwickDocId> empty(new VORFenwickDocId(nullptr, "", ""));
  text = "untouched";
  EXPECT_EQ(empty->GetVersion(text), E_FAIL);
  EXPECT_EQ(empty->GetPath(text), E_FAIL);
  EXPECT_EQ(text, "untouched");
}

TEST_F(FenwickDocIdTest, GetPathSearchesTheIdentifierOnce) {
  VORVar<VORFenwickDocId> id(new VORFenwickDocId(nullptr, "/data/a.vorpart", "VORPart"));
  ASSERT_EQ(VORPdiPerfoManager::Start(), 0);
  VORUnicodeString first, second;
  EXPECT_EQ(id->GetPath(first), S_OK);
  EXPECT_EQ(id->GetPath(second), S_OK);
  EXPECT_EQ(first, second);
  VORPdiPerfo* timer = VORPdiPerfoManager::GetPerfoTimer("VORFenwickDocId", "::RetrievePathFromId");
  ASSERT_NE(timer, nullptr);
  unsigned long cpu, ela, starts, stops;
  long memory;
  timer->GetResults(cpu, ela, starts, stops, memory);
  EXPECT_EQ(starts, 1u);
  VORPdiPerfoManager::Stop();
}

TEST_F(FenwickDocIdTest, SetIdentifierChangesTheBaseAndThePathOnly) {
  VORVar<VORFenwickDocId> id(new VORFenwickDocId(nullptr, "/data/a.vorpart", "VORPart"));
  VORUnicodeString text;
  EXPECT_EQ(id->SetIdentifier("TRELLAN://_TRLFILE_/data/b.vorpart%VERS_2"), S_OK);
  id->GetIdentifier(text);
  EXPECT_EQ(text, "TRELLAN://_TRLFILE_/data/b.vorpart%VERS_2");
  id->GetPath(text);
  EXPECT_EQ(text, "/data/b.vorpart");
  id->GetVersion(text);
  EXPECT_EQ(text, "1"); // from the identifier computed at construction
  EXPECT_EQ(id->GetFenwickIdentifier(), "TRELLAN://_TRLFILE_/data/a.vorpart%VERS_1");

  // The base refuses an empty identifier; nothing changes.
  EXPECT_EQ(id->SetIdentifier(""), E_INVALIDARG);
  id->GetPath(text);
  EXPECT_EQ(text, "/data/b.vorpart");
  // A malformed identifier is taken by the base, and its path failure is answered.
  EXPECT_EQ(id->SetIdentifier("TRELLAN://broken"), E_FAIL);
}

TEST_F(FenwickDocIdTest, TheDictionaryMakesIdentifiersAnsweringBothInterfaces) {
  VORIFenwickDocId_var fenwick = VORDictionary::Create<VORIFenwickDocId>("VORFenwickDocId");
  ASSERT_TRUE(fenwick);
  VORIDocId_var docId(fenwick.get());
  ASSERT_TRUE(docId);
  EXPECT_EQ(docId, fenwick);
  EXPECT_TRUE(fenwick->IsAKindOf("VORDocId"));
  VORUnicodeString text = "untouched";
  EXPECT_EQ(fenwick->GetPath(text), E_FAIL); // made empty by the factory
  void* out = nullptr;
  ASSERT_EQ(docId->QueryInterface(IID_VORIFenwickDocId, &out), S_OK);
  static_cast<VORIFenwickDocId*>(out)->Release();
}

TEST_F(FenwickDocIdTest, TheMarksLiveWhileTheLibraryIsLoaded) {
  EXPECT_EQ(VORFenwickDocId::_BeginMark, "TRELLAN://_TRLFILE_");
  EXPECT_EQ(VORFenwickDocId::_EndMark, "%VERS_1");
  VORPdiServicesUnload();
  EXPECT_TRUE(VORFenwickDocId::_BeginMark.IsEmpty());
  EXPECT_EQ(VORDictionary::Create<VORIFenwickDocId>("VORFenwickDocId"), nullptr);
  ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  EXPECT_EQ(VORFenwickDocId::_EndMark, "%VERS_1");
}

} // namespace
