// Products and drawings as the host offers them: instances, components,
// positions, activation, automation collections, sheets and views.
#include "VORDocumentServices.h"
#include "VORDrawing.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORHostTestFixture.h"
#include "VORWorkspace.h"

namespace {

using json = nlohmann::json;

class ProductTest : public VORHostTest {
protected:
  // The base fixture is set up first because the helper is built on the workspace folder it
  // provides.
  void SetUp() override {
    VORHostTest::SetUp();
    _ws = std::make_unique<VORWorkspace>(Workspace());
  }
  VORWorkspace& Ws() { return *_ws; }
  std::unique_ptr<VORWorkspace> _ws;
};

// Gives the i-th child counted from one, or an empty handle past the end. i must be at least 1, as
// only the upper end is checked.
VORIProduct_var Child(const VORIProduct_var& product, int i) {
  VORList<VORIProduct_var> children;
  product->GetChildren(children);
  return i <= children.Size() ? children[i] : VORIProduct_var();
}

TEST_F(ProductTest, InstancesComponentsAndTheirInterfaces) {
  Ws().Part("bracket");
  // Three instances: B.1 is placed 10 along x, the second has no name and is switched off, and S.1
  // refers to the component "Sub", which is defined in this same file and holds B.3.
  json extra = {
      {"product",
       {{"name", "Top"},
        {"instances",
         {VORWorkspace::Instance("B.1", "bracket.vorpart", VORWorkspace::Translation(10, 0, 0)),
          {{"reference", "bracket.vorpart"}, {"active", false}},
          VORWorkspace::ComponentInstance("S.1", "Sub")}},
        {"components",
         {{{"name", "Sub"},
           {"uuid", VORWorkspace::NewUuid()},
           {"instances", {VORWorkspace::Instance("B.3", "bracket.vorpart")}}}}}}}};
  Ws().Write("top.vorproduct", extra);
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->IsA(), "ASMPRODUCT");
  // Only direct children count; B.3 sits inside the component and is not among the three.
  EXPECT_EQ(root->GetChildrenCount(), 3);
  VORUnicodeString name;
  ASSERT_EQ(root->GetPartNumber(name), S_OK);
  EXPECT_EQ(name, "Top");
  VORIProduct_var father;
  // Having no father is a normal answer for a root, so it gives S_FALSE and not a failure code.
  EXPECT_EQ(root->GetFatherProduct(father), S_FALSE);

  VORIProduct_var b1 = Child(root, 1), unnamed = Child(root, 2), s1 = Child(root, 3);
  ASSERT_EQ(b1->GetPrdInstanceName(name), S_OK);
  EXPECT_EQ(name, "B.1");
  EXPECT_EQ(unnamed->GetPrdInstanceName(name), E_FAIL);
  ASSERT_EQ(b1->GetFatherProduct(father), S_OK);
  EXPECT_TRUE(father == root);
  EXPECT_FALSE(b1->IsReference());
  // Activation is an instance's.
  int active = -1;
  ASSERT_EQ(VORIPrdGhost_var(unnamed)->IsActive(active), S_OK);
  EXPECT_EQ(active, 0);
  EXPECT_FALSE(VORIPrdGhost_var(root));

  // The component: a product of this document that is not its root.
  VORIProduct_var component;
  ASSERT_EQ(s1->GetReferenceProduct(component), S_OK);
  EXPECT_TRUE(component->IsReference());
  EXPECT_FALSE(component == root);
  EXPECT_EQ(VORILinkableObject_var(component)->GetDocument(), top);
  // The uuid interface is offered only where the file gives a uuid: "Sub" has one, the top product
  // has none.
  EXPECT_TRUE(VORIUuid_var(component));
  EXPECT_FALSE(VORIUuid_var(root));
  // An instance shows the children of the product it refers to, so B.3 is reached through S.1.
  EXPECT_EQ(Child(s1, 1)->GetPrdInstanceName(name), S_OK);
  EXPECT_EQ(name, "B.3");
  VORUnicodeString path;
  // Named handles keep the interface pointers valid while the raw pointers from get() are passed
  // on.
  VORISpecObject_var s1Spec(s1), rootSpec(root);
  // The component is defined inside this document, so the path behind S.1 is that of the document
  // itself. The root refers to nothing and has no such path.
  EXPECT_EQ(VORPrdReferencePath(s1Spec.get(), path), S_OK);
  EXPECT_EQ(path, top->StorageName());
  EXPECT_EQ(VORPrdReferencePath(rootSpec.get(), path), E_FAIL);

