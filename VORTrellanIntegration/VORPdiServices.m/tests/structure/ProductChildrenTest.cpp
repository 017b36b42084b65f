/*
 * Checks how the children of a product are listed: which items appear, in what order, and with
 * what link type, instance name, quantity and position. A test writes small part and product files
 * into a workspace, opens the product, asks for the children through the product routine or the
 * item, and turns the answer into plain Entry values to compare with an expected list. The
 * flattening step is also driven directly, with stub items whose children are set by hand. Other
 * tests cover representation bags, work modes and the collection of internal components. Several
 * tests change process-wide settings such as the expose mode, the registry or the environment, so
 * the order of unloading, setting and loading matters.
 */
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiItemResolution.h"
#include "VORPdiProductChildren.h"
#include "VORPdiStructureRoutines.h"
#include "VORPdiTrellanSettings.h"
#include "VORPrdRepresentation.h"
#include "VORPrdWorkModeServices.h"
#include "VORProduct.h"
#include "VORRegistry.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTestItem.h"
#include "VORWorkspace.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using json = VORWorkspace::json;
using Coefficients = std::array<double, 12>;

// One entry of a children list, as the PDM side reads it.
struct Entry {
  // Holds the text made by Label, so a null or unnamed item still gives something to compare and
  // print.
  std::string child;
  std::string link;
  std::string name;
  int quantity = 1;
  // An identity transformation fills this with twelve numbers, so a child placed at the origin
  // stays distinct from a child without a position.
  std::vector<double> position; // empty: the entry has none

  // Positions are compared as exact doubles. Expected values for composed positions are therefore
  // built with the same transformation product instead of being typed in as rounded numbers.
  bool operator==(const Entry&) const = default;
};

// Lets the test framework print both lists readably when a comparison fails. The position is left
// out when it is empty.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  out << "{" << e.child << ", " << e.link << ", \"" << e.name << "\", " << e.quantity;
  if (!e.position.empty()) {
    out << ", [";
    for (double c : e.position)
      out << c << " ";
    out << "]";
  }
  return out << "}";
}

std::vector<double> Coefs(const VORMathTransformation& t) {
  return {t.Coefficients().begin(), t.Coefficients().end()};
}
std::vector<double> Coefs(const Coefficients& c) {
  return {c.begin(), c.end()};
}

// File items by file name; items inside a document by their product's name.
std::string Label(const VORIDBItemInt_var& item) {
  // A null item becomes text, so a missing child shows up as a mismatch in the list instead of
  // stopping the test run.
  if (!item) return "(null)";
  // A component has no file of its own to be named by, so its part number in square brackets is
  // used, as in "[Sub]". If it is no product or the name cannot be read, its type in round
  // brackets takes the place.
  if (!item->IsRoot()) {
    VORIProduct_var product(item);
    VORUnicodeString name;
    if (product && SUCCEEDED(product->GetPartNumber(name))) return "[" + name.str() + "]";
    return "(" + item->GetItemType().str() + ")";
  }
  return VORGetFileName(item->GetRealFullName()).str();
}

std::vector<Entry> Entries(const VORIDBChildrenInt_var& list) {
  std::vector<Entry> entries;
  // A null list and an empty one give the same result. A test that must tell them apart has to
  // look at the list itself.
  if (!list) return entries;
  // Positions in a children list run from 1 to Size(), while the vector built here starts at 0.
  for (int i = 1; i <= list->Size(); ++i) {
    VORIDBItemInt_var child;
    list->GetChild(i, child);
    Entry e{Label(child),
            list->GetLinkType(i) ? list->GetLinkType(i)->GetName() : "(null)",
            list->GetInstanceName(i).str(),
            list->GetQuantity(i),
            {}};
    // A null position leaves the vector empty, which is how an entry without instance data is
    // recognised in the expected lists.
    if (const VORMathTransformation* position = list->GetPosition(i)) e.position = Coefs(*position);
    entries.push_back(e);
  }
  return entries;
}

// The "extra" of a product file with these representations.
json Representations(const std::vector<std::pair<std::string, std::vector<std::string>>>& reps) {
  // Starts as an empty array, so that no representations still gives a list and not a null value.
  json list = json::array();
  for (const auto& [name, documents] : reps)
    list.push_back({{"name", name}, {"documents", documents}});
  json extra;
  extra["product"]["representations"] = list;
  return extra;
}

// The "extra" of a product file with these components.
json Components(std::vector<json> components) {
  // The argument is taken by value, so its elements can be moved into the result while the
  // caller's own objects stay usable.
  json extra;
  extra["product"]["components"] = json::array();
  for (json& component : components)
    extra["product"]["components"].push_back(std::move(component));
  return extra;
}

// The first nine numbers are the rotation and the last three the translation. Turned(0, 5, 0), for
// example, ends in 0, 5, 0.
Coefficients Turned(double x, double y, double z) {
  // A quarter turn about Z, then a translation.
  return {0, -1, 0, 1, 0, 0, 0, 0, 1, x, y, z};
}

