// The pages and the JSON interface of the vault server. Each answer is first
// built as JSON (what /api/ sends); the page of the same address is drawn
// from that JSON, so the two never tell different things.
//
// Addresses carry item ids, revision numbers and content hashes only; a hash
// is served only when the index names it for that item's revision.
#include "VORServeContext.h"
#include "VORServeHtml.h"

#include "VORPdmQueries.h"
#include "VORVault.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <sstream>

namespace vorserve {

std::string_view Asset(std::string_view name);

namespace {

using httplib::Request;
using httplib::Response;
using Json = nlohmann::ordered_json;

// Compact text in which invalid UTF-8 is replaced; the default error handler would throw instead,
// and one badly encoded file name would cost the whole answer. ordered_json keeps the keys in the
// order the builders below list them.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A failure answered to the client: status and message.
struct Refusal {
  // The HTTP status: 400 for a malformed or missing parameter, 404 for something that is not
  // there, 500 for a failed read or a failed BOM writer. Guard is the one place that catches a
  // Refusal, so throw it only from code that runs under Guard.
  int status;
  std::string message;
};

// A positive number of at most maxDigits digits, nothing else.
bool ParseNumber(const std::string& text, std::size_t maxDigits, long long& value) {
  // The length is checked before the conversion, and callers choose maxDigits to fit their type:
  // 18 digits fit a long long, 9 fit an int.
  if (text.empty() || text.size() > maxDigits) return false;
  // from_chars itself would accept a leading minus sign; this loop refuses signs, spaces and
  // points alike.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "0" and "000" fail on value > 0, while leading zeros are accepted: "007" gives 7. After a
  // refused zero, value holds 0; a text refused before the conversion leaves value untouched.
  return ec == std::errc() && end == text.data() + text.size() && value > 0;
}

// Answers 404 rather than 400 for a text that is no number: /items/abc is treated as an address at
// which no item exists, just like an unknown id.
long long ItemId(const std::string& text) {
  long long id = 0;
  if (!ParseNumber(text, 18, id)) throw Refusal{404, "no such item: " + text};
  return id;
}

int Revision(const std::string& text, const char* what = "revision") {
  long long number = 0;
  if (!ParseNumber(text, 9, number))
    throw Refusal{400, std::string("not a ") + what + " number: " + text};
  // Nine digits give at most 999999999, below the int limit of 2147483647, so the cast loses
  // nothing.
  return static_cast<int>(number);
}

// A missing parameter and an empty one both give "", so a form sent with blank fields acts like an
// address without them.
std::string Param(const Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

long long NumberParam(const Request& req, const char* name, long long fallback, long long max) {
  std::string text = Param(req, name);
  // The fallback is returned as it is, without a check against max.
  if (text.empty()) return fallback;
  long long value = 0;
  // Values out of range are refused, not clamped: with a max of 500, both pageSize=0 and
  // pageSize=501 answer 400.
  if (!ParseNumber(text, 12, value) || value > max)
    throw Refusal{400, std::string(name) + ": expected a number from 1 to " + std::to_string(max) +
                           ", got '" + text + "'"};
  return value;
}

// S_FALSE counts as success for FAILED, so it needs a test of its own; here it becomes a 404. Pass
// the same object that returned hr, since the message is taken from its LastError.
void Check(HRESULT hr, VORPdmQueries& queries) {
  if (FAILED(hr)) throw Refusal{500, queries.LastError()};
  if (hr == S_FALSE) throw Refusal{404, queries.LastError()};
}

// Unlike Check, this lets S_FALSE pass, so a caller that must tell "not found" from "found" tests
// for it afterwards, as LoadItem does.
void CheckIndex(HRESULT hr, VORVault& vault) {
  if (FAILED(hr)) throw Refusal{500, vault.Index().LastError()};
}

// The address helpers join numbers and fixed text, so the pages put their results into an href
// unescaped. Only FileUrl takes a text, and the pages pass its result through Escape.
std::string ItemUrl(long long id) {
  return "/items/" + std::to_string(id);
}
std::string RevisionUrl(long long id, int revision) {
  return ItemUrl(id) + "/revisions/" + std::to_string(revision);
}
std::string FileUrl(long long id, int revision, const std::string& hash) {
  return RevisionUrl(id, revision) + "/files/" + hash;
}

// The fields that the item list and the item detail share; both callers add their own keys to the
// returned object. The state goes out as a number and as a name: StateBadge builds a CSS class
// from the number and shows the name.
Json ItemJson(const VORVaultItem& item) {
  return Json{{"id", item.id},
              {"partNumber", item.partNumber},
              {"uuid", item.uuid},
              {"fileType", item.fileType},
              {"state", item.state},
              {"stateName", VORVaultStateName(item.state)},
              {"holder", item.checkedOutBy},
              {"checkedOutAt", item.checkedOutAt}};
}

VORVaultItem LoadItem(VORVault& vault, long long id) {
  VORVaultItem item;
  HRESULT hr = vault.Index().FindItemById(id, item);
  CheckIndex(hr, vault);
  // Must follow CheckIndex: a failed lookup is a 500, and only a lookup that ran without finding
  // the item is a 404.
  if (hr == S_FALSE) throw Refusal{404, "no such item: " + std::to_string(id)};
  return item;
}

// ---- JSON answers ------------------------------------------------------------

Json ItemsJson(VORVault& vault, const Request& req) {
  // All parameters are read and checked before ListItems runs, so a request with a bad one is
  // refused without a query to the index.
  VORVaultItemQuery query;
  query.match = Param(req, "q");
  query.fileType = Param(req, "type");
  query.holder = Param(req, "holder");
  std::string state = Param(req, "state");
  // Without a state the query keeps its default; ItemsPage reads a negative state as no filter.
  if (!state.empty()) {
    long long value = 0;
    // 0 is a valid state but ParseNumber refuses it, so it is matched as text, which leaves value
    // at 0. Only one digit is accepted: "3" passes, "5" and "03" are refused.
    if (state != "0" && (!ParseNumber(state, 1, value) || value > 4))
      throw Refusal{400, "state: expected a number from 0 to 4, got '" + state + "'"};
    query.state = static_cast<int>(value);
  }
  std::string sort = Param(req, "sort");
  // These names are the public sort keys. The column headers of ItemsPage send four of them, so a
  // renamed key must change in both places.
  if (sort.empty() || sort == "partNumber") query.sort = VORVaultItemQuery::ByPartNumber;
  else if (sort == "id") query.sort = VORVaultItemQuery::ById;
  else if (sort == "time") query.sort = VORVaultItemQuery::ByLatestTime;
  else if (sort == "state") query.sort = VORVaultItemQuery::ByState;
  else if (sort == "type") query.sort = VORVaultItemQuery::ByFileType;
  else throw Refusal{400, "sort: expected partNumber, id, time, state or type, got '" + sort + "'"};
  std::string dir = Param(req, "dir");
  if (dir != "" && dir != "asc" && dir != "desc")
    throw Refusal{400, "dir: expected asc or desc, got '" + dir + "'"};
  // Only "desc" turns the order round; an empty dir and "asc" both mean ascending.
  query.descending = dir == "desc";
  long long pageSize = NumberParam(req, "pageSize", 50, 500);
  long long page = NumberParam(req, "page", 1, 1000000000);
  query.limit = pageSize;
  // Pages count from 1: page 3 at 50 a page starts at offset 100. The largest accepted values give
  // an offset of about 500 billion, well inside a long long.
  query.offset = (page - 1) * pageSize;

  std::vector<VORVaultItemSummary> found;
  long long total = 0;
  CheckIndex(vault.Index().ListItems(query, found, &total), vault);
  Json items = Json::array();
  for (const VORVaultItemSummary& s : found) {
    Json item = ItemJson(s.item);
    item["name"] = s.latestFile;
    item["latestRevision"] = s.latestRevision;
    item["latestTime"] = s.latestTime;
    item["latestAuthor"] = s.latestAuthor;
    items.push_back(std::move(item));
  }
  // The query is sent back with its defaults filled in, because ItemsPage draws its form, links
  // and sort marks from this object alone. pages rounds up: 101 items at 50 a page give 150 / 50 =
  // 3, and no items give 49 / 50 = 0.
  return Json{{"q", query.match},
              {"state", query.state},
              {"type", query.fileType},
              {"holder", query.holder},
              {"sort", sort.empty() ? "partNumber" : sort},
              {"dir", query.descending ? "desc" : "asc"},
              {"page", page},
              {"pageSize", pageSize},
              {"total", total},
              {"pages", (total + pageSize - 1) / pageSize},
              {"items", std::move(items)}};
}

Json ItemDetailJson(VORVault& vault, long long id) {
  // Comes first so that an unknown id is a 404; a known item without revisions gets an empty list
  // instead.
  VORVaultItem item = LoadItem(vault, id);
  Json out = ItemJson(item);
  Json revisions = Json::array();
  // Newest first, as a history reads.
  HRESULT hr = vault.Index().EachRevision(id, [&](const VORVaultRevision& r) -> HRESULT {
    std::vector<VORVaultPreview> stored;
    // Reports a failed read as a failure, rather than listing the revision as if it had no
    // previews.
    if (FAILED(vault.Index().Previews(id, r.number, stored))) return E_FAIL;
    Json previews = Json::array();
    for (const VORVaultPreview& p : stored)
      previews.push_back(Json{{"format", p.format},
                              {"sheet", p.sheet},
                              {"fileName", p.fileName},
                              {"hash", p.hash},
                              {"url", FileUrl(id, r.number, p.hash)}});
    revisions.push_back(Json{{"number", r.number},
                             {"fileName", r.fileName},
                             {"author", r.author},
                             {"createdAt", r.createdAt},
                             {"size", r.size},
                             {"comment", r.comment},
                             {"hash", r.hash},
                             {"url", FileUrl(id, r.number, r.hash)},
                             {"previews", std::move(previews)}});
    return S_OK;
  });
  CheckIndex(hr, vault);
  out["revisions"] = std::move(revisions);
  return out;
}

Json WhereUsedJson(VORVault& vault, long long id) {
  // The loaded item is dropped; the call is here for its 404 on an unknown id.
  LoadItem(vault, id);
  VORPdmQueries queries(vault);
  VORPdmWhereUsedQuery query;
  query.itemId = id;
  VORPdmWalkStatus status;
  Json uses = Json::array();
  HRESULT hr = queries.WhereUsed(query, [&](const VORPdmUse& use) -> HRESULT {
    uses.push_back(Json{{"id", use.parent.id},
                        {"partNumber", use.parent.partNumber},
                        {"fileType", use.parent.fileType},
                        {"revision", use.link.parentRevision},
                        {"childRevision", use.link.childRevision},
                        {"kind", use.link.kind},
                        {"instanceName", use.link.instanceName},
                        {"quantity", use.link.quantity}});
    return S_OK;
  }, status);
  Check(hr, queries);
  // status is filled by the walk, so it is read only after WhereUsed has returned and Check has
  // passed.
  return Json{{"id", id}, {"complete", status.complete}, {"why", status.why}, {"uses", std::move(uses)}};
}

// The revision of an item, checked against the index.
VORVaultRevision LoadRevision(VORVault& vault, long long id, int number) {
  // Reads the whole revision list of the item and scans it. Several callers drop the result and
  // use the call only to make sure that the revision exists. An empty list ends in the 404 as
  // well.
  std::vector<VORVaultRevision> revisions;
  CheckIndex(vault.Index().Revisions(id, revisions), vault);
  for (const VORVaultRevision& r : revisions)
    if (r.number == number) return r;
  throw Refusal{404, "item " + std::to_string(id) + " has no revision " + std::to_string(number)};
}

Json ChildrenJson(VORVault& vault, long long id, int revision) {
  VORVaultItem item = LoadItem(vault, id);
  // Both checks come before the walk, so an unknown item or revision gets its own 404 message and
  // not whatever the walk would report.
  LoadRevision(vault, id, revision);
  VORPdmQueries queries(vault);
  VORPdmWalkStatus status;
  Json children = Json::array();
  // One level: the children of a node are fetched when it is opened.
  HRESULT hr = queries.Tree(id, revision, 1, [&](const VORPdmTreeEntry& e) -> HRESULT {
    // Keeps the direct children only, whatever other levels the walk hands over.
    if (e.level != 1) return S_OK;
    // hasChildren is true where the walk stopped at its depth limit and the item is in the vault.
    // An id of 0 marks a component without a vault item; its children could not be asked for,
    // since ItemId refuses 0.
    children.push_back(Json{{"ordinal", e.link.ordinal},
                            {"kind", e.link.kind},
                            {"instanceName", e.link.instanceName},
                            {"quantity", e.link.quantity},
                            {"position", e.link.position},
                            {"file", e.link.childFile},
                            {"id", e.item.id},
                            {"partNumber", e.item.partNumber},
                            {"fileType", e.item.fileType},
                            {"revision", e.revision},
                            {"hasChildren", e.depthLimited && e.item.id != 0},
                            {"cycle", e.cycle}});
    return S_OK;
  }, status);
  Check(hr, queries);
  return Json{{"id", id},
              {"partNumber", item.partNumber},
              {"fileType", item.fileType},
              {"revision", revision},
              {"complete", status.complete},
              {"why", status.why},
              {"children", std::move(children)}};
}

// baseline is handed back beside the JSON because the download route gives the same object to the
// BOM writer, so the file and the JSON rest on one query.
Json BomJson(VORVault& vault, long long id, int revision, VORPdmBaseline& baseline) {
  VORVaultItem item = LoadItem(vault, id);
  LoadRevision(vault, id, revision);
  VORPdmQueries queries(vault);
  Check(queries.Baseline(id, revision, baseline), queries);
  Json components = Json::array();
  // Components go out in baseline order with none left out. Each child names its component by its
  // position in this array, so skipping or sorting entries here would make those positions point
  // at the wrong components.
  for (const VORPdmBaselineComponent& c : baseline.components) {
    Json children = Json::array();
    for (auto [position, quantity] : c.children)
      children.push_back(Json{{"component", position}, {"quantity", quantity}});
    // The component's own part number wins; the one of its item is used only when that is empty.
    components.push_back(Json{{"id", c.item.id},
                              {"partNumber", c.partNumber.empty() ? c.item.partNumber : c.partNumber},
                              {"revision", c.revision},
                              {"file", c.file},
                              {"fileType", c.item.fileType},
                              {"state", c.item.state},
                              {"children", std::move(children)}});
  }
  return Json{{"id", id},
              {"partNumber", item.partNumber},
              {"revision", revision},
              {"complete", baseline.status.complete},
              {"why", baseline.status.why},
              {"components", std::move(components)}};
}

Json DiffJson(VORVault& vault, long long id, const Request& req) {
  VORVaultItem item = LoadItem(vault, id);
  // Tests for presence only: "from=" passes here and is then refused by Revision, also with a 400.
  if (!req.has_param("from") || !req.has_param("to"))
    throw Refusal{400, "give the two revisions to compare: from=N&to=M"};
  int from = Revision(Param(req, "from")), to = Revision(Param(req, "to"));
  // Both ends are checked, so the message names the revision that is missing. The two may be equal
  // and may come in either order.
  LoadRevision(vault, id, from);
  LoadRevision(vault, id, to);
  VORPdmQueries queries(vault);
  VORPdmDiff diff;
  VORPdmDocumentRef a, b;
  // Both references point at the same item; only the revision differs.
  a.itemId = b.itemId = id;
  a.revision = from;
  b.revision = to;
  // One level, as the diff command compares by default.
  Check(queries.Diff(a, b, 1, diff), queries);
  Json changes = Json::array();
  for (const VORPdmChange& c : diff.changes)
    changes.push_back(Json{{"path", c.path},
                           {"change", c.what},
                           {"name", c.name},
                           {"before", c.before},
                           {"after", c.after}});
  // equal says no more than that the list of changes is empty, so read it together with complete.
  return Json{{"id", id},
              {"partNumber", item.partNumber},
              {"from", from},
              {"to", to},
              {"equal", diff.changes.empty()},
              {"complete", diff.status.complete},
              {"why", diff.status.why},
              {"changes", std::move(changes)}};
}

Json LogJson(VORVault& vault, const Request& req) {
  long long pageSize = NumberParam(req, "pageSize", 100, 1000);
  long long page = NumberParam(req, "page", 1, 1000000);
  VORVaultOperationQuery query;
  query.user = Param(req, "user");
  // The log is walked from its start for each page: the limit covers the earlier pages too, and
  // skip drops them again. Page 3 at 100 a page walks up to 300 entries and sends numbers 201 to
  // 300.
  query.limit = page * pageSize;
  long long skip = (page - 1) * pageSize, seen = 0;
  VORPdmQueries queries(vault);
  VORPdmWalkStatus status;
  Json entries = Json::array();
  HRESULT hr = queries.Log(query, [&](const VORPdmLogEntry& e) -> HRESULT {
    // seen counts the skipped entries too, so after the walk it holds the number of entries
    // delivered, which is what more compares with the limit.
    if (seen++ < skip) return S_OK;
    entries.push_back(Json{{"time", e.operation.time},
                           {"user", e.operation.user},
                           {"operation", e.operation.operation},
                           {"id", e.operation.itemId},
                           {"partNumber", e.partNumber},
                           {"revision", e.operation.revision},
                           {"detail", e.operation.detail}});
    return S_OK;
  }, status);
  Check(hr, queries);
  // more is true when the walk filled its limit: on page 2 at 100 a page, 200 entries seen give
  // true and 150 give false. It does not prove that a further entry exists.
  return Json{{"page", page},
              {"pageSize", pageSize},
              {"complete", status.complete},
              {"more", seen == query.limit},
              {"entries", std::move(entries)}};
}

// ---- pages ------------------------------------------------------------------

std::string StateBadge(const Json& item) {
  // value() returns the default when the key is missing but throws when the key holds an
  // incompatible type, so the defaults in the page functions must fit what the JSON builders
  // store.
  int state = item.value("state", 0);
  return "<span class=\"state s" + std::to_string(state) + "\">" +
         Escape(item.value("stateName", "")) + "</span>";
}

std::string ItemsPage(const Json& data) {
  // Operator [] on a const object requires the key to exist, so ItemsJson must go on setting each
  // key that is read this way.
  const std::string q = data["q"], type = data["type"], sort = data["sort"], dir = data["dir"];
  const int state = data["state"];
  const long long page = data["page"], pages = data["pages"], total = data["total"];
  // Two encodings in a fixed order: UrlEncode protects a value inside the query, then Escape makes
  // the whole address fit for the attribute. A q of "a&b" is sent as q=a%26b and so does not start
  // a new parameter. sort and dir need no encoding because they come from the fixed words that
  // ItemsJson accepts.
  auto link = [&](const std::string& s, const std::string& d, long long p) {
    std::string href = "/items?sort=" + s + "&dir=" + d + "&page=" + std::to_string(p);
    if (!q.empty()) href += "&q=" + UrlEncode(q);
    if (!type.empty()) href += "&type=" + UrlEncode(type);
    if (state >= 0) href += "&state=" + std::to_string(state);
    return Escape(href);
  };
  std::ostringstream b;
  b << "<h1>Items</h1><form class=\"search\" method=\"get\" action=\"/items\" role=\"search\">"
    << "<input type=\"search\" name=\"q\" id=\"search\" placeholder=\"part number or file name\" value=\""
    << Escape(q) << "\" autofocus> <select name=\"state\"><option value=\"\">any state</option>";
  // The same range, 0 to 4, that ItemsJson accepts; a further state must be added in both. A
  // negative state selects none of these options, which leaves "any state" chosen.
  for (int s = 0; s <= 4; ++s)
    b << "<option value=\"" << s << "\"" << (s == state ? " selected" : "") << ">"
      << Escape(VORVaultStateName(s)) << "</option>";
  // The hidden fields carry the chosen order into the next search. The page number is not among
  // them, so a new search begins at page 1.
  b << "</select> <input type=\"text\" name=\"type\" placeholder=\"type\" value=\"" << Escape(type)
    << "\" size=\"10\"><input type=\"hidden\" name=\"sort\" value=\"" << Escape(sort)
    << "\"><input type=\"hidden\" name=\"dir\" value=\"" << Escape(dir)
    << "\"> <button type=\"submit\">Search</button></form>";
  b << "<p class=\"count\">" << total << (total == 1 ? " item" : " items");
  if (pages > 1) b << ", page " << page << " of " << pages;
  b << "</p><table class=\"items\"><thead><tr>";
  auto header = [&](const char* label, const char* key) {
    // A null key marks a column that cannot be sorted. The test must come before sort == key,
    // because a std::string must not be compared with a null pointer.
    if (!key) {
      b << "<th>" << label << "</th>";
      return;
    }
    bool current = sort == key;
    // A click on the sorted column turns ascending into descending and back; a click on another
    // column starts ascending.
    std::string next = current && dir == "asc" ? "desc" : "asc";
    // The link leads to page 1, since the old page number means nothing in the new order.
    // aria-sort is set on the sorted column alone.
    b << "<th" << (current ? std::string(" aria-sort=\"") + (dir == "asc" ? "ascending" : "descending") + "\"" : "")
      << "><a href=\"" << link(key, next, 1) << "\">" << label
      << (current ? (dir == "asc" ? " \xE2\x96\xB2" : " \xE2\x96\xBC") : "") << "</a></th>";
  };
  header("Part number", "partNumber");
  header("Name", nullptr);
  header("Type", "type");
  header("State", "state");
  header("Holder", nullptr);
  header("Revision", nullptr);
  header("Time", "time");
  b << "</tr></thead><tbody>";
  for (const Json& item : data["items"]) {
    long long id = item["id"];
    b << "<tr><td><a href=\"" << ItemUrl(id) << "\">" << Escape(item.value("partNumber", ""))
      << "</a></td><td>" << Escape(item.value("name", "")) << "</td><td>"
      << Escape(item.value("fileType", "")) << "</td><td>" << StateBadge(item) << "</td><td>"
      << Escape(item.value("holder", "")) << "</td><td class=\"num\">";
    // 0 stands for no revision and leaves the cell empty.
    int latest = item.value("latestRevision", 0);
    if (latest > 0) b << latest;
    b << "</td><td>" << Escape(Time(item.value("latestTime", 0LL))) << "</td></tr>";
  }
  b << "</tbody></table><nav class=\"pages\">";
  // The page may lie beyond the end, because ItemsJson does not compare it with pages: page 9 of 3
  // gets a link back to page 8 and none forward.
  if (page > 1) b << "<a rel=\"prev\" href=\"" << link(sort, dir, page - 1) << "\">\xE2\x86\x90 previous</a> ";
  if (page < pages) b << "<a rel=\"next\" href=\"" << link(sort, dir, page + 1) << "\">next \xE2\x86\x92</a>";
  b << "</nav>";
  return Page("Items", b.str());
}

// Joins two answers about the same id: item comes from ItemDetailJson, used from WhereUsedJson.
std::string ItemPage(const Json& item, const Json& used) {
  const long long id = item["id"];
  std::ostringstream b;
  b << "<h1>" << Escape(item.value("partNumber", "")) << "</h1><p class=\"facts\">"
    << Escape(item.value("fileType", "")) << " \xC2\xB7 " << StateBadge(item);
  if (!item.value("holder", std::string()).empty())
    b << " by " << Escape(item.value("holder", ""));
  if (!item.value("uuid", std::string()).empty())
    b << " \xC2\xB7 <code>" << Escape(item.value("uuid", "")) << "</code>";
  b << "</p>";
  const Json& revisions = item["revisions"];
  if (!revisions.empty()) {
    // Relies on ItemDetailJson listing the newest revision first; in any other order the preview
    // and the sheet links would belong to an older one.
    const Json& latest = revisions.front();
    int number = latest["number"];
    for (const Json& p : latest["previews"])
      if (p["format"] == "png" && p["sheet"] == 0)
        b << "<figure class=\"preview\"><img id=\"preview\" src=\"" << Escape(p.value("url", ""))
          << "\" width=\"756\" height=\"506\" alt=\"preview of revision " << number
          << "\"><figcaption>revision " << number << "</figcaption></figure>";
    bool sheets = false;
    for (const Json& p : latest["previews"])
      if (p["format"] == "pdf") {
        // The paragraph opens at the first PDF and sheets remembers it, so a revision without PDFs
        // leaves no empty paragraph behind.
        if (!sheets) b << "<p class=\"sheets\">Sheets (PDF): ";
        sheets = true;
        b << "<a href=\"" << Escape(p.value("url", "")) << "\">" << Escape(p.value("fileName", ""))
          << "</a> ";
      }
    if (sheets) b << "</p>";
  }
  b << "<h2>Revisions</h2>";
  if (revisions.empty()) {
    b << "<p>No revision checked in yet.</p>";
  } else {
    b << "<table class=\"revisions\"><thead><tr><th class=\"num\">Revision</th><th>File</th><th>Who</th>"
         "<th>When</th><th class=\"num\">Size</th><th>Comment</th><th></th></tr></thead><tbody>";
    for (const Json& r : revisions) {
      int number = r["number"];
      std::string base = RevisionUrl(id, number);
      b << "<tr><td class=\"num\">" << number << "</td><td><a href=\"" << Escape(r.value("url", ""))
        << "\">" << Escape(r.value("fileName", "")) << "</a></td><td>"
        << Escape(r.value("author", "")) << "</td><td>" << Escape(Time(r.value("createdAt", 0LL)))
        << "</td><td class=\"num\">" << Escape(Size(r.value("size", 0LL))) << "</td><td>"
        << Escape(r.value("comment", "")) << "</td><td><a href=\"" << base
        << "/tree\">structure</a> \xC2\xB7 <a href=\"" << base << "/bom\">BOM</a></td></tr>";
    }
    b << "</tbody></table>";
    // A comparison takes two revisions, so the form is left out when there is just one.
    if (revisions.size() > 1) {
      b << "<form class=\"compare\" method=\"get\" action=\"" << ItemUrl(id) << "/diff\">Compare "
        << "<select name=\"from\" id=\"compare-from\">";
      // The form proposes the previous revision against the newest: with 5, 4 and 3 it starts as
      // from 4 to 5. The options have no value attribute, so the browser sends their text, which
      // is the plain number that Revision parses.
      for (std::size_t i = 0; i < revisions.size(); ++i) {
        int n = revisions[i]["number"];
        b << "<option" << (i == 1 ? " selected" : "") << ">" << n << "</option>";
      }
      b << "</select> with <select name=\"to\" id=\"compare-to\">";
      for (std::size_t i = 0; i < revisions.size(); ++i) {
        int n = revisions[i]["number"];
        b << "<option" << (i == 0 ? " selected" : "") << ">" << n << "</option>";
      }
      b << "</select> <button type=\"submit\">Compare</button></form>";
    }
  }
  b << "<h2>Where used</h2>";
  if (used["uses"].empty()) {
    b << "<p>No product's latest revision uses it.</p>";
  } else {
    b << "<table class=\"uses\"><thead><tr><th>Part number</th><th>Revision</th><th>Instance</th>"
         "<th class=\"num\">Quantity</th></tr></thead><tbody>";
    for (const Json& u : used["uses"]) {
      long long parent = u["id"];
      // This is the parent's revision number, so the link opens the structure of the parent and
      // not of the item on this page.
      int rev = u["revision"];
      b << "<tr><td><a href=\"" << ItemUrl(parent) << "\">" << Escape(u.value("partNumber", ""))
        << "</a></td><td class=\"num\"><a href=\"" << RevisionUrl(parent, rev) << "/tree\">" << rev
        << "</a></td><td>" << Escape(u.value("instanceName", "")) << "</td><td class=\"num\">"
        << u.value("quantity", 1) << "</td></tr>";
    }
    b << "</tbody></table>";
  }
  return Page(item.value("partNumber", ""), b.str());
}

// Draws the item itself and its direct children. Each node carries data-item and data-revision,
// the two numbers that the children address under /api/ is made of.
std::string TreePage(const Json& data) {
  const long long id = data["id"];
  const int revision = data["revision"];
  std::ostringstream b;
  b << "<h1>Structure of <a href=\"" << ItemUrl(id) << "\">" << Escape(data.value("partNumber", ""))
    << "</a> revision " << revision << "</h1>"
    << "<ul class=\"tree\" id=\"tree\" data-item=\"" << id << "\" data-revision=\"" << revision
    << "\"><li class=\"node open\" data-item=\"" << id << "\" data-revision=\"" << revision
    << "\"><span class=\"label\">" << Escape(data.value("partNumber", "")) << " <span class=\"type\">"
    << Escape(data.value("fileType", "")) << "</span></span><ul class=\"children\" data-loaded=\"1\">";
  // The first level is in the page; deeper levels are fetched when opened.
  for (const Json& c : data["children"]) {
    // An id of 0 is a component without a vault item: it gets no link and shows its file name
    // instead. hasChildren is false for it, so it gets no toggle either.
    long long child = c.value("id", 0LL);
    int rev = c.value("revision", 0);
    bool more = c.value("hasChildren", false);
    b << "<li class=\"node" << (more ? " closed" : " leaf") << "\" data-item=\"" << child
      << "\" data-revision=\"" << rev << "\">";
    if (more) b << "<button type=\"button\" class=\"toggle\" aria-expanded=\"false\">+</button> ";
    b << "<span class=\"label\">";
    if (!c.value("instanceName", std::string()).empty())
      b << "<span class=\"instance\">" << Escape(c.value("instanceName", "")) << "</span> ";
    if (child != 0)
      b << "<a href=\"" << ItemUrl(child) << "\">" << Escape(c.value("partNumber", "")) << "</a>";
    else
      b << "<span class=\"missing\">" << Escape(c.value("file", "")) << " (not in the vault)</span>";
    // A revision of 0 means that none is known, and the label is left out.
    if (rev > 0) b << " <span class=\"rev\">rev " << rev << "</span>";
    b << " <span class=\"qty\">\xC3\x97" << c.value("quantity", 1) << "</span>";
    if (!c.value("position", std::string()).empty())
      b << " <span class=\"pos\">" << Escape(c.value("position", "")) << "</span>";
    b << " <span class=\"kind\">" << Escape(c.value("kind", "")) << "</span></span></li>";
  }
  b << "</ul></li></ul>";
  return Page("Structure", b.str());
}

std::string BomPage(const Json& bom, long long id, int revision) {
  std::ostringstream b;
  // The downloads use the address under /api/, because only that route reads the format parameter;
  // the page address draws HTML whatever is asked.
  std::string base = "/api/items/" + std::to_string(id) + "/revisions/" + std::to_string(revision);
  b << "<h1>BOM of <a href=\"" << ItemUrl(id) << "\">" << Escape(bom.value("partNumber", ""))
    << "</a> revision " << revision << "</h1><p class=\"downloads\">Download: <a id=\"bom-csv\" href=\""
    << base << "/bom?format=csv\">CSV</a> \xC2\xB7 <a id=\"bom-cyclonedx\" href=\"" << base
    << "/bom?format=cyclonedx\">CycloneDX</a> \xC2\xB7 <a id=\"bom-json\" href=\"" << base
    << "/bom?format=json\">JSON</a></p>";
  b << "<table class=\"bom\"><thead><tr><th>Part number</th><th>Revision</th><th>Type</th>"
       "<th class=\"num\">Quantity</th><th>Parent</th></tr></thead><tbody>";
  const Json& components = bom["components"];
  // One row for each placement, not for each component: a screw used by two assemblies gives two
  // rows, each naming its parent. A component that no other one places gets no row of its own and
  // appears only in the Parent column of its children.
  for (const Json& parent : components)
    for (const Json& placed : parent["children"]) {
      std::size_t index = placed.value("component", 0);
      // Drops a position outside the list before it is used as an index. A negative number would
      // turn into a huge size_t and be dropped here as well.
      if (index >= components.size()) continue;
      const Json& child = components[index];
      // As in the tree, an id of 0 has no item page to link to, so the part number is shown as
      // plain text.
      long long childId = child.value("id", 0LL);
      b << "<tr><td>";
      if (childId) b << "<a href=\"" << ItemUrl(childId) << "\">";
      b << Escape(child.value("partNumber", ""));
      if (childId) b << "</a>";
      b << "</td><td class=\"num\">";
      if (child.value("revision", 0) > 0) b << child.value("revision", 0);
      // The quantity is printed as given for this one parent; nothing is multiplied along the
      // levels here.
      b << "</td><td>" << Escape(child.value("fileType", "")) << "</td><td class=\"num\">"
        << placed.value("quantity", 0LL) << "</td><td>" << Escape(parent.value("partNumber", ""))
        << "</td></tr>";
    }
  b << "</tbody></table>";
  // An incomplete BOM is still shown, with the reason below the table. A missing flag counts as
  // complete.
  if (!bom.value("complete", true))
    b << "<p class=\"error\">Incomplete: " << Escape(bom.value("why", "")) << "</p>";
  return Page("BOM", b.str());
}

std::string DiffPage(const Json& diff) {
  const long long id = diff["id"];
  const int from = diff["from"], to = diff["to"];
  std::ostringstream b;
  b << "<h1>" << Escape(diff.value("partNumber", "")) << ": revision " << from << " against " << to
    << "</h1><p><a href=\"" << ItemUrl(id) << "\">back to the item</a></p>"
    << "<table class=\"diff\" id=\"diff\"><thead><tr><th>What</th><th>Revision " << from
    << "</th><th>Revision " << to << "</th></tr></thead><tbody>";
  for (const Json& c : diff["changes"]) {
    // The class of the row is found by searching this text: "added" is looked for first, then
    // "removed", and anything else counts as changed. Only the class depends on that; the text
    // itself is shown in full.
    std::string change = c.value("change", "");
    // added / removed / changed decide the colour of a row.
    std::string kind = change.find("added") != std::string::npos     ? "added"
                       : change.find("removed") != std::string::npos ? "removed"
                                                                      : "changed";
    std::string what = c.value("path", std::string());
    // With the path "A/B", the change "added" and the name "C" the cell reads "A/B: added C"; with
    // an empty path it reads "added C".
    what += (what.empty() ? "" : ": ") + change + " " + c.value("name", std::string());
    b << "<tr class=\"" << kind << "\"><td>" << Escape(what) << "</td><td>"
      << Escape(c.value("before", "")) << "</td><td>" << Escape(c.value("after", "")) << "</td></tr>";
  }
  b << "</tbody></table>";
  // Independent of the line that follows: a comparison that found nothing but is incomplete shows
  // both messages.
  if (diff["changes"].empty()) b << "<p>The two revisions are the same.</p>";
  if (!diff.value("complete", true))
    b << "<p class=\"error\">Incomplete: " << Escape(diff.value("why", "")) << "</p>";
  return Page("Compare", b.str());
}

std::string LogPage(const Json& log) {
  const long long page = log["page"];
  std::ostringstream b;
  b << "<h1>Vault log</h1>";
  if (!log.value("complete", true))
    b << "<p class=\"hint\">The log began after the vault's first check-ins: those are shown from "
         "their revisions.</p>";
  b << "<table class=\"log\"><thead><tr><th>When</th><th>Who</th><th>What</th><th>Item</th>"
       "<th>Revision</th><th>Detail</th></tr></thead><tbody>";
  for (const Json& e : log["entries"]) {
    long long id = e.value("id", 0LL);
    int rev = e.value("revision", 0);
    b << "<tr><td>" << Escape(Time(e.value("time", 0LL))) << "</td><td>" << Escape(e.value("user", ""))
      << "</td><td>" << Escape(e.value("operation", "")) << "</td><td>";
    // An entry with item id 0 has no item to link to and leaves the cell empty; revision 0 does
    // the same below.
    if (id) b << "<a href=\"" << ItemUrl(id) << "\">" << Escape(e.value("partNumber", "")) << "</a>";
    b << "</td><td class=\"num\">";
    if (rev) b << rev;
    b << "</td><td>" << Escape(e.value("detail", "")) << "</td></tr>";
  }
  b << "</tbody></table><nav class=\"pages\">";
  // A lower page number means newer entries. There is no "page n of m" here, because LogJson knows
  // only whether the limit was filled, not how long the log is.
  if (page > 1) b << "<a rel=\"prev\" href=\"/log?page=" << page - 1 << "\">\xE2\x86\x90 newer</a> ";
  if (log.value("more", false)) b << "<a rel=\"next\" href=\"/log?page=" << page + 1 << "\">older \xE2\x86\x92</a>";
  b << "</nav>";
  return Page("Log", b.str());
}

// ---- stored files -------------------------------------------------------------

// The content type of a stored file, from the name the index gives it.
std::string ContentType(const std::string& fileName, bool& inlineShown) {
  auto ends = [&](const char* ext) {
    std::string e(ext);
    // The length is tested first because the subtraction is unsigned and would wrap for a name
    // shorter than the ending. The comparison respects case: "A.PNG" ends up as
    // application/octet-stream.
    return fileName.size() >= e.size() &&
           fileName.compare(fileName.size() - e.size(), e.size(), e) == 0;
  };
  // Set on every path, so the caller's earlier value does not matter. Only PNG is marked for
  // display in the browser; a PDF and all other files go out as attachments.
  inlineShown = false;
  if (ends(".png")) {
    inlineShown = true;
    return "image/png";
  }
  if (ends(".pdf")) return "application/pdf";
  return "application/octet-stream";
}

// A file name for Content-Disposition: the characters a header can carry
// plainly, the rest replaced; the full name in filename* (RFC 5987).
std::string Disposition(bool inlineShown, const std::string& fileName) {
  std::string plain;
  // Works byte by byte: the two UTF-8 bytes of "é" become "__", while filename* keeps them as
  // %C3%A9. A quote or backslash would break the quoted value, and a line break would end the
  // header.
  for (unsigned char c : fileName) plain += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? char(c) : '_';
  return std::string(inlineShown ? "inline" : "attachment") + "; filename=\"" + plain +
         "\"; filename*=UTF-8''" + UrlEncode(fileName);
}

void SendStoredFile(VORVault& vault, long long id, int number, const std::string& hash,
                    Response& res) {
  // The hash must be one the index names for this revision: the revision's
  // own file or one of its previews. Nothing else is ever read from the store.
  if (!VORVaultStore::IsHash(hash)) throw Refusal{404, "no such file"};
  // The only check of item and revision on this path, as LoadItem is not called: an unknown item
  // ends in the 404 of LoadRevision too.
  VORVaultRevision revision = LoadRevision(vault, id, number);
  std::string fileName;
  if (revision.hash == hash) fileName = revision.fileName;
  // An empty name is the sign that nothing has matched yet. The previews are read only then, so
  // the revision's own file costs no further query.
  if (fileName.empty()) {
    std::vector<VORVaultPreview> previews;
    CheckIndex(vault.Index().Previews(id, number, previews), vault);
    for (const VORVaultPreview& p : previews)
      if (p.hash == hash) {
        fileName = p.fileName;
        break;
      }
  }
  // Still no name: neither the revision nor its previews list this hash. The refusal comes before
  // the store is read, so a hash that belongs to another revision is not served here.
  if (fileName.empty()) throw Refusal{404, "no such file of this revision"};
  std::string bytes, error;
  if (FAILED(vault.Store().Get(hash, bytes, &error)))
    throw Refusal{500, "the stored file " + fileName + " cannot be read: " + error};
  bool inlineShown = false;
  // The type is taken from the name in the index alone; the bytes are not looked at.
  std::string type = ContentType(fileName, inlineShown);
  res.set_header("Content-Disposition", Disposition(inlineShown, fileName));
  // Whatever a stored file holds, it is never run as a page of this site.
  res.set_header("Content-Security-Policy", "default-src 'none'; img-src 'self'; sandbox");
  // Stored files never change under their hash.
  res.set_header("Cache-Control", "private, max-age=86400, immutable");
  // Moved rather than copied, since a stored file can be large and is not needed here afterwards.
  res.set_content(std::move(bytes), type.c_str());
}

// Runs a handler: a refusal becomes its error answer.
template <typename F>
httplib::Server::Handler Guard(VaultPool& vaults, F handler) {
  // The pool is captured by reference and must outlive the server that holds this function. The
  // handler is captured by value, because the parameter is gone once Guard returns.
  return [&vaults, handler](const Request& req, Response& res) {
    try {
      // The Lease lives inside the try block, so a thrown Refusal gives the vault back before Fail
      // writes the answer. Borrow may wait here until another request returns its vault.
      // Exceptions of other types are not caught, but they release the vault as well.
      VaultPool::Lease vault = vaults.Borrow();
      handler(*vault, req, res);
    } catch (const Refusal& refusal) {
      Fail(req, res, refusal.status, refusal.message);
    }
  };
}

void SendAsset(Response& res, const char* name, const char* type) {
  std::string_view bytes = Asset(name);
  // no-cache lets the browser keep a copy but makes it ask before using it again, since these
  // addresses stay the same when the content changes. Stored files, addressed by their hash, get
  // the opposite setting.
  res.set_header("Cache-Control", "no-cache");
  res.set_content(std::string(bytes), type);
}

} // namespace

// Call this before the server starts to listen. The path patterns must match the whole path and
// [^/]+ stops at a slash, so /items/5 and /items/5/diff do not compete for a request.
void AddRoutes(httplib::Server& server, VaultPool& vaults, const VORBomWriter& bomWriter) {
  server.Get("/", [](const Request&, Response& res) { res.set_redirect("/items", 303); });
  server.Get("/static/app.js", [](const Request&, Response& res) {
    SendAsset(res, "app.js", "text/javascript; charset=utf-8");
  });
  server.Get("/static/app.css", [](const Request&, Response& res) {
    SendAsset(res, "app.css", "text/css; charset=utf-8");
  });
  server.Get("/static/favicon.svg", [](const Request&, Response& res) {
    SendAsset(res, "favicon.svg", "image/svg+xml");
  });
  server.Get("/favicon.ico", [](const Request&, Response& res) {
    res.set_redirect("/static/favicon.svg", 301);
  });

  // Where an address exists both under /api/ and as a page, the two routes call the same builder
  // with the same parameters, so a new field is added once, in the builder.
  server.Get("/api/items", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               SendJson(res, Dump(ItemsJson(v, req)));
             }));
  server.Get("/items", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               res.set_content(ItemsPage(ItemsJson(v, req)), "text/html; charset=utf-8");
             }));
  server.Get(R"(/api/items/([^/]+))", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               SendJson(res, Dump(ItemDetailJson(v, ItemId(req.matches[1]))));
             }));
  server.Get(R"(/items/([^/]+))", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               // Parsed once because both answers need it. One borrowed vault serves the two
               // builders in turn.
               long long id = ItemId(req.matches[1]);
               res.set_content(ItemPage(ItemDetailJson(v, id), WhereUsedJson(v, id)),
                               "text/html; charset=utf-8");
             }));
  server.Get(R"(/api/items/([^/]+)/where-used)",
             Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               SendJson(res, Dump(WhereUsedJson(v, ItemId(req.matches[1]))));
             }));
  server.Get(R"(/api/items/([^/]+)/revisions/([^/]+)/children)",
             Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               // The two arguments may be evaluated in either order, so when both texts are bad
               // the client may get the 404 of ItemId or the 400 of Revision.
               SendJson(res, Dump(ChildrenJson(v, ItemId(req.matches[1]), Revision(req.matches[2]))));
             }));
  server.Get(R"(/items/([^/]+)/revisions/([^/]+)/tree)",
             Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               res.set_content(TreePage(ChildrenJson(v, ItemId(req.matches[1]), Revision(req.matches[2]))),
                               "text/html; charset=utf-8");
             }));
  server.Get(R"(/api/items/([^/]+)/revisions/([^/]+)/bom)",
             Guard(vaults, [bomWriter](VORVault& v, const Request& req, Response& res) {
               long long id = ItemId(req.matches[1]);
               int revision = Revision(req.matches[2]);
               std::string format = Param(req, "format");
               // Refuses an unknown format before the BOM is queried.
               if (format != "" && format != "json" && format != "csv" && format != "cyclonedx")
                 throw Refusal{400, "format: expected json, csv or cyclonedx, got '" + format + "'"};
               VORPdmBaseline baseline;
               Json bom = BomJson(v, id, revision, baseline);
               // No format and format=json are different answers: the first is the JSON that
               // BomJson builds, the same the page is drawn from; the second is a file made by
               // bomWriter and sent as a download.
               if (format.empty()) {
                 SendJson(res, Dump(bom));
                 return;
               }
               // The writer is optional. Without one, the page and the plain JSON above still
               // work, and only the downloads answer 404.
               if (!bomWriter) throw Refusal{404, "this server offers no BOM downloads"};
               const std::string partNumber = bom.value("partNumber", std::string("bom"));
               std::string bytes, error;
               // For part number P-100 at revision 3 the writer is given the name "P-100@3", and
               // the CSV file is offered as "P-100-rev3.csv".
               if (!bomWriter(baseline, format, partNumber + "@" + std::to_string(revision), bytes,
                              error))
                 throw Refusal{500, error};
               const std::string stem = partNumber + "-rev" + std::to_string(revision);
               // The last case stands for json: the check of format above has left no other value,
               // and the empty one has already been answered.
               const char* type = format == "csv"         ? "text/csv; charset=utf-8"
                                  : format == "cyclonedx" ? "application/vnd.cyclonedx+json"
                                                          : "application/json; charset=utf-8";
               res.set_header("Content-Disposition",
                              Disposition(false, stem + (format == "csv"         ? ".csv"
                                                         : format == "cyclonedx" ? ".cdx.json"
                                                                                 : ".json")));
               res.set_content(std::move(bytes), type);
             }));
  server.Get(R"(/items/([^/]+)/revisions/([^/]+)/bom)",
             Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               long long id = ItemId(req.matches[1]);
               int revision = Revision(req.matches[2]);
               // Needed only as the output argument of BomJson; the page is drawn from the JSON.
               VORPdmBaseline baseline;
               res.set_content(BomPage(BomJson(v, id, revision, baseline), id, revision),
                               "text/html; charset=utf-8");
             }));
  server.Get(R"(/api/items/([^/]+)/diff)", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               SendJson(res, Dump(DiffJson(v, ItemId(req.matches[1]), req)));
             }));
  server.Get(R"(/items/([^/]+)/diff)", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               res.set_content(DiffPage(DiffJson(v, ItemId(req.matches[1]), req)),
                               "text/html; charset=utf-8");
             }));
  server.Get("/api/log", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               SendJson(res, Dump(LogJson(v, req)));
             }));
  server.Get("/log", Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               res.set_content(LogPage(LogJson(v, req)), "text/html; charset=utf-8");
             }));
  server.Get(R"(/items/([^/]+)/revisions/([^/]+)/files/([^/]+))",
             Guard(vaults, [](VORVault& v, const Request& req, Response& res) {
               // The hash is passed on as text, since SendStoredFile tests its form itself before
               // anything is looked up.
               SendStoredFile(v, ItemId(req.matches[1]), Revision(req.matches[2]), req.matches[3], res);
             }));
}

} // namespace vorserve