  // A handle to a product holds its document.
  unsigned long before = top->RefCount();
  {
    VORIProduct_var held(b1);
    EXPECT_EQ(top->RefCount(), before + 1);
  }
  EXPECT_EQ(top->RefCount(), before);
}

TEST_F(ProductTest, PositionsAreRelativeToAProductOfTheSameStructure) {
  Ws().Part("bracket");
  // Nine rotation coefficients row by row, then the three of the translation. The first two rows
  // turn x into y and y into -x.
  std::array<double, 12> turn = {0, -1, 0, 1, 0, 0,
                                 0, 0,  1, 5, 0, 0}; // 90 degrees about z, then x+5
  Ws().Product(
      "top", {VORWorkspace::Instance("B.1", "bracket.vorpart", VORWorkspace::Translation(10, 2, 0)),
              VORWorkspace::Instance("B.2", "bracket.vorpart", turn)});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  VORIMovable_var b1(Child(root, 1)), b2(Child(root, 2)), rootMovable(root);
  VORMathTransformation position;
  ASSERT_EQ(b1->GetPosition(position, rootMovable.get()), S_OK);
  EXPECT_EQ(position, VORMathTransformation(VORWorkspace::Translation(10, 2, 0)));
  // Without a second argument the position is relative to the father, which for B.1 is the root,
  // hence the same result as above.
  ASSERT_EQ(b1->GetPosition(position), S_OK);
  EXPECT_EQ(position, VORMathTransformation(VORWorkspace::Translation(10, 2, 0)));
  ASSERT_EQ(b1->GetPosition(position, b1.get()), S_OK);
  EXPECT_TRUE(position.IsIdentity());
  // B.1 seen from B.2: the inverse of B.2's placement applied to B.1's.
  ASSERT_EQ(b1->GetPosition(position, b2.get()), S_OK);
  // B.1 lies at (10, 2, 0) and B.2 at (5, 0, 0), a difference of (5, 2, 0). Turning that back by
  // 90 degrees gives (2, -5, 0), the last three numbers; the first nine are B.2's rotation
  // transposed.
  std::array<double, 12> expected = {0, 1, 0, -1, 0, 0, 0, 0, 1, 2, -5, 0};
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(position.Coefficients()[i], expected[i], 1e-12) << i;
  // A product of another structure is not related.
  VORIProduct_var reference;
  // The reference is the root product of the part's own document, so no chain of fathers joins it
  // to B.1.
  ASSERT_EQ(Child(root, 1)->GetReferenceProduct(reference), S_OK);
  VORIMovable_var elsewhere(reference);
  EXPECT_EQ(b1->GetPosition(position, elsewhere.get()), E_FAIL);
}

TEST_F(ProductTest, TheAutomationCollectionCountsInstancesFromOne) {
  Ws().Part("bracket");
  Ws().Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                       VORWorkspace::Instance("B.2", "bracket.vorpart")});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIAProduct_var product(PrdGiveDocRootProduct(top));
  VORIAProducts_var products;
  ASSERT_EQ(product->get_Products(products), S_OK);
  long count = 0;
  ASSERT_EQ(products->get_Count(count), S_OK);
  EXPECT_EQ(count, 2);
  VORIAProduct_var item;
  ASSERT_EQ(products->Item(VORVariant(2), item), S_OK);
  VORUnicodeString name;
  item->get_Name(name);
  EXPECT_EQ(name, "B.2");
  VORIAProduct_var reference;
  // The instance is called B.2, but its reference is the part, whose number is "bracket".
  ASSERT_EQ(item->get_ReferenceProduct(reference), S_OK);
  reference->get_PartNumber(name);
  EXPECT_EQ(name, "bracket");
  // With two instances only 1 and 2 are valid. The text "1" is not turned into a number, and an
  // empty variant is no index either.
  for (const VORVariant& bad : {VORVariant(0), VORVariant(3), VORVariant("1"), VORVariant()})
    EXPECT_EQ(products->Item(bad, item), E_INVALIDARG);
}

