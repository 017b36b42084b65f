// External links, link identifiers, contextual inputs, pointed symbols,
// embedded objects and the links analyzer of drawing views.
#include "VORDftGenView.h"
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORExternalLinks.h"
#include "VOROleInsertion.h"
#include "VORPointedSymbols.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

#include <string>
#include <vector>

namespace {

// Checks how the links written in a document's file reach those who read them. Links lists them,
// Identifier takes the octets from whichever object carries them, and VORGetInfoOnLink turns these
// into a path and, if the target is loaded, its document. Whether a target is in the session
// decides many of the answers, so the tests write their files first and then open documents in a
// chosen order. Embedded files and the links of drawing views are read through interfaces of their
// own.
class LinksTest : public VORHostTest {
protected:
  void SetUp() override {
    VORHostTest::SetUp();
    VORSession::Create_Session("links");
  }

  // Each call makes its own VORWorkspace over the same folder, so the tests need not hold one.
  std::string P(const std::string& relative) { return VORWorkspace(Workspace()).Path(relative); }

  VORDocument* Open(const std::string& relative) {
    return VORWorkspace(Workspace()).Open(relative);
  }

  // A missing interface is recorded and an empty list returned, since fatal assertions cannot be
  // used in a function that returns a value. Callers check the size before they index.
  static VORListValVORBaseUnknown_var Links(VORDocument* document) {
    VORListValVORBaseUnknown_var links;
    VORIExternalLinks_var external(document);
    EXPECT_TRUE(external);
    if (external) {
      EXPECT_EQ(external->GetLinks(links), S_OK);
    }
    return links;
  }

  // The identifier of a link the way a reader of links takes it: from the
  // object that carries it.
  static _SEQUENCE_octet Identifier(const VORBaseUnknown_var& link) {
    VORIExternalLink_var external(link.get());
    VORBaseUnknown_var carrier;
    // Only S_OK means that a separate object carries the identifier. S_FALSE means the link does
    // so itself, so the link takes the carrier's place.
    if (external->GetLinkObject(carrier) != S_OK) carrier = link;
    _SEQUENCE_octet identifier;
    EXPECT_EQ(VORIExternalLink_var(carrier.get())->GetIdentifier(identifier), S_OK);
    return identifier;
  }
};

TEST_F(LinksTest, LinkObjectsCarryNameTypeOwnerAndAnIdentifierOfTheTarget) {
  WriteFile("ctx.vorproduct", R"({"format":1,"type":"VORProduct"})");
  WriteFile("ref.vorpart", R"({"format":1,"type":"VORPart"})");
  // The three targets differ on purpose: ctx.vorproduct exists but is not opened by the test,
  // ref.vorpart is opened, and notes.pdf is never created. The detour in "sub/../ref.vorpart" must
  // come out as the plain path, or the loaded document would not be matched.
  WriteFile("part.vorpart", R"({"format":1,"type":"VORPart","product":{"name":"Bracket"},
    "links":[{"name":"InContext","type":"Contextual","target":"ctx.vorproduct","owner":"Bracket"},
             {"name":"Copy","type":"Design","target":"sub/../ref.vorpart"},
             {"name":"Notes","type":"Reference","target":"notes.pdf"}]})");
  // Opened first, so that the target of "Copy" is in the session when the links are read.
  VORDocument* ref = Open("ref.vorpart");
  VORDocument* part = Open("part.vorpart");
  ASSERT_TRUE(part && ref);

  struct Case {
    const char* name;
    const VORLinkType* type;
    std::string path;
    const char* docType;
    VORDocument* loaded;
  } cases[] = {
      {"InContext", VORLinkTypeServices::GetContextual(), P("ctx.vorproduct"), "VORProduct",
       nullptr},
      {"Copy", VORLinkTypeServices::GetDesign(), P("ref.vorpart"), "VORPart", ref},
      {"Notes", VORLinkTypeServices::GetReference(), P("notes.pdf"), "pdf", nullptr},
  };
  VORListValVORBaseUnknown_var links = Links(part);
  ASSERT_EQ(links.Size(), 3);
  for (int i = 1; i <= 3; ++i) {
    // The platform's lists count from 1 and the array from 0.
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.name);
    VORIExternalLink_var link(links[i].get());
    ASSERT_TRUE(link);
    VORUnicodeString name;
    EXPECT_EQ(link->GetName(name), S_OK);
    EXPECT_EQ(name, c.name);
    VORBaseUnknown_var carrier;
    EXPECT_EQ(link->GetLinkObject(carrier), S_FALSE); // the link carries its identifier
    EXPECT_FALSE(carrier);
    const VORLinkType* type = nullptr;
    EXPECT_EQ(VORIExternalLinkType_var(links[i].get())->GetLinkType(type), S_OK);
    // Types are compared by address: a link has to give the very object that VORLinkTypeServices
    // gives, not an equal copy.
    EXPECT_EQ(type, c.type);

