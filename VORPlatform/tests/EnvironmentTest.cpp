// Document environments, the Fenwick descriptors and what the vault answers.
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VORIDBItemInPDM.h"
#include "VORIFenwickDocEnv.h"
#include "VORPdmVault.h"
#include "VORSession.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"
#include "VORxPDMInternalDescriptor.h"

namespace {

class EnvironmentTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
  }
  VORWorkspace& Ws() { return *_ws; }
  static VORIDocId_var Id(const VORIDocEnvironment_var& environment, const std::string& path,
                          const char* type) {
    VORIDocId* id = nullptr;
    if (FAILED(environment->CreateDocId(path, type, id))) return {};
    return VORIDocId_var::Adopt(id);
  }
  std::unique_ptr<VORWorkspace> _ws;
};

TEST_F(EnvironmentTest, EnvironmentsMakeAndReadTheirIdentifiers) {
  VORIDocEnvironment_var file = VORDocEnvManager::GetEnvironment("File");
  VORIDocEnvironment_var fenwick = VORDocEnvManager::GetEnvironment("Fenwick");
  ASSERT_TRUE(file && fenwick);
  EXPECT_FALSE(VORDocEnvManager::GetEnvironment("Nowhere"));
  EXPECT_EQ(fenwick->GetName(), "Fenwick");
  std::string path = Ws().Path("a.vorpart");
  struct Case {
    const VORIDocEnvironment_var& environment;
    std::string identifier;
  } cases[] = {{file, path}, {fenwick, "TRELLAN://_TRLFILE_" + path + "%VERS_1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    VORIDocId_var id = Id(c.environment, Workspace().string() + "/x/../a.vorpart", "VORPart");
    ASSERT_TRUE(id);
    VORUnicodeString text;
    id->GetIdentifier(text);
    EXPECT_EQ(text, c.identifier);
    id->GetType(text);
    EXPECT_EQ(text, "VORPart");
    EXPECT_EQ(id->GetDocEnvironment(), c.environment.get());
    ASSERT_EQ(c.environment->GetStorageName(id.get(), text), S_OK);
    EXPECT_EQ(text, path);
    ASSERT_EQ(c.environment->GetDisplayName(id.get(), text), S_OK);
    EXPECT_EQ(text, "a.vorpart");
    VORIDocId* none = nullptr;
    EXPECT_EQ(c.environment->CreateDocId("", "VORPart", none), E_INVALIDARG);
    EXPECT_EQ(c.environment->CreateDocId(path, "", none), E_INVALIDARG);
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(EnvironmentTest, FenwickDescriptorsExistForTheFilesTheVaultKnows) {
  std::string uuid = VORWorkspace::NewUuid();
  // The vault may know a file that is not on disk.
  ASSERT_EQ(VORPdmVault::Add(Ws().Path("vaulted.vorpart"), uuid, -1, "PRT-1"), S_OK);
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  VORIFenwickDocEnv_var fenwick(environment);
  ASSERT_TRUE(fenwick);
  VORIDocId_var known = Id(environment, Ws().Path("vaulted.vorpart"), "vorpart");
  VORIDocId_var unknown = Id(environment, Ws().Path("other.vorpart"), "vorpart");
  VORBaseUnknown* first = nullptr;
  VORBaseUnknown* second = nullptr;
  ASSERT_EQ(fenwick->GetDocDescriptor(known.get(), first), S_OK);
  ASSERT_EQ(fenwick->GetDocDescriptor(known.get(), second), S_OK);
  VORBaseUnknown_var a = VORBaseUnknown_var::Adopt(first), b = VORBaseUnknown_var::Adopt(second);
  EXPECT_TRUE(a == b);
  EXPECT_STREQ(a->IsA(), "VORPdiLUMFenwickDocDesc");
  VORIFenwickDocDesc_var descriptor(a.get());
  ASSERT_TRUE(descriptor);
  VORUnicodeString text;
  descriptor->GetFullPath(text);
  EXPECT_EQ(text, Ws().Path("vaulted.vorpart"));
  descriptor->GetUUID(text);
  EXPECT_EQ(text, uuid);
  VORBaseUnknown* none = reinterpret_cast<VORBaseUnknown*>(1);
  EXPECT_EQ(fenwick->GetDocDescriptor(unknown.get(), none), E_FAIL);
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(environment->GetDisplayName(known.get(), text), S_OK);
  EXPECT_EQ(text, "PRT-1");
  EXPECT_EQ(fenwick->GetLWMode("vaulted.vorpart"), 0);
  ASSERT_EQ(fenwick->SetLWMode("vaulted.vorpart", 1), S_OK);
  EXPECT_EQ(fenwick->GetLWMode("vaulted.vorpart"), 1);
}

TEST_F(EnvironmentTest, TheVaultAnswersPdmStateAndNameForTheObjectsOfItsFiles) {
  Ws().Part("bracket");
  Ws().Part("free");
  ASSERT_EQ(VORPdmVault::Add(Ws().Path("bracket.vorpart"), "", -1, "PRT-7"), S_OK);
  VORDocument* bracket = Ws().Open("bracket.vorpart");
  VORDocument* unlisted = Ws().Open("free.vorpart");
  VORxPDMInternalDescriptor* raw = nullptr;
  ASSERT_EQ(VORxPDMInternalDescriptor::CreateFileDescriptor(Ws().Path("bracket.vorpart"), raw),
            S_OK);
  VORBaseUnknown_var descriptor = VORBaseUnknown_var::Adopt(static_cast<VORIFileDescriptor*>(raw));
  VORBaseUnknown* fenwickRaw = nullptr;
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  VORIDocId_var bracketId = Id(environment, Ws().Path("bracket.vorpart"), "vorpart");
  ASSERT_EQ(VORIFenwickDocEnv_var(environment)->GetDocDescriptor(bracketId.get(), fenwickRaw),
            S_OK);
  VORBaseUnknown_var fenwickDescriptor = VORBaseUnknown_var::Adopt(fenwickRaw);
  for (VORBaseUnknown* object :
       {static_cast<VORBaseUnknown*>(bracket), descriptor.get(), fenwickDescriptor.get()}) {
    SCOPED_TRACE(object->IsA());
    VORIDBItemInPDM_var pdm(object);
    ASSERT_TRUE(pdm);
    int state = -2;
    ASSERT_EQ(pdm->GetPDMState(state), S_OK);
    EXPECT_EQ(state, -1);
    VORUnicodeString name;
    ASSERT_EQ(pdm->GetPDMName(name), S_OK);
    EXPECT_EQ(name, "PRT-7");
  }
  EXPECT_FALSE(VORIDBItemInPDM_var(unlisted));
  // The vault is read when asked: a later entry is seen at once.
  ASSERT_EQ(VORPdmVault::Add(Ws().Path("free.vorpart"), "", 3, "PRT-8"), S_OK);
  VORIDBItemInPDM_var later(unlisted);
  ASSERT_TRUE(later);
  int state = -2;
  later->GetPDMState(state);
  EXPECT_EQ(state, 3);
  EXPECT_EQ(VORPdmVault::Add("", "", 0, "x"), E_INVALIDARG);
  EXPECT_EQ(VORPdmVault::Add(Ws().Path("a.vorpart"), "not-a-uuid", 0, "x"), E_INVALIDARG);
}

TEST_F(EnvironmentTest, VaultFilesAreReadStrictlyAndWrittenBack) {
  std::string uuid = VORWorkspace::NewUuid();
  Ws().WriteText("vault.json", R"({"format": 1, "files": [
      {"path": "a.vorpart", "uuid": ")" +
                                   uuid + R"(", "state": -1, "name": "PRT-1"},
      {"path": "/elsewhere/b.vorpart", "state": 2}]})");
  VORUnicodeString error;
  ASSERT_EQ(VORPdmVault::LoadFile(Ws().Path("vault.json"), &error), S_OK) << error.str();
  ASSERT_EQ(VORPdmVault::Size(), 2);
  const VORPdmVaultEntry* entry = VORPdmVault::Find(Ws().Path("a.vorpart"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->uuid, uuid);
  EXPECT_EQ(entry->name, "PRT-1");
  EXPECT_EQ(VORPdmVault::Find("/elsewhere/b.vorpart")->state, 2);

  ASSERT_EQ(VORPdmVault::SaveFile(Ws().Path("copy.json")), S_OK);
  VORPdmVault::Clear();
  ASSERT_EQ(VORPdmVault::LoadFile(Ws().Path("copy.json")), S_OK);
  EXPECT_EQ(VORPdmVault::Size(), 2);
  EXPECT_EQ(VORPdmVault::Find(Ws().Path("a.vorpart"))->name, "PRT-1");

  struct Bad {
    const char* text;
    const char* error;
  } bad[] = {{"[", "(file): not a JSON document"},
             {R"({"format": 2})", "format: expected 1"},
             {R"({"format": 1, "files": [{"path": "c.vorpart", "state": "x"}]})",
              "files[0].state: expected an integer"},
             {R"({"format": 1, "files": [{"path": "c.vorpart"}, {"state": 1}]})",
              "files[1].path: missing"},
             {R"({"format": 1, "files": [{"path": "c.vorpart", "uuid": "nope"}]})",
              "files[0].uuid: \"nope\" is not a UUID"},
             {R"({"format": 1, "entries": []})", "entries: unknown field"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    Ws().WriteText("bad.json", b.text);
    ASSERT_EQ(VORPdmVault::LoadFile(Ws().Path("bad.json"), &error), E_FAIL);
    EXPECT_NE(error.str().find(b.error), std::string::npos) << error.str();
    EXPECT_EQ(error.str().rfind(Ws().Path("bad.json"), 0), 0u);
    EXPECT_EQ(VORPdmVault::Size(), 2);
    EXPECT_FALSE(VORPdmVault::Find(Ws().Path("c.vorpart")));
  }
}

} // namespace