TEST_F(ProductTest, InstancesAddedPastTheReadOnesKeepEveryInstanceAndFollowARename) {
  Ws().Part("bracket");
  Ws().Product("top", {VORWorkspace::Instance("B.1", "bracket.vorpart"),
                       VORWorkspace::Instance("B.2", "bracket.vorpart")});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORDocument* part = nullptr;
  // Opening the product has already loaded the part, so it is fetched from the session instead of
  // being opened again.
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(Ws().Path("bracket.vorpart"), part), S_OK);
  VORIAProduct_var products(PrdGiveDocRootProduct(top));
  VORIAProducts_var collection;
  ASSERT_EQ(products->get_Products(collection), S_OK);
  VORIAProduct_var placed(PrdGiveDocRootProduct(part));
  // Enough instances one at a time to need several blocks after the one read.
  const int added = 40;
  for (int i = 0; i < added; ++i) {
    VORIAProduct_var component;
    ASSERT_EQ(collection->AddComponent(placed.get(), component), S_OK);
  }
  // Taken after the loop, so the list is looked at only once all 42 instances are in place.
  const auto& instances = top->GetRootProduct()->GetInstances();
  ASSERT_EQ(instances.size(), std::size_t(2 + added));
  EXPECT_EQ(instances[0]->GetName(), "B.1");
  EXPECT_EQ(instances[1]->GetName(), "B.2");
  for (int i = 0; i < added; ++i) {
    // New names are made from the part number and a counter that starts at 1, as B.1 and B.2 use
    // another stem: bracket.1 up to bracket.40. The index is shifted by 2 to skip the instances
    // read from the file.
    EXPECT_EQ(instances[2 + i]->GetName(), "bracket." + VORUnicodeString::FromInt(i + 1));
    EXPECT_EQ(instances[2 + i]->GetFather(), top->GetRootProduct());
  }
  for (VORPrdObject* instance : instances) {
    EXPECT_EQ(instance->GetReferencePath(), Ws().Path("bracket.vorpart"));
    EXPECT_EQ(instance->GetReference(), part->GetRootProduct());
  }
  // The read instances share one path text, the added ones their own: a new
  // name reaches every one of them.
  ASSERT_EQ(VORDocumentServices::SaveAs(part, Ws().Path("renamed.vorpart"), "VORPart", 0), S_OK);
  for (VORPrdObject* instance : instances)
    EXPECT_EQ(instance->GetReferencePath(), Ws().Path("renamed.vorpart"));
  // Unloading the part does not remove its instances: all 42 stay in the product and report
  // themselves as unloaded.
  ASSERT_EQ(part->Unload(), S_OK);
  for (VORPrdObject* instance : instances)
    EXPECT_EQ(instance->GetUnloadedForm(), 1);
}