    _SEQUENCE_octet identifier = Identifier(links[i]);
    VORUnicodeString path, docType;
    // A pointer that is not null and is never followed. It shows that the call really writes null
    // for a target that is not loaded; the -1 below does the same for the flag.
    VORDocument* target = reinterpret_cast<VORDocument*>(1);
    int flag = -1;
    EXPECT_EQ(VORGetInfoOnLink(identifier, path, target, flag, part), S_OK);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(target, c.loaded);
    EXPECT_EQ(flag, c.loaded ? 1 : 0);
    // The type can be told without loading the target: ctx.vorproduct gives "VORProduct", and
    // notes.pdf, which is no platform document, gives "pdf".
    EXPECT_EQ(GetDocTypeFromName_B(identifier, docType), S_OK);
    EXPECT_EQ(docType, c.docType);

    // A loaded target is pointed at through its root product; another file
    // through a stand-in that names it.
    VORBaseUnknown_var pointed;
    EXPECT_EQ(link->GetPointedObject(pointed), S_OK);
    ASSERT_TRUE(pointed);
    if (c.loaded) {
      EXPECT_EQ(VORILinkableObject_var(pointed.get())->GetDocument(), c.loaded);
    } else {
      _SEQUENCE_octet name_B;
      // Checked before use, because the name is read through this interface on the next line and a
      // null handle could not answer.
      ASSERT_TRUE(VORISpecObject_var(pointed.get()));
      VORISpecObject_var(pointed.get())->GetName(name_B);
      VORUnicodeString file;
      EXPECT_EQ(GetFileFromName_B(name_B, file), S_OK);
      EXPECT_EQ(file, c.path);
    }
  }

  // The owner is the product named by the file, else the document.
  VORBaseUnknown_var owner;
  // The first link names "Bracket" as its owner, which is the name of the part's root product. The
  // second names none, so the document itself is the owner.
  EXPECT_EQ(VORIExternalLink_var(links[1].get())->GetOwner(owner), S_OK);
  VORIProduct_var ownerProduct(owner.get());
  ASSERT_TRUE(ownerProduct);
  EXPECT_TRUE(ownerProduct == PrdGiveDocRootProduct(part));
  EXPECT_EQ(VORIExternalLink_var(links[2].get())->GetOwner(owner), S_OK);
  EXPECT_EQ(owner.Identity(), static_cast<const VORBaseUnknown*>(part));
}

TEST_F(LinksTest, ContextualInputIsReadableOnlyWhileItsTargetIsLoaded) {
  WriteFile("frame.vorpart", R"({"format":1,"type":"VORPart"})");
  // Because the link is deferred, opening the skin does not load the frame, and the session holds
  // one document. "Self" and the embedded file are there to be left out of the pointed file names.
  WriteFile("skin.vorpart", R"({"format":1,"type":"VORPart",
    "links":[{"name":"Input","type":"Contextual","target":"frame.vorpart","deferred":true},
             {"name":"Self","type":"Reference","target":"skin.vorpart"}],
    "embedded":["sketch.pdf"]})");
  VORDocument* skin = Open("skin.vorpart");
  ASSERT_TRUE(skin);
  ASSERT_EQ(VORSession::GetPtrSession()->GetDocumentCount(), 1);

  VORListValVORBaseUnknown_var links = Links(skin);
  ASSERT_EQ(links.Size(), 2);
  VORIExternalLink_var link(links[1].get());
  VORBaseUnknown_var carrier;
  // Unlike the plain links of the test above, a contextual input is a separate object that carries
  // the identifier, so the answer is S_OK and not S_FALSE.
  ASSERT_EQ(link->GetLinkObject(carrier), S_OK);
  ASSERT_TRUE(carrier);
  EXPECT_TRUE(carrier->GetImpl()->IsAKindOf("PRDCTXINPUT"));
  VORIExternalLink_var input(carrier.get());
  ASSERT_TRUE(input);
  const VORLinkType* type = nullptr;
  EXPECT_EQ(VORIExternalLinkType_var(carrier.get())->GetLinkType(type), S_OK);
  EXPECT_EQ(type, VORLinkTypeServices::GetContextual());

  // Unresolved: no identifier, and the host does not know the file yet. The
  // embedded file and the document itself are no pointed symbols.
  _SEQUENCE_octet identifier{1, 2, 3};
  EXPECT_EQ(input->GetIdentifier(identifier), S_OK);
  EXPECT_TRUE(identifier.empty());
  VORListValVORUnicodeString names;
  EXPECT_EQ(VORIPointedSymbols_var(skin)->GetPointedFileNames(names), S_OK);
  EXPECT_EQ(names.Size(), 0);

  // Mode 1 binds to what is loaded only; mode 2 loads the target.
  VORBaseUnknown_var resolved;
  // S_OK although nothing was bound: the document count, still 1, shows that mode 1 loaded
  // nothing.
  EXPECT_EQ(input->Resolve(1, resolved), S_OK);
  EXPECT_EQ(VORSession::GetPtrSession()->GetDocumentCount(), 1);
  EXPECT_EQ(input->Resolve(2, resolved), S_OK);
  ASSERT_TRUE(resolved);
  VORDocument* frame = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(P("frame.vorpart"), frame), S_OK);
  EXPECT_EQ(VORILinkableObject_var(resolved.get())->GetDocument(), frame);
  // Lets go of the object in the frame, which is unloaded further down.
  resolved = nullptr;
  EXPECT_EQ(input->GetIdentifier(identifier), S_OK);
  VORUnicodeString path;
  VORDocument* target = nullptr;
  int flag = 0;
  EXPECT_EQ(VORGetInfoOnLink(identifier, path, target, flag, skin), S_OK);
  EXPECT_EQ(target, frame);
  EXPECT_EQ(VORIPointedSymbols_var(skin)->GetPointedFileNames(names), S_OK);
  // Only the frame is added. The skin itself and sketch.pdf stay out after the input is resolved
  // as well.
  EXPECT_EQ(names, VORListValVORUnicodeString({P("frame.vorpart")}));

  // Once the target left the session the input is unresolved again.
  ASSERT_EQ(VORSession::GetPtrSession()->UnloadDocument(frame), S_OK);
  EXPECT_EQ(input->GetIdentifier(identifier), S_OK);
  EXPECT_TRUE(identifier.empty());
}

