/*
 * Answers questions about the items, revisions and operations of a vault by reading its index, and
 * parses the ITEM@REV form in which a revision is named. The methods share one error text: Fail
 * and NotFound set it and return E_FAIL or S_FALSE, so a caller has to tell three results apart.
 * An answer that is usable but incomplete still returns S_OK, with the reason put into a
 * VORPdmWalkStatus. LinksStatus does this for the where-used rows, and Log for the time before
 * logging began.
 */
#include "VORPdmQueries.h"

#include <charconv>
#include <ctime>
#include <unordered_map>

// An empty text means that the index failed, and its last error is taken. It has to be called
// before another index call can replace that error.
HRESULT VORPdmQueries::Fail(const std::string& error) {
  _error = error.empty() ? _vault.Index().LastError() : error;
  return E_FAIL;
}

// S_FALSE passes a FAILED test, so callers that need the object must compare with S_OK.
HRESULT VORPdmQueries::NotFound(const std::string& error) {
  _error = error;
  return S_FALSE;
}

HRESULT VORPdmQueries::ListItems(const VORVaultItemQuery& query, VORPdmItemPage& page) {
  page = VORPdmItemPage();
  if (FAILED(_vault.Index().ListItems(query, page.items, &page.total))) return Fail("");
  return S_OK;
}

HRESULT VORPdmQueries::FindItem(const std::string& key, VORVaultItem& item) {
  HRESULT hr = _vault.FindItem(key, item);
  if (FAILED(hr)) return Fail("");
  if (hr == S_FALSE)
    return NotFound(key + ": no such item in the vault (give a part number, a UUID or a file)");
  return S_OK;
}

HRESULT VORPdmQueries::Item(const std::string& key, VORPdmItemDetail& detail) {
  detail = VORPdmItemDetail();
  HRESULT hr = FindItem(key, detail.item);
  if (hr != S_OK) return hr;
  std::vector<VORVaultWorkspaceFile> files;
  if (FAILED(_vault.Index().WorkspaceFiles(files))) return Fail("");
  for (const VORVaultWorkspaceFile& file : files)
    if (file.itemId == detail.item.id) detail.files.push_back(file);
  // Previews are read per revision inside the visit, and a failed read is handed back as the
  // result of the visit.
  hr = _vault.Index().EachRevision(detail.item.id, [&](const VORVaultRevision& revision) {
    VORPdmRevisionDetail entry;
    entry.revision = revision;
    if (FAILED(_vault.Index().Previews(detail.item.id, revision.number, entry.previews)))
      return E_FAIL;
    detail.revisions.push_back(std::move(entry));
    return S_OK;
  });
  return FAILED(hr) ? Fail("") : S_OK;
}

// Number 0 asks for the latest revision. That is the last of the list, so this relies on Revisions
// giving them in rising order.
HRESULT VORPdmQueries::Revision(const VORVaultItem& item, int number, VORVaultRevision& revision) {
  std::vector<VORVaultRevision> revisions;
  if (FAILED(_vault.Index().Revisions(item.id, revisions))) return Fail("");
  // Checked first because both the latest revision and the message at the end use back(), which
  // needs a list that is not empty.
  if (revisions.empty())
    return NotFound(item.partNumber + ": the vault holds no revision of it yet");
  if (number == 0) {
    revision = revisions.back();
    return S_OK;
  }
  for (const VORVaultRevision& r : revisions)
    if (r.number == number) {
      revision = r;
      return S_OK;
    }
  return NotFound(item.partNumber + "@" + std::to_string(number) + ": no such revision (latest: " +
                  std::to_string(revisions.back().number) + ")");
}

// Rows that are missing or incomplete are no failure: the status is cut with the reason and S_OK
// returned, so the walk goes on with the rows there are.
HRESULT VORPdmQueries::LinksStatus(VORPdmWalkStatus& status) {
  std::string links;
  if (FAILED(_vault.Index().GetMeta("links", links))) return Fail("");
  if (links != "complete")
    status.Cut(links.empty() ? "the vault index keeps no where-used rows yet" : links);
  return S_OK;
}

HRESULT VORPdmQueries::Log(const VORVaultOperationQuery& query,
                           const std::function<HRESULT(const VORPdmLogEntry&)>& visit,
                           VORPdmWalkStatus& status) {
  std::string since;
  if (FAILED(_vault.Index().GetMeta("operations since", since))) return Fail("");
  std::unordered_map<long long, std::string> partNumbers;
  // Tells an error of the visitor, which is returned as it is, from an error of the index, which
  // goes through Fail.
  bool visitFailed = false;
  long long oldest = -1, count = 0;
  HRESULT hr = _vault.Index().EachOperation(query, [&](const VORVaultOperation& operation) {
    VORPdmLogEntry entry;
    entry.operation = operation;
    // Overwritten each time, so it ends as the time of the last operation delivered; the check
    // below takes that as the oldest.
    oldest = operation.time;
    ++count;
    auto it = partNumbers.find(operation.itemId);
    if (it == partNumbers.end()) {
      VORVaultItem item;
      // An item that is not found is remembered with an empty part number, so it is looked up once
      // however many operations name it.
      if (operation.itemId != 0 && _vault.Index().FindItemById(operation.itemId, item) == S_OK)
        it = partNumbers.emplace(operation.itemId, item.partNumber).first;
      else
        it = partNumbers.emplace(operation.itemId, std::string()).first;
    }
    entry.partNumber = it->second;
    HRESULT result = visit(entry);
    if (FAILED(result)) visitFailed = true;
    return result;
  });
  if (FAILED(hr)) return visitFailed ? hr : Fail("");
  // An index kept before the log began knows only the check-ins before that:
  // a question that reaches back before it gets an incomplete answer.
  if (!since.empty()) {
    long long from = 0;
    std::from_chars(since.data(), since.data() + since.size(), from);
    // A full page that never reached the start of the log is complete. With limit 10, ten entries
    // and the oldest at 500, a log begun at 400 gives no warning; with the oldest at 300 it does.
    bool stoppedAfter = query.limit >= 0 && count >= query.limit && oldest >= from;
    if (query.since < from && !stoppedAfter) {
      std::time_t t = static_cast<std::time_t>(from);
      std::tm utc{};
      gmtime_r(&t, &utc);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
      status.Cut(std::string("the log began ") + text +
                 " UTC; before that only the check-ins are known (from the revisions)");
    }
  }
  return S_OK;
}

bool VORPdmParseItemRevision(const std::string& text, std::string& key, int& revision,
                             std::string& error) {
  // The last @ separates the revision, so the key may hold one itself: "a@b@3" gives "a@b" and 3.
  std::size_t at = text.rfind('@');
  // Stays 0 when no revision is given, which Revision reads as the latest.
  revision = 0;
  if (at == std::string::npos) {
    key = text;
    return true;
  }
  key = text.substr(0, at);
  std::string number = text.substr(at + 1);
  int value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The end test refuses trailing text such as "3x", ec refuses numbers too large for an int, and
  // the lower bound refuses 0, which would otherwise mean the latest.
  if (key.empty() || number.empty() || ec != std::errc() ||
      end != number.data() + number.size() || value < 1) {
    std::string shown = text.size() > 60 ? text.substr(0, 60) + "..." : text;
    error = "'" + shown + "': expected ITEM@REV with a revision number (1, 2, ...)";
    return false;
  }
  revision = value;
  return true;
}
