// The road of a structure request, end to end: the PDM side takes the item of
// a product document, opens a children-load scope and walks the whole tree,
// reading of every entry what it reads (item type, class behaviour, UUID, link
// behaviour, instance name, quantity, position).
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiItemResolution.h"
#include "VORPdiLinkBehavior.h"
#include "VORPdiPerfoManager.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTestTimers.h"
#include "VORWorkspace.h"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = VORWorkspace::json;
using Coefficients = std::array<double, 12>;

std::string FileName(const VORUnicodeString& path) {
  return VORGetFileName(path).str();
}

std::string Number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

std::string Position(const VORMathTransformation* position) {
  if (!position) return "-";
  const auto& c = position->Coefficients();
  std::string text;
  if (!(c[0] == 1 && c[1] == 0 && c[2] == 0 && c[3] == 0 && c[4] == 1 && c[5] == 0 && c[6] == 0 &&
        c[7] == 0 && c[8] == 1)) {
    text = "r(";
    for (int i = 0; i < 9; ++i)
      text += Number(c[i]) + (i < 8 ? "," : ") ");
  }
  return text + "t(" + Number(c[9]) + "," + Number(c[10]) + "," + Number(c[11]) + ")";
}

std::set<std::string> SessionFiles() {
  std::set<std::string> files;
  for (VORDocument* document : VORPdiGetSession()->GetListOfDocuments())
    files.insert(FileName(document->StorageName()));
  return files;
}

// The whole tree as the PDM side reads it, one line per entry; an item whose
// children were listed already is marked and not walked again (the part's
// contextual link leads back to the product).
class TreeWriter {
public:
  explicit TreeWriter(std::map<std::string, std::string> uuidNames)
      : _uuidNames(std::move(uuidNames)) {}

  std::string Walk(const VORIDBItemInt_var& root) {
    _text.clear();
    _expanded.clear();
    _text += Describe(root) + "\n";
    Expand(root, 1);
    return _text;
  }

private:
  std::string Uuid(const VORIDBItemInt_var& item) const {
    VORUnicodeString uuid = item->GetUUID();
    if (uuid.IsEmpty()) return "-";
    auto found = _uuidNames.find(uuid.str());
    return found == _uuidNames.end() ? "?" + uuid.str() : found->second;
  }
  std::string Describe(const VORIDBItemInt_var& item) const {
    return FileName(item->GetRealFullName()) + " " + item->GetItemType().str() + " " +
           item->GetClassBehavior().str() + " uuid:" + Uuid(item);
  }
  void Expand(const VORIDBItemInt_var& item, int depth) {
    _expanded.insert(item.Identity());
    VORIDBChildrenInt_var children;
    // A file-descriptor query may load its file for a moment, never longer.
    bool fileQuery = std::string(item->IsA()) == "VOREDBItemInt_FileDesc";
    std::set<std::string> before = fileQuery ? SessionFiles() : std::set<std::string>();
    HRESULT hr = item->GetChildren(children);
    if (fileQuery && SessionFiles() != before)
      changedSessions.push_back(FileName(item->GetRealFullName()));
    if (FAILED(hr) || !children) {
      _text += std::string(2 * depth, ' ') + "(no children list)\n";
      return;
    }
    for (int i = 1; i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      children->GetChild(i, child);
      VORUnicodeString behaviour;
      VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(i), behaviour);
      std::string name = children->GetInstanceName(i).str();
      bool seen = _expanded.count(child.Identity()) != 0;
      _text += std::string(2 * depth, ' ') + Describe(child) + " | " + behaviour.str() + " \"" +
               name + "\" x" + std::to_string(children->GetQuantity(i)) + " " +
               Position(children->GetPosition(i)) + (seen ? " (seen)" : "") + "\n";
      if (!seen) Expand(child, depth + 1);
    }
  }

public:
  // The files whose descriptor query left the session changed.
  std::vector<std::string> changedSessions;

private:
  std::map<std::string, std::string> _uuidNames;
  std::set<const VORBaseUnknown*> _expanded;
  std::string _text;
};

unsigned long Computations(const char* routine) {
  return VORTestTimerStarts("GetChildren", routine);
}

const char* const kRoutines[] = {"VORPdiGetChildren_RootProduct", "VORPdiGetChildren_ASMProduct",
                                 "VORPdiGetChildren_Doc",         "VORPdiGetChildren_Part",
                                 "VORPdiGetChildren_Drawing",     "VORPdiGetChildren_Sheet",
                                 "VORPdiGetChildren_FileDesc",    "VORPdiGetChildren_Proxy"};

