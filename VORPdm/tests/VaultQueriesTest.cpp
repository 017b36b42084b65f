// The questions to a vault (VORPdmQueries) and what they read: the pointers
// a stored document records, the rows a check-in keeps of them, the log,
// and the upgrade of an index written before either was kept.
#include <algorithm>
#include "VaultTestSupport.h"

#include "VORPdmQueries.h"
#include "VORVaultPointers.h"

namespace {

// The pointers of document texts, in file order.
struct PointerCase {
  const char* name;
  const char* document;
  HRESULT result;
  // "kind|instance|target|position" per pointer
  std::vector<std::string> pointers;
};

std::string Shown(const VORVaultPointer& p) {
  return p.kind + "|" + p.instanceName + "|" + p.target + "|" + p.position;
}

TEST(VaultPointersTest, EachDocumentGivesItsPointersInFileOrder) {
  const PointerCase cases[] = {
      {"instances, their positions, a representation, links",
       R"({"format": 1, "type": "VORProduct", "product": {"name": "Top",
           "instances": [{"name": "A.1", "reference": "a.vorpart"},
                         {"name": "A.2", "reference": "a.vorpart",
                          "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, -2.5]}],
           "representations": [{"name": "R", "documents": ["top.cgr"]}]},
           "links": [{"name": "C", "type": "Contextual", "target": "../frame.vorpart"},
                     {"name": "D", "type": "Reference", "target": "d.pdf"}],
           "embedded": ["notes.pdf"]})",
       S_OK,
       {"TDM_VOR_PRODUCT_LNK|A.1|a.vorpart|", "TDM_VOR_PRODUCT_LNK|A.2|a.vorpart|1 0 0 0 1 0 0 0 1 10 0 -2.5",
        "TDM_VOR_PRODUCT_LNK||top.cgr|", "TDM_VOR_CONTXT_LNK||../frame.vorpart|",
        "TDM_VOR_REF_LNK||d.pdf|", "TDM_VOR_REF_LNK||notes.pdf|"}},
      {"a component placed twice: its instances through each, positions composed",
       R"({"format": 1, "type": "VORProduct", "product": {"name": "Top",
           "instances": [{"name": "K.1", "component": "Kit",
                          "position": [0, -1, 0, 1, 0, 0, 0, 0, 1, 100, 0, 0]},
                         {"name": "K.2", "component": "Kit"}],
           "components": [{"name": "Kit", "instances": [
               {"name": "W.1", "reference": "w.vorpart",
                "position": [1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 0]}]}]}})",
       S_OK,
       {"TDM_VOR_PRODUCT_LNK|K.1/W.1|w.vorpart|0 -1 0 1 0 0 0 0 1 100 5 0",
        "TDM_VOR_PRODUCT_LNK|K.2/W.1|w.vorpart|1 0 0 0 1 0 0 0 1 5 0 0"}},
      {"a drawing: the documents its views show",
       R"({"format": 1, "type": "VORDrawing", "drawing": {"sheets": [
           {"name": "S.1", "views": [{"name": "Front", "documents": ["p.vorproduct"]}]},
           {"name": "S.2", "views": [{"name": "Top", "documents": ["p.vorproduct", "q.vorpart"]}]}]}})",
       S_OK,
       {"TDM_VOR_DNSTR_LNK|S.1/Front|p.vorproduct|", "TDM_VOR_DNSTR_LNK|S.2/Top|p.vorproduct|",
        "TDM_VOR_DNSTR_LNK|S.2/Top|q.vorpart|"}},
      {"a file that is no document of this format points at nothing", "\x89PNG\r\n", S_FALSE, {}},
      {"JSON that is no document points at nothing", R"({"files": []})", S_FALSE, {}},
      {"a document whose instances are not a list cannot be read",
       R"({"format": 1, "type": "VORProduct", "product": {"instances": 7}})", E_FAIL, {}},
      {"a component that places itself cannot be read",
       R"({"format": 1, "type": "VORProduct", "product": {"instances": [{"name": "K.1", "component": "K"}],
           "components": [{"name": "K", "instances": [{"name": "K.2", "component": "K"}]}]}})",
       E_FAIL, {}},
  };
  for (const PointerCase& c : cases) {
    std::vector<VORVaultPointer> pointers;
    std::string error;
    EXPECT_EQ(VORVaultReadPointers(c.document, pointers, error), c.result) << c.name;
    std::vector<std::string> shown;
    for (const VORVaultPointer& p : pointers)
      shown.push_back(Shown(p));
    EXPECT_EQ(shown, c.pointers) << c.name;
    EXPECT_EQ(error.empty(), c.result != E_FAIL) << c.name << ": " << error;
  }
}