class ProductChildrenTest : public VORTest {
protected:
  // The base fixture is set up before the workspace is made and torn down after it is gone, so the
  // workspace lives wholly within the base fixture's lifetime. Derived fixtures must call this
  // before they use ws.
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
  }
  void TearDown() override {
    ws.reset();
    VORTest::TearDown();
  }

  // The children that the product routine gives for the root product of a
  // loaded document.
  std::vector<Entry> RoutineChildren(VORDocument* document, bool root = true) {
    // Passed in null, so the routine has to create the list itself.
    VORIDBChildrenInt_var list;
    VORIProduct_var product = PrdGiveDocRootProduct(document);
    // The root routine also brings in the links of the document and obeys the expose mode. Tests
    // that look at instances or representations alone pass false and call the assembly routine
    // directly.
    HRESULT hr = root ? VORPdiGetChildren_RootProduct(product, list)
                      : VORPdiGetChildren_ASMProduct(product, list);
    // A fatal assertion can't be used in a function that returns a value, so a failure is recorded
    // here and the list is still converted; a null list gives no entries.
    EXPECT_EQ(hr, S_OK);
    return Entries(list);
  }

  // Asks the item instead of the product routine, which is how the children of a component inside
  // a document are reached.
  static std::vector<Entry> ItemChildren(const VORIDBItemInt_var& item) {
    VORIDBChildrenInt_var list;
    EXPECT_EQ(item->GetChildren(list), S_OK);
    return Entries(list);
  }

  static VORIDBItemInt_var ComponentItem(VORDocument* document, const char* name) {
    // A null document or an unknown name gives a null item, so callers that go on to use the item
    // depend on both being right.
    VORPrdObject* component = document ? document->FindComponent(name) : nullptr;
    return component ? VORIDBItemInt_var(static_cast<VORIProduct*>(component)) : nullptr;
  }

  std::unique_ptr<VORWorkspace> ws;
};

// ---- Instances ---------------------------------------------------------------------------------

TEST_F(ProductChildrenTest, InstancesKeepNamePositionAndActiveQuantity) {
  ws->Part("bolt");
  // Has a reference but no name, which is the case where the entry comes back with an empty name,
  // quantity 1 and no position.
  json unnamed = {{"reference", "bolt.vorpart"}};
  json inactive = VORWorkspace::Instance("Bolt.2", "bolt.vorpart", Turned(0, 5, 0));
  inactive["active"] = false;
  ws->Product(
      "top", {VORWorkspace::Instance("Bolt.1", "bolt.vorpart", VORWorkspace::Translation(10, 0, 0)),
              inactive, unnamed});

  // The tools option counts only when it is positive: a value that cannot be
  // read comes back as 0x80004005, which must not switch it on.
  struct Case {
    const char* what;
    int value;
    // The unreadable case keeps the value 1 on purpose: code that ignored the failure would see
    // the option as on and return quantity 0.
    bool failing;
    // Expected quantity of Bolt.2, the instance marked as not active. The active Bolt.1 stays at 1
    // in each case.
    int inactiveQuantity;
  } cases[] = {{"option off", 0, false, 1},
               {"option on", 1, false, 0},
               {"option unreadable", 1, true, 1},
               {"negative value", -3, false, 1}};
  // The document is opened once and the option changes between calls, so each call has to go by
  // the option as it stands at that moment.
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case set before the new value and failure state are applied.
    VORPdiTrellanSettings::ResetValues();
    VORPdiTrellanSettings::SetValue(VORPdiTrellanSettings::kQuantityIsActiveOnly, c.value);
    VORPdiTrellanSettings::SetFailing(VORPdiTrellanSettings::kQuantityIsActiveOnly, c.failing);
    std::vector<Entry> expected = {
        {"bolt.vorpart", "Product", "Bolt.1", 1, Coefs(VORWorkspace::Translation(10, 0, 0))},
        {"bolt.vorpart", "Product", "Bolt.2", c.inactiveQuantity, Coefs(Turned(0, 5, 0))},
        // A name that cannot be read: no instance data at all.
        {"bolt.vorpart", "Product", "", 1, {}}};
    EXPECT_EQ(RoutineChildren(top, false), expected);
  }
}

// The two instances are unloaded in different ways, one at the product and one at the path, and
// both must still lead to an item for the right file.
TEST_F(ProductChildrenTest, UnloadedReferencesGiveTheirFileItem) {
  ws->Part("kept");
  ws->Part("stub");
  json byProduct = VORWorkspace::Instance("Kept.1", "kept.vorpart");
  byProduct["unloaded"] = "product";
  json byPath = VORWorkspace::Instance("Stub.1", "stub.vorpart");
  byPath["unloaded"] = "path";
  ws->Product("top", {byProduct, byPath});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  // Only the product itself is loaded at this point. This is the count that must be unchanged
  // after the children have been listed.
  ASSERT_EQ(VORPdiGetSession()->GetDocumentCount(), 1);

  // The list is kept here, not fetched through RoutineChildren, because the items themselves are
  // examined below.
  VORIDBChildrenInt_var list;
  ASSERT_EQ(VORPdiGetChildren_ASMProduct(PrdGiveDocRootProduct(top), list), S_OK);
  std::vector<Entry> expected = {
      {"kept.vorpart", "Product", "Kept.1", 1, Coefs(VORMathTransformation())},
      {"stub.vorpart", "Product", "Stub.1", 1, Coefs(VORMathTransformation())}};
  EXPECT_EQ(Entries(list), expected);
  // Both are the file-descriptor items of their files, and nothing was loaded.
  for (int i = 1; i <= 2; ++i) {
    VORIDBItemInt_var child;
    list->GetChild(i, child);
    // The class name shows that the item describes a file only, and the null document that nothing
    // stands loaded behind it.
    EXPECT_STREQ(child->IsA(), "VOREDBItemInt_FileDesc");
    EXPECT_EQ(child->GetDocument(), nullptr);
  }
  EXPECT_EQ(VORPdiGetSession()->GetDocumentCount(), 1);
}

