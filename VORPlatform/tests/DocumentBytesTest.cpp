// What a save writes into a file it read: the file as it was wherever the
// document did not change, and only the changed values elsewhere.
#include "VORDocumentServices.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORVersionManagement.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class DocumentBytesTest : public VORHostTest {
protected:
  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  std::string Read(const std::string& path) {
    std::string content;
    EXPECT_EQ(VORReadFile(path, content), S_OK) << path;
    return content;
  }
  // Saves a document where it lies, as a save of a modified document does.
  void SaveInPlace(VORDocument* document) {
    document->SetDirty();
    ASSERT_EQ(VORDocumentServices::SaveAs(document, document->StorageName(), "", 0), S_OK)
        << VORDocumentServices::GetLastError().str();
  }
  std::unique_ptr<VORWorkspace> _ws;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

VORPrdObject* InstanceNamed(VORDocument* document, const std::string& name) {
  std::vector<VORPrdObject*> products{document->GetRootProduct()};
  for (VORPrdObject* component : document->GetComponents())
    products.push_back(component);
  for (VORPrdObject* product : products)
    for (VORPrdObject* instance : product->GetInstances())
      if (instance->HasName() && instance->GetName() == name) return instance;
  return nullptr;
}

void Move(VORPrdObject* instance, const std::array<double, 12>& position) {
  ASSERT_TRUE(instance);
  ASSERT_EQ(VORIMovable_var(instance)->SetPosition(VORMathTransformation(position)), S_OK);
}

TEST_F(DocumentBytesTest, EveryFileOfTheExampleSavedUnchangedIsTheFileItWasReadFrom) {
  const fs::path example = fs::path(VOR_SOURCE_DIR) / "examples" / "workspace";
  fs::copy(example, Workspace(), fs::copy_options::recursive);
  int saved = 0;
  for (const auto& entry : fs::directory_iterator(Workspace())) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension().string().rfind(".vor", 0) != 0) continue;
    const std::string original = Read(entry.path().string());
    VORDocument* document = Ws().Open(name);
    ASSERT_TRUE(document) << name;
    SaveInPlace(document);
    EXPECT_EQ(Read(entry.path().string()), original) << name;
    EXPECT_EQ(document->GetMinimalVersion(), VersionManagement::GetFirstVersion()) << name;
    VORSession::GetPtrSession()->UnloadAll();
    ++saved;
  }
  EXPECT_GE(saved, 7);
}

TEST_F(DocumentBytesTest, MovingOneInstanceOfTheExampleChangesOnlyItsLines) {
  const fs::path example = fs::path(VOR_SOURCE_DIR) / "examples" / "workspace";
  fs::copy(example, Workspace(), fs::copy_options::recursive);
  const std::string path = Ws().Path("assembly.vorproduct");
  const std::vector<std::string> before = Lines(Read(path));
  VORDocument* assembly = Ws().Open("assembly.vorproduct");
  ASSERT_TRUE(assembly);
  // Bolt.2 from (-40, 40, 0) to (-45.5, 40, 0).
  Move(InstanceNamed(assembly, "Bolt.2"), {1, 0, 0, 0, 1, 0, 0, 0, 1, -45.5, 40, 0});
  SaveInPlace(assembly);
  const std::vector<std::string> after = Lines(Read(path));
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(i);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(before[changed[0]], "          -40,");
  EXPECT_EQ(after[changed[0]], "          -45.5,");
  // The line belongs to Bolt.2.
  std::size_t bolt = 0;
  for (std::size_t i = 0; i < changed[0]; ++i)
    if (before[i].find("\"Bolt.") != std::string::npos) bolt = i;
  EXPECT_EQ(before[bolt], "        \"name\": \"Bolt.2\",");

  // Read back, the document is the moved one.
  VORSession::GetPtrSession()->UnloadAll();
  assembly = Ws().Open("assembly.vorproduct");
  ASSERT_TRUE(assembly);
  VORPrdObject* moved = InstanceNamed(assembly, "Bolt.2");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->GetStoredPosition().Coefficients()[9], -45.5);
}

