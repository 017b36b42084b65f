// Children lists kept from one children-load scope to the next: after any
// sequence of changes between (or inside) scopes, a walk that may use the
// kept lists reads exactly what a walk that keeps nothing reads.
#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORISessionLinksMgt.h"
#include "VORPdiItemResolution.h"
#include "VORPdiLinkBehavior.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiTrellanSettings.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTestTimers.h"
#include "VORWorkspace.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using json = VORWorkspace::json;

const char* const kRoutines[] = {"VORPdiGetChildren_RootProduct", "VORPdiGetChildren_ASMProduct",
                                 "VORPdiGetChildren_Doc",         "VORPdiGetChildren_Part",
                                 "VORPdiGetChildren_Drawing",     "VORPdiGetChildren_Sheet",
                                 "VORPdiGetChildren_FileDesc"};

unsigned long Computations() {
  unsigned long total = 0;
  for (const char* routine : kRoutines)
    total += VORTestTimerStarts("GetChildren", routine);
  return total;
}

std::string Text(const VORUnicodeString& text) {
  return text.IsEmpty() ? "-" : text.str();
}

// Everything a walk reads, one line per item and entry: each item's answers
// and identity, each list's size and flag, each entry's link behaviour,
// instance name, quantity and position. An item already expanded is not
// expanded again (links lead back up).
class WalkWriter {
public:
  std::string Walk(const std::vector<VORIDBItemInt_var>& roots) {
    _text.clear();
    _expanded.clear();
    for (const VORIDBItemInt_var& root : roots) {
      if (!root) {
        _text += "(no root)\n";
        continue;
      }
      _text += Describe(root) + "\n";
      Expand(root, 1);
    }
    return _text;
  }

private:
  static std::string Describe(const VORIDBItemInt_var& item) {
    std::ostringstream out;
    VORDocument* document = item->GetDocument();
    // The identity of items of loaded documents and of the item manager's
    // items; proxies, and items of files loaded for the time of a query, are
    // made anew by every computation of their list.
    std::string kind = item->IsA();
    bool lasting = document
                       ? !document->IsNull()
                       : kind == "VOREDBItemInt_FileDesc" || kind == "VOREDBItemInt_Unreachable";
    out << kind << " @";
    if (lasting) out << item.Identity();
    out << " " << Text(item->GetRealFullName()) << " " << Text(item->GetFileType()) << " "
        << Text(item->GetItemType()) << " " << Text(item->GetClassBehavior())
        << " uuid:" << Text(item->GetUUID()) << " root:" << item->IsRoot()
        << " cfo:" << item->IsCFOType() << " dirty:" << int(item->IsDirtyInMemory())
        << " doc:" << (document ? Text(document->StorageName()) : "-");
    return out.str();
  }
  void Expand(const VORIDBItemInt_var& item, int depth) {
    _expanded.insert(item.Identity());
    std::string indent(2 * depth, ' ');
    VORIDBChildrenInt_var children;
    if (FAILED(item->GetChildren(children)) || !children) {
      _text += indent + "(no children list)\n";
      return;
    }
    _text += indent + "size " + std::to_string(children->Size()) + " flag " +
             std::to_string(children->GetFlag()) + "\n";
    for (int i = 1; i <= children->Size(); ++i) {
      VORIDBItemInt_var child;
      children->GetChild(i, child);
      if (!child) {
        _text += indent + "(null child)\n";
        continue;
      }
      VORUnicodeString behaviour;
      VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(i), behaviour);
      std::ostringstream entry;
      entry << indent << Describe(child) << " | " << Text(behaviour) << " \""
            << children->GetInstanceName(i).str() << "\" x" << children->GetQuantity(i);
      if (const VORMathTransformation* position = children->GetPosition(i))
        for (double c : position->Coefficients())
          entry << " " << c;
      _text += entry.str() + "\n";
      if (!_expanded.count(child.Identity())) Expand(child, depth + 1);
    }
  }

  std::set<const VORBaseUnknown*> _expanded;
  std::string _text;
};

