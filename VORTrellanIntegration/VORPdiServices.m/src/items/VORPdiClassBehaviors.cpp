#include "VORPdiClassBehaviors.h"

#include "VORPdiReportWindowManager.h"
#include "VORPdiServicesLoad.h"
#include "VORReporter.h"
#include "VORSystemServices.h"
#include "items/VORPdiScopeMemo.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The table is read once per load of the library and asked for every item
// again and again, so it is kept in one block of text with the rows as spans
// of it, and looked up by binary search in two sorted orders, with no
// allocation per question.
struct Span {
  std::uint32_t at = 0, size = 0;
};
struct Row {
  Span host; // lower-cased
  Span trellan;
  Span behavior;
};

struct Table {
  std::string text;
  std::vector<Row> rows; // file order; a host type appears once
  bool loaded = false;
  // Row numbers sorted by host type, and by PDM type (the first row of each
  // PDM type only); made when the whole file is read.
  std::vector<std::uint16_t> byHost, byTrellan;
  // The host types callers asked for, as they wrote them, and their rows: a
  // walk asks the same few again and again.
  mutable std::vector<std::pair<std::string, int>> asked;
  // The unreadable rows already reported, as "path:line": the file is read
  // again at each lookup while a row stops it, but said once.
  std::vector<std::string> reported;