TEST(VaultPointersTest, ItemRevisionsParseAndBadRevisionsAreRefused) {
  const struct {
    const char* text;
    bool ok;
    const char* key;
    int revision;
  } cases[] = {{"piston", true, "piston", 0},   {"piston@2", true, "piston", 2},
               {"a@b@12", true, "a@b", 12},     {"piston@x", false, "", 0},
               {"piston@0", false, "", 0},      {"piston@", false, "", 0},
               {"@3", false, "", 0},            {"piston@99999999999", false, "", 0},
               {"piston@2x", false, "", 0},     {"piston@-1", false, "", 0}};
  for (const auto& c : cases) {
    std::string key, error;
    int revision = -1;
    EXPECT_EQ(VORPdmParseItemRevision(c.text, key, revision, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
      EXPECT_EQ(revision, c.revision) << c.text;
    } else {
      EXPECT_NE(error.find("expected ITEM@REV"), std::string::npos) << c.text << ": " << error;
    }
  }
}

class VaultQueriesTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  }

  // Where-used of an item as "parent@rev kind instance -> child@rev" lines.
  std::vector<std::string> Uses(const std::string& part, int depth, bool allRevisions,
                                VORPdmWalkStatus* status = nullptr) {
    VORPdmQueries queries(Vault());
    VORPdmWhereUsedQuery query;
    query.itemId = ItemOf(part).id;
    query.depth = depth;
    query.allRevisions = allRevisions;
    std::vector<std::string> lines;
    VORPdmWalkStatus walk;
    EXPECT_EQ(queries.WhereUsed(
                  query,
                  [&](const VORPdmUse& use) {
                    lines.push_back(std::to_string(use.level) + " " + use.parent.partNumber + "@" +
                                    std::to_string(use.link.parentRevision) + " " + use.link.kind +
                                    " " + use.link.instanceName + " -> " + use.child.partNumber +
                                    "@" + std::to_string(use.link.childRevision) +
                                    (use.cycle ? " cycle" : ""));
                    return S_OK;
                  },
                  walk),
              S_OK)
        << queries.LastError();
    if (status) *status = walk;
    return lines;
  }
};

TEST_P(VaultQueriesTest, ItemsAreFilteredSortedAndPagedWithTheTextAsAValue) {
  VORPdmQueries queries(Vault());
  auto names = [&](const VORVaultItemQuery& query, long long* total = nullptr) {
    VORPdmItemPage page;
    EXPECT_EQ(queries.ListItems(query, page), S_OK) << queries.LastError();
    if (total) *total = page.total;
    std::vector<std::string> out;
    for (const VORVaultItemSummary& s : page.items)
      out.push_back(s.item.partNumber + "@" + std::to_string(s.latestRevision));
    return out;
  };
  VORVaultItemQuery all;
  EXPECT_EQ(names(all), (std::vector<std::string>{"assembly@1", "bolt@1", "crankshaft@1",
                                                  "envelope@1", "housing@1", "piston@1", "pump@1",
                                                  "washer@1"}));
  VORVaultItemQuery query;
  query.match = "PIST";
  EXPECT_EQ(names(query), std::vector<std::string>{"piston@1"});
  query.match = "shaft.vorPRODUCT"; // the latest file name
  EXPECT_EQ(names(query), std::vector<std::string>{"crankshaft@1"});
  // Wildcards and quotes of SQL are letters like the others.
  for (const char* text : {"%", "_", "' OR '1'='1", "\\", "pist%"}) {
    query.match = text;
    EXPECT_TRUE(names(query).empty()) << text;
  }
  query = VORVaultItemQuery();
  query.fileType = "VORPart";
  query.sort = VORVaultItemQuery::ByPartNumber;
  query.descending = true;
  query.limit = 2;
  query.offset = 1;
  long long total = 0;
  EXPECT_EQ(names(query, &total), (std::vector<std::string>{"pump@1", "piston@1"}));
  EXPECT_EQ(total, 5);
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  query = VORVaultItemQuery();
  query.state = VORVaultStateCheckedOut;
  EXPECT_EQ(names(query), std::vector<std::string>{"bolt@1"});
  query.state = -1;
  query.holder = "alice";
  EXPECT_EQ(names(query), std::vector<std::string>{"bolt@1"});
  query.holder = "bob";
  EXPECT_TRUE(names(query).empty());
}