// The files a document points at after instances are added one by one: the
// same, in the same order, as when the saved document is read again, and the
// session knows each added file is pointed at.
TEST_F(ProductTest, InstancesAddedPointAtTheirFilesInTheOrderOfTheDocumentReadAgain) {
  for (const char* name : {"a", "b", "c", "d"})
    Ws().Part(name);
  // The product places a, names d then c by links, and has a component of its own.
  Ws().Product("top", {VORWorkspace::Instance("A.1", "a.vorpart"),
                       VORWorkspace::ComponentInstance("K.1", "K")},
               {{"links", {VORWorkspace::Link("Sheet", "Reference", "d.vorpart"),
                           VORWorkspace::Link("Note", "Reference", "c.vorpart")}},
                {"product", {{"name", "top"},
                             {"components", {{{"name", "K"},
                                              {"instances",
                                               {VORWorkspace::Instance("A.2", "a.vorpart")}}}}}}}});
  VORDocument* top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  // Turns documents into file names, since the documents are loaded anew further down and their
  // earlier pointers could not be compared.
  auto names = [](const VORListPtrVORDocument& documents) {
    std::vector<std::string> out;
    for (VORDocument* document : documents)
      out.push_back(VORGetFileName(document->StorageName()).str());
    return out;
  };
  VORIAProducts_var collection;
  ASSERT_EQ(VORIAProduct_var(PrdGiveDocRootProduct(top))->get_Products(collection), S_OK);
  // b (new), a again, c and d (each a link's target already), b again.
  for (const char* name : {"b", "a", "c", "d", "b"}) {
    // Of the four parts only b is not mentioned by the product's file, so it is new to the product
    // when the loop starts.
    VORDocument* part = Ws().Open(std::string(name) + ".vorpart");
    ASSERT_TRUE(part);
    VORIAProduct_var placed(PrdGiveDocRootProduct(part));
    VORIAProduct_var component;
    ASSERT_EQ(collection->AddComponent(placed.get(), component), S_OK) << name;
    // Pointing is counted once per document, not per instance: a is already placed and b is added
    // twice, yet each has the product as its single pointer.
    EXPECT_EQ(part->IsPointedBy(1).Size(), 1) << name;
    EXPECT_EQ(part->IsPointedBy(1)[1], top) << name;
  }
  const std::vector<std::string> added = names(top->IsPointingAt());
  // Instances come before links: a is placed in the file, then b, c and d are added in that order.
  // Links alone would have put d before c. Repeated files keep their first place.
  EXPECT_EQ(added, (std::vector<std::string>{"a.vorpart", "b.vorpart", "c.vorpart", "d.vorpart"}));
  // The save must come before the unloading, otherwise the document read again would lack the
  // added instances. top is then assigned anew, as the unloaded document must not be used.
  ASSERT_EQ(VORDocumentServices::SaveAs(top, top->StorageName(), "", 0), S_OK);
  VORSession::GetPtrSession()->UnloadAll();
  top = Ws().Open("top.vorproduct");
  ASSERT_TRUE(top);
  EXPECT_EQ(names(top->IsPointingAt()), added);
}

TEST_F(ProductTest, DocumentFeaturesTheTwoDimensionalTestAndRootProducts) {
  Ws().Part("bracket");
  // Both products have the same file extension; only this flag in the content makes the first one
  // two-dimensional.
  Ws().Write("layout.vorproduct", {{"layout2D", true}});
  Ws().Product("top");
  Ws().Drawing("plan", {});
  VORDocument* bracket = Ws().Open("bracket.vorpart");
  VORDocument* layout = Ws().Open("layout.vorproduct");
  VORDocument* top = Ws().Open("top.vorproduct");
  VORDocument* plan = Ws().Open("plan.vordrawing");
  ASSERT_TRUE(bracket && layout && top && plan);
  VORPS2Utility utility;
  EXPECT_TRUE(utility.IsPS2VORProduct(layout));
  EXPECT_FALSE(utility.IsPS2VORProduct(top));
  EXPECT_FALSE(utility.IsPS2VORProduct(nullptr));
  // A drawing has no root product, and neither has a null document: both give an empty handle
  // instead of an error.
  EXPECT_FALSE(PrdGiveDocRootProduct(plan));
  EXPECT_FALSE(PrdGiveDocRootProduct(nullptr));
  // The mechanical feature of a part is linked to its document.
  VORBaseUnknown* feature = bracket->GetMechanicalPart();
  ASSERT_TRUE(feature);
  EXPECT_TRUE(feature->IsAKindOf("MechanicalPart"));
  EXPECT_EQ(VORILinkableObject_var(feature)->GetDocument(), bracket);
  // Only the part has a mechanical feature; a product answers null.
  EXPECT_FALSE(top->GetMechanicalPart());
  EXPECT_TRUE(bracket->IsAKindOf("VORDocument"));
  EXPECT_TRUE(VORIUnload_var(bracket));
}

