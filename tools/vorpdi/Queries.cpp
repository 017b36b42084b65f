/*
 * Answers questions about a vault, and about documents on disk where no vault is needed, and
 * writes the result to stdout as text or JSON. The vault list, show and log commands share
 * AskVault, which opens a session without documents, calls the question through a function pointer
 * and folds the end of the session into the exit code. Where-used, diff and the stored tree check
 * their options and start their own sessions. VORPdmQueries is built on VORVault::Current(), so a
 * session with the vault has to be running first. Walks hand one entry at a time to a lambda, and
 * a VORPdmWalkStatus says whether the answer is whole.
 */
#include "Queries.h"

#include "Output.h"
#include "Pdm.h"
#include "Session.h"

#include "VORPdmQueries.h"
#include "VORSystemServices.h"
#include "VORVault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

using ojson = nlohmann::ordered_json;

// For the text answers: part, user and file names pass through here before they reach the
// terminal. The JSON branches hand over the raw strings instead.
std::string Escaped(const std::string& text) {
  return EscapeControl(text);
}

// A revision of 0 or less means that none is named, so the suffix is left out: ("BOLT", 3) gives
// "BOLT@3" and ("BOLT", 0) gives "BOLT".
std::string RevisionName(const std::string& partNumber, int revision) {
  return revision > 0 ? partNumber + "@" + std::to_string(revision) : partNumber;
}

// The reason is written only for a partial answer, so a reader tests "complete" first and then
// looks for "incomplete".
void Complete(ojson& out, const VORPdmWalkStatus& status) {
  out["complete"] = status.complete;
  if (!status.complete) out["incomplete"] = status.why;
}

// The note on stderr when an answer is not whole.
void Warn(const ToolSession& session, const VORPdmWalkStatus& status) {
  // Goes through the session to stderr, so the answer on stdout keeps its form. The JSON answers
  // carry the same fact through Complete.
  if (!status.complete) session.Fail("the answer is incomplete: " + status.why);
}

// Pads columns of text to a common width, two spaces apart.
void WriteColumns(const std::vector<std::vector<std::string>>& rows) {
  // Two passes: the first finds the widest cell of each column, the second writes. Rows may differ
  // in length, because the list of widths grows by one whenever a row reaches a new column.
  std::vector<std::size_t> width;
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (width.size() <= c) width.push_back(0);
      width[c] = std::max(width[c], row[c].size());
    }
  for (const auto& row : rows) {
    std::string line;
    // A cell of 2 characters in a column 5 wide gets 5 - 2 + 2 = 5 spaces, so the next column
    // starts at offset 7. The subtraction cannot go below zero, since the width is the maximum
    // over these same cells. The last cell of a row gets no padding.
    for (std::size_t c = 0; c < row.size(); ++c)
      line += c + 1 == row.size() ? row[c] : row[c] + std::string(width[c] - row[c].size() + 2, ' ');
    // An empty last cell would leave the padding of the cell before it at the end of the line.
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    std::cout << line << "\n";
  }
}

// Finds the item of ITEM or ITEM@REV; the exit code, 0 when found.
int ResolveRevision(VORPdmQueries& queries, const ToolSession& session, const std::string& text,
                    VORVaultItem& item, VORVaultRevision& revision) {
  std::string key, error;
  int number = 0;
  // Text that does not parse is a usage error; an item or revision that the vault cannot give is a
  // failure. RunStoredTree passes the difference on as its exit code.
  if (!VORPdmParseItemRevision(text, key, number, error)) {
    session.Fail(error);
    return kExitUsage;
  }
  HRESULT hr = queries.FindItem(key, item);
  // The revision is looked up only once the item is found. The test below is against S_OK and not
  // FAILED, so a success code other than S_OK also counts as not found.
  if (hr == S_OK) hr = queries.Revision(item, number, revision);
  if (hr != S_OK) {
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  return kExitOk;
}

} // namespace