TEST_F(LinksTest, LinkInformationRefusesWhatIsNoLinkIdentifier) {
  WriteFile("a.vorpart", R"({"format":1,"type":"VORPart"})");
  VORDocument* a = Open("a.vorpart");
  // No octets at all, a bare file name without the structure of an identifier, a well-formed one
  // with an empty target, and one that breaks off after a few octets.
  const std::vector<_SEQUENCE_octet> bad = {{},
                                            VOROctetsFromString("a.vorpart"),
                                            VORMakeName_B("", "VORPart"),
                                            _SEQUENCE_octet{'V', 'O', 'R', 'B', '1', 0, 'x'}};
  for (const _SEQUENCE_octet& identifier : bad) {
    // The outputs start with values that look like a result, a loaded document among them. A
    // refused identifier has to clear them, so that a caller who ignores the code does not go on
    // with an old target.
    VORUnicodeString path = "left", type = "left";
    VORDocument* target = a;
    int flag = 1;
    EXPECT_EQ(VORGetInfoOnLink(identifier, path, target, flag, a), E_INVALIDARG);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(flag, 0);
    // Asks for the type only where the identifier is shorter than seven octets, as the first,
    // empty one is. The last one has exactly seven and is left out.
    if (identifier.size() < 7) {
      EXPECT_EQ(GetDocTypeFromName_B(identifier, type), E_INVALIDARG);
    }
  }
  // A relative target is read from the folder of the document holding the link.
  VORUnicodeString path;
  VORDocument* target = nullptr;
  int flag = 0;
  // The document passed last supplies the folder: "a.vorpart" becomes the full path in the
  // workspace, which matches the loaded document, so the flag is 1.
  EXPECT_EQ(VORGetInfoOnLink(VORMakeName_B("a.vorpart", "VORPart"), path, target, flag, a), S_OK);
  EXPECT_EQ(path, P("a.vorpart"));
  EXPECT_EQ(target, a);
  EXPECT_EQ(flag, 1);
}