// top.vorproduct places bolt twice, the component Sub (which places nut),
// and kit.vorproduct, whose file it keeps unloaded; its representation shows
// the drawing, whose two sheets show the parts; it links to a file that does
// not exist; bolt's contextual link leads back to top; nut links to spare,
// which is not loaded.
class StructureRoadTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    auto uuid = [&](const char* name) {
      std::string text = VORWorkspace::NewUuid();
      uuids[text] = name;
      return text;
    };
    json boltExtra = {{"uuid", uuid("bolt")}};
    boltExtra["links"] =
        json::array({VORWorkspace::Link("InContext", "Contextual", "top.vorproduct")});
    ws->Part("bolt", boltExtra);
    // nut links to spare, which no one loads: its children are read by
    // loading it for the time of the query.
    json nutExtra = {{"uuid", uuid("nut")}};
    nutExtra["links"] = json::array({VORWorkspace::Link("Spare", "Reference", "spare.vorpart")});
    ws->Part("nut", nutExtra);
    json spareExtra = {{"uuid", uuid("spare")}};
    spareExtra["links"] = json::array({VORWorkspace::Link("Shape", "Design", "bolt.vorpart")});
    ws->Part("spare", spareExtra);
    ws->Product(
        "kit",
        {VORWorkspace::Instance("Bolt.9", "bolt.vorpart", VORWorkspace::Translation(9, 0, 0))},
        {{"uuid", uuid("kit")}});

    json drawing = {{"uuid", uuid("drawing")}};
    json sheet1 = VORWorkspace::Sheet("Sheet.1", {VORWorkspace::View("Front", {"bolt.vorpart"})});
    json sheet2 = VORWorkspace::Sheet("Sheet.2", {VORWorkspace::View("Top", {"nut.vorpart"}),
                                                  VORWorkspace::View("Iso", {"bolt.vorpart"})});
    sheet1["uuid"] = uuid("sheet1");
    sheet2["uuid"] = uuid("sheet2");
    ws->Drawing("top", {sheet1, sheet2}, drawing);

    json sub = {{"name", "Sub"},
                {"uuid", uuid("Sub")},
                {"instances", json::array({VORWorkspace::Instance(
                                  "Nut.1", "nut.vorpart", VORWorkspace::Translation(0, 0, 4))})}};
    json subInstance = VORWorkspace::ComponentInstance("Sub.1", "Sub");
    subInstance["position"] = Coefficients{0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0};
    json kitInstance =
        VORWorkspace::Instance("Kit.1", "kit.vorproduct", VORWorkspace::Translation(0, 0, 8));
    kitInstance["unloaded"] = "path";
    json top = {{"uuid", uuid("top")}};
    top["product"]["components"] = json::array({sub});
    top["product"]["representations"] =
        json::array({json{{"name", "Layout"}, {"documents", json::array({"top.vordrawing"})}}});
    top["links"] = json::array({VORWorkspace::Link("Missing", "Reference", "missing.vorpart")});
    ws->Product(
        "top",
        {VORWorkspace::Instance("Bolt.1", "bolt.vorpart", VORWorkspace::Translation(10, 0, 0)),
         VORWorkspace::Instance("Bolt.2", "bolt.vorpart", VORWorkspace::Translation(20, 0, 0)),
         subInstance, kitInstance},
        top);
  }
  void TearDown() override {
    VOREDBItemIntAdapter::ResetChildrenLoadMode();
    ws.reset();
    VORTest::TearDown();
  }

  // Opens the product and the drawing, walks the tree twice inside one
  // children-load scope and answers the first walk.
  std::string Road() {
    VORDocument* top = ws->Open("top.vorproduct");
    EXPECT_TRUE(ws->Open("top.vordrawing"));
    if (!top) return {};
    std::set<std::string> before = SessionFiles();
    EXPECT_EQ(before, (std::set<std::string>{"top.vorproduct", "bolt.vorpart", "nut.vorpart",
                                             "top.vordrawing"}));
    VORIDBItemInt_var root;
    EXPECT_EQ(VORPdiGetDBItemIntFromUnknown(top, root), S_OK);
    if (!root) return {};

    EXPECT_EQ(VORPdiPerfoManager::Start(), 0);
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    TreeWriter writer(uuids);
    std::string first = writer.Walk(root);
    EXPECT_EQ(writer.changedSessions, std::vector<std::string>{});
    EXPECT_EQ(Computations("VORPdiGetChildren_FileDesc|spare.vorpart|Load"), 1u)
        << "spare was loaded for its query";
    EXPECT_EQ(SessionFiles().count("spare.vorpart"), 0u);

    std::map<std::string, unsigned long> computed;
    for (const char* routine : kRoutines)
      computed[routine] = Computations(routine);
    EXPECT_EQ(writer.Walk(root), first) << "a second walk in the same scope sees the same tree";
    for (const char* routine : kRoutines)
      EXPECT_EQ(Computations(routine), computed[routine])
          << routine << ": every item computes its children once per scope";
    EXPECT_EQ(computed["VORPdiGetChildren_FileDesc"], 2u) << "kit and spare";
    EXPECT_EQ(computed["VORPdiGetChildren_Part"], 3u) << "bolt, nut, and spare while it is read";
    EXPECT_EQ(computed["VORPdiGetChildren_RootProduct"], 2u) << "top and kit";
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    VORPdiPerfoManager::Stop();
    return first;
  }

  std::unique_ptr<VORWorkspace> ws;
  std::map<std::string, std::string> uuids;
};