TEST_F(ProductChildrenTest, APartOpenedBetweenScopesIsNotServedFromAnEarlierScope) {
  // The generation number starts again from 1 after a reset: the scope after
  // it must still compute the children it had in an earlier scope afresh.
  ws->Part("stub");
  json byPath = VORWorkspace::Instance("Stub.1", "stub.vorpart");
  byPath["unloaded"] = "path";
  ws->Product("top", {byPath});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIDBItemInt_var item(top);
  // Hands the list back through its argument as well as returning the child, so that the caller
  // can hold on to the list and compare it with a later one.
  auto firstChild = [&](VORIDBChildrenInt_var& list) {
    VORIDBItemInt_var child;
    EXPECT_EQ(item->GetChildren(list), S_OK);
    // Guards against a null or empty list, in which case the returned child stays null and the
    // assertion after the call reports it.
    if (list && list->Size() >= 1) list->GetChild(1, child);
    return child;
  };

  // Mode 1 opens a scope in which computed children may be reused, and mode 0 closes it. The child
  // is fetched between the two calls.
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var before;
  VORIDBItemInt_var child = firstChild(before);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  ASSERT_TRUE(child);
  EXPECT_STREQ(child->IsA(), "VOREDBItemInt_FileDesc");

  // After this the next scope gets the same generation number as the first one, so the number
  // alone can't show that the earlier children are out of date.
  VOREDBItemIntAdapter::ResetChildrenLoadMode();
  VORDocument* stub = ws->Open("stub.vorpart");
  ASSERT_TRUE(stub);

  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  VORIDBChildrenInt_var after;
  child = firstChild(after);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  // The first list is still held by before, so a list made afresh can't happen to sit at the same
  // address and look equal.
  EXPECT_FALSE(after == before);
  ASSERT_TRUE(child);
  EXPECT_STRNE(child->IsA(), "VOREDBItemInt_FileDesc");
  // The part was opened between the scopes, so the child must now be the loaded document and no
  // longer a mere file description.
  EXPECT_EQ(child->GetDocument(), stub);
}

// ---- Representations ----------------------------------------------------------------------------

TEST_F(ProductChildrenTest, RepresentationsCarryTheirNameWhenInstanceInfoIsSaved) {
  ws->Part("shape");
  ws->Part("plan");
  ws->Product("top", {},
              Representations({{"Shape", {"shape.vorpart"}}, {"Plan", {"plan.vorpart"}}}));

  struct Case {
    const char* what;
    const char* clientVersion;
    // Null leaves the variable unset, in which case the client version decides. With "NO" the
    // instance data is left out even for a recent client.
    const char* save002;
    bool withInfo;
  } cases[] = {{"old client", "5.20", nullptr, false},
               {"recent client", "5.23", nullptr, true},
               {"recent client, switched off", "5.23", "NO", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Registry and environment are changed while the services are unloaded, so that loading them
    // below picks up this case's values and none from the case before.
    VORPdiServicesUnload();
    VORRegistry::Clear();
    VORRegistry::SetString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\Trellan\\About Info", "Version",
                           c.clientVersion);
    VORRegistry::SetString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\Trellan\\About Info", "Sub Ver",
                           "0");
    VORSetEnv("LUM_SAVE_002", c.save002);
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);

    VORDocument* top = ws->Open("top.vorproduct");
    ASSERT_TRUE(top);
    // Without instance data the same two parts are listed in the same order, but with empty names
    // and no positions. With it, the representation's name serves as the instance name and the
    // position is the identity.
    std::vector<Entry> expected;
    if (c.withInfo)
      expected = {{"shape.vorpart", "Product", "Shape", 1, Coefs(VORMathTransformation())},
                  {"plan.vorpart", "Product", "Plan", 1, Coefs(VORMathTransformation())}};
    else
      expected = {{"shape.vorpart", "Product", "", 1, {}}, {"plan.vorpart", "Product", "", 1, {}}};
    EXPECT_EQ(RoutineChildren(top, false), expected);
    // Leaves no document open when the next case unloads and reloads the services.
    VORPdiGetSession()->UnloadAll();
  }
}