TEST_F(LinksTest, EmbeddedObjectsOfDocumentsAndViewsGiveTheirFiles) {
  WriteFile("shaft.vorpart", R"({"format":1,"type":"VORPart"})");
  // Files are embedded at two levels. The document answers for cover.pdf alone, and the view
  // "Front" for its own two.
  WriteFile("plan.vordrawing", R"({"format":1,"type":"VORDrawing","embedded":["cover.pdf"],
    "drawing":{"sheets":[{"name":"S1","views":[
      {"name":"Front","documents":["shaft.vorpart"],"embedded":["logo.png","table.xls"]},
      {"name":"Notes"}]}]}})");
  VORDocument* plan = Open("plan.vordrawing");
  ASSERT_TRUE(plan);

  VORListValVORBaseUnknown_var objects;
  ASSERT_EQ(VORIOleInsertion_var(plan)->GetEmbeddedObjects(objects), S_OK);
  ASSERT_EQ(objects.Size(), 1);
  VORUnicodeString path;
  EXPECT_EQ(VORGetOleLinkedFilePath(objects[1].get(), path), S_OK);
  EXPECT_EQ(path, P("cover.pdf"));
  path = "left";
  EXPECT_EQ(VORGetOleLinkedFilePath(nullptr, path), E_INVALIDARG);
  // A document is an object but not an embedded one, so it is refused like null. The path is
  // emptied and does not keep "left".
  EXPECT_EQ(VORGetOleLinkedFilePath(plan, path), E_INVALIDARG);
  EXPECT_TRUE(path.IsEmpty());

  VORDrwSheet* sheet = plan->GetDrawing()->Sheets()[0];
  // Sheets and views count from 0, unlike the lists of objects, which count from 1.
  VORIView_var front(sheet->Views()[0]), notes(sheet->Views()[1]);
  ASSERT_TRUE(front && notes);
  ASSERT_EQ(front->GetEmbeddedObjects(objects), S_OK);
  ASSERT_EQ(objects.Size(), 2);
  EXPECT_EQ(VORGetOleLinkedFilePath(objects[2].get(), path), S_OK);
  EXPECT_EQ(path, P("table.xls"));
  // The list still holds the two objects of "Front". A view without embedded files has to empty
  // it, not leave it as it was.
  ASSERT_EQ(notes->GetEmbeddedObjects(objects), S_OK);
  EXPECT_EQ(objects.Size(), 0);
}

TEST_F(LinksTest, LinksAnalyzerAnswersTheViewLinksOnlyInsideAnAnalysis) {
  WriteFile("shaft.vorpart", R"({"format":1,"type":"VORPart"})");
  WriteFile("plan.vordrawing", R"({"format":1,"type":"VORDrawing",
    "drawing":{"sheets":[{"name":"S1","views":[
      {"name":"Front","documents":["shaft.vorpart","gear.vorproduct"]},
      {"name":"Sketch","embedded":["logo.png"]}]}]}})");
  // Only the shaft is loaded. gear.vorproduct is never written, yet its link has to be listed.
  VORDocument* shaft = Open("shaft.vorpart");
  VORDocument* plan = Open("plan.vordrawing");
  ASSERT_TRUE(plan && shaft);
  VORDrwSheet* sheet = plan->GetDrawing()->Sheets()[0];

  // A view drawn by hand has no generative view.
  VORIDftGenView_var genView;
  // "Sketch" has an embedded picture but no documents to be generated from.
  EXPECT_EQ(VORIDftView_var(sheet->Views()[1])->GetGenView(genView), E_FAIL);
  EXPECT_FALSE(genView);

  ASSERT_EQ(VORIDftView_var(sheet->Views()[0])->GetGenView(genView), S_OK);
  VORBaseUnknown_var object;
  ASSERT_EQ(genView->GetLinksAnalyzer(object), S_OK);
  VORIDftGenViewLinksAnalyzer_var analyzer(object.get());
  ASSERT_TRUE(analyzer);

  VORDftGenContext context;
  VORList<_SEQUENCE_octet> identifiers;
  // One entry is put in beforehand, so that the refused GetLinks can be seen to empty the list.
  identifiers.Append(_SEQUENCE_octet{1});
  EXPECT_EQ(analyzer->GetLinks(context, identifiers), E_FAIL);
  EXPECT_EQ(identifiers.Size(), 0);
  EXPECT_EQ(analyzer->EndAnalysis(context), E_FAIL);

  ASSERT_EQ(analyzer->StartAnalysis(context), S_OK);
  // Analyses do not nest: a second start is refused. It does not end the running one either, as
  // GetLinks still answers right after it.
  EXPECT_EQ(analyzer->StartAnalysis(context), E_FAIL);
  ASSERT_EQ(analyzer->GetLinks(context, identifiers), S_OK);
  ASSERT_EQ(identifiers.Size(), 2);
  // The links come in the order in which the view's file names its documents. The missing gear has
  // a path but no document.
  const std::pair<std::string, VORDocument*> expected[] = {{P("shaft.vorpart"), shaft},
                                                           {P("gear.vorproduct"), nullptr}};
  for (int i = 1; i <= 2; ++i) {
    VORUnicodeString path;
    VORDocument* target = nullptr;
    int flag = 0;
    EXPECT_EQ(VORGetInfoOnLink(identifiers[i], path, target, flag, plan), S_OK);
    EXPECT_EQ(path, expected[i - 1].first);
    EXPECT_EQ(target, expected[i - 1].second);
  }
  EXPECT_EQ(analyzer->EndAnalysis(context), S_OK);
  EXPECT_FALSE(context.IsAnalysing());
  // One start allows one end. After it the context is back where it began, and ending again fails
  // as it did before the start.
  EXPECT_EQ(analyzer->EndAnalysis(context), E_FAIL);
}

} // namespace
