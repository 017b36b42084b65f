// Reading document files strictly, all or nothing, and writing them back.
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <sstream>

namespace {

using json = nlohmann::json;

class DocumentFileTest : public VORHostTest {
protected:
  VORWorkspace& Ws() {
    if (!_ws) _ws = std::make_unique<VORWorkspace>(Workspace());
    return *_ws;
  }
  std::unique_ptr<VORWorkspace> _ws;
};

// Everything a document holds, with paths relative to base, one fact a line.
std::string Describe(VORDocument* document, const std::filesystem::path& base) {
  std::ostringstream out;
  auto rel = [&](const VORUnicodeString& path) {
    return std::filesystem::path(path.str()).lexically_relative(base).generic_string();
  };
  auto product = [&](VORPrdObject* p) {
    VORUuid uuid;
    out << "product " << p->GetName().str() << " uuid "
        << (p->GetUuid(uuid) == S_OK ? uuid.UUID_to_chaine().str() : "-") << "\n";
    for (VORPrdObject* i : p->GetInstances()) {
      out << "  instance " << (i->HasName() ? i->GetName().str() : "<none>") << " ref "
          << (i->GetComponentName().IsEmpty() ? rel(i->GetReferencePath()) : "") << " comp "
          << i->GetComponentName().str() << " kept " << i->IsKeptUnloaded() << " form "
          << i->GetUnloadedForm() << " active " << i->GetActive() << " pos";
      for (double c : i->GetStoredPosition().Coefficients())
        out << " " << c;
      out << "\n";
    }
    for (const auto& r : p->GetRepresentations()) {
      out << "  rep " << r.name.str();
      for (const auto& d : r.documents)
        out << " " << rel(d);
      out << "\n";
    }
  };
  VORUuid uuid;
  out << "type " << document->GetType().str() << " uuid "
      << (document->GetUuid(uuid) == S_OK ? uuid.UUID_to_chaine().str() : "-") << " layout "
      << document->IsLayout2D() << "\n";
  if (document->GetRootProduct()) product(document->GetRootProduct());
  for (VORPrdObject* c : document->GetComponents())
    product(c);
  for (const VORDocLink& l : document->GetLinks())
    out << "link " << l.name.str() << " " << l.type->GetName() << " " << rel(l.target) << " owner "
        << (l.owner ? l.owner->GetName().str() : "-") << " deferred " << l.deferred << "\n";
  for (const auto& e : document->GetEmbeddedFiles())
    out << "embedded " << rel(e) << "\n";
  if (VORDrwDrawing* drawing = document->GetDrawing())
    for (VORDrwSheet* s : drawing->Sheets()) {
      VORUuid su;
      out << "sheet " << s->Name().str() << " "
          << (s->GetUuid(su) == S_OK ? su.UUID_to_chaine().str() : "-") << " "
          << s->FormatName().str() << " " << s->Width() << "x" << s->Height() << " current "
          << s->IsMarkedCurrent() << "\n";
      for (VORDrwView* v : s->Views()) {
        out << "  view " << v->Name().str();
        for (const auto& d : v->GeneratedFrom())
          out << " doc " << rel(d);
        for (const auto& e : v->EmbeddedFiles())
          out << " emb " << rel(e);
        out << "\n";
      }
    }
  return out.str();
}

struct BadFile {
  const char* label;
  json top;              // content of top.vorproduct (a string: written as raw text)
  const char* error;     // expected in the error, after the top file's path
  const char* otherFile; // an extra file (bracket.vorpart) content, raw, or null
};

TEST_F(DocumentFileTest, MalformedFilesGiveANamedErrorAndLeaveTheSessionAsItWas) {
  const BadFile cases[] = {
      {"not JSON", "{ \"format\": 1, ", "top.vorproduct: (file): not a JSON document", nullptr},
      {"not an object", json::array({1, 2}), "top.vorproduct: (document): expected an object",
       nullptr},
      {"wrong format",
       {{"format", 2}, {"type", "VORProduct"}},
       "top.vorproduct: format: unsupported format 2",
       nullptr},
      {"format past every integer type",
       R"({"format": 18446744073709551615, "type": "VORProduct"})",
       "top.vorproduct: format: unsupported format 18446744073709551615", nullptr},
      {"field given twice", R"({"format": 1, "type": "VORProduct", "format": 1})",
       "top.vorproduct: format: duplicate field", nullptr},
      {"nested field given twice",
       R"({"format": 1, "type": "VORProduct", "product": {"instances": [
           {"name": "A.1", "reference": "bracket.vorpart"},
           {"name": "B.1", "reference": "bracket.vorpart", "name": "C.1"}]}})",
       "top.vorproduct: product.instances[1].name: duplicate field",
       "{\"format\":1,\"type\":\"VORPart\"}"},
      {"field given twice after nested arrays and objects",
       R"({"format": 1, "type": "VORProduct", "product": {"components": [
           {"name": "K1", "instances": [{"name": "A.1", "reference": "bracket.vorpart",
                                         "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]}]},
           {"name": "K2", "instances": [{"name": "A.2", "reference": "bracket.vorpart"},
                                        {"name": "A.3", "reference": "bracket.vorpart",
                                         "position": [], "reference": "x.vorpart"}]}]}})",
       "top.vorproduct: product.components[1].instances[1].reference: duplicate field",
       "{\"format\":1,\"type\":\"VORPart\"}"},
      {"syntax error after a long array", "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, }",
       "top.vorproduct: (file): not a JSON document (syntax error at byte 33)", nullptr},
      {"cut short", "{\"format\": 1, \"type\": \"VORProduct\"" + std::string(300, ' '),
       "top.vorproduct: (file): not a JSON document (it ends after 334 bytes, before the "
       "document does: cut short?)",
       nullptr},
      {"empty", "", "top.vorproduct: (file): empty, not a JSON document", nullptr},
      {"number past a double's range", R"({"format": 1e999, "type": "VORProduct"})",
       "top.vorproduct: (file): not a JSON document (the number 1e999 is past the range of a "
       "number a document can hold)",
       nullptr},
      {"type of another extension",
       {{"format", 1}, {"type", "VORPart"}},
       "top.vorproduct: type: \"VORPart\" does not match",
       nullptr},
      {"unknown field",
       {{"format", 1}, {"type", "VORProduct"}, {"colour", "red"}},
       "top.vorproduct: colour: unknown field",
       nullptr},
      {"wrong field type",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", 5}, {"reference", "bracket.vorpart"}}}}}}},
       "top.vorproduct: product.instances[0].name: expected a string, found an integer",
       "{\"format\":1,\"type\":\"VORPart\"}"},
      {"short position",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product",
         {{"instances",
           {{{"name", "B.1"}, {"reference", "bracket.vorpart"}, {"position", {1, 0, 0}}}}}}}},
       "top.vorproduct: product.instances[0].position: expected 12 coefficients, found 3",
       "{\"format\":1,\"type\":\"VORPart\"}"},
      {"bad UUID",
       {{"format", 1}, {"type", "VORProduct"}, {"uuid", "1234"}},
       "top.vorproduct: uuid: \"1234\" is not a UUID",
       nullptr},
      {"unknown link type",
       {{"format", 1},
        {"type", "VORProduct"},
        {"links", {{{"name", "L"}, {"type", "Sideways"}, {"target", "a.vorpart"}}}}},
       "top.vorproduct: links[0].type: unknown link type \"Sideways\"",
       nullptr},
      {"URL target",
       {{"format", 1},
        {"type", "VORProduct"},
        {"links", {{{"name", "L"}, {"type", "Reference"}, {"target", "http://host/a.vorpart"}}}}},
       "top.vorproduct: links[0].target: \"http://host/a.vorpart\" is not a file path",
       nullptr},
      {"folder target",
       {{"format", 1}, {"type", "VORProduct"}, {"embedded", {"docs/"}}},
       "top.vorproduct: embedded[0]: \"docs/\" is not a file path",
       nullptr},
      {"target not a string",
       {{"format", 1},
        {"type", "VORProduct"},
        {"links", {{{"name", "L"}, {"type", "Reference"}, {"target", 3}}}}},
       "top.vorproduct: links[0].target: expected a string",
       nullptr},
      {"unknown owner",
       {{"format", 1},
        {"type", "VORProduct"},
        {"links",
         {{{"name", "L"}, {"type", "Reference"}, {"target", "a.pdf"}, {"owner", "Nobody"}}}}},
       "top.vorproduct: links[0].owner: no product named \"Nobody\"",
       nullptr},
      {"missing reference",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "G.1"}, {"reference", "gone.vorpart"}}}}}}},
       "top.vorproduct: product.instances[0].reference: file not found",
       nullptr},
      // A file that is there but cannot be read is named with what points at it.
      {"empty reference",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "B.1"}, {"reference", "bracket.vorpart"}}}}}}},
       "top.vorproduct: product.instances[0].reference: ",
       ""},
      {"missing reference of a component, after an instance kept unloaded",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product",
         {{"components",
           {{{"name", "Sub"},
             {"instances",
              {{{"name", "K.1"}, {"reference", "gone.vorpart"}, {"unloaded", "path"}},
               {{"name", "G.1"}, {"reference", "gone.vorpart"}}}}}}}}}},
       "top.vorproduct: product.components[0].instances[1].reference: file not found",
       nullptr},
      {"missing component",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "C.1"}, {"component", "Sub"}}}}}}},
       "top.vorproduct: product.instances[0].component: no component named \"Sub\"",
       nullptr},
      {"reference that is no part",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "D.1"}, {"reference", "plan.vordrawing"}}}}}}},
       "top.vorproduct: product.instances[0].reference: \"plan.vordrawing\" is not a part or "
       "product",
       nullptr},
      {"component placing itself",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product",
         {{"components",
           {{{"name", "S"}, {"instances", {{{"name", "S.1"}, {"component", "S"}}}}}}}}}},
       "top.vorproduct: product.components: component \"S\" places itself",
       nullptr},
      {"product placing itself",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "T.1"}, {"reference", "top.vorproduct"}}}}}}},
       "top.vorproduct: product.instances: the product structure places this document inside "
       "itself",
       nullptr},
      {"malformed component file",
       {{"format", 1},
        {"type", "VORProduct"},
        {"product", {{"instances", {{{"name", "B.1"}, {"reference", "bracket.vorpart"}}}}}}},
       "bracket.vorpart: product.name: expected a string",
       "{\"format\":1,\"type\":\"VORPart\",\"product\":{\"name\":[]}}"},
  };
  Ws().Part("loaded");
  VORDocument* loaded = Ws().Open("loaded.vorpart");
  ASSERT_TRUE(loaded);
  VORSession* session = VORSession::GetPtrSession();
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.top.is_string())
      Ws().WriteText("top.vorproduct", c.top.get<std::string>());
    else
      Ws().WriteText("top.vorproduct", c.top.dump());
    std::filesystem::remove(Workspace() / "bracket.vorpart");
    if (c.otherFile) Ws().WriteText("bracket.vorpart", c.otherFile);
    VORDocument* document = reinterpret_cast<VORDocument*>(1);
    EXPECT_EQ(VORDocumentServices::Open(Ws().Path("top.vorproduct"), document), E_FAIL);
    EXPECT_EQ(document, nullptr);
    const std::string& error = VORDocumentServices::GetLastError().str();
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind(Workspace().string(), 0), 0u)
        << "the error starts with the file: " << error;
    ASSERT_EQ(session->GetDocumentCount(), 1);
    EXPECT_EQ(session->GetListOfDocuments()[1], loaded);
    EXPECT_EQ(loaded->IsPointedBy(1).Size(), 0);
  }
}