// In the calls below the first number picks whose representations are wanted: 0 for those of the
// placed product, 1 for the product's own. The second asks for associated objects, and the third
// limits the bag to the representation named "Default".
TEST_F(ProductChildrenTest, RepresentationSetsFollowTheirMode) {
  ws->Part("shape");
  ws->Part("default");
  ws->Product("sub", {},
              Representations({{"Shape", {"shape.vorpart"}},
                               {"Default", {"default.vorpart", "shape.vorpart"}}}));
  ws->Product("top", {VORWorkspace::Instance("Sub.1", "sub.vorproduct")});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  VORList<VORIProduct_var> instances;
  root->GetChildren(instances);
  ASSERT_EQ(instances.Size(), 1);
  // These lists count from 1, so this is the first and only instance, Sub.1.
  const VORIProduct_var& instance = instances[1];

  // Reads the names in the order of the bag, so the comparisons below also check that the order of
  // the file is kept.
  auto names = [](const VORIProductRep_var& bag) {
    std::vector<std::string> out;
    VORListValVORBaseUnknown_var reps;
    bag->GetRepresentations(reps);
    for (const VORBaseUnknown_var& rep : reps) {
      VORUnicodeString name;
      VORIPrdRepresentation_var(rep)->GetName(name);
      out.push_back(name.str());
    }
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(GetBagOfReps(instance, 0, 1, 0)), (Names{"Shape", "Default"}))
      << "an instance shows the representations of what it places";
  EXPECT_EQ(names(GetBagOfReps(instance, 1, 1, 0)), Names{}) << "an instance has none of its own";
  // The root places sub but has no representations itself, and those of its child are not passed
  // up to it.
  EXPECT_EQ(names(GetBagOfReps(root, 0, 1, 0)), Names{});
  EXPECT_EQ(names(GetBagOfReps(instance, 0, 1, 1)), Names{"Default"});
  // A mode other than those known, or a null product, gives a null bag, so a caller must test the
  // result before using it.
  EXPECT_FALSE(GetBagOfReps(instance, 2, 1, 0)) << "unknown mode";
  EXPECT_FALSE(GetBagOfReps(nullptr, 0, 1, 0));

  // Associated objects: identifiers of the documents, with their file names.
  VORIPrdRepresentation_var byDefault;
  // The name is matched with its case: "Default" is found here, while "default" fails further
  // down.
  ASSERT_EQ(GetBagOfReps(instance, 0, 1, 0)->GetRepresentation("Default", byDefault), S_OK);
  VORListValVORBaseUnknown_var objects;
  VORListValVORUnicodeString fileNames;
  ASSERT_EQ(byDefault->GetAssociatedObjects(objects, fileNames), S_OK);
  ASSERT_EQ(objects.Size(), 2);
  EXPECT_EQ(fileNames[1], "default.vorpart");
  EXPECT_EQ(fileNames[2], "shape.vorpart");
  // The associated objects are identifiers and not documents, so the path can be read although the
  // part has not been opened.
  VORIDocId_var identifier(objects[1]);
  ASSERT_TRUE(identifier);
  VORUnicodeString text;
  identifier->GetIdentifier(text);
  EXPECT_EQ(text, ws->Path("default.vorpart"));
  VORIPrdRepresentation_var missing;
  EXPECT_EQ(GetBagOfReps(instance, 0, 1, 0)->GetRepresentation("default", missing), E_FAIL);

  VORIPrdRepresentation_var bare;
  // This bag is asked for without associated objects. The lists still hold two entries from the
  // call above, so a size of 0 also proves that the call empties them.
  GetBagOfReps(instance, 0, 0, 1)->GetRepresentation("Default", bare);
  bare->GetAssociatedObjects(objects, fileNames);
  EXPECT_EQ(objects.Size(), 0) << "a bag made without associated objects";

  // As a linkable object, a representation is held by its first document
  // while that is loaded.
  VORILinkableObject_var linkable(byDefault);
  ASSERT_TRUE(linkable);
  // The same linkable object is asked twice. It has no document until default.vorpart is opened,
  // so the answer must be looked up at each call and not fixed when the object is made.
  EXPECT_EQ(linkable->GetDocument(), nullptr);
  VORDocument* shown = ws->Open("default.vorpart");
  EXPECT_EQ(linkable->GetDocument(), shown);
}

// ---- Work modes ---------------------------------------------------------------------------------