TEST_F(ProductTest, DrawingsListSheetsAndViews) {
  Ws().Part("bracket");
  // Made beforehand and kept, so that the uuid read back from the sheet can be compared with it.
  std::string uuid = VORWorkspace::NewUuid();
  Ws().Drawing("plan",
               {{{"name", "S1"},
                 {"size", "A3"},
                 {"views", {VORWorkspace::View("Front", {"bracket.vorpart"}, {"photo.jpg"})}}},
                {{"name", "S2"}, {"uuid", uuid}, {"size", {500, 300}}, {"current", true}}});
  Ws().Drawing("blank", {VORWorkspace::Sheet("A"), VORWorkspace::Sheet("B")});
  VORDocument* plan = Ws().Open("plan.vordrawing");
  ASSERT_TRUE(plan);
  VORIDftDocumentServices_var services(plan);
  ASSERT_TRUE(services);
  VORIDrawing_var drawing;
  ASSERT_EQ(services->GetDrawing(drawing), S_OK);
  EXPECT_TRUE(drawing->IsAKindOf("DrwDrawing"));
  VORListValVORBaseUnknown_var sheets;
  ASSERT_EQ(drawing->GetSheets(sheets), S_OK);
  // The size is asserted first because the two positions are read right below.
  ASSERT_EQ(sheets.Size(), 2);
  VORISheet_var s1(sheets[1].get()), s2(sheets[2].get());
  ASSERT_TRUE(s1 && s2);
  EXPECT_STREQ(s1->IsA(), "Sheet");
  EXPECT_FALSE(s1->IsCurrent());
  EXPECT_TRUE(s2->IsCurrent());
  VORISheet_var current;
  ASSERT_EQ(drawing->GetCurrentSheet(current), S_OK);
  EXPECT_TRUE(current == s2);
  VORUuid sheetUuid;
  // S1 has no uuid in the file, so the interface is refused and the handle is empty.
  EXPECT_FALSE(VORIUuid_var(s1));
  ASSERT_EQ(VORIUuid_var(s2)->GetUuid(sheetUuid), S_OK);
  EXPECT_EQ(sheetUuid.UUID_to_chaine(), uuid);
  double width = 0, height = 0;
  ASSERT_EQ(VORIDftSheetFormat_var(s1)->GetSize(width, height), S_OK);
  // "A3" is read as 420 by 297, the longer side as width, whereas S2 gives its size in numbers and
  // they are taken as they stand.
  EXPECT_EQ(width, 420);
  EXPECT_EQ(height, 297);
  ASSERT_EQ(VORVar<VORIDftFormat>(s2)->GetWidth(width), S_OK);
  EXPECT_EQ(width, 500);
  EXPECT_EQ(VORILinkableObject_var(s1)->GetDocument(), plan);
  VORListValVORBaseUnknown_var views;
  ASSERT_EQ(s1->GetViews(views), S_OK);
  ASSERT_EQ(views.Size(), 1);
  // The generated and embedded files are read from the view class itself, hence the cast. The
  // pointer is borrowed from the list, which has to stay alive while view is used.
  auto* view = dynamic_cast<VORDrwView*>(views[1].get());
  ASSERT_TRUE(view);
  // The file names are relative in the drawing's content and come back as full paths in its
  // folder.
  EXPECT_EQ(view->GeneratedFrom(), VORListValVORUnicodeString{Ws().Path("bracket.vorpart")});
  EXPECT_EQ(view->EmbeddedFiles(), VORListValVORUnicodeString{Ws().Path("photo.jpg")});
  // Without a current mark the first sheet is current; parts have no drafting.
  VORDocument* blank = Ws().Open("blank.vordrawing");
  ASSERT_EQ(VORIDftDocumentServices_var(blank)->GetDrawing(drawing), S_OK);
  ASSERT_EQ(drawing->GetCurrentSheet(current), S_OK);
  VORUnicodeString name;
  current->GetName(name);
  EXPECT_EQ(name, "A");
  EXPECT_FALSE(VORIDftDocumentServices_var(Ws().Open("bracket.vorpart")));
}

} // namespace