  std::string_view View(Span span) const {
    return std::string_view(text).substr(span.at, span.size);
  }
  Span Add(std::string_view field) {
    Span span{static_cast<std::uint32_t>(text.size()), static_cast<std::uint32_t>(field.size())};
    text.append(field);
    return span;
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

void ForgetTable() {
  TheTable() = Table();
}
VORPdiServicesHook hook(60, "class behaviors", &ForgetTable, &ForgetTable);

// Orders a text as it would be once lower-cased, without making the copy.
int CompareLowered(std::string_view text, std::string_view lowered) {
  std::size_t n = std::min(text.size(), lowered.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto a = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(text[i])));
    auto b = static_cast<unsigned char>(lowered[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return text.size() < lowered.size() ? -1 : text.size() > lowered.size() ? 1 : 0;
}

int SearchHost(const Table& table, std::string_view hostType);

// The 1-based row of a host type (any case), 0 when absent.
int LocateHost(const Table& table, std::string_view hostType) {
  if (!table.loaded) {
    for (std::size_t i = 0; i < table.rows.size(); ++i)
      if (CompareLowered(hostType, table.View(table.rows[i].host)) == 0)
        return static_cast<int>(i) + 1;
    return 0;
  }
  for (const auto& [text, row] : table.asked)
    if (text == hostType) return row;
  int row = SearchHost(table, hostType);
  constexpr std::size_t kAskedKept = 32;
  if (table.asked.size() < kAskedKept) table.asked.emplace_back(hostType, row);
  return row;
}

// The binary search behind LocateHost, on a table that is wholly read.
int SearchHost(const Table& table, std::string_view hostType) {
  auto found =
      std::lower_bound(table.byHost.begin(), table.byHost.end(), hostType,
                       [&](std::uint16_t row, std::string_view wanted) {
                         return CompareLowered(wanted, table.View(table.rows[row].host)) > 0;
                       });
  if (found == table.byHost.end() || CompareLowered(hostType, table.View(table.rows[*found].host)))
    return 0;
  return *found + 1;
}

// The first 1-based row of a PDM type, 0 when absent.
int LocateTrellan(const Table& table, std::string_view trellanType) {
  if (!table.loaded) {
    for (std::size_t i = 0; i < table.rows.size(); ++i)
      if (table.View(table.rows[i].trellan) == trellanType) return static_cast<int>(i) + 1;
    return 0;
  }
  auto found = std::lower_bound(table.byTrellan.begin(), table.byTrellan.end(), trellanType,
                                [&](std::uint16_t row, std::string_view wanted) {
                                  return table.View(table.rows[row].trellan) < wanted;
                                });
  if (found == table.byTrellan.end() || table.View(table.rows[*found].trellan) != trellanType)
    return 0;
  return *found + 1;
}

// Sorts the rows for the lookups, once the whole file is read.
void Index(Table& table) {
  std::vector<std::uint16_t> rows(table.rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    rows[i] = static_cast<std::uint16_t>(i);
  table.byHost = rows;
  std::sort(table.byHost.begin(), table.byHost.end(), [&](std::uint16_t a, std::uint16_t b) {
    return table.View(table.rows[a].host) < table.View(table.rows[b].host);
  });
  // Stable, so that the first row of each PDM type comes first among equals.
  std::stable_sort(rows.begin(), rows.end(), [&](std::uint16_t a, std::uint16_t b) {
    return table.View(table.rows[a].trellan) < table.View(table.rows[b].trellan);
  });
  rows.erase(std::unique(rows.begin(), rows.end(),
                         [&](std::uint16_t a, std::uint16_t b) {
                           return table.View(table.rows[a].trellan) ==
                                  table.View(table.rows[b].trellan);
                         }),
             rows.end());
  table.byTrellan = std::move(rows);
  table.text.shrink_to_fit();
  table.rows.shrink_to_fit();
  table.byHost.shrink_to_fit();
  table.byTrellan.shrink_to_fit();
}

// True when the next read would be at the end of the file.
bool AtEnd(std::FILE* file) {
  int c = std::fgetc(file);
  if (c == EOF) return true;
  std::ungetc(c, file);
  return false;
}

// Accepts one line "host;PDM;behaviour". False for a line that ends the
// loading, with why in problem.
bool AcceptRow(const char* line, Table& table, const char*& problem) {
  std::size_t length = std::strlen(line);
  // Lines end as in text mode: "\r\n" counts as a line feed.
  if (length && line[length - 1] == '\n') {
    --length;
    if (length && line[length - 1] == '\r') --length;
  }
  std::string_view text(line, length);
  problem = "expected host type;PDM type;class behaviour";
  std::size_t first = text.find(';');
  if (first == std::string_view::npos) return false;
  std::size_t second = text.find(';', first + 1);
  if (second == std::string_view::npos) return false;

  VORUnicodeString hostType = VORUnicodeString(text.substr(0, first)).StripSpaces().ToLower();
  VORUnicodeString trellanType =
      VORUnicodeString(text.substr(first + 1, second - first - 1)).StripSpaces();
  VORUnicodeString classBehavior = VORUnicodeString(text.substr(second + 1)).StripSpaces();
  problem = "a field is empty (expected host type;PDM type;class behaviour)";
  if (hostType.IsEmpty() || trellanType.IsEmpty() || classBehavior.IsEmpty()) return false;

  // The host type is lower-cased already: the rows read so far are compared
  // byte for byte.
  bool known = std::any_of(table.rows.begin(), table.rows.end(),
                           [&](const Row& row) { return table.View(row.host) == hostType.str(); });
  if (!known) {
    // Row numbers are kept in 16 bits; a table of reference names is far smaller.
    problem = "more rows than a table holds (65535)";
    if (table.rows.size() >= 0xFFFF) return false;
    Row row;
    row.host = table.Add(hostType.str());
    row.trellan = table.Add(trellanType.str());
    row.behavior = table.Add(classBehavior.str());
    table.rows.push_back(row);
  }
  return true;
}

// An unreadable row stops the loading: the user is told once where and why
// (the session's report), as every item then lacks its types.
void ReportUnreadableRow(Table& table, const VORUnicodeString& path, int line,
                         const char* problem) {
  std::string where = path.str() + ":" + std::to_string(line);
  if (std::find(table.reported.begin(), table.reported.end(), where) != table.reported.end())
    return;
  VORError_var error(
      new VORError(0, "VORPdiClassBehaviors.UnreadableRow", "VORTrellanIntegration"));
  error->SetNLSParameter(1, path);
  error->SetNLSParameter(2, VORUnicodeString::FromInt(line));
  error->SetNLSParameter(3, problem);
  error->SetNLSParameter(4, VORUnicodeString::FromInt(static_cast<int>(table.rows.size())));
  // Said once it reached a report: before the session exists there is none.
  if (SUCCEEDED(VORPdiReportWindowManager::AddMessage(nullptr, error.get(), 1)))
    table.reported.push_back(where);
}

HRESULT LoadTable() {
  Table& table = TheTable();
  if (table.loaded) return S_OK;

  // Read once for the life of the library: what it answers does not change.
  VORPdiQuestionsReadOnce readOnce;
  VORUnicodeString path, error;
  if (FAILED(VORPdiFindClassBehaviorTable(path, error))) return E_FAIL;

  std::FILE* file = nullptr;
  if (FAILED(VORFOpen(path, "r", file))) return E_FAIL;
  long long size = 0;
  // A line is never longer than the file; the size bounds the buffer.
  if (FAILED(VORFSize(file, size)) || size < 0 || size > 0x7FFFFFFE) {
    VORFClose(file);
    return E_FAIL;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size) + 2, '\0');
  int bufferSize = static_cast<int>(size) + 2;

  for (int line = 1; !AtEnd(file); ++line) {
    const char* problem = "the line cannot be read";
    if (FAILED(VORFGets(file, buffer.data(), bufferSize)) ||
        !AcceptRow(buffer.data(), table, problem)) {
      VORFClose(file);
      ReportUnreadableRow(table, path, line, problem);
      return E_FAIL;
    }
  }
  if (FAILED(VORFClose(file))) return E_FAIL;
  Index(table);
  table.loaded = true;
  readOnce.Excuse();
  return S_OK;
}

} // namespace

HRESULT VORPdiFindClassBehaviorTable(VORUnicodeString& path, VORUnicodeString& error) {
  path = "";
  error = "";
  VORUnicodeString relative;
  VORMakePath("trellan", "ClassBehaviors.txt", relative);
  if (SUCCEEDED(VORGetFilePathFromOfficialVariable("VORReffilesPath", relative, path))) return S_OK;
  VORListValVORUnicodeString folders;
  VORGetOfficialVariable("VORReffilesPath", folders);
  std::string searched;
  for (const VORUnicodeString& folder : folders)
    searched += (searched.empty() ? "" : ", ") + folder.str();
  error = relative.str() + ": the class behaviour table was not found in the reference folders (" +
          (searched.empty() ? std::string("none") : searched) +
          "); set VORReffilesPath to the folder that holds it";
  return E_FAIL;
}

HRESULT VORPdiGetTrellanTypeFromBRASKType(const VORUnicodeString& hostType,
                                          VORUnicodeString& trellanType) {
  LoadTable();
  const Table& table = TheTable();
  int at = LocateHost(table, hostType.str());
  if (!at) {
    trellanType = "";
    return E_FAIL;
  }
  trellanType = table.View(table.rows[at - 1].trellan);
  return S_OK;
}

HRESULT VORPdiGetClassBehaviorFromTrellanType(const VORUnicodeString& trellanType,
                                              VORUnicodeString& classBehavior) {
  LoadTable();
  const Table& table = TheTable();
  int at = LocateTrellan(table, trellanType.str());
  if (!at) {
    classBehavior = "";
    return E_FAIL;
  }
  classBehavior = table.View(table.rows[at - 1].behavior);
  return S_OK;
}

HRESULT VORPdiGetAllClassBehaviors(VORListValVORUnicodeString& classBehaviors) {
  LoadTable();
  const Table& table = TheTable();
  for (const Row& row : table.rows) {
    VORUnicodeString behavior(table.View(row.behavior));
    if (!classBehaviors.Locate(behavior)) classBehaviors.Append(behavior);
  }
  return S_OK;
}