TEST_F(ProductChildrenTest, WorkModesBelongToLoadedRootProducts) {
  ws->Part("bolt");
  ws->Product("top", {VORWorkspace::Instance("Bolt.1", "bolt.vorpart")});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  VORUnicodeString mode;
  ASSERT_EQ(VORPrdWorkModeServices::CurrentWorkMode(root, mode), S_OK);
  EXPECT_EQ(mode, "VisuMode") << "a document read from its file";
  EXPECT_EQ(VORPrdWorkModeServices::ChangeWorkMode(root, "ProdMode"), S_OK);
  // Setting the mode that is already in force is no error but is told apart by S_FALSE. An unknown
  // mode is refused, and the check below shows that it leaves the mode as it was.
  EXPECT_EQ(VORPrdWorkModeServices::ChangeWorkMode(root, "ProdMode"), S_FALSE);
  EXPECT_EQ(VORPrdWorkModeServices::ChangeWorkMode(root, "DesignMode"), E_INVALIDARG);
  ASSERT_EQ(VORPrdWorkModeServices::CurrentWorkMode(root, mode), S_OK);
  EXPECT_EQ(mode, "ProdMode");

  VORDocument* created = nullptr;
  ASSERT_EQ(VORDocumentServices::New("VORProduct", created), S_OK);
  ASSERT_EQ(VORPrdWorkModeServices::CurrentWorkMode(PrdGiveDocRootProduct(created), mode), S_OK);
  EXPECT_EQ(mode, "ProdMode") << "a new document";

  // Only root products of loaded product documents have a mode.
  VORList<VORIProduct_var> instances;
  root->GetChildren(instances);
  // Carries a known text through the failing calls, to check that they leave the output argument
  // alone.
  VORUnicodeString untouched = "untouched";
  EXPECT_EQ(VORPrdWorkModeServices::CurrentWorkMode(instances[1], untouched), E_FAIL);
  VORDocument* bolt = nullptr;
  // The part was loaded along with the product, so it is a loaded document. It is refused because
  // it is not a product document.
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(ws->Path("bolt.vorpart"), bolt), S_OK);
  EXPECT_EQ(VORPrdWorkModeServices::CurrentWorkMode(PrdGiveDocRootProduct(bolt), untouched),
            E_FAIL);
  EXPECT_EQ(VORPrdWorkModeServices::ChangeWorkMode(nullptr, "ProdMode"), E_FAIL);
  EXPECT_EQ(untouched, "untouched");

  // The mode goes with the loaded document.
  ASSERT_EQ(VORPdiGetSession()->UnloadDocument(top), S_OK);
  // The product is still held by root, but its document is no longer loaded, and that alone makes
  // the call fail.
  EXPECT_EQ(VORPrdWorkModeServices::CurrentWorkMode(root, mode), E_FAIL);
  // Lets go of the old product before the file is opened again, so that the mode read next comes
  // from the new document.
  root = nullptr;
  top = ws->Open("top.vorproduct");
  ASSERT_EQ(VORPrdWorkModeServices::CurrentWorkMode(PrdGiveDocRootProduct(top), mode), S_OK);
  // The change to ProdMode was not kept: a document read again starts with the mode of a document
  // read from its file.
  EXPECT_EQ(mode, "VisuMode");
}

// ---- Links of the product's document ------------------------------------------------------------

TEST_F(ProductChildrenTest, DocumentLinksGoToTheProductsThatOwnThem) {
  for (const char* name : {"a", "b", "c", "d"})
    ws->Part(name);
  Coefficients p = VORWorkspace::Translation(5, 0, 0), q = VORWorkspace::Translation(0, 1, 0);
  json sub = {{"name", "Sub"},
              {"uuid", VORWorkspace::NewUuid()},
              {"instances", json::array({VORWorkspace::Instance("D.1", "d.vorpart", q)})}};
  json subInstance = VORWorkspace::ComponentInstance("Sub.1", "Sub");
  subInstance["position"] = p;
  json owned = VORWorkspace::Link("Owned", "Reference", "b.vorpart");
  // Makes this the one link that belongs to the component. The other three name no owner.
  owned["owner"] = "Sub";
  json extra = Components({sub});
  extra["links"] = json::array({owned, VORWorkspace::Link("Free", "Reference", "c.vorpart"),
                                // Links to what instances place already.
                                VORWorkspace::Link("Direct", "Reference", "a.vorpart"),
                                VORWorkspace::Link("Deep", "Reference", "d.vorpart")});
  ws->Product("top", {subInstance, VORWorkspace::Instance("A.1", "a.vorpart")}, extra);

  // Links carry no instance data and so have no position, while an instance placed without a
  // position has the identity.
  const std::vector<double> none, identity = Coefs(VORMathTransformation());
  const Entry subEntry{"[Sub]", "Product", "Sub.1", 1, Coefs(p)};
  const Entry aEntry{"a.vorpart", "Product", "A.1", 1, identity};
  const Entry dEntry{"d.vorpart", "Product", "D.1", 1, Coefs(q)};
  // When Sub is replaced by its contents, the names are joined with a colon and the positions
  // multiplied, outer one first. Here (5, 0, 0) and (0, 1, 0) give a translation of (5, 1, 0).
  const Entry dFlat{"d.vorpart", "Product", "Sub.1:D.1", 1,
                    Coefs(VORMathTransformation(p) * VORMathTransformation(q))};
  auto ref = [&](const char* file) { return Entry{file, "Reference", "", 1, none}; };
  struct Case {
    // Null leaves the variable unset, which turns the improved handling on; "NO" turns it off. Of
    // the four links, "NO" leaves b and c, because a is placed directly and d inside Sub.
    const char* improved; // BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT
    int expose;
    std::vector<Entry> root;
    std::vector<Entry> sub; // when components are exposed
  } cases[] = {
      // Off: every link is the document's; what an instance places already,
      // directly or inside a component, is not listed again.
      {"NO", 1, {subEntry, aEntry, ref("b.vorpart"), ref("c.vorpart")}, {dEntry}},
      {"NO", 0, {aEntry, dFlat, ref("b.vorpart"), ref("c.vorpart")}, {}},
      // On: a link goes to the product that owns it; links of no product
      // belong to each product, once per link type.
      {nullptr,
       1,
       {subEntry, aEntry, ref("c.vorpart"), ref("a.vorpart"), ref("d.vorpart")},
       {dEntry, ref("b.vorpart"), ref("c.vorpart"), ref("a.vorpart"), ref("d.vorpart")}},
      // Components replaced: only the root's own links count.
      {nullptr, 0, {aEntry, dFlat, ref("c.vorpart"), ref("a.vorpart"), ref("d.vorpart")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.improved ? c.improved : "(unset)") + ", expose " +
                 std::to_string(c.expose));
    // The variable is set while the services are unloaded, so each load starts from the value of
    // its own case.
    VORPdiServicesUnload();
    VORSetEnv("BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT", c.improved);
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
    // Has to follow the load, so that the mode under test is the one in force when the children
    // are computed.
    VOREDBItemIntAdapter::SetExposeModeComponent(c.expose);
    VORDocument* top = ws->Open("top.vorproduct");
    ASSERT_TRUE(top);
    EXPECT_EQ(RoutineChildren(top), c.root);
    // With components replaced there is no expected list for Sub, so its own children are checked
    // only in the exposed cases.
    if (c.expose) {
      EXPECT_EQ(ItemChildren(ComponentItem(top, "Sub")), c.sub);
    }
    VORPdiGetSession()->UnloadAll();
  }
  // The mode outlives this test, so it is put back to exposing components.
  VOREDBItemIntAdapter::SetExposeModeComponent(1);
}