TEST_F(DocumentFileTest, TextsSpelledDifferentlyForOneFileOpenItOnceAndFindCyclesThroughIt) {
  // Three spellings of one part, from two folders: one document, every
  // instance bound to it.
  Ws().Part("parts/p");
  Ws().Product("sub/s", {VORWorkspace::Instance("P.3", "../parts/p.vorpart")});
  Ws().Product("top", {VORWorkspace::Instance("P.1", "parts/p.vorpart"),
                       VORWorkspace::Instance("S.1", "sub/s.vorproduct"),
                       VORWorkspace::Instance("P.2", "./parts/p.vorpart")});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORSession* session = VORSession::GetPtrSession();
  EXPECT_EQ(session->GetDocumentCount(), 3);
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("parts/p.vorpart"), part), S_OK);
  VORDocument* sub = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("sub/s.vorproduct"), sub), S_OK);
  const auto& placed = top->GetRootProduct()->GetInstances();
  ASSERT_EQ(placed.size(), std::size_t(3));
  EXPECT_EQ(placed[0]->GetReference(), part->GetRootProduct());
  EXPECT_EQ(placed[1]->GetReference(), sub->GetRootProduct());
  EXPECT_EQ(placed[2]->GetReference(), part->GetRootProduct());
  EXPECT_EQ(sub->GetRootProduct()->GetInstances()[0]->GetReference(), part->GetRootProduct());
  EXPECT_EQ(part->IsPointedBy(1).Size(), 2);

  // The sub-product placing the top product under another spelling is a cycle,
  // and a second opening after it still binds.
  session->UnloadAll();
  Ws().Product("sub/s", {VORWorkspace::Instance("T.1", "../sub/../top.vorproduct")});
  VORDocument* cyclic = nullptr;
  EXPECT_EQ(Ws().TryOpen("top.vorproduct", cyclic), E_FAIL);
  EXPECT_NE(VORDocumentServices::GetLastError().str().find(
                "top.vorproduct: product.instances: the product structure places this document "
                "inside itself"),
            std::string::npos)
      << VORDocumentServices::GetLastError().str();
  EXPECT_EQ(session->GetDocumentCount(), 0);
  Ws().Product("sub/s", {VORWorkspace::Instance("P.3", "../parts/p.vorpart")});
  top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  EXPECT_EQ(session->GetDocumentCount(), 3);
  for (VORPrdObject* instance : top->GetRootProduct()->GetInstances())
    EXPECT_EQ(instance->GetUnloadedForm(), 0);
}