// Instances with their own names and positions; the component with its own
// identity; links without owner under each product (Sub as well as top); the
// drawing reached through the representation, its sheets, and the view
// links at both levels; kit read through its file; spare loaded for its
// query; the missing file as an unreachable item.
TEST_F(StructureRoadTest, ComponentsAndSheetsExposed) {
  std::string expected = R"(top.vorproduct VORProduct AssemblyDocument uuid:top
  bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.1" x1 t(10,0,0)
    top.vorproduct VORProduct AssemblyDocument uuid:top | TDM_VOR_CONTXT_LNK "" x1 - (seen)
  bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.2" x1 t(20,0,0) (seen)
  top.vorproduct VORProduct_ASMPRODUCT AssemblyComponent uuid:Sub | TDM_VOR_PRODUCT_LNK "Sub.1" x1 r(0,-1,0,1,0,0,0,0,1) t(0,5,0)
    nut.vorpart VORPart DesignDocument uuid:nut | TDM_VOR_PRODUCT_LNK "Nut.1" x1 t(0,0,4)
      spare.vorpart VORPart DesignDocument uuid:spare | TDM_VOR_REF_LNK "" x1 -
        bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DESIGN_LNK "" x1 - (seen)
    missing.vorpart VORPart DesignDocument uuid:- | TDM_VOR_REF_LNK "" x1 -
  kit.vorproduct VORProduct AssemblyDocument uuid:kit | TDM_VOR_PRODUCT_LNK "Kit.1" x1 t(0,0,8)
    bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.9" x1 t(9,0,0) (seen)
  top.vordrawing VORDrawing DrawingDocument uuid:drawing | TDM_VOR_PRODUCT_LNK "" x1 -
    top.vordrawing VORDrawing_Sheet DrawingSheet uuid:sheet1 | TDM_BRASK_COMPOSEDOF "" x1 -
      bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DNSTR_LNK "" x1 - (seen)
    top.vordrawing VORDrawing_Sheet DrawingSheet uuid:sheet2 | TDM_BRASK_COMPOSEDOF "" x1 -
      nut.vorpart VORPart DesignDocument uuid:nut | TDM_VOR_DNSTR_LNK "" x1 - (seen)
      bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DNSTR_LNK "" x1 - (seen)
    bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DNSTR_LNK "" x1 - (seen)
    nut.vorpart VORPart DesignDocument uuid:nut | TDM_VOR_DNSTR_LNK "" x1 - (seen)
    bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DNSTR_LNK "" x1 - (seen)
  missing.vorpart VORPart DesignDocument uuid:- | TDM_VOR_REF_LNK "" x1 - (seen)
)";
  EXPECT_EQ(Road(), expected);
}

TEST_F(StructureRoadTest, ComponentsAndSheetsNotExposed) {
  VOREDBItemIntAdapter::SetExposeModeComponent(0);
  VOREDBItemIntAdapter::SetExposeModeSheet(0);
  // Sub gives way to nut, with the joined name and the composed position; the
  // component's links are then only the root's.
  std::string expected = R"(top.vorproduct VORProduct AssemblyDocument uuid:top
  bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.1" x1 t(10,0,0)
    top.vorproduct VORProduct AssemblyDocument uuid:top | TDM_VOR_CONTXT_LNK "" x1 - (seen)
  bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.2" x1 t(20,0,0) (seen)
  kit.vorproduct VORProduct AssemblyDocument uuid:kit | TDM_VOR_PRODUCT_LNK "Kit.1" x1 t(0,0,8)
    bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_PRODUCT_LNK "Bolt.9" x1 t(9,0,0) (seen)
  top.vordrawing VORDrawing DrawingDocument uuid:drawing | TDM_VOR_PRODUCT_LNK "" x1 -
  nut.vorpart VORPart DesignDocument uuid:nut | TDM_VOR_PRODUCT_LNK "Sub.1:Nut.1" x1 r(0,-1,0,1,0,0,0,0,1) t(0,5,4)
    spare.vorpart VORPart DesignDocument uuid:spare | TDM_VOR_REF_LNK "" x1 -
      bolt.vorpart VORPart DesignDocument uuid:bolt | TDM_VOR_DESIGN_LNK "" x1 - (seen)
  missing.vorpart VORPart DesignDocument uuid:- | TDM_VOR_REF_LNK "" x1 -
)";
  EXPECT_EQ(Road(), expected);
}

} // namespace