// ---- Flattening ---------------------------------------------------------------------------------

// An item whose answers a test chooses.
class StubItem : public VORTestItem {
public:
  // A root of 1 makes a file item and 0 a component, which is the kind that flattening replaces.
  StubItem(std::string name, int root) : _name(std::move(name)), _root(root) {}
  const char* IsA() const override { return "StubItem"; }
  VORUnicodeString GetRealFullName() override { return "/stub/" + _name; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override {
    // Counted before the check, so calls that fail are included.
    ++calls;
    if (!_children) return E_FAIL;
    children = _children;
    return S_OK;
  }
  int IsRoot() override { return _root; }
  // Kept as the opposite of IsRoot, so that a stub is either a file or a component and never both.
  int IsCFOType() override { return !_root; }
  VORUnicodeString GetFileType() override { return "VORPart"; }
  VORUnicodeString GetItemType() override { return "VORPart"; }
  HRESULT SetDesignCompareFlag(unsigned char, VORListValVORBaseUnknown_var&) override {
    return S_OK;
  }

  VORIDBChildrenInt_var _children; // null: GetChildren fails
  int calls = 0;

private:
  std::string _name;
  int _root;
};

class ReplaceExposedTest : public VORTest {
protected:
  // Each stub is also remembered in stubs, so that TearDown can reach it whatever the test did
  // with its own handle.
  VORIDBItemInt_var Stub(const std::string& name, int root) {
    VORIDBItemInt_var stub(new StubItem(name, root));
    stubs.push_back(stub);
    return stub;
  }
  static VORIDBChildrenInt_var List() {
    VORIDBChildrenInt_var list;
    VOREDBChildrenInt::Create(list);
    return list;
  }
  // The cast is unchecked, so this may be used only on items made by Stub.
  static StubItem* Of(const VORIDBItemInt_var& item) { return static_cast<StubItem*>(item.get()); }
  // The lists are dropped before the handles. Stubs hold one another through their lists, and
  // cutting those links first lets them be released.
  void TearDown() override {
    for (const VORIDBItemInt_var& stub : stubs)
      Of(stub)->_children = nullptr;
    stubs.clear();
    VORTest::TearDown();
  }

