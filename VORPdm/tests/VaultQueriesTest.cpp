// The questions to a vault (VORPdmQueries) and what they read: the pointers
// a stored document records, the rows a check-in keeps of them, the log,
// and the upgrade of an index written before either was kept.
#include <algorithm>
#include "VaultTestSupport.h"

#include "VORPdmQueries.h"
#include "VORVaultMaintenance.h"
#include "VORVaultPointers.h"

namespace {

// The pointers of document texts, in file order.
struct PointerCase {
  // Printed with a failing expectation only, so a failure names the text it came from.
  const char* name;
  // The text as it would be stored. Being a C string it ends at the first NUL, which is enough for
  // these cases.
  const char* document;
  // S_OK when the pointers were read, S_FALSE when the text is no document of this format, E_FAIL
  // when it is one but cannot be read. The loop also derives from this value whether an error text
  // is due.
  HRESULT result;
  // "kind|instance|target|position" per pointer
  std::vector<std::string> pointers;
};

// Joins the four fields with bars so that a whole pointer compares as one string. An empty field
// leaves nothing between its bars: "TDM_VOR_PRODUCT_LNK||top.cgr|" has neither an instance name
// nor a position.
std::string Shown(const VORVaultPointer& p) {
  return p.kind + "|" + p.instanceName + "|" + p.target + "|" + p.position;
}

// Checks the kind, instance path, target and position of each pointer, and that their order
// follows the text. A reader that sorted the pointers or merged equal targets would fail here,
// since A.1 and A.2 share a.vorpart and both must appear.
TEST(VaultPointersTest, EachDocumentGivesItsPointersInFileOrder) {
  // The twelve numbers of a position are a 3x3 rotation by rows and then an offset. K.1 turns by
  // rows (0 -1 0), (1 0 0), (0 0 1) and moves by 100 0 0; W.1 sits at 5 0 0 inside it. Turning 5 0
  // 0 gives 0 5 0, and adding the move gives 100 5 0. K.2 has no position and leaves W.1 where it
  // is.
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
  // Each case gets a fresh list and error text, so nothing left by one text can satisfy the next.
  for (const PointerCase& c : cases) {
    std::vector<VORVaultPointer> pointers;
    std::string error;
    EXPECT_EQ(VORVaultReadPointers(c.document, pointers, error), c.result) << c.name;
    std::vector<std::string> shown;
    for (const VORVaultPointer& p : pointers)
      shown.push_back(Shown(p));
    // This also holds for the failing cases: their expected list is empty, so a reader that fails
    // must not leave pointers it had collected before the failure.
    EXPECT_EQ(shown, c.pointers) << c.name;
    // The error text is filled exactly when the result is E_FAIL. A text that is no document
    // (S_FALSE) is an ordinary answer and must leave it empty.
    EXPECT_EQ(error.empty(), c.result != E_FAIL) << c.name << ": " << error;
  }
}

// The last @ separates the revision, so "a@b@12" is item "a@b" at revision 12. Without an @ the
// revision comes back as 0, which is why "piston@0" has to be refused: it could not be told from a
// text that names no revision. A number too large for an int is refused as well.
TEST(VaultPointersTest, ItemRevisionsParseAndBadRevisionsAreRefused) {
  const struct {
    const char* text;
    bool ok;
    // For a refused text the key and the revision are placeholders; the loop compares them only
    // when ok is true.
    const char* key;
    int revision;
  } cases[] = {{"piston", true, "piston", 0},   {"piston@2", true, "piston", 2},
               {"a@b@12", true, "a@b", 12},     {"piston@x", false, "", 0},
               {"piston@0", false, "", 0},      {"piston@", false, "", 0},
               {"@3", false, "", 0},            {"piston@99999999999", false, "", 0},
               {"piston@2x", false, "", 0},     {"piston@-1", false, "", 0}};
  for (const auto& c : cases) {
    std::string key, error;
    // Starts at a value that no case expects, so "piston" passes only if the parser itself sets
    // the revision to 0.
    int revision = -1;
    EXPECT_EQ(VORPdmParseItemRevision(c.text, key, revision, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.text;
      EXPECT_EQ(revision, c.revision) << c.text;
    } else {
      // Only part of the message is compared, so the rest of its wording may change, but the
      // expected form ITEM@REV has to stay in it.
      EXPECT_NE(error.find("expected ITEM@REV"), std::string::npos) << c.text << ": " << error;
    }
  }
}

// Fixture whose tests start from an open vault holding the example assembly at revision 1.
// Checking in the assembly brings in the documents it leads to, which is why the tests find eight
// items although only one document is opened here. The tests rely on these names and revisions, so
// a change to the example changes their expected values.
class VaultQueriesTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // looked for here; otherwise the steps below would run without a usable vault.
    if (IsSkipped() || HasFatalFailure()) return;
    CopyExample();
    OpenVault();
    Open("assembly.vorproduct");
    ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  }