// A session of products, parts, a drawing, components, links to loaded,
// unloaded and missing files, a file kept unloaded, a link through a
// symbolic link and parts in a folder that a symbolic link may replace by an
// ignored folder.
// clean.vorproduct reaches only loaded documents; top.vorproduct and the
// drawing reach files that are not loaded and files that do not exist.
class KeptChildrenTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("bolt",
             {{"links",
               json::array({VORWorkspace::Link("InContext", "Contextual", "top.vorproduct")})}});
    ws->Part("nut",
             {{"links", json::array({VORWorkspace::Link("Spare", "Reference", "spare.vorpart")})}});
    ws->Part("spare",
             {{"links", json::array({VORWorkspace::Link("Shape", "Design", "bolt.vorpart")})}});
    ws->Part("washer");
    ws->Part("washer2");
    ws->Write("lib/gear.vorpart", {{"product", {{"name", "gear"}}}});
    ws->Write("lib2/gear.vorpart", {{"product", {{"name", "gear"}}}});
    fs::create_symlink(ws->Path("washer.vorpart"), ws->Path("alias.vorpart"));
    ws->Product("kit", {VORWorkspace::Instance("Bolt.9", "bolt.vorpart",
                                               VORWorkspace::Translation(9, 0, 0))});
    json ghost = VORWorkspace::Instance("W.3", "washer.vorpart");
    ghost["active"] = false;
    ws->Product(
        "frame",
        {VORWorkspace::Instance("W.1", "washer.vorpart", VORWorkspace::Translation(1, 0, 0)),
         VORWorkspace::Instance("W.2", "washer.vorpart", VORWorkspace::Translation(2, 0, 0)), ghost,
         VORWorkspace::Instance("G.1", "lib/gear.vorpart")},
        {{"links", json::array({VORWorkspace::Link("Alias", "Design", "alias.vorpart")})}});
    json inner = {
        {"name", "Inner"},
        {"instances", json::array({VORWorkspace::Instance("Gear.1", "lib/gear.vorpart",
                                                          VORWorkspace::Translation(0, 3, 0))})}};
    json cleanExtra = json::object();
    cleanExtra["product"]["components"] = json::array({inner});
    ws->Product(
        "clean",
        {VORWorkspace::Instance("Frame.1", "frame.vorproduct"),
         VORWorkspace::Instance("Frame.2", "frame.vorproduct", VORWorkspace::Translation(0, 0, 5)),
         VORWorkspace::ComponentInstance("Inner.1", "Inner"),
         VORWorkspace::Instance("Washer.1", "washer.vorpart")},
        cleanExtra);

    json sheet1 = VORWorkspace::Sheet("Sheet.1", {VORWorkspace::View("Front", {"bolt.vorpart"})});
    json sheet2 = VORWorkspace::Sheet("Sheet.2", {VORWorkspace::View("Top", {"nut.vorpart"})});
    ws->Drawing("top", {sheet1, sheet2});
    json sub = {{"name", "Sub"},
                {"instances", json::array({VORWorkspace::Instance(
                                  "Nut.1", "nut.vorpart", VORWorkspace::Translation(0, 0, 4))})}};
    json kitInstance = VORWorkspace::Instance("Kit.1", "kit.vorproduct");
    kitInstance["unloaded"] = "path";
    json top = json::object();
    top["product"]["components"] = json::array({sub});
    top["product"]["representations"] =
        json::array({json{{"name", "Layout"}, {"documents", json::array({"top.vordrawing"})}}});
    top["links"] = json::array({VORWorkspace::Link("Missing", "Reference", "missing.vorpart"),
                                VORWorkspace::Link("Frame", "Reference", "frame.vorproduct")});
    ws->Product(
        "top",
        {VORWorkspace::Instance("Bolt.1", "bolt.vorpart", VORWorkspace::Translation(10, 0, 0)),
         VORWorkspace::Instance("Bolt.2", "bolt.vorpart"),
         VORWorkspace::ComponentInstance("Sub.1", "Sub"), kitInstance},
        top);
    // Files below lib2 are not the PDM's: the parts of lib, once lib links to
    // lib2, leave the structure.
    VORSetEnv("LUM_SAVE_IGNORE_FOLDER", ws->Path("lib2").c_str());
    ASSERT_TRUE(ws->Open("washer2.vorpart"));
    ASSERT_TRUE(ws->Open("clean.vorproduct"));
    ASSERT_TRUE(ws->Open("top.vorproduct"));
    ASSERT_TRUE(ws->Open("top.vordrawing"));
    ASSERT_EQ(VORPdiPerfoManager::Start(), 0);
  }
  void TearDown() override {
    VORPdiPerfoManager::Stop();
    held = nullptr;
    VOREDBItemIntAdapter::ResetChildrenLoadMode();
    ws.reset();
    VORTest::TearDown();
  }

  std::vector<VORIDBItemInt_var> Roots() const {
    std::vector<VORIDBItemInt_var> roots;
    for (const std::string& file : walked) {
      VORIDBItemInt_var item;
      VORPdiDBItemFromFullPath(VORUnicodeString(ws->Path(file)), item, 1);
      roots.push_back(item);
    }
    return roots;
  }

  // One walk in its own outermost scope, with or without the kept lists.
  std::string Walk(bool keep) {
    std::vector<VORIDBItemInt_var> roots = Roots();
    VOREDBItemIntAdapter::SetChildrenKeptAcrossScopes(keep ? 1 : 0);
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    std::string text = WalkWriter().Walk(roots);
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    VOREDBItemIntAdapter::SetChildrenKeptAcrossScopes(1);
    return text;
  }

  std::vector<VORDocument*> Loaded() const {
    std::vector<VORDocument*> documents;
    for (VORDocument* document : VORPdiGetSession()->GetListOfDocuments())
      documents.push_back(document);
    return documents;
  }

  std::vector<std::string> LoadedNames() const {
    std::vector<std::string> names;
    for (VORDocument* document : Loaded())
      names.push_back(document->StorageName().str());
    return names;
  }

  std::string Name(VORDocument* document) const {
    return fs::path(document->StorageName().str()).lexically_relative(ws->Root()).string();
  }

  // The instances of every loaded product.
  std::vector<VORPrdObject*> Instances() const {
    std::vector<VORPrdObject*> instances;
    for (VORDocument* document : Loaded()) {
      std::vector<VORPrdObject*> products = document->GetComponents();
      if (VORPrdObject* root = document->GetRootProduct()) products.push_back(root);
      for (VORPrdObject* product : products)
        for (VORPrdObject* instance : product->GetInstances())
          instances.push_back(instance);
    }
    return instances;
  }

  // washer.vorpart becomes a symbolic link to washer2.vorpart (its file is
  // kept aside).
  void ReplaceWasherByLink() {
    fs::rename(ws->Path("washer.vorpart"), ws->Path("washer.real"));
    fs::create_symlink(ws->Path("washer2.vorpart"), ws->Path("washer.vorpart"));
  }

  // Sets the modification time of the workspace's folders an hour back, to
  // the same instant each time (as a copy that keeps times does): a scope
  // may then take what a folder's status says of its entries, and a change
  // made since is seen by the folder's change time alone.
  void AgeFolders() {
    for (const char* folder : {"", "lib", "lib2", "lib.real"}) {
      std::error_code ec;
      fs::last_write_time(fs::path(ws->Root()) / folder, agedTime, ec);
    }
  }

  void Reroute(const std::string& from, const std::string& to) {
    VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("File");
    ASSERT_TRUE(environment);
    VORIDocId* source = nullptr;
    VORIDocId* destination = nullptr;
    ASSERT_EQ(environment->CreateDocId(ws->Path(from), "vorpart", source), S_OK);
    ASSERT_EQ(environment->CreateDocId(ws->Path(to), "vorpart", destination), S_OK);
    VORIDocId_var heldSource = VORIDocId_var::Adopt(source);
    VORIDocId_var heldDestination = VORIDocId_var::Adopt(destination);
    VORISessionLinksMgt_var links(VORSession::GetPtrSession());
    ASSERT_TRUE(links);
    links->Reroute(source, destination); // may refuse: nothing to check here
  }

  // One random change; answers what it did.
  std::string Change(std::mt19937& random) {
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<VORDocument*> loaded = Loaded();
    VORDocument* document = loaded.empty() ? nullptr : loaded[pick(loaded.size())];
    static const char* const kFiles[] = {"clean.vorproduct", "top.vorproduct", "top.vordrawing",
                                         "frame.vorproduct", "washer.vorpart", "spare.vorpart",
                                         "lib/gear.vorpart", "kit.vorproduct", "nut.vorpart"};
    switch (pick(20)) {
    case 0:
      if (!document) break;
      document->SetDirty();
      return "modify " + Name(document);
    case 1:
      if (!document) break;
      VORDocumentServices::SaveAs(document, document->StorageName(), "", 0);
      return "save " + Name(document);
    case 2: {
      if (!document) break;
      std::string target = ws->Path("renamed" + std::to_string(++renames) + "." +
                                    VORGetFileExtension(document->StorageName()).str());
      std::string old = Name(document);
      VORDocumentServices::SaveAs(document, VORUnicodeString(target), "", 0);
      return "rename " + old + " to " + Name(document);
    }
    case 3:
      if (!document) break;
      {
        std::string name = Name(document);
        VORPdiGetSession()->UnloadDocument(document);
        return "unload " + name;
      }
    case 4:
    case 5: {
      std::string file = kFiles[pick(std::size(kFiles))];
      VORDocument* opened = nullptr;
      ws->TryOpen(file, opened);
      return "open " + file;
    }
    case 6: {
      std::vector<VORPrdObject*> instances = Instances();
      if (instances.empty()) break;
      VORPrdObject* instance = instances[pick(instances.size())];
      VORMathTransformation position;
      std::array<double, 12> c = VORWorkspace::Translation(double(pick(5)), 1, 0);
      position.SetCoef(c.data());
      instance->SetPosition(position);
      return "move instance " + instance->GetName().str();
    }
    case 7: {
      std::vector<VORPrdObject*> instances = Instances();
      if (instances.empty()) break;
      VORPrdObject* instance = instances[pick(instances.size())];
      instance->SetActive(instance->GetActive() ? 0 : 1);
      return "switch instance " + instance->GetName().str();
    }
    case 8:
      VOREDBItemIntAdapter::SetExposeModeComponent(!VOREDBItemIntAdapter::GetExposeModeComponent());
      return "expose components " + std::to_string(VOREDBItemIntAdapter::GetExposeModeComponent());
    case 9:
      VOREDBItemIntAdapter::SetExposeModeSheet(!VOREDBItemIntAdapter::GetExposeModeSheet());
      return "expose sheets " + std::to_string(VOREDBItemIntAdapter::GetExposeModeSheet());
    case 10:
      VOREDBItemIntAdapter::ResetChildrenLoadMode();
      return "reset";
    case 11:
      activeOnly = !activeOnly;
      VORPdiTrellanSettings::SetValue(VORPdiTrellanSettings::kQuantityIsActiveOnly, activeOnly);
      return "quantity of active instances only " + std::to_string(activeOnly);
    case 12:
      // A file that nothing loads comes and goes.
      if (fs::exists(ws->Path("spare.vorpart"))) {
        fs::rename(ws->Path("spare.vorpart"), ws->Path("spare.away"));
        return "spare leaves the disk";
      }
      if (fs::exists(ws->Path("spare.away")))
        fs::rename(ws->Path("spare.away"), ws->Path("spare.vorpart"));
      return "spare comes back";
    case 13:
      if (fs::exists(ws->Path("missing.vorpart"))) {
        fs::remove(ws->Path("missing.vorpart"));
        return "missing is missing again";
      }
      ws->Part("missing");
      return "missing appears";
    case 14:
      if (fs::is_symlink(ws->Path("washer.vorpart"))) {
        fs::remove(ws->Path("washer.vorpart"));
        fs::rename(ws->Path("washer.real"), ws->Path("washer.vorpart"));
        return "washer is a file again";
      }
      ReplaceWasherByLink();
      return "washer links to washer2";
    case 15:
      // The folder of loaded parts is replaced by a link to another folder
      // holding the same file, or back: real paths change, no event says so.
      if (fs::is_symlink(ws->Path("lib"))) {
        fs::remove(ws->Path("lib"));
        fs::rename(ws->Path("lib.real"), ws->Path("lib"));
        return "lib is a folder again";
      }
      fs::rename(ws->Path("lib"), ws->Path("lib.real"));
      fs::create_symlink(ws->Path("lib2"), ws->Path("lib"));
      return "lib links to lib2";
    case 16:
      if (pick(2)) {
        Reroute("washer.vorpart", "washer2.vorpart");
        return "re-route washer to washer2";
      }
      Reroute("washer2.vorpart", "washer.vorpart");
      return "re-route washer2 to washer";
    case 17: {
      // A caller changes the list it was given; inside its scope that is
      // what the cache holds, after it the list is computed again.
      std::vector<VORIDBItemInt_var> roots = Roots();
      VORIDBItemInt_var root = roots[pick(roots.size())];
      if (!root) break;
      VOREDBItemIntAdapter::SetChildrenLoadMode(1);
      VORIDBChildrenInt_var children;
      std::string what = "change a root's list";
      if (SUCCEEDED(root->GetChildren(children)) && children) {
        if (pick(2) && children->Size() > 0)
          children->RemovePosition(1);
        else
          children->SetFlag(7);
        if (pick(2)) {
          held = children; // and kept beyond the scope
          what += ", held";
        }
      }
      VOREDBItemIntAdapter::SetChildrenLoadMode(0);
      return what;
    }
    case 18:
      if (!held) break;
      held->RemoveAll();
      return "empty the held list";
    case 19: {
      // A part placed once more in a product (the insert-component road).
      VORDocument* part = nullptr;
      if (!document || !document->GetRootProduct() ||
          FAILED(VORDocumentServices::GetDocumentInSession(
              VORUnicodeString(ws->Path("washer2.vorpart")), part)) ||
          !part)
        break;
      VORIAProduct_var father(static_cast<VORIAProduct*>(document->GetRootProduct()));
      VORIAProducts_var products;
      VORIAProduct_var added;
      try {
        if (SUCCEEDED(father->get_Products(products)) && products)
          products->AddComponent(static_cast<VORIAProduct*>(part->GetRootProduct()), added);
      } catch (const std::exception&) {
        return "no washer2 into " + Name(document);
      }
      return "place washer2 into " + Name(document);
    }
    }
    return "nothing";
  }

  std::unique_ptr<VORWorkspace> ws;
  std::vector<std::string> walked;
  VORIDBChildrenInt_var held;
  int renames = 0;
  bool activeOnly = false;
  fs::file_time_type agedTime = fs::file_time_type::clock::now() - std::chrono::hours(1);
};