  // These are set when the fixture is constructed, before SetUp runs, so the link types must be
  // available by then.
  const VORLinkType* product = VORLinkTypeServices::GetProduct();
  const VORLinkType* reference = VORLinkTypeServices::GetReference();
  std::vector<VORIDBItemInt_var> stubs;
};

std::string StubLabel(const char* name) {
  return std::string("/stub/") + name;
}

// Replaces the label by the full name, which a stub gives in the same way whether it stands for a
// file or a component.
std::vector<Entry> StubEntries(const VORIDBChildrenInt_var& list) {
  std::vector<Entry> entries = Entries(list);
  for (int i = 1; i <= list->Size(); ++i) {
    VORIDBItemInt_var child;
    list->GetChild(i, child);
    entries[i - 1].child = child->GetRealFullName().str();
  }
  return entries;
}

// Covers nesting, missing positions and a component whose children fail, all in one list.
TEST_F(ReplaceExposedTest, ComponentsGiveWayToTheirChildrenWithComposedInstanceData) {
  // The quarter turn in p makes p * q differ from q * p, so a product taken in the wrong order is
  // noticed. Two plain translations would give the same result either way.
  VORMathTransformation p(Turned(10, 0, 0)), q(VORWorkspace::Translation(0, 2, 0)),
      s(VORWorkspace::Translation(0, 0, 3));
  auto leafA = Stub("a", 1), leafB = Stub("b", 1), leafL = Stub("l", 1), file = Stub("file", 1);
  // c (placed at P, quantity 2) holds a at Q (quantity 3), b without position
  // and d (at Q, quantity 5), which holds l at S.
  auto c = Stub("c", 0), d = Stub("d", 0), loose = Stub("loose", 0), broken = Stub("broken", 0);
  Of(d)->_children = List();
  Of(d)->_children->AddChild(leafL, product, "L.1", s, 1);
  Of(c)->_children = List();
  Of(c)->_children->AddChild(leafA, product, "A.1", q, 3);
  // Added without name, position or quantity. Such a child must come out unchanged, although the
  // component above it has all three.
  Of(c)->_children->AddChild(leafB, reference);
  Of(c)->_children->AddChild(d, product, "D.1", q, 5);
  // A component without position: its list is appended as it is.
  Of(loose)->_children = List();
  Of(loose)->_children->AddChild(leafA, product, "A.9", s, 4);

  VORIDBChildrenInt_var list = List();
  list->AddChild(file, reference);
  list->AddChild(c, product, "C.1", p, 2);
  list->AddChild(broken, product, "X.1", p, 1); // its children cannot be computed
  list->AddChild(loose, product);
  list->AddChild(leafB, product, "B.7", q, 1);
  list->SetFlag(7);

  ASSERT_EQ(VORPdiGetChildren_ReplaceExposed(list), S_OK);
  // Kept entries come first, then the children of c and loose, and last those of d, which only
  // turns up once c is replaced. Quantities multiply along the way: 2 * 3 = 6 for a, and 2 * 5 * 1
  // = 10 for l. The component whose children fail disappears without making the call fail.
  std::vector<Entry> expected = {{StubLabel("file"), "Reference", "", 1, {}},
                                 {StubLabel("b"), "Product", "B.7", 1, Coefs(q)},
                                 {StubLabel("a"), "Product", "C.1:A.1", 6, Coefs(p * q)},
                                 {StubLabel("b"), "Reference", "", 1, {}},
                                 {StubLabel("a"), "Product", "A.9", 4, Coefs(s)},
                                 {StubLabel("l"), "Product", "C.1:D.1:L.1", 10, Coefs(p * q * s)}};
  EXPECT_EQ(StubEntries(list), expected);
  // The flag belongs to the list as a whole and must survive the rebuilding of its entries.
  EXPECT_EQ(list->GetFlag(), 7);
  // The nested component is asked for its children exactly once.
  EXPECT_EQ(Of(d)->calls, 1);
  VORIDBChildrenInt_var none;
  // A null list counts as nothing to do and not as an error.
  EXPECT_EQ(VORPdiGetChildren_ReplaceExposed(none), S_OK);
}

TEST_F(ReplaceExposedTest, ManyReplacedEntriesKeepTheOthersInOrder) {
  // Enough components that the kept entries are copied rather than the
  // replaced ones removed one by one; the answer must be the same.
  VORIDBChildrenInt_var list = List();
  std::vector<Entry> expectedKept, expectedAdded;
  // Components and files alternate, so the entries to be kept are spread through the whole list.
  // Odd files are plain references and even ones carry full instance data, which checks that both
  // kinds are kept intact.
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i);
    auto leaf = Stub("leaf" + n, 1);
    auto component = Stub("component" + n, 0);
    Of(component)->_children = List();
    Of(component)->_children->AddChild(
        leaf, product, "L", VORMathTransformation(VORWorkspace::Translation(i, 0, 0)), 1);
    list->AddChild(component, product, "C" + n, VORMathTransformation(), 2);
    auto file = Stub("file" + n, 1);
    if (i % 2)
      list->AddChild(file, reference);
    else
      list->AddChild(file, product, "F" + n,
                     VORMathTransformation(VORWorkspace::Translation(0, i, 0)), 3);
    expectedKept.push_back(i % 2 ? Entry{"/stub/file" + n, "Reference", "", 1, {}}
                                 : Entry{"/stub/file" + n, "Product", "F" + n, 3,
                                         Coefs(VORWorkspace::Translation(0, i, 0))});
    // For i = 3 this is leaf3, named "C3:L", with quantity 2 * 1 = 2 and the leaf's own
    // translation (3, 0, 0), as its component sits at the identity.
    expectedAdded.push_back({"/stub/leaf" + n, "Product", "C" + n + ":L", 2,
                             Coefs(VORWorkspace::Translation(i, 0, 0))});
  }
  list->SetFlag(-2);
  ASSERT_EQ(VORPdiGetChildren_ReplaceExposed(list), S_OK);
  // Files that were in the list stay in front in their old order, and the leaves follow in the
  // order of their components.
  expectedKept.insert(expectedKept.end(), expectedAdded.begin(), expectedAdded.end());
  EXPECT_EQ(StubEntries(list), expectedKept);
  EXPECT_EQ(list->GetFlag(), -2);
}

// ---- Products with components ------------------------------------------------------------------

// top places the component Sub twice; Sub places the part bolt.
class ComponentProductTest : public ProductChildrenTest {
protected:
  // The base SetUp must come first because it creates ws.
  void SetUp() override {
    ProductChildrenTest::SetUp();
    ws->Part("bolt");
    json sub = {{"name", "Sub"},
                {"uuid", VORWorkspace::NewUuid()},
                {"instances", json::array({VORWorkspace::Instance("Bolt.1", "bolt.vorpart", q)})}};
    json first = VORWorkspace::ComponentInstance("Sub.1", "Sub");
    first["position"] = p1;
    json second = VORWorkspace::ComponentInstance("Sub.2", "Sub");
    second["position"] = p2;
    ws->Product("top", {first, second}, Components({sub}));
    top = ws->Open("top.vorproduct");
    // A fatal failure here keeps the test body from running, so the tests below use top without
    // checking it.
    ASSERT_TRUE(top);
  }