namespace {

// A question to the vault: the session with the vault, no document opened
// (the arguments name vault items); answers the exit code.
int AskVault(const Options& options, int (*ask)(const Options&, ToolSession&)) {
  // The session reads these options until it ends, so they are a local copy declared before the
  // session: locals are destroyed in reverse order, and the copy outlives it.
  Options opening = options;
  opening.files.clear();
  ToolSession session;
  if (!StartPdmSession(session, opening)) return kExitFailed;
  int code = ask(options, session);
  // The session is finished even when the question failed. A failure here turns a good code into
  // kExitFailed, but an error code from the question itself is kept.
  if (!session.Finish() && code == kExitOk) code = kExitFailed;
  return code;
}

// Declared ahead because the commands below take the addresses of these functions before their
// bodies appear.
int VaultList(const Options& options, ToolSession& session);
int VaultShow(const Options& options, ToolSession& session);
int VaultLog(const Options& options, ToolSession& session);

} // namespace

int RunVaultList(const Options& options) {
  return AskVault(options, &VaultList);
}
int RunVaultShow(const Options& options) {
  return AskVault(options, &VaultShow);
}
int RunVaultLog(const Options& options) {
  return AskVault(options, &VaultLog);
}

namespace {

int VaultList(const Options& options, ToolSession& session) {
  // Current() is dereferenced without a test: AskVault calls this only after StartPdmSession has
  // succeeded.
  VORPdmQueries queries(*VORVault::Current());
  VORVaultItemQuery query;
  query.state = options.state;
  query.holder = options.holder;
  query.fileType = options.type;
  query.match = options.match;
  query.limit = options.limit;
  query.offset = options.offset;
  // Any other sort word, the empty one included, falls through to the part number.
  query.sort = options.sort == "time"    ? VORVaultItemQuery::ByLatestTime
               : options.sort == "state" ? VORVaultItemQuery::ByState
               : options.sort == "type"  ? VORVaultItemQuery::ByFileType
               : options.sort == "id"    ? VORVaultItemQuery::ById
                                         : VORVaultItemQuery::ByPartNumber;
  // The latest first, when sorted by time.
  query.descending = query.sort == VORVaultItemQuery::ByLatestTime;
  VORPdmItemPage page;
  if (FAILED(queries.ListItems(query, page))) {
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  if (options.format == OutputFormat::Json) {
    ojson out = JsonEnvelope();
    out["total"] = page.total;
    out["offset"] = options.offset;
    out["items"] = ojson::array();
    // Each entry starts from the common item fields, and the facts of the latest revision are
    // added to it. A latest revision of 0 stands for none, and its time is then written as an
    // empty string, not as a converted zero.
    for (const VORVaultItemSummary& s : page.items) {
      ojson item = VaultItemJson(s.item);
      item["latestRevision"] = s.latestRevision;
      item["latestTime"] = s.latestRevision ? UtcTime(s.latestTime) : std::string();
      item["latestAuthor"] = s.latestAuthor;
      item["latestFile"] = s.latestFile;
      out["items"].push_back(std::move(item));
    }
    WriteJson(std::cout, out);
    return kExitOk;
  }
  // The first row is the heading, so it takes part in the column widths like the data. Missing
  // values are shown as "-", which keeps every column filled.
  std::vector<std::vector<std::string>> rows{
      {"PART NUMBER", "TYPE", "STATE", "HOLDER", "REV", "TIME (UTC)", "FILE"}};
  for (const VORVaultItemSummary& s : page.items)
    rows.push_back({Escaped(s.item.partNumber), Escaped(s.item.fileType),
                    VORVaultStateName(s.item.state),
                    s.item.checkedOutBy.empty() ? "-" : Escaped(s.item.checkedOutBy),
                    s.latestRevision ? std::to_string(s.latestRevision) : "-",
                    s.latestRevision ? UtcTime(s.latestTime) : "-",
                    s.latestFile.empty() ? "-" : Escaped(s.latestFile)});
  WriteColumns(rows);
  // The first number is the size of this page and the second the total reported by the query, so a
  // limited list can end in "20 of 135 items". The singular follows the total, not the page.
  std::cout << page.items.size() << " of " << page.total << (page.total == 1 ? " item" : " items")
            << "\n";
  return kExitOk;
}

int VaultShow(const Options& options, ToolSession& session) {
  VORPdmQueries queries(*VORVault::Current());
  VORPdmItemDetail detail;
  // The item is named by the first argument. The list must not be empty here, and this function
  // does not check it.
  const std::string& key = options.files.front();
  HRESULT hr = queries.Item(key, detail);
  if (hr != S_OK) {
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  const VORVaultItem& item = detail.item;
  if (options.format == OutputFormat::Json) {
    ojson out = JsonEnvelope();
    // The item's fields are copied one by one to the top level of the answer, not nested under a
    // key. A field that has the same name as one in the envelope would replace it, so new names
    // must differ.
    const ojson fields = VaultItemJson(item);
    for (auto it = fields.begin(); it != fields.end(); ++it)
      out[it.key()] = it.value();
    out["checkedOutAt"] = item.checkedOutAt ? UtcTime(item.checkedOutAt) : std::string();
    out["files"] = ojson::array();
    for (const VORVaultWorkspaceFile& file : detail.files)
      out["files"].push_back(
          {{"file", ShownPath(file.path)}, {"path", file.path}, {"revision", file.revision}});
    out["revisions"] = ojson::array();
    // The previews are nested in their revision. The array is created with the revision, so a
    // revision without previews is written with an empty list.
    for (const VORPdmRevisionDetail& r : detail.revisions) {
      ojson revision = {{"revision", r.revision.number}, {"file", r.revision.fileName},
                        {"hash", r.revision.hash},       {"size", r.revision.size},
                        {"author", r.revision.author},   {"time", UtcTime(r.revision.createdAt)},
                        {"previews", ojson::array()}};
      for (const VORVaultPreview& p : r.previews)
        revision["previews"].push_back(
            {{"format", p.format}, {"sheet", p.sheet}, {"file", p.fileName}, {"hash", p.hash}});
      out["revisions"].push_back(std::move(revision));
    }
    WriteJson(std::cout, out);
    return kExitOk;
  }
  std::cout << Escaped(item.partNumber) << "  " << Escaped(item.fileType) << "  "
            << VORVaultStateName(item.state);
  // Holder and time are shown only while somebody has the item checked out, as in "by USER since
  // TIME UTC".
  if (!item.checkedOutBy.empty())
    std::cout << " by " << Escaped(item.checkedOutBy) << " since " << UtcTime(item.checkedOutAt)
              << " UTC";
  if (!item.uuid.empty()) std::cout << "  " << Escaped(item.uuid);
  std::cout << "\n  files\n";
  if (detail.files.empty()) std::cout << "    none\n";
  for (const VORVaultWorkspaceFile& file : detail.files)
    std::cout << "    " << Escaped(ShownPath(file.path)) << "  "
              << (file.revision ? "revision " + std::to_string(file.revision) : "no revision")
              << "\n";
  std::cout << "  revisions\n";
  if (detail.revisions.empty()) std::cout << "    none yet\n";
  for (const VORPdmRevisionDetail& r : detail.revisions) {
    // Only the first 12 characters of the hash are shown, enough to compare by eye; the JSON
    // answer has it whole. A shorter hash is printed as it is, since substr stops at the end.
    std::cout << "    " << r.revision.number << "  " << UtcTime(r.revision.createdAt) << " UTC  "
              << Escaped(r.revision.author) << "  " << Escaped(r.revision.fileName) << "  "
              << r.revision.size << " bytes  " << Escaped(r.revision.hash.substr(0, 12)) << "\n";
    for (const VORVaultPreview& p : r.previews)
      std::cout << "       preview  " << Escaped(p.format)
                << (p.sheet ? " sheet " + std::to_string(p.sheet) : std::string()) << "  "
                << Escaped(p.fileName) << "  " << Escaped(p.hash.substr(0, 12)) << "\n";
  }
  return kExitOk;
}

int VaultLog(const Options& options, ToolSession& session) {
  VORPdmQueries queries(*VORVault::Current());
  VORVaultOperationQuery query;
  query.since = options.since;
  query.user = options.user;
  query.limit = options.limit;
  const bool json = options.format == OutputFormat::Json;
  // Written as read: one operation at a time.
  std::optional<JsonObjectStream> stream;
  // The stream object exists only for JSON. The lambda below uses it without a test on the
  // optional, relying on the same json flag.
  if (json) {
    stream.emplace(std::cout);
    stream->Member("format", 1);
    stream->BeginArray("operations");
  }
  long long count = 0;
  VORPdmWalkStatus status;
  // The lambda writes each entry as it arrives and keeps none, so a long log needs no list in
  // memory. It returns S_OK from both branches to let the walk go on.
  HRESULT hr = queries.Log(
      query,
      [&](const VORPdmLogEntry& entry) {
        const VORVaultOperation& o = entry.operation;
        ++count;
        if (!json) {
          std::cout << UtcTime(o.time) << " UTC  " << Escaped(o.user) << "  " << o.operation
                    << "  " << Escaped(RevisionName(entry.partNumber, o.revision))
                    << (o.detail.empty() ? "" : "  " + Escaped(o.detail)) << "\n";
          return S_OK;
        }
        stream->Element({{"time", UtcTime(o.time)},
                         {"user", o.user},
                         {"operation", o.operation},
                         {"partNumber", entry.partNumber},
                         {"revision", o.revision},
                         {"detail", o.detail}});
        return S_OK;
      },
      status);
  // A failed query is recorded in the status before the JSON is closed, so the document itself
  // carries the reason.
  if (FAILED(hr)) status.Cut(queries.LastError());
  if (json) {
    // The array and the object are closed even after a failure, so that what was already streamed
    // still ends as one whole document. Completeness comes after the operations because it is
    // known only once the walk is over.
    stream->EndArray();
    stream->Member("complete", status.complete);
    if (!status.complete) stream->Member("incomplete", status.why);
    stream->End();
    // Pushes the answer out before an error message may follow on stderr.
    std::cout << std::flush;
  } else if (count == 0) {
    std::cout << "no operation\n";
  }
  if (FAILED(hr)) {
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  if (!json && !status.complete) std::cout << "(" << status.why << ")\n";
  return kExitOk;
}

} // namespace

namespace {

// The same record serves two walks. From the vault, parent and child are part numbers with
// revisions; from files, the partNumber fields hold paths, which is why they go through ShownPath
// and get other keys.
ojson UseJson(const VORPdmUse& use, bool fromVault) {
  ojson json;
  json["level"] = use.level;
  if (fromVault) {
    json["parent"] = use.parent.partNumber;
    json["parentRevision"] = use.link.parentRevision;
    json["parentType"] = use.parent.fileType;
  } else {
    json["parentFile"] = ShownPath(use.parent.partNumber);
  }
  json["linkBehavior"] = use.link.kind;
  json["instanceName"] = use.link.instanceName;
  json["quantity"] = use.link.quantity;
  if (!use.link.position.empty()) json["position"] = use.link.position;
  if (fromVault) {
    json["child"] = use.child.partNumber;
    json["childRevision"] = use.link.childRevision;
  } else {
    json["childFile"] = ShownPath(use.child.partNumber);
  }
  // Written only when true, so a missing key means no cycle.
  if (use.cycle) json["cycle"] = true;
  return json;
}

// Builds one line per use, indented by two spaces a level. At level 1, a parent ASM@2 using BOLT@3
// four times gives "  ASM@2  TYPE  KIND NAME x4 -> BOLT@3", where KIND is the link's kind and NAME
// its instance name, left out when empty.
std::string UseLine(const VORPdmUse& use, bool fromVault) {
  std::string line(static_cast<std::size_t>(use.level) * 2, ' ');
  line += fromVault ? Escaped(RevisionName(use.parent.partNumber, use.link.parentRevision)) + "  " +
                          Escaped(use.parent.fileType)
                    : Escaped(ShownPath(use.parent.partNumber));
  line += "  " + use.link.kind;
  if (!use.link.instanceName.empty()) line += " " + Escaped(use.link.instanceName);
  line += " x" + std::to_string(use.link.quantity) + " -> ";
  line += fromVault ? Escaped(RevisionName(use.child.partNumber, use.link.childRevision))
                    : Escaped(ShownPath(use.child.partNumber));
  if (use.cycle) line += "  (cycle)";
  return line;
}

} // namespace

int RunWhereUsed(const Options& options) {
  // Without --depth only the direct uses are asked for. A depth of 0 counts as an error only when
  // the user gave it.
  const int depth = options.depthGiven ? options.depth : 1;
  if (options.depthGiven && depth == 0) {
    PrintUsageError(options, "--depth: expected 1 or more levels (or --all)");
    return kExitUsage;
  }
  const bool json = options.format == OutputFormat::Json;
  const std::string& target = options.files.front();
  // The first argument is what to look for, the rest is where to look. At least one argument must
  // be present, since begin() + 1 on an empty list is undefined.
  std::vector<std::string> files(options.files.begin() + 1, options.files.end());
  if (options.vault.empty() && files.empty()) {
    PrintUsageError(options, "where-used: give --vault DIR, or the FILE and the documents to "
                             "search (where-used FILE DOCUMENT...)");
    return kExitUsage;
  }
  if (options.vault.empty() && options.allRevisions) {
    // The documents given are one state of the workspace: only the vault has revisions.
    PrintUsageError(options, "where-used: --revision all asks the vault's revisions: give "
                             "--vault DIR");
    return kExitUsage;
  }
  // The documents given are opened: they must be readable, and --modified
  // and --locked apply to them as to every command.
  // The session reads its options until it ends.
  Options opening = options;
  // Only the documents to search are opened. The target is left out because it may be a part
  // number and not a file.
  opening.files = files;
  ToolSession session;
  if (!session.Start(opening)) return kExitFailed;
  ojson out = JsonEnvelope();
  VORPdmWalkStatus status;
  std::vector<std::string> lines;
  // The vault and the documents are searched independently: with --vault and documents both parts
  // run, and the answer holds "uses" as well as "workspaceUses".
  if (!options.vault.empty()) {
    if (!session.HasVault()) {
      session.Fail("needs a vault folder: give it with --vault DIR");
      return kExitFailed;
    }
    VORPdmQueries queries(*VORVault::Current());
    VORVaultItem item;
    // Compared with S_OK, so an unknown item stops the command here and is not reported as used
    // nowhere.
    if (queries.FindItem(target, item) != S_OK) {
      session.Fail(queries.LastError());
      return kExitFailed;
    }
    out["item"] = VaultItemJson(item);
    out["revisions"] = options.allRevisions ? "all" : "latest";
    out["depth"] = depth;
    out["uses"] = ojson::array();
    lines.push_back(Escaped(item.partNumber) + "  " + Escaped(item.fileType) + "  used in (" +
                    (options.allRevisions ? "every revision" : "the latest revisions") + "):");
    VORPdmWhereUsedQuery query;
    query.itemId = item.id;
    query.depth = depth;
    query.allRevisions = options.allRevisions;
    // Remembers the length after the heading. If the walk adds no line, "nowhere" is put under the
    // heading. In JSON mode the lines are not printed, and an empty "uses" array says the same.
    std::size_t before = lines.size();
    HRESULT hr = queries.WhereUsed(
        query,
        [&](const VORPdmUse& use) {
          if (json)
            out["uses"].push_back(UseJson(use, true));
          else
            lines.push_back(UseLine(use, true));
          return S_OK;
        },
        status);
    if (FAILED(hr)) {
      session.Fail(queries.LastError());
      return kExitFailed;
    }
    if (lines.size() == before) lines.push_back("  nowhere");
  }
  if (!files.empty()) {
    VORUnicodeString real;
    // The resolved path is what the search compares with the session's documents. If it cannot be
    // resolved, the text is used as typed.
    std::string path = SUCCEEDED(VORGetRealPath(target, real)) ? real.str() : target;
    out["file"] = ShownPath(path);
    out["path"] = path;
    out["workspaceUses"] = ojson::array();
    lines.push_back(Escaped(ShownPath(path)) + "  used in the documents given:");
    std::size_t before = lines.size();
    std::string error;
    // Searches the documents the session has opened, so it runs after Start and needs no vault.
    // Its error comes back through the string, as there is no query object to ask.
    HRESULT hr = VORPdmWhereUsedInFiles(
        path, session.Paths(), depth,
        [&](const VORPdmUse& use) {
          if (json)
            out["workspaceUses"].push_back(UseJson(use, false));
          else
            lines.push_back(UseLine(use, false));
          return S_OK;
        },
        error);
    if (FAILED(hr)) {
      session.Fail(error);
      return kExitFailed;
    }
    if (lines.size() == before) lines.push_back("  nowhere");
  }
  if (json) {
    Complete(out, status);
    WriteJson(std::cout, out);
  } else {
    for (const std::string& line : lines)
      std::cout << line << "\n";
    Warn(session, status);
  }
  // Ending the session can still fail after the answer has been printed, and the exit code then
  // says so.
  return session.Finish() ? kExitOk : kExitFailed;
}

namespace {

// One side of a diff as the user gave it.
struct DiffSide {
  // Holds either a file path, or an item id with a revision number. RunDiff fills one of the two
  // forms for each side.
  VORPdmDocumentRef ref;
  std::string label;
};

} // namespace

int RunDiff(const Options& options) {
  // As diff does: 0 equal, 1 different, 2 trouble.
  constexpr int kTrouble = 2;
  const int depth = options.depthGiven ? options.depth : 1;
  if (options.depthGiven && depth == 0) {
    PrintUsageError(options, "--depth: expected 1 or more levels");
    return kTrouble;
  }
  Options opening = options;
  // The two sides are read by the diff itself, so the session opens no document for them.
  opening.files.clear();
  ToolSession session;
  if (!session.Start(opening)) return kTrouble;
  DiffSide sides[2];
  bool revisions = false;
  // Each side is resolved on its own, so a file can be compared with a stored revision. Two
  // arguments must be present.
  for (int k = 0; k < 2; ++k) {
    const std::string& text = options.files[k];
    VORFileStatus status;
    // An existing file wins over an item of the same name: with a file called BOLT@3 in the
    // folder, that file is compared, not revision 3 of BOLT. A directory does not count and is
    // tried as an item.
    if (SUCCEEDED(VORFileStat(text, &status)) && !status.isDirectory) {
      VORUnicodeString real;
      VORGetRealPath(text, real);
      sides[k].ref.file = real.str();
      sides[k].label = ShownPath(real.str());
      continue;
    }
    if (!session.HasVault()) {
      session.Fail(text + ": no such file (a revision ITEM@REV needs --vault DIR)");
      return kTrouble;
    }
    revisions = true;
    VORPdmQueries queries(*VORVault::Current());
    VORVaultItem item;
    VORVaultRevision revision;
    if (ResolveRevision(queries, session, text, item, revision) != kExitOk) return kTrouble;
    sides[k].ref.itemId = item.id;
    sides[k].ref.revision = revision.number;
    // The label carries the number that was found, so an argument without a revision still shows
    // which one was compared.
    sides[k].label = RevisionName(item.partNumber, revision.number);
  }
  VORPdmDiff diff;
  HRESULT hr;
  std::string error;
  // With a vault open, two plain files also go through the vault's diff. Without one, both sides
  // are files here, because the loop above returns for anything else.
  if (revisions || session.HasVault()) {
    VORPdmQueries queries(*VORVault::Current());
    hr = queries.Diff(sides[0].ref, sides[1].ref, depth, diff);
    // Copied now, since the query object is gone at the closing brace and the message is needed
    // after it.
    error = queries.LastError();
  } else {
    hr = VORPdmDiffFiles(sides[0].ref.file, sides[1].ref.file, depth, diff, error);
  }
  if (hr != S_OK) {
    session.Fail(error);
    return kTrouble;
  }
  const bool equal = diff.changes.empty();
  if (options.format == OutputFormat::Json) {
    ojson out = JsonEnvelope();
    out["a"] = sides[0].label;
    out["b"] = sides[1].label;
    out["depth"] = depth;
    out["equal"] = equal;
    Complete(out, diff.status);
    out["changes"] = ojson::array();
    for (const VORPdmChange& c : diff.changes)
      out["changes"].push_back({{"path", c.path},
                                {"change", c.what},
                                {"name", c.name},
                                {"before", c.before},
                                {"after", c.after}});
    WriteJson(std::cout, out);
  } else if (!equal) {
    std::cout << "--- " << Escaped(sides[0].label) << "\n+++ " << Escaped(sides[1].label) << "\n";
    for (const VORPdmChange& c : diff.changes) {
      // An addition has only a new value and a removal only an old one. Other changes show both,
      // with "(none)" for an empty side: before "" and after "5" gives "(none) -> 5".
      std::string line = c.path.empty() ? "" : Escaped(c.path) + ": ";
      line += c.what + "  " + Escaped(c.name);
      if (c.what == "added" || c.what == "link added")
        line += "  " + Escaped(c.after);
      else if (c.what == "removed" || c.what == "link removed")
        line += "  " + Escaped(c.before);
      else
        line += "  " + (c.before.empty() ? "(none)" : Escaped(c.before)) + " -> " +
                (c.after.empty() ? "(none)" : Escaped(c.after));
      std::cout << line << "\n";
    }
  }
  if (options.format != OutputFormat::Json) Warn(session, diff.status);
  // A session that does not end well gives 2, not 1, so that trouble is not taken for a
  // difference.
  if (!session.Finish()) return kTrouble;
  // Here kExitFailed is the code for "different"; every error path above returns kTrouble instead.
  return equal ? kExitOk : kExitFailed;
}

int OpenStoredRevision(const Options& options, Options& opening, ToolSession& session,
                       VORVaultItem& item, VORVaultRevision& revision) {
  // The copy goes into the caller's object because the session still reads it after this function
  // has returned. The argument is removed, as it names a stored revision and there is no file to
  // open.
  opening = options;
  opening.files.clear();
  if (!session.Start(opening)) return kExitFailed;
  if (!session.HasVault()) {
    session.Fail("a stored revision needs a vault folder: give it with --vault DIR");
    return kExitFailed;
  }
  // This query object lives only for the lookup. The caller makes its own for the walk, while the
  // session and its vault stay open.
  VORPdmQueries queries(*VORVault::Current());
  return ResolveRevision(queries, session, options.files.front(), item, revision);
}

bool NamesStoredRevision(const Options& options) {
  // Exactly one argument and a vault are required; in all other cases the arguments are taken as
  // files.
  if (options.vault.empty() || options.files.size() != 1) return false;
  const std::string& text = options.files.front();
  std::error_code ec;
  // A file on disk wins even if its name contains "@". The error_code form reports trouble with
  // the path as "not a file" and does not throw.
  if (std::filesystem::is_regular_file(text, ec)) return false;
  // A tree of a stored revision is asked with ITEM@REV; a bill of materials
  // also with ITEM alone (its latest revision).
  return options.command == "bom" || text.find('@') != std::string::npos;
}

int RunStoredTree(const Options& options) {
  if (options.format == OutputFormat::Dot) {
    PrintUsageError(options, "--format dot is for files; a stored revision is written as text or "
                             "json");
    return kExitUsage;
  }
  // The expose modes and --shared shape a walk of documents; a stored
  // revision is walked as the vault's rows give it.
  for (const auto& [given, name] : {std::pair{options.shared, "--shared"},
                                    std::pair{!options.components, "--components off"},
                                    std::pair{!options.sheets, "--sheets off"}})
    if (given) {
      // Refused with the option's name, so that the user does not get a tree that silently ignores
      // the option.
      PrintUsageError(options, std::string(name) + " is for files; a stored revision is walked "
                                                   "as the vault's rows give it");
      return kExitUsage;
    }
  // The session reads its options until it ends.
  Options opening;
  ToolSession session;
  VORVaultItem item;
  VORVaultRevision revision;
  // Any code other than 0 ends the command, and the error has already been reported by then.
  if (int code = OpenStoredRevision(options, opening, session, item, revision)) return code;
  VORPdmQueries queries(*VORVault::Current());
  const bool json = options.format == OutputFormat::Json;
  // The JSON nodes on the branch being walked; a node is attached to its
  // parent's edge once it is whole.
  std::vector<ojson> stack;
  // Runs parallel to the stack: edges[i] leads from stack[i-1] to stack[i]. The root has an empty
  // edge that is dropped, which keeps the two lists the same length.
  std::vector<ojson> edges;
  ojson roots = ojson::array();
  long long count = 0;
  bool tooMany = false;
  std::vector<bool> lastAt; // for the text's branch lines
  // Closes the open nodes until only "level" of them are left, attaching each to its parent. For
  // entries at levels 0, 1, 2, 1, the last one calls close(1): the level 2 node goes into its
  // parent, that parent into the root, and the root stays open. This relies on entries arriving
  // with each parent before its children.
  auto close = [&](std::size_t level) {
    while (stack.size() > level) {
      ojson node = std::move(stack.back());
      stack.pop_back();
      ojson edge = std::move(edges.back());
      edges.pop_back();
      if (stack.empty()) {
        roots.push_back(std::move(node));
      } else {
        edge["item"] = std::move(node);
        stack.back()["children"].push_back(std::move(edge));
      }
    }
  };
  VORPdmWalkStatus status;
  HRESULT hr = queries.Tree(
      item.id, revision.number, options.depth,
      [&](const VORPdmTreeEntry& e) -> HRESULT {
        // Counts before testing: with a limit of 100 the 101st entry stops the walk. E_FAIL is
        // only the means to stop it, and tooMany records the real cause.
        if (++count > options.maxItems) {
          tooMany = true;
          return E_FAIL;
        }
        if (json) {
          close(static_cast<std::size_t>(e.level));
          ojson node;
          node["partNumber"] = e.item.partNumber;
          node["revision"] = e.revision;
          node["fileType"] = e.item.fileType;
          // An id of 0 marks a child that the vault has no item for. It is described by the file
          // name stored in the link, with "inVault" set to false.
          if (e.item.id) {
            node["uuid"] = e.item.uuid;
            node["pdmState"] = e.item.state;
          } else {
            node["file"] = e.link.childFile;
            node["inVault"] = false;
          }
          if (e.cycle) node["cycle"] = true;
          if (e.depthLimited) node["depthLimited"] = true;
          node["children"] = ojson::array();
          ojson edge;
          // The root has no link above it, so its edge stays empty.
          if (e.level > 0) {
            edge["linkBehavior"] = e.link.kind;
            edge["instanceName"] = e.link.instanceName;
            edge["quantity"] = e.link.quantity;
            if (options.positions && !e.link.position.empty()) edge["position"] = e.link.position;
          }
          stack.push_back(std::move(node));
          edges.push_back(std::move(edge));
          return S_OK;
        }
        std::string line;
        // Cuts off the flags of deeper levels left by an earlier branch and makes room for this
        // one. Slot 0 belongs to the root and is not drawn.
        lastAt.resize(static_cast<std::size_t>(e.level) + 1);
        lastAt[e.level] = e.last;
        // An ancestor that was the last of its siblings leaves a blank column; otherwise its
        // vertical line goes on. The last child at level 2 below a level 1 entry that has later
        // siblings starts with "|   `-- ".
        for (int l = 1; l < e.level; ++l)
          line += lastAt[l] ? "    " : "|   ";
        if (e.level > 0) {
          line += e.last ? "`-- " : "|-- ";
          line += e.link.kind;
          if (!e.link.instanceName.empty()) line += " " + Escaped(e.link.instanceName);
          line += " x" + std::to_string(e.link.quantity);
          if (options.positions && !e.link.position.empty()) line += " @[" + e.link.position + "]";
          line += " -> ";
        }
        line += Escaped(e.item.id ? RevisionName(e.item.partNumber, e.revision) : e.link.childFile);
        line += "  " + Escaped(e.item.fileType);
        if (e.item.id)
          line += "  pdm:" + std::to_string(e.item.state);
        else
          line += "  (not in the vault)";
        if (e.cycle) line += "  (cycle)";
        if (e.depthLimited) line += "  (...)";
        // Text is printed while walking, so lines already shown stay on the terminal if the walk
        // stops later.
        std::cout << line << "\n";
        return S_OK;
      },
      status);
  // Tested before the general failure, because the walk was ended with E_FAIL and the query's own
  // message would not name the limit.
  if (tooMany) {
    // The nodes gathered so far are dropped. A minimal document marked incomplete is written in
    // their place, so that stdout still holds valid JSON.
    if (json) std::cout << "{\"format\": 1, \"roots\": [], \"complete\": false}\n";
    session.Fail("more than " + std::to_string(options.maxItems) +
                 " items: narrow the walk with --depth N, or raise --max-items");
    return kExitFailed;
  }
  if (FAILED(hr)) {
    if (json) std::cout << "{\"format\": 1, \"roots\": [], \"complete\": false}\n";
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  if (json) {
    // The last branch is still open after the walk. Closing down to level 0 moves it into roots,
    // and this must come before roots is moved into the answer.
    close(0);
    ojson out = JsonEnvelope();
    out["roots"] = std::move(roots);
    Complete(out, status);
    WriteJson(std::cout, out);
  } else {
    Warn(session, status);
  }
  return session.Finish() ? kExitOk : kExitFailed;
}