TEST_F(DocumentBytesTest, AFileWrittenBySavingANewDocumentIsWrittenAgainAsItIs) {
  VORDocument* document = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORProduct", document), S_OK);
  Ws().Part("bracket");
  const std::string path = Ws().Path("new.vorproduct");
  ASSERT_EQ(VORDocumentServices::SaveAs(document, path, "", 0), S_OK);
  const std::string first = Read(path);
  // The running version wrote it, the fields in the documented order.
  EXPECT_NE(first.find("\"minimalVersion\": \"" + VersionManagement::GetCurrentVersion().str()),
            std::string::npos);
  EXPECT_LT(first.find("\"format\""), first.find("\"type\""));
  EXPECT_LT(first.find("\"type\""), first.find("\"product\""));
  VORSession::GetPtrSession()->UnloadAll();
  document = Ws().Open("new.vorproduct");
  ASSERT_TRUE(document);
  SaveInPlace(document);
  EXPECT_EQ(Read(path), first);
}

// Hand-written files, each edited one way: what the file holds after the save.
struct Edit {
  const char* what;
  const char* text;                          // top.vorproduct as written by hand
  std::function<void(VORDocument*)> change;  // null: saved as it is
  std::string expected;                      // empty: the text itself
};

TEST_F(DocumentBytesTest, AnEditOfAHandWrittenFileChangesOnlyWhatItTouches) {
  const std::array<double, 12> moved = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
  const Edit edits[] = {
      {"defaults spelled out, odd order, tabs, upper-case UUID and ./ paths, unchanged",
       "{\n\t\"type\": \"VORProduct\",\n\t\"format\": 1,\n"
       "\t\"uuid\": \"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0\",\n"
       "\t\"product\": {\"instances\": [\n"
       "\t\t{\"reference\": \"./bracket.vorpart\", \"name\": \"B.1\", \"active\": true,\n"
       "\t\t \"position\": [1.0, 0, 0, 0, 1, 0, 0, 0, 1, 0e0, 0, 0]}\n"
       "\t], \"representations\": []},\n\t\"links\": []\n}\n",
       nullptr, ""},
      {"one line, moved",
       R"({"format": 1, "type": "VORProduct", "product": {"instances": [{"name": "B.1", "reference": "bracket.vorpart"}, {"name": "B.2", "reference": "bracket.vorpart"}]}})",
       [&](VORDocument* d) { Move(InstanceNamed(d, "B.2"), moved); },
       R"({"format": 1, "type": "VORProduct", "product": {"instances": [{"name": "B.1", "reference": "bracket.vorpart"}, {"name": "B.2", "reference": "bracket.vorpart", "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0]}]}})"},
      {"identity spelled out, moved: only the number changes",
       "{\"format\": 1, \"type\": \"VORProduct\", \"product\": {\"instances\": [\n"
       "  {\"name\": \"B.1\", \"reference\": \"bracket.vorpart\",\n"
       "   \"position\": [1, 0, 0,  0, 1, 0,  0, 0, 1,  0, 0, 0]}]}}\n",
       [&](VORDocument* d) { Move(InstanceNamed(d, "B.1"), moved); },
       "{\"format\": 1, \"type\": \"VORProduct\", \"product\": {\"instances\": [\n"
       "  {\"name\": \"B.1\", \"reference\": \"bracket.vorpart\",\n"
       "   \"position\": [1, 0, 0,  0, 1, 0,  0, 0, 1,  10, 0, 0]}]}}\n"},
      {"moved back to the identity: the position goes",
       "{\n  \"format\": 1,\n  \"type\": \"VORProduct\",\n  \"product\": {\n"
       "    \"instances\": [\n      {\n        \"name\": \"B.1\",\n"
       "        \"reference\": \"bracket.vorpart\",\n"
       "        \"position\": [1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0]\n      }\n    ]\n  }\n}\n",
       [](VORDocument* d) { Move(InstanceNamed(d, "B.1"), {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}); },
       "{\n  \"format\": 1,\n  \"type\": \"VORProduct\",\n  \"product\": {\n"
       "    \"instances\": [\n      {\n        \"name\": \"B.1\",\n"
       "        \"reference\": \"bracket.vorpart\"\n      }\n    ]\n  }\n}\n"},
      {"made a ghost: one member more, in the file's layout",
       "{\n  \"format\": 1,\n  \"type\": \"VORProduct\",\n  \"product\": {\n"
       "    \"instances\": [\n      {\n        \"name\": \"B.1\",\n"
       "        \"reference\": \"bracket.vorpart\"\n      }\n    ]\n  }\n}\n",
       [](VORDocument* d) { ASSERT_EQ(VORIPrdGhost_var(InstanceNamed(d, "B.1"))->SetActive(0), S_OK); },
       "{\n  \"format\": 1,\n  \"type\": \"VORProduct\",\n  \"product\": {\n"
       "    \"instances\": [\n      {\n        \"name\": \"B.1\",\n"
       "        \"reference\": \"bracket.vorpart\",\n        \"active\": false\n      }\n    ]\n"
       "  }\n}\n"},
      {"an older minimal version recorded is brought to the running one",
       "{\"format\": 1, \"type\": \"VORProduct\", \"minimalVersion\": \"BRASKV5R16\"}\n",
       [](VORDocument*) {},
       "{\"format\": 1, \"type\": \"VORProduct\", \"minimalVersion\": \"" +
           VersionManagement::GetCurrentVersion().str() + "\"}\n"},
  };
  Ws().Part("bracket");
  for (const Edit& edit : edits) {
    const std::string path = Ws().WriteText("top.vorproduct", edit.text);
    VORDocument* document = Ws().Open("top.vorproduct");
    ASSERT_TRUE(document) << edit.what;
    if (edit.change) edit.change(document);
    SaveInPlace(document);
    EXPECT_EQ(Read(path), edit.expected.empty() ? edit.text : edit.expected) << edit.what;
    VORSession::GetPtrSession()->UnloadAll();
    // What was written reads back as the document that was saved.
    EXPECT_TRUE(Ws().Open("top.vorproduct")) << edit.what;
    VORSession::GetPtrSession()->UnloadAll();
  }
}