TEST_F(DocumentFileTest, SaveAsWritesTheWholeDocumentAtomicallyAndReloadsTheSame) {
  Ws().Part("bracket");
  Ws().Part("frame");
  Ws().WriteText("notes.pdf", "%PDF");
  json top = {
      {"layout2D", true},
      {"product",
       {{"name", "Top"},
        {"uuid", VORWorkspace::NewUuid()},
        {"instances",
         {VORWorkspace::Instance("B.1", "bracket.vorpart", VORWorkspace::Translation(10, 0, 0)),
          {{"reference", "bracket.vorpart"}, {"active", false}},
          {{"name", "F.1"}, {"reference", "frame.vorpart"}, {"unloaded", "product"}},
          {{"name", "F.2"}, {"reference", "frame.vorpart"}, {"unloaded", "path"}},
          VORWorkspace::ComponentInstance("S.1", "Sub")}},
        {"representations", {{{"name", "Rep"}, {"documents", {"top.cgr"}}}}},
        {"components",
         {{{"name", "Sub"},
           {"uuid", VORWorkspace::NewUuid()},
           {"instances", {VORWorkspace::Instance("B.3", "bracket.vorpart")}}}}}}},
      {"links",
       {{{"name", "Ctx"},
         {"type", "Contextual"},
         {"target", "frame.vorpart"},
         {"owner", "Sub"},
         {"deferred", true}},
        VORWorkspace::Link("Doc", "Reference", "notes.pdf")}},
      {"embedded", {"notes.pdf"}}};
  Ws().Write("top.vorproduct", top);
  Ws().Drawing("plan",
               {{{"name", "S1"},
                 {"uuid", VORWorkspace::NewUuid()},
                 {"size", "A3"},
                 {"current", true},
                 {"views", {VORWorkspace::View("Front", {"bracket.vorpart"}, {"notes.pdf"})}}},
                {{"name", "S2"}, {"size", {500, 300}}}});
  std::filesystem::create_directories(Workspace() / "out");
  for (const char* name : {"top.vorproduct", "plan.vordrawing"}) {
    SCOPED_TRACE(name);
    VORDocument* document = Ws().Open(name);
    ASSERT_TRUE(document);
    std::string before = Describe(document, Workspace());
    document->SetDirty();
    std::string target = Ws().Path(std::string("out/") + name);
    ASSERT_EQ(VORDocumentServices::SaveAs(document, target, document->GetType(), 0), S_OK)
        << VORDocumentServices::GetLastError().str();
    EXPECT_EQ(document->StorageName(), target);
    EXPECT_EQ(document->GetDirtyStatus(), VOROmbDocNotModified);
    EXPECT_FALSE(document->IsModifiedInMemory());
    for (const auto& entry : std::filesystem::directory_iterator(Workspace() / "out"))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    VORSession::GetPtrSession()->UnloadAll();
    VORDocument* reloaded = Ws().Open(std::string("out/") + name);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(Describe(reloaded, Workspace()), before);
    VORSession::GetPtrSession()->UnloadAll();
  }
}