  // Where-used of an item as "parent@rev kind instance -> child@rev" lines.
  std::vector<std::string> Uses(const std::string& part, int depth, bool allRevisions,
                                VORPdmWalkStatus* status = nullptr) {
    // Works on the vault that is current at the time of the call, so Uses can be called again
    // after a check-in or after the vault was reopened.
    VORPdmQueries queries(Vault());
    VORPdmWhereUsedQuery query;
    query.itemId = ItemOf(part).id;
    query.depth = depth;
    query.allRevisions = allRevisions;
    std::vector<std::string> lines;
    VORPdmWalkStatus walk;
    // The uses arrive through the callback one at a time and are kept in the order of the walk,
    // which the tests compare as well. An expectation and not an assertion, because a fatal
    // assertion cannot be used in a function that returns a value.
    EXPECT_EQ(queries.WhereUsed(
                  query,
                  [&](const VORPdmUse& use) {
                    // For example "1 crankshaft@1 TDM_VOR_PRODUCT_LNK Piston.1 -> piston@1". A
                    // link without an instance name leaves two blanks before the arrow, and a use
                    // that closes a cycle ends in " cycle".
                    lines.push_back(std::to_string(use.level) + " " + use.parent.partNumber + "@" +
                                    std::to_string(use.link.parentRevision) + " " + use.link.kind +
                                    " " + use.link.instanceName + " -> " + use.child.partNumber +
                                    "@" + std::to_string(use.link.childRevision) +
                                    (use.cycle ? " cycle" : ""));
                    // S_OK lets the walk go on to the next use.
                    return S_OK;
                  },
                  walk),
              S_OK)
        << queries.LastError();
    // Callers that only compare the lines pass no status.
    if (status) *status = walk;
    return lines;
  }
};

// Goes through the filters one after another on the example's eight items. The search text must
// reach the index as a value: were it pasted into the SQL or into a LIKE pattern unescaped, "%"
// would find every item and the quoted text could change the statement.
TEST_P(VaultQueriesTest, ItemsAreFilteredSortedAndPagedWithTheTextAsAValue) {
  VORPdmQueries queries(Vault());
  // Gives the page as "partnumber@revision" in the order it was returned, so one comparison covers
  // the filter, the order and the paging.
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
  // Upper case on purpose: a search ignores the case of ASCII letters and matches anywhere in the
  // text.
  query.match = "PIST";
  EXPECT_EQ(names(query), std::vector<std::string>{"piston@1"});
  // The part number is only "crankshaft", so this text can be found in the file name alone.
  query.match = "shaft.vorPRODUCT"; // the latest file name
  EXPECT_EQ(names(query), std::vector<std::string>{"crankshaft@1"});
  // Wildcards and quotes of SQL are letters like the others.
  for (const char* text : {"%", "_", "' OR '1'='1", "\\", "pist%"}) {
    query.match = text;
    EXPECT_TRUE(names(query).empty()) << text;
  }
  // A new query, so that the search text of the loop above does not stay in force as a further
  // filter.
  query = VORVaultItemQuery();
  query.fileType = "VORPart";
  query.sort = VORVaultItemQuery::ByPartNumber;
  query.descending = true;
  query.limit = 2;
  // The five parts in descending order are washer, pump, piston, housing, bolt. Skipping one and
  // taking two gives pump and piston.
  query.offset = 1;
  long long total = 0;
  EXPECT_EQ(names(query, &total), (std::vector<std::string>{"pump@1", "piston@1"}));
  // The total counts what the filter matches before limit and offset are applied, so it is 5
  // although the page has two rows.
  EXPECT_EQ(total, 5);
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  query = VORVaultItemQuery();
  query.state = VORVaultStateCheckedOut;
  EXPECT_EQ(names(query), std::vector<std::string>{"bolt@1"});
  // A state of -1 switches the state filter off, so the next two queries are decided by the holder
  // alone.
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
  // One item in another state: without it every item would tie in the order by state, and the
  // "checked in" filter would leave nothing out.
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  VORPdmQueries queries(Vault());
  using Sort = VORVaultItemQuery::Sort;
  // One combination of filters; -1 and empty texts mean that the filter is off.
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
        // The same query without a limit. It gives the set of items to expect, while their order
        // is worked out anew below and not taken from this answer.
        VORPdmItemPage whole;
        ASSERT_EQ(queries.ListItems(query, whole), S_OK) << queries.LastError();
        ASSERT_EQ(whole.total, static_cast<long long>(whole.items.size()));
        // An empty list would pass every comparison that follows without testing anything.
        ASSERT_FALSE(whole.items.empty());
        // The sort value as a string, so that one comparison serves every order.
        auto key = [&](const VORVaultItemSummary& s) -> std::string {
          switch (sort) {
          // The same key for every item: the comparison then falls through to the ids, where the
          // direction is handled.
          case VORVaultItemQuery::ById: return {};
          // The added constant gives the times the same number of digits, so comparing strings
          // orders them as numbers. Plain "900" would come after "1000", but 100000000900 comes
          // before 100000001000.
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
          // Only the order by id turns the ids round. In every other order a descending list still
          // has its ties by ascending id, so a query that simply reversed the whole ascending list
          // would fail.
          if (sort == VORVaultItemQuery::ById && descending) return a.item.id > b.item.id;
          return a.item.id < b.item.id;
        });
        std::vector<long long> paged;
        // Goes one page past the end. With 8 items the offsets are 0, 3, 6 and 9; the page at 9 is
        // empty and must still report a total of 8.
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
        // Comparing the joined pages finds an item that is repeated on two pages or lost between
        // them, which happens when ties have no fixed order from one query to the next.
        EXPECT_EQ(paged, want);
      }
}

