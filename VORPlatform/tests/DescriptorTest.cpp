// What the host reads of a file without loading it: file descriptors, file
// identifiers and storage managers.
#include "VORDocumentServices.h"
#include "VORHostTestFixture.h"
#include "VORSequenceOctet.h"
#include "VORSession.h"
#include "VORStorageManager.h"
#include "VORWorkspace.h"
#include "VORxPDMInternalDescriptor.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

class DescriptorTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
  }
  VORWorkspace& Ws() { return *_ws; }
  VORVar<VORxPDMInternalDescriptor> Describe(const std::string& relative) {
    VORxPDMInternalDescriptor* descriptor = nullptr;
    if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(Ws().Path(relative), descriptor)))
      return {};
    return VORVar<VORxPDMInternalDescriptor>::Adopt(descriptor);
  }
  std::unique_ptr<VORWorkspace> _ws;
};

TEST_F(DescriptorTest, ADescriptorReadsTypeIdentifierAndPointedFilesWithoutLoading) {
  std::string uuid = VORWorkspace::NewUuid();
  Ws().Part("bracket");
  Ws().Product("top",
               {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                VORWorkspace::Instance("B.2", "bracket.vorpart")},
               {{"uuid", uuid},
                {"links", {VORWorkspace::Link("Ctx", "Contextual", "sub/frame.vorpart")}},
                {"embedded", {"notes.pdf"}}});
  VORVar<VORxPDMInternalDescriptor> descriptor = Describe("top.vorproduct");
  ASSERT_TRUE(descriptor);
  EXPECT_STREQ(descriptor->IsA(), "VORxPDMInternalDescriptor");
  EXPECT_EQ(VORSession::GetPtrSession(), nullptr);
  VORUnicodeString text;
  ASSERT_EQ(VORIFileDescriptor_var(descriptor)->GetFullPath(text), S_OK);
  EXPECT_EQ(text, Ws().Path("top.vorproduct"));
  ASSERT_EQ(descriptor->GetFileType(text), S_OK);
  EXPECT_EQ(text, "VORProduct");
  VORUuid identifier;
  ASSERT_EQ(descriptor->GetIdentifier(identifier), S_OK);
  EXPECT_EQ(identifier.UUID_to_chaine(), uuid);
  VORListValVORUnicodeString pointed;
  ASSERT_EQ(descriptor->GetPointedFileNames(pointed), S_OK);
  EXPECT_EQ(pointed,
            (VORListValVORUnicodeString{Ws().Path("bracket.vorpart"),
                                        Ws().Path("sub/frame.vorpart"), Ws().Path("notes.pdf")}));
}