// Every order in both directions, with and without filters and a search: the
// pages put together are the whole list, in the order asked for with ties by
// id ascending, and each page's total is the whole list's size.
TEST_P(VaultQueriesTest, PagesOfEveryOrderPutTogetherAreTheWholeListInOrder) {
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  VORPdmQueries queries(Vault());
  using Sort = VORVaultItemQuery::Sort;
  struct Filter {
    const char* label;
    int state;
    const char* fileType;
    const char* match;
  };
  const Filter filters[] = {{"all", -1, "", ""},
                            {"parts", -1, "VORPart", ""},
                            {"checked in", VORVaultStateCheckedIn, "", ""},
                            {"search", -1, "", "o"}};
  for (const Filter& filter : filters)
    for (Sort sort : {VORVaultItemQuery::ByPartNumber, VORVaultItemQuery::ById,
                      VORVaultItemQuery::ByLatestTime, VORVaultItemQuery::ByState,
                      VORVaultItemQuery::ByFileType})
      for (bool descending : {false, true}) {
        SCOPED_TRACE(std::string(filter.label) + " sort " + std::to_string(sort) +
                     (descending ? " desc" : " asc"));
        VORVaultItemQuery query;
        query.state = filter.state;
        query.fileType = filter.fileType;
        query.match = filter.match;
        query.sort = sort;
        query.descending = descending;
        VORPdmItemPage whole;
        ASSERT_EQ(queries.ListItems(query, whole), S_OK) << queries.LastError();
        ASSERT_EQ(whole.total, static_cast<long long>(whole.items.size()));
        ASSERT_FALSE(whole.items.empty());
        auto key = [&](const VORVaultItemSummary& s) -> std::string {
          switch (sort) {
          case VORVaultItemQuery::ById: return {};
          case VORVaultItemQuery::ByLatestTime: return std::to_string(100000000000LL + s.latestTime);
          case VORVaultItemQuery::ByState: return std::to_string(s.item.state);
          case VORVaultItemQuery::ByFileType: return s.item.fileType;
          default: return s.item.partNumber;
          }
        };
        std::vector<VORVaultItemSummary> expected = whole.items;
        std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
          std::string ka = key(a), kb = key(b);
          if (ka != kb) return descending ? ka > kb : ka < kb;
          if (sort == VORVaultItemQuery::ById && descending) return a.item.id > b.item.id;
          return a.item.id < b.item.id;
        });
        std::vector<long long> paged;
        for (long long offset = 0; offset < whole.total + 3; offset += 3) {
          query.limit = 3;
          query.offset = offset;
          VORPdmItemPage page;
          ASSERT_EQ(queries.ListItems(query, page), S_OK) << queries.LastError();
          EXPECT_EQ(page.total, whole.total);
          for (const VORVaultItemSummary& s : page.items) {
            paged.push_back(s.item.id);
            EXPECT_GT(s.latestRevision, 0) << s.item.partNumber;
          }
        }
        std::vector<long long> want;
        for (const VORVaultItemSummary& s : expected) want.push_back(s.item.id);
        EXPECT_EQ(paged, want);
      }
}