TEST_F(DocumentFileTest, AFailedSaveLeavesTheFileAsItWasAndACopyLeavesTheDocument) {
  Ws().Part("bracket");
  VORDocument* part = Ws().Open("bracket.vorpart");
  ASSERT_TRUE(part);
  std::string original;
  ASSERT_EQ(VORReadFile(Ws().Path("bracket.vorpart"), original), S_OK);
  part->SetDirty();

  EXPECT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("missing/dir/b.vorpart"), "VORPart", 0),
            E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(Workspace() / "missing"));
  EXPECT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("b.vorproduct"), "VORPart", 0),
            E_INVALIDARG);
  EXPECT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("b.vorpart"), "step", 0), E_NOTIMPL);
  ASSERT_EQ(part->SetReadOnly(1), S_OK);
  EXPECT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("bracket.vorpart"), "VORPart", 0),
            E_ACCESSDENIED);
  ASSERT_EQ(part->SetReadOnly(0), S_OK);
  std::string after;
  ASSERT_EQ(VORReadFile(Ws().Path("bracket.vorpart"), after), S_OK);
  EXPECT_EQ(after, original);
  EXPECT_EQ(part->GetDirtyStatus(), VOROmbDocModified);

  // A copy (flag 1) and an export leave the document where and as it was.
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("copy.vorpart"), "VORPart", 1), S_OK);
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("bracket.cgr"), "cgr", 1), S_OK);
  EXPECT_TRUE(VORFileExists(Ws().Path("copy.vorpart")));
  EXPECT_TRUE(VORFileExists(Ws().Path("bracket.cgr")));
  EXPECT_EQ(part->StorageName(), Ws().Path("bracket.vorpart"));
  EXPECT_EQ(part->GetDirtyStatus(), VOROmbDocModified);
}