// Decides which searches may use the trigram lookup. Characters count and not bytes: two accented
// letters are four bytes but too short. A text that is not valid UTF-8 is turned down even when
// three good characters come before the bad byte, as in "abc" followed by a sequence cut short.
TEST(VaultSearchTest, OnlyTextOfThreeCharactersOrMoreOfUtf8IsLookedUpInTrigrams) {
  const struct {
    const char* label;
    // A std::string and not a C string, because the last case has a NUL inside and needs its
    // length of four given with it.
    std::string text;
    bool trigrams;
  } cases[] = {
      {"empty", "", false},
      {"two letters", "ab", false},
      {"three letters", "abc", true},
      {"wildcards and escapes are characters", "%_\\", true},
      {"two characters of four bytes", "\xC3\xA9\xC3\xA9", false},
      {"three characters, two of them not ASCII", "\xC3\xA9x\xE2\x82\xAC", true},
      {"a character past the BMP", "a\xF0\x9F\x94\xA9z", true},
      {"a byte that starts nothing", "ab\xFF", false},
      {"a sequence cut short", "abc\xE2\x82", false},
      {"a lone continuation byte", "ab\x80\x63", false},
      {"an overlong slash", "ab\xC0\xAF", false},
      {"an overlong three-byte form", "ab\xE0\x80\xAF", false},
      {"a surrogate", "ab\xED\xA0\x80", false},
      {"past U+10FFFF", "ab\xF4\x90\x80\x80", false},
      {"a NUL inside", std::string("a\0bc", 4), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VORVaultTextHasTrigrams(c.text), c.trigrams) << c.label;
}

// Items with texts that a LIKE, a trigram lookup or FTS5's query language
// could take for something else, and times that tie: part number, type, and
// the revisions' file names and times, oldest first.
struct HostileItem {
  const char* partNumber;
  const char* fileType;
  // The position in the list gives the revision number, starting at 1. An empty list is an item
  // without any revision, which the item list must still show.
  std::vector<std::pair<const char*, long long>> revisions;
};
// The times 500, 700 and 900 each occur on more than one item, so the order by time has ties to
// settle. "MiXeD-CaSe" and "zz" change their file name between revisions, which shows whether a
// search looks at the latest one only.
const HostileItem kHostileItems[] = {
    {"100%_done", "VORPart", {{"a.vorpart", 500}}},
    {"a_b\\c", "VORPart", {{"Back\\slash_%.vorpart", 500}}},
    {"MiXeD-CaSe", "VORProduct", {{"old-name.vorproduct", 100}, {"NEW-Name.VORPRODUCT", 700}}},
    {"\xC3\x89" "CROU-\xC3\xA9" "crou", "VORPart", {{"\xC3\xA9" "crou.vorpart", 700}}},
    {"\xC3\xA9" "CROU", "VORPart", {}},
    {"norev-abc", "VORPart", {}},
    {"quote\"d OR x", "VORPart", {{"x\"y NEAR z*.vorpart", 0}}},
    {"zz", "VORProduct", {{"ab.vorproduct", 900}, {"abc.vorproduct", 900}}},
    {"ab", "VORPart", {{"ABC.vorpart", 900}}},
};

// The searches asked of them: short and long, of every case, with the
// characters of LIKE, of FTS5 and of SQL, texts of old revisions only.
const char* const kSearches[] = {
    "",        "%",          "_",          "\\",        "\\c",      "%_",      "100%",
    "a",       "ab",         "abc",        "ABC",       "aBc.",     "old-name", "new-name",
    "NEW",     "\xC3\x89",   "\xC3\x89" "CROU", "\xC3\xA9" "crou", "\xC3\xA9" "CROU", "crou",
    "\"",      "x\"y",       "\"d OR",     "NEAR z*",   "z*",       "' OR '1'='1", "vorpart",
    ".VORPRODUCT", "slash_%", "-",         "o",         "on",       "pist",    "shaft.vorPRODUCT"};


// The index kind's answers to the item list for every search of kSearches
// in every order and direction, whole and as a page, and for a few searches
// with filters, as lines of text: equal texts, equal answers.
std::string ItemListAnswers(VORIVaultIndex& index) {
  std::string answers;
  // Takes the query by value, so the sort, limit and offset set here do not reach the caller's
  // query.
  auto ask = [&](VORVaultItemQuery query, const std::string& label) {
    for (int sort = 0; sort <= 4; ++sort)
      for (bool descending : {false, true})
        for (long long limit : {-1LL, 2LL}) {
          query.sort = static_cast<VORVaultItemQuery::Sort>(sort);
          query.descending = descending;
          query.limit = limit;
          // The page starts at the second row, so both a wrong offset and a wrong limit change the
          // text.
          query.offset = limit < 0 ? 0 : 1;
          std::vector<VORVaultItemSummary> items;
          // Starts at -1, so a call that succeeds without setting the total shows up in the text.
          long long total = -1;
          answers += label + " sort " + std::to_string(sort) + (descending ? " desc" : "") +
                     (limit < 0 ? "" : " page") + ":";
          // A failure becomes part of the answer and the remaining combinations are still asked;
          // ExpectListedAsScanned looks for the word afterwards.
          if (FAILED(index.ListItems(query, items, &total))) {
            answers += " failed: " + index.LastError() + "\n";
            continue;
          }
          answers += " " + std::to_string(total) + " |";
          for (const VORVaultItemSummary& s : items)
            answers += " " + s.item.partNumber + "@" + std::to_string(s.latestRevision) + "/" +
                       std::to_string(s.latestTime) + "/" + s.latestFile;
          answers += "\n";
        }
  };
  for (const char* text : kSearches) {
    VORVaultItemQuery query;
    query.match = text;
    ask(query, std::string("'") + text + "'");
  }
  // These searches lie on both sides of the three-character limit, so a filter is combined with a
  // trigram lookup as well as with a plain search.
  for (const char* text : {"", "ab", "abc", "crou"}) {
    VORVaultItemQuery query;
    query.match = text;
    query.fileType = "VORPart";
    ask(query, std::string("parts '") + text + "'");
    query = VORVaultItemQuery();
    query.match = text;
    query.state = VORVaultStateCheckedOut;
    ask(query, std::string("checked out '") + text + "'");
  }
  return answers;
}

// The answers from the item list's indexes, and the ones of reading every
// item, side by side.
void ExpectListedAsScanned(VORIVaultIndex& index, const std::string& label) {
  SCOPED_TRACE(label);
  // The switch is not tied to this index object, so it has to be turned off again before the
  // second round. Left on, both rounds would read every item and the comparison would prove
  // nothing.
  VORVaultListItemsByScan(true);
  const std::string scanned = ItemListAnswers(index);
  VORVaultListItemsByScan(false);
  const std::string indexed = ItemListAnswers(index);
  EXPECT_EQ(indexed, scanned);
  // Needed beside the comparison: if both ways failed with the same message, their texts would be
  // equal.
  EXPECT_EQ(indexed.find("failed"), std::string::npos) << indexed;
}

// A revision of an item written into the index (inside a change).
void AddRevision(VORIVaultIndex& index, long long itemId, int number, const std::string& file,
                 long long time) {
  VORVaultRevision r;
  r.itemId = itemId;
  r.number = number;
  r.fileName = file;
  r.hash = std::string(64, '0');
  r.size = 1;
  r.author = "alice";
  r.createdAt = time;
  // A fatal assertion returns from this helper only; the calling code goes on unless it checks for
  // the failure itself.
  ASSERT_EQ(index.AddRevision(r), S_OK) << index.LastError();
}

// kHostileItems written into the vault's index, checked in.
void AddHostileItems(VORIVaultIndex& index) {
  // Items and revisions go in as one change, so the list tables are tested with many writes inside
  // a single transaction.
  ASSERT_EQ(index.Begin(), S_OK) << index.LastError();
  for (const HostileItem& h : kHostileItems) {
    VORVaultItem item;
    item.partNumber = h.partNumber;
    item.fileType = h.fileType;
    item.state = VORVaultStateCheckedIn;
    // The item's id is used for its revisions right after this, so the item has to be saved first.
    ASSERT_EQ(index.SaveItem(item), S_OK) << index.LastError();
    // Counts up before each use, so the first revision of every item is number 1.
    int number = 0;
    for (const auto& [file, time] : h.revisions)
      AddRevision(index, item.id, ++number, file, time);
  }
  ASSERT_EQ(index.Commit(), S_OK) << index.LastError();
}

// A search of three characters or more and the order by the latest
// revision's time come from the item list's own indexes: what they answer
// is what reading every item answers, for texts that mean something to
// LIKE, to trigrams and to FTS5, for items without revisions and for equal
// times, before and after each kind of write.
TEST_P(VaultQueriesTest, SearchesAndTheTimeOrderAnswerWhatReadingEveryItemAnswers) {
  const std::string archive = (Workspace() / "vault.tar").string();
  VORVaultArchiveCount written, read;
  std::string error;
  // Exported before the odd items are added: the archive holds just the example's items and is
  // imported into a new vault at the end of the test.
  ASSERT_EQ(VORVaultExport(Vault(), archive, written, error), S_OK) << error;

  VORIVaultIndex& index = Vault().Index();
  AddHostileItems(index);
  // AddHostileItems can only return early from itself, so its failure has to be checked before its
  // rows are relied on.
  ASSERT_FALSE(HasFatalFailure());
  ExpectListedAsScanned(index, "written");
  // What the lookups must find (both kinds): the latest file name counts,
  // an older one does not; wildcards and quotes are letters.
  auto found = [&](const char* text) {
    // Default order, which is by part number, and no total asked for. This checks the answers
    // against fixed values, since the scan and the lookup could agree on a wrong one.
    VORVaultItemQuery query;
    query.match = text;
    std::vector<VORVaultItemSummary> items;
    EXPECT_EQ(index.ListItems(query, items, nullptr), S_OK) << index.LastError();
    std::vector<std::string> parts;
    for (const VORVaultItemSummary& s : items) parts.push_back(s.item.partNumber);
    return parts;
  };
  EXPECT_EQ(found("100%"), std::vector<std::string>{"100%_done"});
  EXPECT_EQ(found("slash_%"), std::vector<std::string>{"a_b\\c"});
  EXPECT_EQ(found("new-name"), std::vector<std::string>{"MiXeD-CaSe"});
  EXPECT_TRUE(found("old-name").empty());
  EXPECT_EQ(found("x\"y NEAR"), std::vector<std::string>{"quote\"d OR x"});
  // Three different ways to match: "ab" through its file ABC.vorpart, "norev-abc" through its part
  // number without having a revision, and "zz" through the file of its second revision.
  EXPECT_EQ(found("abc"), (std::vector<std::string>{"ab", "norev-abc", "zz"}));

  // A part number renamed, a revision that renames the file and ties the
  // time of another, a revision's row changed and taken away, a new item.
  VORVaultItem mixed;
  ASSERT_EQ(index.FindItemByPartNumber("MiXeD-CaSe", mixed), S_OK);
  ASSERT_EQ(index.Begin(), S_OK);
  mixed.partNumber = "renamed 50%";
  mixed.state = VORVaultStateCheckedOut;
  mixed.checkedOutBy = "alice";
  ASSERT_EQ(index.SaveItem(mixed), S_OK) << index.LastError();
  // Time 500 ties with "100%_done" and "a_b\c". The new file name replaces NEW-Name.VORPRODUCT as
  // the latest, so the search for "new-name" must find nothing from here on.
  AddRevision(index, mixed.id, 3, "third_crou.vorproduct", 500);
  ASSERT_EQ(index.Commit(), S_OK) << index.LastError();
  ExpectListedAsScanned(index, "renamed, revised");
  EXPECT_TRUE(found("new-name").empty());
  EXPECT_EQ(found("renamed 5"), std::vector<std::string>{"renamed 50%"});
  // Plain SQL that goes past the index's own methods, so only triggers in the database can keep
  // the list in step. Item "ab" loses the file name that matched "abc", and "zz" falls back to its
  // first revision with ab.vorproduct; only "norev-abc" still matches.
  ASSERT_TRUE(ExecOnIndex("UPDATE revisions SET file_name = 'moved.vorpart', created_at = 50 "
                          "WHERE file_name = 'ABC.vorpart'; "
                          "DELETE FROM revisions WHERE file_name = 'abc.vorproduct'", &error))
      << error;
  ExpectListedAsScanned(index, "changed and taken away by hand");
  EXPECT_EQ(found("moved.vor"), std::vector<std::string>{"ab"});
  EXPECT_EQ(found("abc"), std::vector<std::string>{"norev-abc"});
  ASSERT_EQ(CheckOut("bolt.vorpart"), S_OK) << VORLumEngineLastReport().error;
  ExpectListedAsScanned(Vault().Index(), "checked out");

  // An imported vault: its rows come in through the import's own writes.
  StartCase("imported");
  OpenVault();
  ASSERT_EQ(VORVaultImportArchive(Vault(), archive, read, error), S_OK) << error;
  // Equal counts show that the import brought in every exported item before the lists are
  // compared.
  ASSERT_EQ(read.items, written.items);
  ExpectListedAsScanned(Vault().Index(), "imported");
}

// An index written before the item list's tables existed: read only, it
// answers by reading every item; opened for a change, it gets the tables,
// filled for the items already there, and keeps them in step from then on.
TEST_P(VaultQueriesTest, AnIndexWrittenBeforeTheListTablesGetsThemFilledWhenOpened) {
  AddHostileItems(Vault().Index());
  ASSERT_FALSE(HasFatalFailure());
  // Taken while the list tables exist; the answers without them and after refilling them must be
  // this same text.
  const std::string before = ItemListAnswers(Vault().Index());
  // The vault is let go before its index is changed from outside, and so that OpenVault below goes
  // through the opening steps again.
  VORVault::SetCurrent(nullptr);
  std::string out;
  const bool server = Kind() == VaultKind::Server;
  // Takes away the tables and all that fills them. On the server the triggers go before their
  // functions, because PostgreSQL refuses to drop a function that a trigger still uses.
  ASSERT_TRUE(ExecOnIndex(server ? "DROP TRIGGER items_listed ON items; "
                                   "DROP TRIGGER items_relisted ON items; "
                                   "DROP TRIGGER revisions_listed ON revisions; "
                                   "DROP FUNCTION vault_item_relisted(); "
                                   "DROP FUNCTION vault_revision_relisted(); "
                                   "DROP FUNCTION vault_relist(bigint); "
                                   "DROP TABLE latest_revisions"
                                 : "DROP TRIGGER items_listed; DROP TRIGGER items_relisted; "
                                   "DROP TRIGGER items_unlisted; DROP TRIGGER revisions_listed; "
                                   "DROP TRIGGER revisions_relisted; "
                                   "DROP TRIGGER revisions_unlisted; "
                                   "DROP TABLE latest_revisions; DROP TABLE items_text",
                          &out))
      << out;
  // Opening for reading is tried on the index kept in a file only; the check that follows asks
  // sqlite_master, which the server does not have.
  if (!server) {
    std::unique_ptr<VORVault> reading;
    std::string error;
    ASSERT_EQ(VORVault::OpenForReading(VaultLocation(), reading, error), S_OK) << error;
    EXPECT_EQ(ItemListAnswers(reading->Index()), before);
    // Reading made nothing.
    ASSERT_TRUE(ExecOnIndex("SELECT count(*) FROM sqlite_master WHERE name = 'latest_revisions'",
                            &out));
    // Each column of the output ends in a bar and each row in a line break, so this is one row
    // with the count 0.
    EXPECT_EQ(out, "0|\n");
  }
  OpenVault();
  // Compared with the text from before as well as with a scan, so the refill may neither lose nor
  // change an answer.
  EXPECT_EQ(ItemListAnswers(Vault().Index()), before);
  ExpectListedAsScanned(Vault().Index(), "filled");
  // One row per item, the triggers and (on the server) the trigram indexes.
  ASSERT_TRUE(ExecOnIndex("SELECT (SELECT count(*) FROM items) - (SELECT count(*) FROM "
                          "latest_revisions)",
                          &out))
      << out;
  EXPECT_EQ(out, "0|\n");
  ASSERT_TRUE(ExecOnIndex(server ? "SELECT count(*) FROM pg_trigger WHERE tgname IN "
                                   "('items_listed', 'items_relisted', 'revisions_listed')"
                                 : "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'",
                          &out))
      << out;
  // The server's query asks for three triggers by name, while the other counts all triggers in the
  // file: the six dropped above.
  EXPECT_EQ(out, server ? "3|\n" : "6|\n");
  if (server) {
    ASSERT_TRUE(ExecOnIndex("SELECT count(*) FROM pg_indexes WHERE indexname IN "
                            "('latest_revisions_part_number_trgm', "
                            "'latest_revisions_file_name_trgm')",
                            &out));
    EXPECT_EQ(out, "2|\n");
  }
  // Kept in step from then on.
  VORIVaultIndex& index = Vault().Index();
  VORVaultItem zz;
  ASSERT_EQ(index.FindItemByPartNumber("zz", zz), S_OK);
  ASSERT_EQ(index.Begin(), S_OK);
  zz.partNumber = "zz renamed";
  ASSERT_EQ(index.SaveItem(zz), S_OK) << index.LastError();
  // Time 1 is older than the item's earlier revisions at 900. The latest revision is the one with
  // the highest number and not the newest time, so the item must now be listed with
  // later.vorproduct and time 1.
  AddRevision(index, zz.id, 3, "later.vorproduct", 1);
  ASSERT_EQ(index.Commit(), S_OK) << index.LastError();
  ExpectListedAsScanned(index, "written after");
  if (!server) {
    // A trigger missing while rows were written: made again on opening, and
    // the rows put right.
    VORVault::SetCurrent(nullptr);
    // With both triggers gone, the new part number and revision 4 reach the items and revisions
    // tables but not the list. Opening must therefore compare or rebuild the rows; making the
    // missing triggers again would leave these two changes unseen.
    ASSERT_TRUE(ExecOnIndex("DROP TRIGGER revisions_listed; DROP TRIGGER items_relisted; "
                            "UPDATE items SET part_number = 'zz again' "
                            "WHERE part_number = 'zz renamed'; "
                            "INSERT INTO revisions (item_id, number, file_name, hash, size, "
                            "author, created_at) SELECT id, 4, 'unseen-crou.vorproduct', hash, "
                            "size, author, 2000 FROM items, revisions WHERE item_id = id AND "
                            "number = 3 AND part_number = 'zz again'",
                            &out))
        << out;
    OpenVault();
    ExpectListedAsScanned(Vault().Index(), "a trigger missing for a while");
    // What follows uses PostgreSQL statements and applies to the server only.
    return;
  }

  // The server's table of its first form (the time and the file name only,
  // written by a function of that form) and a revision written meanwhile:
  // opened, it gets the other columns and its rows again.
  VORVault::SetCurrent(nullptr);
  // Puts back a list table without part number, number and author, with a function that writes
  // only the time and the file name. Revision 4 is then added in that state. Since the table
  // itself exists, opening has to look at its columns and not only at its presence.
  ASSERT_TRUE(ExecOnIndex(
      "DROP TRIGGER items_relisted ON items; DROP INDEX latest_revisions_part_number_trgm; "
      "ALTER TABLE latest_revisions DROP COLUMN part_number, DROP COLUMN number, "
      "DROP COLUMN author; "
      "CREATE OR REPLACE FUNCTION vault_relist(bigint) RETURNS void LANGUAGE sql AS $$ "
      "DELETE FROM latest_revisions WHERE item_id = $1 AND NOT EXISTS (SELECT 1 FROM items "
      "WHERE id = $1); INSERT INTO latest_revisions (item_id, created_at, file_name) "
      "SELECT i.id, COALESCE(r.created_at, 0), COALESCE(r.file_name, '') FROM items i "
      "LEFT JOIN revisions r ON r.item_id = i.id AND r.number = (SELECT max(number) FROM "
      "revisions WHERE item_id = i.id) WHERE i.id = $1 ON CONFLICT (item_id) DO UPDATE SET "
      "created_at = excluded.created_at, file_name = excluded.file_name; $$; "
      "INSERT INTO revisions (item_id, number, file_name, hash, size, author, created_at) "
      "SELECT id, 4, 'first form.vorproduct', repeat('0', 64), 1, 'bob', 7 FROM items "
      "WHERE part_number = 'zz renamed'",
      &out))
      << out;
  OpenVault();
  ExpectListedAsScanned(Vault().Index(), "first form");
  ASSERT_TRUE(ExecOnIndex("SELECT part_number, number, author, file_name FROM latest_revisions "
                          "WHERE part_number = 'zz renamed'",
                          &out));
  // Reads the table directly: the three restored columns must hold the values of revision 4, which
  // was written while they did not exist.
  EXPECT_EQ(out, "zz renamed|4|bob|first form.vorproduct|\n");
}

TEST_P(VaultQueriesTest, WhereUsedFollowsTheRowsOfTheLatestOrEveryRevision) {
  // Depth 1 gives the direct parents only. The crankshaft places the piston twice, and each
  // instance is a use of its own.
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
  // A new session, so that the document opened later is read from the changed file and not taken
  // from the session that already holds it. The engine belongs to the session and has to be chosen
  // again.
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
  // Two uses from revision 1 of the crankshaft and three from revision 2.
  EXPECT_EQ(Uses("piston.vorpart", 1, true).size(), 5u);
  VORPdmWalkStatus status;
  // Only the status matters here: every stored document could be read, so the answer must call
  // itself complete.
  Uses("washer.vorpart", 1, false, &status);
  EXPECT_TRUE(status.complete) << status.why;
}

// Runs a check-out, a refused check-out, an undo and a release, and reads the log back. The
// refusal must leave no entry, or a second check-out would stand between the undo and the first
// one.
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
  // Enough for the three operations done here and the latest entry of the fixture's check-in,
  // which shows that the log reaches back beyond this test.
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
  // Cuts the links out of the dump, from their heading to that of the operations. The operations
  // are left out of the comparison because the stored files do not tell who did what and when, so
  // they cannot be restored from them.
  std::string links = before.substr(before.find("links:"));
  links = links.substr(0, links.find("operations:"));
  VORVault::SetCurrent(nullptr);
  std::string file = (Root() / "vault" / "index.sqlite").string();
  // Opens a connection of its own for each call, which is why the vault is let go before each use.
  auto exec = [&](const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  };
  // The meta row has to go with the tables: it records that the links are complete, and the
  // upgrade is to start from an index that makes no such claim.
  exec("DROP TABLE links; DROP TABLE operations; DELETE FROM meta WHERE key = 'links'");
  OpenVault();
  std::string after = DumpIndex();
  std::string upgraded = after.substr(after.find("links:"));
  upgraded = upgraded.substr(0, upgraded.find("operations:"));
  EXPECT_EQ(upgraded, links);
  std::string value;
  EXPECT_EQ(Vault().Index().GetMeta("links", value), S_OK);
  EXPECT_EQ(value, "complete");
  // Only its presence is checked, since its value depends on when the index was opened.
  EXPECT_EQ(Vault().Index().GetMeta("operations since", value), S_OK);
  // Opened again: nothing more to do.
  VORVault::SetCurrent(nullptr);
  OpenVault();
  // The whole dump is compared, so a second opening must neither repeat the upgrade nor add rows
  // or change the meta values.
  EXPECT_EQ(DumpIndex(), after);


  // The piston's stored file damaged before the upgrade.
  std::vector<VORVaultRevision> revisions;
  // The revision's hash is needed to find its file: files lie in a folder named by the first two
  // characters of the hash.
  Vault().Index().Revisions(ItemOf("piston.vorpart").id, revisions);
  ASSERT_EQ(revisions.size(), 1u);
  VORVault::SetCurrent(nullptr);
  exec("DELETE FROM links; DELETE FROM meta WHERE key = 'links'");
  std::filesystem::path stored =
      Root() / "vault" / "store" / revisions[0].hash.substr(0, 2) / revisions[0].hash;
  // Adds the write permission first, in case the stored file is kept read-only.
  std::filesystem::permissions(stored, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(VORWriteFileAtomic(stored.string(), "damaged"), S_OK);
  OpenVault();
  EXPECT_EQ(Vault().Index().GetMeta("links", value), S_OK);
  // Searching backwards from position 0 can only match at the start, so this tests how the value
  // begins and leaves the reason after it open.
  EXPECT_EQ(value.rfind("incomplete: piston revision 1: ", 0), 0u) << value;
  VORPdmWalkStatus status;
  // Asks about the crankshaft and not the damaged piston: the piston's links could lead to any
  // item, so the gap makes this answer incomplete too.
  Uses("crankshaft.vorproduct", 1, false, &status);
  EXPECT_FALSE(status.complete);
  EXPECT_NE(status.why.find("piston revision 1"), std::string::npos) << status.why;
}

// Runs each TEST_P above once for every kind of index in VaultKinds, with the kind in the test's
// name; the TEST_F is not repeated.
INSTANTIATE_TEST_SUITE_P(Indexes, VaultQueriesTest, VaultKinds(), VaultKindName);

} // namespace