  // Bolt.1 sits at q inside Sub, and Sub is placed at p1 and p2, so the two bolts end up at p1 * q
  // and p2 * q.
  Coefficients q = VORWorkspace::Translation(0, 0, 7);
  Coefficients p1 = Turned(1, 0, 0);
  Coefficients p2 = VORWorkspace::Translation(2, 0, 0);
  VORDocument* top = nullptr;
};

TEST_F(ComponentProductTest, ComponentsAreExposedOrReplaced) {
  VORIDBItemInt_var sub = ComponentItem(top, "Sub");
  ASSERT_TRUE(sub);
  // One entry for each placement: the same component appears twice and differs only in instance
  // name and position.
  std::vector<Entry> exposed = {{"[Sub]", "Product", "Sub.1", 1, Coefs(p1)},
                                {"[Sub]", "Product", "Sub.2", 1, Coefs(p2)}};
  EXPECT_EQ(RoutineChildren(top), exposed);
  std::vector<Entry> subChildren = {{"bolt.vorpart", "Product", "Bolt.1", 1, Coefs(q)}};
  EXPECT_EQ(ItemChildren(sub), subChildren);

  // Only the mode changes and the document stays open, so the next call must work out the list
  // anew.
  VOREDBItemIntAdapter::SetExposeModeComponent(0);
  // Sub.2 at (2, 0, 0) with the bolt at (0, 0, 7) gives a translation of (2, 0, 7).
  std::vector<Entry> flattened = {{"bolt.vorpart", "Product", "Sub.1:Bolt.1", 1,
                                   Coefs(VORMathTransformation(p1) * VORMathTransformation(q))},
                                  {"bolt.vorpart", "Product", "Sub.2:Bolt.1", 1,
                                   Coefs(VORMathTransformation(p2) * VORMathTransformation(q))}};
  EXPECT_EQ(RoutineChildren(top), flattened);
  // Restores exposing, since the setting is not tied to this document or fixture.
  VOREDBItemIntAdapter::SetExposeModeComponent(1);
}

TEST_F(ComponentProductTest, InternalComponentsAreCollectedBelowTheFirstLevel) {
  VORIProduct_var root = PrdGiveDocRootProduct(top);
  struct Case {
    bool skipFirstLevel;
    // Sub is placed twice but collected once, and so is its bolt. Skipping the first level leaves
    // out Sub itself, yet its contents are still collected.
    std::vector<std::string> items;
  } cases[] = {{false, {"[Sub]", "bolt.vorpart"}}, {true, {"bolt.vorpart"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skipFirstLevel);
    VORListValVORBaseUnknown_var items;
    VORListPtrVORLinkType linkTypes;
    ASSERT_EQ(VORPdiCollectInternalComponents(root, top, items, linkTypes, c.skipFirstLevel), S_OK);
    std::vector<std::string> labels;
    for (const VORBaseUnknown_var& item : items)
      labels.push_back(Label(VORIDBItemInt_var(item)));
    EXPECT_EQ(labels, c.items);
    // Items and link types are parallel lists, so entry i of one belongs to entry i of the other
    // and their sizes must agree.
    ASSERT_EQ(linkTypes.Size(), items.Size());
    for (const VORLinkType* type : linkTypes)
      EXPECT_EQ(type, VORLinkTypeServices::GetProduct());
  }
  VORListValVORBaseUnknown_var items;
  VORListPtrVORLinkType linkTypes;
  // Both the product and the document are required; a null for either one is an error.
  EXPECT_EQ(VORPdiCollectInternalComponents(root, nullptr, items, linkTypes, false), E_FAIL);
  EXPECT_EQ(VORPdiCollectInternalComponents(nullptr, top, items, linkTypes, false), E_FAIL);
}

TEST_F(ProductChildrenTest, NullArgumentsAndExistingEntries) {
  VORIDBChildrenInt_var list;
  // Unlike a null list, which the routines create, a null product is an error.
  EXPECT_EQ(VORPdiGetChildren_ASMProduct(nullptr, list), E_FAIL);
  EXPECT_EQ(VORPdiGetChildren_RootProduct(nullptr, list), E_FAIL);
  EXPECT_EQ(VORPdiGetExternallyLinkedChildren(nullptr, list), E_FAIL);

  // Entries in the list on entry stay in front.
  ws->Part("bolt");
  ws->Product("top", {VORWorkspace::Instance("Bolt.1", "bolt.vorpart")});
  VORDocument* top = ws->Open("top.vorproduct");
  ASSERT_TRUE(top);
  VORIDBItemInt_var first;
  ASSERT_EQ(VORPdiDBItemFromFullPath(ws->Path("top.vorproduct"), first, 0), S_OK);
  VOREDBChildrenInt::Create(list);
  // The product itself serves as a handy existing entry, added as a plain reference so that it
  // can't be confused with the bolt.
  list->AddChild(first, VORLinkTypeServices::GetReference());
  // The list is not null this time, so the routine must append to it instead of starting a new
  // one.
  ASSERT_EQ(VORPdiGetChildren_RootProduct(PrdGiveDocRootProduct(top), list), S_OK);
  std::vector<Entry> expected = {
      {"top.vorproduct", "Reference", "", 1, {}},
      {"bolt.vorpart", "Product", "Bolt.1", 1, Coefs(VORMathTransformation())}};
  EXPECT_EQ(Entries(list), expected);
}

} // namespace