TEST_F(DocumentFileTest, SavingUnderANewNameMovesThePointingDocumentsWithIt) {
  Ws().Part("bracket");
  Ws().Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart")});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("bracket.vorpart"), part), S_OK);
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("renamed.vorpart"), "VORPart", 0), S_OK);
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("bracket.vorpart"), part), E_FAIL);
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("renamed.vorpart"), part), S_OK);
  ASSERT_EQ(top->IsPointingAt().Size(), 1);
  EXPECT_EQ(top->IsPointingAt()[1], part);
  EXPECT_EQ(part->IsPointedBy(1).Size(), 1);
  VORPrdObject* instance = top->GetRootProduct()->GetInstances()[0];
  EXPECT_EQ(instance->GetReferencePath(), Ws().Path("renamed.vorpart"));
  // Unloading the renamed part leaves the instance placing an unloaded document.
  ASSERT_EQ(part->Unload(), S_OK);
  VORIProduct_var reference;
  ASSERT_EQ(instance->GetReferenceProduct(reference), S_OK);
  EXPECT_FALSE(VORILinkableObject_var(reference));
}

TEST_F(DocumentFileTest, OpaqueDocumentsOpenWithoutContentAndOtherFilesDoNotOpen) {
  Ws().WriteText("photo.JPG", "\xff\xd8\xff");
  Ws().WriteText("notes.pdf", "%PDF");
  VORDocument* photo = Ws().Open("photo.JPG");
  ASSERT_TRUE(photo);
  EXPECT_STREQ(photo->IsA(), "VORRaster");
  EXPECT_TRUE(photo->IsAKindOf("VORDocument"));
  EXPECT_FALSE(photo->HasUuid());
  EXPECT_FALSE(VORIUuid_var(photo));
  VORDocument* notes = nullptr;
  EXPECT_EQ(Ws().TryOpen("notes.pdf", notes), E_FAIL);
  EXPECT_NE(VORDocumentServices::GetLastError().str().find(
                "notes.pdf: (file): the extension names no document type"),
            std::string::npos);
  EXPECT_EQ(Ws().TryOpen("nothing.vorpart", notes), E_FAIL);
  EXPECT_NE(VORDocumentServices::GetLastError().str().find("file not found"), std::string::npos);
}

} // namespace