TEST_F(DescriptorTest, FilesTheHostCannotReadStillHaveADescriptorThatCannotTell) {
  Ws().WriteText("notes.pdf", "%PDF");
  Ws().WriteText("broken.vorpart", "{");
  Ws().WriteText("photo.png", "\x89PNG");
  Ws().Write("plain.vorpart", {{"uuid", nullptr}});
  struct Case {
    const char* file;
    HRESULT type;
    const char* typeName;
    HRESULT identifier;
    HRESULT pointed;
  } cases[] = {
      {"notes.pdf", E_FAIL, "", E_FAIL, E_FAIL},
      {"broken.vorpart", E_FAIL, "", E_FAIL, E_FAIL},
      {"photo.png", S_OK, "VORRaster", E_FAIL, S_OK},
      {"plain.vorpart", S_OK, "VORPart", E_FAIL, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    VORVar<VORxPDMInternalDescriptor> descriptor = Describe(c.file);
    ASSERT_TRUE(descriptor);
    VORUnicodeString type;
    EXPECT_EQ(descriptor->GetFileType(type), c.type);
    EXPECT_EQ(type, c.typeName);
    VORUuid uuid;
    EXPECT_EQ(descriptor->GetIdentifier(uuid), c.identifier);
    VORListValVORUnicodeString pointed;
    EXPECT_EQ(descriptor->GetPointedFileNames(pointed), c.pointed);
  }
  EXPECT_FALSE(Describe("gone.vorpart"));
  EXPECT_FALSE(Describe(""));
}

TEST_F(DescriptorTest, IdentifiersAndStorageManagersComeFromTheFileAlone) {
  std::string uuid = VORWorkspace::NewUuid();
  Ws().Part("bracket", {{"uuid", uuid}});
  Ws().Write("plain.vorpart", {{"uuid", nullptr}});
  Ws().WriteText("notes.pdf", "%PDF");
  VORUuid identifier;
  ASSERT_EQ(VORGetIdentifierFromPath(Ws().Path("bracket.vorpart"), identifier), S_OK);
  EXPECT_EQ(identifier.UUID_to_chaine(), uuid);
  EXPECT_EQ(VORGetIdentifierFromPath(Ws().Path("plain.vorpart"), identifier), E_FAIL);
  EXPECT_EQ(VORGetIdentifierFromPath(Ws().Path("gone.vorpart"), identifier), E_FAIL);
  EXPECT_EQ(VORSession::GetPtrSession(), nullptr);

  VORStorageManager* manager =
      VORStorageManager::GetStorageManager(Ws().Path("bracket.vorpart"), 1);
  ASSERT_TRUE(manager);
  EXPECT_EQ(manager, VORStorageManager::GetStorageManager(Ws().Path("./bracket.vorpart"), 1));
  EXPECT_EQ(manager->GetPath(), Ws().Path("bracket.vorpart"));
  EXPECT_FALSE(VORStorageManager::GetStorageManager(Ws().Path("notes.pdf"), 1));
  EXPECT_FALSE(VORStorageManager::GetStorageManager(Ws().Path("gone.vorpart"), 1));

  // Grouped opens nest.
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
  VORStartOpen();
  VORStartOpen();
  EXPECT_EQ(VOREndOpen(), S_OK);
  EXPECT_EQ(VORIsOpenStarted(), S_OK);
  EXPECT_EQ(VOREndOpen(), S_OK);
  EXPECT_EQ(VORIsOpenStarted(), E_FAIL);
  EXPECT_EQ(VOREndOpen(), E_FAIL);
}

TEST(UuidText, ParsesTheHostFormOnly) {
  VORUuid uuid;
  ASSERT_EQ(VORUuid::Parse("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", uuid), S_OK);
  EXPECT_EQ(uuid.UUID_to_chaine(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  for (const char* bad :
       {"", "0f1e2d3c4b5a69788796a5b4c3d2e1f0", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg",
        "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0 ", "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f}"}) {
    VORUuid untouched = uuid;
    EXPECT_EQ(VORUuid::Parse(bad, untouched), E_INVALIDARG) << bad;
    EXPECT_EQ(untouched, uuid);
  }
  EXPECT_FALSE(VORUuid::Generate() == VORUuid::Generate());
}

// New UUIDs come from the system's random source: version 4, variant 1, and
// no two alike when threads make them at the same time.
TEST(UuidGeneration, RandomUuidsFromManyThreadsAreAllDistinct) {
  constexpr int kThreads = 8, kEach = 20000;
  std::vector<std::vector<VORUuid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      made[t].reserve(kEach);
      for (int i = 0; i < kEach; ++i)
        made[t].push_back(VORUuid::Generate());
    });
  for (std::thread& thread : threads)
    thread.join();
  std::set<std::string> texts;
  for (const auto& list : made)
    for (const VORUuid& uuid : list) {
      std::string text = uuid.UUID_to_chaine().str();
      ASSERT_EQ(text[14], '4') << text;
      ASSERT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
      texts.insert(text);
    }
  EXPECT_EQ(texts.size(), std::size_t(kThreads) * kEach);
}

TEST(BinaryNames, HoldAFilePathAndType) {
  _SEQUENCE_octet name = VORMakeName_B("/w/a.vorpart", "VORPart");
  VORUnicodeString path, type;
  ASSERT_EQ(VORDecodeName_B(name, path, type), S_OK);
  EXPECT_EQ(path, "/w/a.vorpart");
  EXPECT_EQ(type, "VORPart");
  for (const _SEQUENCE_octet& bad :
       {_SEQUENCE_octet{}, VOROctetsFromString("VORB1"), VOROctetsFromString("/w/a.vorpart"),
        VORMakeName_B("", "VORPart")}) {
    VORUnicodeString file = "kept";
    EXPECT_EQ(GetFileFromName_B(bad, file), E_INVALIDARG);
    EXPECT_EQ(file, "kept");
  }
}

} // namespace