// Random sequences of changes, between scopes and inside them; after each
// step the walk with kept lists is compared with a walk that keeps nothing.
// The walks cover either the structure of loaded documents alone (whose lists
// can be kept) or everything (files that are not loaded and missing ones,
// whose lists cannot). In every other sequence the folders look old, and are
// made to look old again at random: what a folder's status says of its
// entries is then trusted.
TEST_F(KeptChildrenTest, EveryAnswerIsTheOneOfAWalkWithoutKeptLists) {
  constexpr int kSeeds = 24, kSteps = 30;
  int reusedWalks = 0, recomputedWalks = 0;
  for (int seed = 1; seed <= kSeeds && !HasFailure(); ++seed) {
    if (seed > 1) {
      TearDown();
      SetUp();
    }
    std::mt19937 random(seed);
    std::mt19937 ageing(seed);
    bool aged = seed % 2 == 0;
    if (aged) AgeFolders();
    std::string log;
    for (int step = 1; step <= kSteps && !HasFailure(); ++step) {
      walked = random() % 3 ? std::vector<std::string>{"clean.vorproduct"}
                            : std::vector<std::string>{"clean.vorproduct", "top.vorproduct",
                                                       "top.vordrawing"};
      // Changes between scopes, or one inside the scope of a walk that uses
      // the kept lists.
      int changes = random() % 2 ? 0 : 1 + static_cast<int>(random() % 2);
      for (int k = 0; k < changes; ++k)
        log += " [" + Change(random) + "]";
      if (random() % 4 == 0) {
        std::vector<VORIDBItemInt_var> roots = Roots();
        VOREDBItemIntAdapter::SetChildrenLoadMode(1);
        WalkWriter().Walk(roots);
        log += " [in scope: " + Change(random) + "]";
        VOREDBItemIntAdapter::SetChildrenLoadMode(0);
      }
      if (aged && ageing() % 2) {
        AgeFolders();
        log += " [folders look old]";
      }
      // A file read for its structure stays loaded when a loaded document
      // points at it: a walk may change the session. The walks compared are
      // made in one state.
      std::string kept;
      for (int tries = 0; tries < 4; ++tries) {
        std::vector<std::string> session = LoadedNames();
        unsigned long before = Computations();
        kept = Walk(true);
        (Computations() == before ? reusedWalks : recomputedWalks) += 1;
        if (LoadedNames() == session) break;
        log += " (the walk loaded a file)";
      }
      if (random() % 4 == 0) {
        EXPECT_EQ(Walk(true), kept) << "seed " << seed << ":" << log;
      }
      std::string fresh = Walk(false);
      ASSERT_EQ(kept, fresh) << "seed " << seed << " step " << step << ":" << log;
      log += " | walk " + std::to_string(step);
    }
  }
  // Both kinds of walk happened: lists were kept and lists were dropped.
  EXPECT_GT(reusedWalks, kSeeds * kSteps / 10);
  EXPECT_GT(recomputedWalks, kSeeds * kSteps / 10);
}