TEST_F(DocumentBytesTest, SavedInAnotherFolderThePathsAreWrittenFromThere) {
  Ws().Part("bracket");
  const std::string text = "{\"format\": 1, \"type\": \"VORProduct\", \"product\": {\"instances\": "
                           "[{\"name\": \"B.1\", \"reference\": \"bracket.vorpart\"}]}}\n";
  Ws().WriteText("top.vorproduct", text);
  fs::create_directories(Workspace() / "sub");
  VORDocument* document = Ws().Open("top.vorproduct");
  ASSERT_TRUE(document);
  ASSERT_EQ(VORDocumentServices::SaveAs(document, Ws().Path("sub/top.vorproduct"), "", 0), S_OK)
      << VORDocumentServices::GetLastError().str();
  EXPECT_EQ(Read(Ws().Path("sub/top.vorproduct")),
            "{\"format\": 1, \"type\": \"VORProduct\", \"product\": {\"instances\": "
            "[{\"name\": \"B.1\", \"reference\": \"../bracket.vorpart\"}]}}\n");
  EXPECT_EQ(Read(Ws().Path("top.vorproduct")), text);
}

TEST_F(DocumentBytesTest, AFileChangedOnDiskSinceItWasReadIsNotWrittenBackForTheDocument) {
  const std::string path =
      Ws().WriteText("top.vorproduct", R"({"format": 1, "type": "VORProduct", "product": {"name": "top"}})");
  VORDocument* document = Ws().Open("top.vorproduct");
  ASSERT_TRUE(document);
  // As many fields as the document has, one of them twice: not the document.
  for (const char* changed : {R"({"format": 1, "type": "VORProduct", "format": 1})",
                              R"({"format": 1, "type": "VORProduct", "product": {"name": "other"}})",
                              "not JSON"}) {
    Ws().WriteText("top.vorproduct", changed);
    SaveInPlace(document);
    const std::string written = Read(path);
    EXPECT_NE(written, changed);
    auto value = nlohmann::json::parse(written, nullptr, false);
    ASSERT_FALSE(value.is_discarded()) << changed;
    EXPECT_EQ(value["product"]["name"], "top") << changed;
  }
}

} // namespace