TEST_P(VaultQueriesTest, WhereUsedFollowsTheRowsOfTheLatestOrEveryRevision) {
  EXPECT_EQ(Uses("piston.vorpart", 1, false),
            (std::vector<std::string>{"1 crankshaft@1 TDM_VOR_PRODUCT_LNK Piston.1 -> piston@1",
                                      "1 crankshaft@1 TDM_VOR_PRODUCT_LNK Piston.2 -> piston@1"}));
  // Up to the top; the piston's link back to the assembly is a cycle.
  EXPECT_EQ(Uses("piston.vorpart", -1, false),
            (std::vector<std::string>{
                "1 crankshaft@1 TDM_VOR_PRODUCT_LNK Piston.1 -> piston@1",
                "2 assembly@1 TDM_VOR_PRODUCT_LNK Crankshaft.1 -> crankshaft@1",
                "3 piston@1 TDM_VOR_CONTXT_LNK  -> assembly@1 cycle",
                "1 crankshaft@1 TDM_VOR_PRODUCT_LNK Piston.2 -> piston@1"}));
  // A new revision of the crankshaft that places the piston once more: the
  // latest revision answers, every revision answers both.
  ASSERT_EQ(CheckOut("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::string text = Read(Ws("crankshaft.vorproduct"));
  nlohmann::json doc = nlohmann::json::parse(text);
  doc["product"]["instances"].push_back({{"name", "Piston.3"}, {"reference", "piston.vorpart"}});
  VORSession::Delete_Session();
  ASSERT_NE(VORSession::Create_Session("vault"), nullptr);
  ASSERT_EQ(VORIPdiEngineManager_var(VORSession::GetPtrSession())->SetCurrentEngine("LUMEngine"),
            S_OK);
  ASSERT_EQ(VORWriteFileAtomic(Ws("crankshaft.vorproduct"), doc.dump(2)), S_OK);
  Open("crankshaft.vorproduct");
  ASSERT_EQ(CheckIn("crankshaft.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  std::vector<std::string> latest = Uses("piston.vorpart", 1, false);
  EXPECT_EQ(latest.size(), 3u);
  EXPECT_EQ(latest.back(), "1 crankshaft@2 TDM_VOR_PRODUCT_LNK Piston.3 -> piston@1");
  EXPECT_EQ(Uses("piston.vorpart", 1, true).size(), 5u);
  VORPdmWalkStatus status;
  Uses("washer.vorpart", 1, false, &status);
  EXPECT_TRUE(status.complete) << status.why;
}

TEST_P(VaultQueriesTest, TheLogHasEveryOperationNewestFirstAndNothingOfARefusal) {
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(CheckOut("piston.vorpart"), E_FAIL); // refused: checked out already
  VORIDBItemInt_var piston = Item("piston.vorpart"), housing = Item("housing.vorpart");
  ASSERT_EQ(VORPdiEngineUndoCheckOut(piston), S_OK) << VORLumEngineLastReport().error;
  ASSERT_EQ(VORPdiEngineRelease(housing, nullptr), S_OK) << VORLumEngineLastReport().error;
  VORPdmQueries queries(Vault());
  std::vector<std::string> lines;
  VORPdmWalkStatus status;
  VORVaultOperationQuery query;
  query.limit = 4;
  ASSERT_EQ(queries.Log(
                query,
                [&](const VORPdmLogEntry& e) {
                  lines.push_back(e.operation.operation + " " + e.partNumber + "@" +
                                  std::to_string(e.operation.revision) + " " + e.operation.user);
                  return S_OK;
                },
                status),
            S_OK)
      << queries.LastError();
  EXPECT_EQ(lines, (std::vector<std::string>{"release housing@1 alice",
                                             "undo check-out piston@1 alice",
                                             "check-out piston@1 alice", "check-in piston@1 alice"}));
  EXPECT_TRUE(status.complete) << status.why;
  // Nobody else did anything.
  query = VORVaultOperationQuery();
  query.user = "bob";
  lines.clear();
  ASSERT_EQ(queries.Log(
                query,
                [&](const VORPdmLogEntry& e) {
                  lines.push_back(e.operation.operation);
                  return S_OK;
                },
                status),
            S_OK);
  EXPECT_TRUE(lines.empty());
}

// An index of today's vault folders, without the rows: opened, it gets them
// from the stored files, the same as a check-in writes them; a stored file
// that cannot be read is named, and the answers say they are incomplete.
TEST_F(VaultQueriesTest, AnIndexWithoutTheRowsGetsThemFromTheStoredFiles) {
  std::string before = DumpIndex();
  std::string links = before.substr(before.find("links:"));
  links = links.substr(0, links.find("operations:"));
  VORVault::SetCurrent(nullptr);
  std::string file = (Root() / "vault" / "index.sqlite").string();
  auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  };
  exec("DROP TABLE links; DROP TABLE operations; DELETE FROM meta WHERE key = 'links'");
  OpenVault();
  std::string after = DumpIndex();
  std::string upgraded = after.substr(after.find("links:"));
  upgraded = upgraded.substr(0, upgraded.find("operations:"));
  EXPECT_EQ(upgraded, links);
  std::string value;
  EXPECT_EQ(Vault().Index().GetMeta("links", value), S_OK);
  EXPECT_EQ(value, "complete");
  EXPECT_EQ(Vault().Index().GetMeta("operations since", value), S_OK);
  // Opened again: nothing more to do.
  VORVault::SetCurrent(nullptr);
  OpenVault();
  EXPECT_EQ(DumpIndex(), after);


  // The piston's stored file damaged before the upgrade.
  std::vector<VORVaultRevision> revisions;
  Vault().Index().Revisions(ItemOf("piston.vorpart").id, revisions);
  ASSERT_EQ(revisions.size(), 1u);
  VORVault::SetCurrent(nullptr);
  exec("DELETE FROM links; DELETE FROM meta WHERE key = 'links'");
  std::filesystem::path stored =
      Root() / "vault" / "store" / revisions[0].hash.substr(0, 2) / revisions[0].hash;
  std::filesystem::permissions(stored, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(VORWriteFileAtomic(stored.string(), "damaged"), S_OK);
  OpenVault();
  EXPECT_EQ(Vault().Index().GetMeta("links", value), S_OK);
  EXPECT_EQ(value.rfind("incomplete: piston revision 1: ", 0), 0u) << value;
  VORPdmWalkStatus status;
  Uses("crankshaft.vorproduct", 1, false, &status);
  EXPECT_FALSE(status.complete);
  EXPECT_NE(status.why.find("piston revision 1"), std::string::npos) << status.why;
}

INSTANTIATE_TEST_SUITE_P(Indexes, VaultQueriesTest, VaultKinds(), VaultKindName);

} // namespace