// An unchanged session computes no list again in the next scope; a change,
// the switch, or a scope that asked the disk about files that are not loaded
// makes the next scope compute every list it is asked for.
TEST_F(KeptChildrenTest, AnUnchangedSessionKeepsItsListsAndAChangeDropsThem) {
  auto computedBy = [&](const std::string& file) {
    walked = {file};
    std::vector<VORIDBItemInt_var> roots = Roots();
    unsigned long before = Computations();
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    WalkWriter().Walk(roots);
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
    return Computations() - before;
  };
  // The first scope of the library reads the class behaviour table, a file
  // read once: the lists of that scope are kept all the same.
  unsigned long all = computedBy("clean.vorproduct");
  EXPECT_GT(all, 3u);
  EXPECT_EQ(computedBy("clean.vorproduct"), 0u) << "nothing changed";
  VORDocument* washer = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(VORUnicodeString(ws->Path("washer.vorpart")),
                                                      washer),
            S_OK);
  washer->SetDirty();
  EXPECT_EQ(computedBy("clean.vorproduct"), all) << "a document was modified";
  EXPECT_EQ(computedBy("clean.vorproduct"), 0u);
  VOREDBItemIntAdapter::SetChildrenKeptAcrossScopes(0);
  EXPECT_EQ(computedBy("clean.vorproduct"), all) << "keeping switched off";
  VOREDBItemIntAdapter::SetChildrenKeptAcrossScopes(1);
  EXPECT_EQ(computedBy("clean.vorproduct"), 0u);

  // The file of a loaded part becomes a link to another loaded part: no
  // event says so, its real path does.
  std::string before = Walk(false);
  ReplaceWasherByLink();
  EXPECT_GT(computedBy("clean.vorproduct"), 0u) << "a real path changed";
  EXPECT_NE(Walk(true), before);
  EXPECT_EQ(Walk(true), Walk(false));

  unsigned long top = computedBy("top.vorproduct");
  EXPECT_EQ(computedBy("top.vorproduct"), top) << "files that are not loaded were asked";
  EXPECT_GT(computedBy("clean.vorproduct"), 0u);
}

// Scopes that follow one another trust an old-looking folder for its entries
// while its status stays the same; a file replaced in it, or the folder
// replaced, is seen all the same, also when the folder's modification time is
// set back afterwards.
TEST_F(KeptChildrenTest, AnOldLookingFolderStillShowsAFileOrFolderReplaced) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool ageAgain;
  };
  auto washer = [this] { ReplaceWasherByLink(); };
  auto lib = [this] {
    fs::rename(ws->Path("lib"), ws->Path("lib.real"));
    fs::create_symlink(ws->Path("lib2"), ws->Path("lib"));
  };
  const Case cases[] = {
      {"washer links to washer2", washer, false},
      {"washer links to washer2, the time set back", washer, true},
      {"lib links to lib2, the time set back", lib, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    walked = {"clean.vorproduct"};
    AgeFolders();
    std::string before = Walk(true);
    for (int scope = 0; scope < 2; ++scope)
      ASSERT_EQ(Walk(true), before) << c.what;
    c.change();
    if (c.ageAgain) AgeFolders();
    std::string after = Walk(true);
    EXPECT_NE(after, before) << c.what;
    EXPECT_EQ(after, Walk(false)) << c.what;
  }
}

// A caller that holds a list beyond its scope holds its own list: the next
// scope computes its list again, and what the caller does with the old one
// changes nothing there.
TEST_F(KeptChildrenTest, AListHeldBeyondItsScopeIsNotTheNextScopesList) {
  walked = {"clean.vorproduct"};
  VORIDBItemInt_var root = Roots()[0];
  ASSERT_TRUE(root);
  VORIDBChildrenInt_var first, second, again;
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  ASSERT_EQ(root->GetChildren(first), S_OK);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  VOREDBItemIntAdapter::SetChildrenLoadMode(1);
  ASSERT_EQ(root->GetChildren(second), S_OK);
  EXPECT_NE(second.Identity(), first.Identity());
  int size = second->Size();
  first->RemoveAll();
  ASSERT_EQ(root->GetChildren(again), S_OK);
  EXPECT_EQ(again.Identity(), second.Identity());
  EXPECT_EQ(again->Size(), size);
  EXPECT_GT(size, 0);
  VOREDBItemIntAdapter::SetChildrenLoadMode(0);
}

} // namespace
