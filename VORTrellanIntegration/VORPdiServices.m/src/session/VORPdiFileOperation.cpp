/*
 * Reads a JSON plan that replaces files, removes them or changes their access rights, checks it,
 * and carries it out on the disk and on the documents loaded in the session. Reading turns the
 * text into entries with resolved paths inside the plan's folder, or into one error that names the
 * field at fault. The run then goes through a fixed order: check, unload, change the files,
 * re-route the documents that point at them, save those documents. The preview shares the check
 * and the searches with the run, so both judge a plan alike.
 */
#include "VORPdiFileOperation.h"

#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORFrmEditor.h"
#include "VORJsonChecks.h"
#include "VORPdiEditorServices.h"
#include "VORPdiFileAttributesServices.h"
#include "VORPdiIsModifiedDocUnloadable.h"
#include "VORPdiUnloadDocuments.h"
#include "VORPdiUnloadReloadManager.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

// ---- plan files -----------------------------------------------------------------

namespace {

using json = nlohmann::json;

// Carries a refusal from any depth of the plan reader up to VORPdiReadFileOperationPlan, which
// catches it. It does not derive from std::exception, so the handler for JSON errors in ReadPlan
// lets it pass.
struct PlanError {
  std::string message;
};

// Does not return, so the code after a failed test can use the value as valid. The message reads
// like "files[0].move: missing"; the plan's path is put before it where it is caught.
[[noreturn]] void Refuse(const std::string& field, const std::string& problem) {
  throw PlanError{field + ": " + problem};
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The article is part of the text, so that it fits into "must be a string, not an integer".
const char* JsonKind(const json& value) {
  switch (value.type()) {
  case json::value_t::null:
    return "null";
  case json::value_t::boolean:
    return "a boolean";
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
    return "an integer";
  case json::value_t::number_float:
    return "a number";
  case json::value_t::string:
    return "a string";
  case json::value_t::array:
    return "an array";
  case json::value_t::object:
    return "an object";
  default:
    return "a value";
  }
}

// Refuses a misspelt field instead of ignoring it. An unknown "mov" in the third entry is reported
// as "files[2].mov"; at the top level, where field is empty, the key stands alone.
void OnlyKeys(const json& object, const std::string& field,
              std::initializer_list<const char*> keys) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool known = false;
    for (const char* key : keys)
      if (it.key() == key) known = true;
    if (!known) Refuse(field.empty() ? it.key() : field + "." + it.key(), "unknown field");
  }
}

// Both bounds belong to the range. A number such as 1.0 is refused, because the parser keeps it as
// a float.
int IntegerField(const json& entry, const std::string& field, const char* key, int low, int high) {
  if (!entry.contains(key)) Refuse(field + "." + key, "missing");
  const json& value = entry[key];
  if (!value.is_number_integer())
    Refuse(field + "." + key, std::string("must be an integer, not ") + JsonKind(value));
  // A number past the signed range is written as the file gives it, not as -1.
  long long number = value.is_number_unsigned() && value.get<unsigned long long>() > 0x7fffffffULL
                         ? static_cast<long long>(high) + 1
                         : value.get<long long>();
  // An unsigned value above 0x7fffffff has become high + 1 by now, so 4294967295 for a range of 0
  // to 3 is tested as 4 and refused. The message takes the number from the JSON value and so shows
  // what the file holds.
  if (number < low || number > high)
    Refuse(field + "." + key, value.dump() + " is not between " + std::to_string(low) + " and " +
                                  std::to_string(high));
  // Loses nothing, since the number lies between two int bounds here.
  return static_cast<int>(number);
}

std::string StringField(const json& entry, const std::string& field, const char* key,
                        bool allowEmpty) {
  if (!entry.contains(key)) Refuse(field + "." + key, "missing");
  const json& value = entry[key];
  if (!value.is_string())
    Refuse(field + "." + key, std::string("must be a string, not ") + JsonKind(value));
  std::string text = value.get<std::string>();
  if (!allowEmpty && text.empty()) Refuse(field + "." + key, "empty");
  // The paths go to system calls as C strings, which end at the first NUL, so such a text would
  // name another file than the one checked.
  if (text.find('\0') != std::string::npos) Refuse(field + "." + key, "holds a NUL character");
  return text;
}

// True when inner lies strictly inside folder (both normalised and absolute).
bool IsInside(const fs::path& inner, const fs::path& folder) {
  // Compares whole path components, not characters, so "/plans/ab/x" does not count as inside
  // "/plans/a".
  auto i = inner.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++i) {
    if (f->empty()) continue; // a trailing separator
    if (i == inner.end() || *i != *f) return false;
  }
  // Something must be left of inner after the folder's components; the folder is not inside
  // itself.
  return i != inner.end();
}

// The real path of a plan path: relative to the folder, with ".." and the
// symbolic links of what exists resolved. Refused when it leaves the folder.
fs::path Resolve(const fs::path& folder, const std::string& text, const std::string& field) {
  fs::path given(text);
  // An absolute path is accepted, but it has to pass the same test of lying in the folder as a
  // relative one.
  fs::path joined = given.is_absolute() ? given : folder / given;
  std::error_code ec;
  // The weak form lets the end of the path be missing, as a destination may be: the part that
  // exists is resolved on disk, the rest only by its text.
  fs::path real = fs::weakly_canonical(joined, ec);
  if (ec) Refuse(field, Quoted(text) + " cannot be resolved: " + ec.message());
  // Drops trailing separators, so that the folder is recognised however its path is written, for
  // example by a plan path of ".".
  auto bare = [](const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
      text.pop_back();
    return text;
  };
  // Tested before IsInside, which would refuse the folder as well but with a message saying that
  // it leads out of itself.
  if (bare(real) == bare(folder)) Refuse(field, Quoted(text) + " is the plan's folder, not a file");
  if (!IsInside(real, folder))
    Refuse(field, Quoted(text) + " leads out of the plan's folder " + Quoted(folder.string()));
  return real;
}

// Plans are flat: an object of entries, each an object of plain values.
constexpr int kMaxPlanDepth = 64;

// Follows a JSON text's nesting, refusing what no plan needs; reads nothing
// else.
struct NestingCheck {
  // Raised and lowered by the parser's start and end events; it is 0 outside the root value.
  int open = 0; // objects and arrays around the value being read
  bool Open() {
    // Tested before counting, so 64 levels pass and the 65th is refused. A valid plan needs three:
    // the root object, the files array and an entry.
    if (open >= kMaxPlanDepth)
      Refuse("(file)", "nested deeper than " + std::to_string(kMaxPlanDepth) + " levels");
    ++open;
    return true;
  }
  bool Close() {
    --open;
    return true;
  }
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(json::number_integer_t) { return true; }
  bool number_unsigned(json::number_unsigned_t) { return true; }
  bool number_float(json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(); }
  bool key(std::string&) { return true; }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false; // the parse below reports it
  }
};

// Parses the plan's JSON, refusing nesting that no plan needs. Two passes,
// each linear in the text: the nesting first, so that the parse does not go
// deep, then the values.
json ParseStrictly(const std::string& content) {
  NestingCheck nesting;
  // The result is not needed: on a syntax error this pass just stops, and the parse of the same
  // text below throws the error to report. A refusal for depth leaves from here as a PlanError.
  json::sax_parse(content, &nesting);
  return json::parse(content);
}

// What a plan file is on disk: the same file under two names (symbolic or
// hard links) has one identity. A missing file is known by its path.
struct FileFacts {
  bool exists = false;
  // Device and inode number for a file that is there, otherwise its path. The prefixes "file:" and
  // "path:" keep the two kinds from ever being equal.
  std::string identity;
  std::string kindProblem; // "is a folder", "is not a regular file"
  nlink_t links = 1;
};

FileFacts FactsOf(const fs::path& real) {
  FileFacts facts;
  facts.identity = "path:" + real.string();
  struct stat info {};
  // lstat does not follow a link at the end of the path. Resolve leaves a link whose target is
  // missing as it is, and such a link is then found here to be no regular file.
  if (::lstat(real.c_str(), &info) != 0) return facts;
  facts.exists = true;
  facts.identity = "file:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  facts.links = info.st_nlink;
  if (S_ISDIR(info.st_mode))
    facts.kindProblem = "is a folder";
  else if (!S_ISREG(info.st_mode))
    facts.kindProblem = "is not a regular file";
  return facts;
}

// Lets ".PDF" and ".pdf" count as the same kind of file.
std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Adds the entries to the plan as they pass, so a refusal in the third leaves two behind; the
// caller has to empty the plan when this throws. The first problem found ends the reading.
void ReadPlan(const std::string& content, const fs::path& folder, VORPdiFileOperationPlan& plan) {
  json root;
  try {
    root = ParseStrictly(content);
  } catch (const json::exception& e) {
    // The parser's own tag ("[json.exception...] ") says nothing to the user.
    std::string what = e.what();
    // Cuts off everything up to and including the first "] ", and keeps the whole text when there
    // is none.
    std::size_t tag = what.find("] ");
    Refuse("(file)", "not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
  }
  if (!root.is_object()) Refuse("(file)", std::string("must be an object, not ") + JsonKind(root));
  std::string duplicate;
  // The parsed object holds one value for each key, so a repeated field can no longer be seen in
  // root and has to be looked for in the text.
  if (VORFindDuplicateJsonKey(content, duplicate)) Refuse(duplicate, "duplicate field");
  OnlyKeys(root, "", {"format", "files"});
  if (!root.contains("format")) Refuse("format", "missing");
  if (!root["format"].is_number_integer() || root["format"] != 1) Refuse("format", "must be 1");
  if (!root.contains("files")) Refuse("files", "missing");
  const json& files = root["files"];
  if (!files.is_array()) Refuse("files", std::string("must be an array, not ") + JsonKind(files));

  std::map<std::string, std::string> seen;                    // file identity -> field
  std::vector<std::pair<std::string, std::string>> revisions; // identity, field
  // Each file is named once, as a path or a destination.
  auto claim = [&seen](const FileFacts& facts, const std::string& field) {
    // emplace leaves an earlier entry in place, so previous gives the field that named the file
    // first, which the message quotes.
    auto [previous, added] = seen.emplace(facts.identity, field);
    if (!added) Refuse(field, "names the file of " + previous->second + " again");
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string field = "files[" + std::to_string(i) + "]";
    const json& entry = files[i];
    if (!entry.is_object()) Refuse(field, std::string("must be an object, not ") + JsonKind(entry));
    OnlyKeys(entry, field, {"path", "uuid", "move", "access", "revision", "destination"});
    VORPdiFileOperationEntry read;
    std::string pathText = StringField(entry, field, "path", false);
    fs::path path = Resolve(folder, pathText, field + ".path");
    read.path = path.string();
    read.uuid = StringField(entry, field, "uuid", true);
    read.move = IntegerField(entry, field, "move", 0, 3);
    read.access = IntegerField(entry, field, "access", 0, 2);
    FileFacts pathFacts = FactsOf(path);
    if (!pathFacts.kindProblem.empty())
      Refuse(field + ".path", Quoted(pathText) + " " + pathFacts.kindProblem);
    // Claimed by identity rather than by text, so two hard links to one file are refused as the
    // same file.
    claim(pathFacts, field + ".path");
    // Every name of a file shares its mode: changing it in place through a
    // hard link changes it under names outside the plan's folder too. (A new
    // revision is a new file, with one name.)
    if (read.access != VORPdiUnloadReloadManager::AccessNone && pathFacts.links > 1 &&
        read.move == VORPdiUnloadReloadManager::MoveNone)
      Refuse(field + ".access", Quoted(pathText) + " has " + std::to_string(pathFacts.links) +
                                    " hard links; its access rights cannot change under one name");

    // Fields that would have no effect are refused, not ignored, so a wrong move number does not
    // pass unnoticed beside a revision.
    if (read.move != VORPdiUnloadReloadManager::MoveReplaced) {
      if (entry.contains("revision")) Refuse(field + ".revision", "only for move 1");
      if (entry.contains("destination")) Refuse(field + ".destination", "only for move 1");
    } else {
      std::string revisionText = StringField(entry, field, "revision", false);
      fs::path revision = Resolve(folder, revisionText, field + ".revision");
      FileFacts revisionFacts = FactsOf(revision);
      if (!revisionFacts.exists)
        Refuse(field + ".revision", Quoted(revision.string()) + " is not an existing file");
      if (!revisionFacts.kindProblem.empty())
        Refuse(field + ".revision", Quoted(revisionText) + " " + revisionFacts.kindProblem);
      if (LowerExtension(revision) != LowerExtension(path))
        Refuse(field + ".revision", "a " + path.extension().string() +
                                        " file cannot be replaced by a " +
                                        revision.extension().string() + " file");
      // Kept aside instead of claimed, because an entry further down may still name this file as
      // its path. Two entries may share a revision.
      revisions.emplace_back(revisionFacts.identity, field + ".revision");
      read.revision = revision.string();
      if (entry.contains("destination")) {
        std::string destinationText = StringField(entry, field, "destination", false);
        // The documents re-routed to it would name it and could not be read.
        if (VORHoldsControlCharacter(destinationText))
          Refuse(field + ".destination", "holds a control character");
        fs::path destination = Resolve(folder, destinationText, field + ".destination");
        FileFacts destinationFacts = FactsOf(destination);
        if (!destinationFacts.kindProblem.empty())
          Refuse(field + ".destination",
                 Quoted(destinationText) + " " + destinationFacts.kindProblem);
        std::error_code ec;
        if (!fs::is_directory(destination.parent_path(), ec))
          Refuse(field + ".destination", Quoted(destinationText) + ": its folder does not exist");
        // The new revision goes over no other file, unless it is there already
        // (an operation carried out again).
        if (destinationFacts.exists && destination != path) {
          // A file that cannot be read counts as different. The entry's own path is left out of
          // this test, since replacing that file is what the move is for.
          std::string there, revisionContent;
          if (FAILED(VORReadFile(destination.string(), there)) ||
              FAILED(VORReadFile(revision.string(), revisionContent)) || there != revisionContent)
            Refuse(field + ".destination",
                   Quoted(destinationText) + " already exists and differs from the revision");
        }
        if (LowerExtension(destination) != LowerExtension(path))
          Refuse(field + ".destination", "a " + path.extension().string() +
                                             " file cannot move to a " +
                                             destination.extension().string() + " file");
        if (destination == revision) Refuse(field + ".destination", "is the revision file itself");
        // A destination equal to the path is treated as if it were not given. Claiming it would
        // fail, as the path has already claimed that file.
        if (destination != path) {
          claim(destinationFacts, field + ".destination");
          read.destination = destination.string();
        }
      }
    }
    plan.entries.push_back(std::move(read));
  }
  // Runs after the loop, when the paths and destinations of all entries are known. Without it a
  // plan could remove or overwrite a file that another entry still has to copy from.
  for (const auto& [identity, field] : revisions) {
    auto named = seen.find(identity);
    if (named != seen.end())
      Refuse(field, "names the file of " + named->second +
                        "; a revision is a file the plan "
                        "leaves alone");
  }
}

} // namespace

// On failure the plan is empty and the error reads as plan path, field and problem, for example
// "p.json: files[0].uuid: missing". Nothing is changed on disk.
HRESULT VORPdiReadFileOperationPlan(const VORUnicodeString& planPath, VORPdiFileOperationPlan& plan,
                                    std::string& error) {
  plan = VORPdiFileOperationPlan();
  error.clear();
  std::string content, problem;
  if (planPath.IsEmpty()) {
    error = ": (file): no plan file named";
    return E_FAIL;
  }
  if (FAILED(VORReadFile(planPath, content, problem))) {
    error = planPath.str() + ": (file): " + VORFileProblem(planPath, problem);
    return E_FAIL;
  }
  std::error_code ec;
  // Resolved through symbolic links because Resolve compares real paths with it; with an
  // unresolved folder, files inside it would seem to lie elsewhere.
  fs::path folder = fs::weakly_canonical(fs::absolute(planPath.str(), ec).parent_path(), ec);
  if (ec) {
    error = planPath.str() + ": (file): its folder cannot be resolved";
    return E_FAIL;
  }
  try {
    ReadPlan(content, folder, plan);
  } catch (const PlanError& e) {
    plan = VORPdiFileOperationPlan();
    error = planPath.str() + ": " + e.message;
    return E_FAIL;
  }
  // Set last, on success only. VORPdiCheckFileOperation takes an empty folder to mean that there
  // is no folder to keep the saved documents in.
  plan.folder = folder.string();
  return S_OK;
}

// ---- the operation ---------------------------------------------------------------

namespace {

// Gives -1 when there is no document or its status cannot be read.
int DirtyStatusOf(VORDocument* document) {
  VOROmbDocDirtyStatus status = VOROmbDocNotModified;
  if (!document || FAILED(VORGetDocumentDirtyStatus(*document, status))) return -1;
  return static_cast<int>(status);
}

VORDocument* LoadedDocument(const VORUnicodeString& path) {
  VORDocument* document = nullptr;
  VORDocumentServices::GetDocumentInSession(path, document);
  return document;
}

// Returns handles instead of plain pointers, because the caller asks these documents for IsNull
// and StorageName after a step that may have unloaded them.
std::vector<VORVar<VORDocument>> SessionDocuments() {
  std::vector<VORVar<VORDocument>> documents;
  if (VORSession* session = VORSession::GetPtrSession())
    for (VORDocument* document : session->GetListOfDocuments())
      documents.emplace_back(document);
  return documents;
}

// Locate counts from 1, so a result above 0 means that the path is among the pointed files.
bool PointsAt(VORDocument* document, const VORUnicodeString& path) {
  return document && !document->IsNull() && document->PointedFileNames().Locate(path) > 0;
}

// The loaded documents other than the replaced ones that point at each
// replaced file.
std::vector<VORPdiReroutedDocument> PointingDocuments(const VORPdiFileOperationPlan& plan,
                                                      std::vector<VORVar<VORDocument>>* held) {
  // Holds one record for each pair of document and replaced file, so a document that points at two
  // replaced files appears twice.
  std::vector<VORPdiReroutedDocument> found;
  VORSession* session = VORSession::GetPtrSession();
  if (!session) return found;
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move != VORPdiUnloadReloadManager::MoveReplaced) continue;
    for (VORDocument* document : session->GetListOfDocuments()) {
      // A replaced document that points at itself is left out, as it is unloaded and not
      // re-routed.
      if (document->StorageName() == entry.path || !PointsAt(document, entry.path)) continue;
      VORPdiReroutedDocument rerouted;
      rerouted.document = document->StorageName();
      rerouted.from = entry.path;
      rerouted.to = entry.FinalPath();
      rerouted.dirtyBefore = DirtyStatusOf(document);
      found.push_back(rerouted);
      // Filled in step with found: the run reads the document of record i from position i of this
      // list.
      if (held) held->emplace_back(document);
    }
  }
  return found;
}

// Gathers errors from three places: the log of the unload manager, its statuses for the documents
// of the bunch, and the messages of the session's reporter. The run calls it after a failed unload
// and at its end.
void CollectErrors(VORPdiFileOperationReport& report) {
  VORPdiUnloadReloadManager::GetLoggedErrors(report.errorPaths, report.errorReasons,
                                             report.errorCases);
  VORListPtrVORDocument documents;
  VORRawCollint statuses;
  if (SUCCEEDED(VORPdiUnloadReloadManager::GetError(documents, statuses))) {
    // A null document is added as an empty name, so that names and statuses keep the same
    // positions.
    for (VORDocument* document : documents)
      report.bunchDocuments.push_back(document ? document->StorageName() : VORUnicodeString());
    report.bunchStatuses = statuses;
  }
  VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
  if (!reporter) return;
  VORListValVORBaseUnknown_var infos;
  reporter->GetInfoList(infos);
  for (const VORBaseUnknown_var& handle : infos) {
    VORIReporterInfo_var info(handle.get());
    VORError* error = info ? info->GetError() : nullptr;
    if (!error) continue;
    std::string line;
    if (auto* document = dynamic_cast<VORDocument*>(info->GetObject()))
      line = VORGetFileName(document->DisplayName()).str() + ": ";
    report.reporterMessages.push_back(line + error->GetNLSMessage().str());
  }
}

// Describes a change without making it. The preview uses it as it is; the code that changes files
// then sets done or error.
VORPdiFileChange Change(const char* kind, const VORUnicodeString& path,
                        const VORUnicodeString& from = VORUnicodeString()) {
  VORPdiFileChange change;
  change.kind = kind;
  change.path = path;
  change.from = from;
  return change;
}

// An editor together with the name of its document, taken while it was open. The name is copied
// because it is needed for the report once the editor has closed.
struct EditorSnapshot {
  VORFrmEditor_var editor;
  VORUnicodeString document;
};

// Closed editors are left out, so one of these found closed later has closed since the snapshot.
std::vector<EditorSnapshot> Editors() {
  std::vector<EditorSnapshot> editors;
  for (VORFrmEditor* editor : VORFrmEditor::GetAllEditors())
    if (editor && !editor->IsClosed())
      editors.push_back({VORFrmEditor_var(editor), editor->GetDocument()
                                                       ? editor->GetDocument()->StorageName()
                                                       : VORUnicodeString()});
  return editors;
}

// Empty when path is still the file the plan named: not a symbolic link, a
// regular file when it exists, and reached through no folder that has become
// a symbolic link since. Else the problem.
std::string MovedSinceThePlan(const VORUnicodeString& path, bool mustExist) {
  // Called just before each file is touched. Unloading runs between the reading of the plan and
  // this moment, and the disk can change in that time.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // Only ENOENT means that the file is not there. Another failure, such as a folder that may not
    // be searched, is a problem even where the file may be missing.
    if (errno != ENOENT) return path.str() + ": cannot be examined: " + std::strerror(errno);
    if (mustExist) return path.str() + ": does not exist";
  } else if (S_ISLNK(info.st_mode)) {
    return path.str() + ": is a symbolic link";
  } else if (S_ISDIR(info.st_mode)) {
    return path.str() + ": is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    return path.str() + ": is not a regular file";
  }
  std::error_code ec;
  // The plan's paths were fully resolved when read, so resolving one again must give the same
  // text. If /plan/sub has become a link to /other, /plan/sub/a now resolves to /other/a and is
  // refused.
  fs::path real = fs::weakly_canonical(path.str(), ec);
  if (ec || real != fs::path(path.str()).lexically_normal())
    return path.str() + ": is no longer where the plan found it (a folder on its way has changed)";
  return "";
}

// The loaded documents whose own file stays and that point at a file the plan
// removes, in the order of the session and of their pointed files.
std::vector<VORPdiNeededFile> NeedersOfLeavingFiles(const VORPdiFileOperationPlan& plan) {
  using M = VORPdiUnloadReloadManager;
  std::vector<VORPdiNeededFile> found;
  std::set<std::string> leaving;
  for (const VORPdiFileOperationEntry& entry : plan.entries)
    if (entry.move == M::MoveLeaving || entry.move == M::MoveLeavingClosed)
      leaving.insert(entry.path.str());
  VORSession* session = VORSession::GetPtrSession();
  // With nothing to remove, the documents of the session need not be searched.
  if (leaving.empty() || !session) return found;
  for (VORDocument* document : session->GetListOfDocuments()) {
    // A document whose own file is removed does not count as needing the others, since it goes as
    // well.
    if (!document || document->IsNull() || leaving.count(document->StorageName().str())) continue;
    for (const VORUnicodeString& pointed : document->PointedFileNames())
      if (leaving.count(pointed.str())) found.push_back({document->StorageName(), pointed});
  }
  return found;
}

// Only the text of the path is normalised; the folder is used as given, already resolved by the
// plan reader.
bool Inside(const VORUnicodeString& path, const VORUnicodeString& folder) {
  return IsInside(fs::path(path.str()).lexically_normal(), fs::path(folder.str()));
}

} // namespace

// Decides before anything is changed, for the run and the preview alike. It looks for unsaved
// edits in files to be removed, for loaded documents at a destination, and for documents to be
// saved outside the plan's folder. The force option lifts the first test only.
HRESULT VORPdiCheckFileOperation(const VORPdiFileOperationPlan& plan,
                                 const VORPdiFileOperationOptions& options, std::string& error) {
  using M = VORPdiUnloadReloadManager;
  error.clear();
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (options.force || (entry.move != M::MoveLeaving && entry.move != M::MoveLeavingClosed))
      continue;
    // A file without a loaded document has no edits to lose, so it passes.
    VORDocument* document = LoadedDocument(entry.path);
    if (document && DirtyStatusOf(document) != VOROmbDocNotModified) {
      error = entry.path.str() +
              ": its document holds unsaved edits that would be lost with the file (save them, "
              "or force)";
      return E_FAIL;
    }
  }
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move != VORPdiUnloadReloadManager::MoveReplaced || entry.destination.IsEmpty())
      continue;
    if (LoadedDocument(entry.destination)) {
      error = "destination " + entry.destination.str() +
              ": is the file of a loaded document; the new revision cannot go over it";
      return E_FAIL;
    }
  }
  // Documents whose link keeps its path are passed over, because the run saves a pointing document
  // only when from and to differ.
  if (!plan.folder.IsEmpty())
    for (const VORPdiReroutedDocument& pointing : PointingDocuments(plan, nullptr))
      if (pointing.from != pointing.to && !Inside(pointing.document, plan.folder)) {
        error = pointing.document.str() + ": points at " + pointing.from.str() +
                " and would be saved, but lies outside the plan's folder";
        return E_FAIL;
      }
  return S_OK;
}

// Goes over the entries three times: copies first, then removals, then access rights. The rights
// come last so that they are set on the new revision and not on the file it replaces. A change
// that fails is recorded with its error and the others still go on.
void VORPdiChangeFilesOfOperation(const VORPdiFileOperationPlan& plan,
                                  VORPdiFileOperationReport& report) {
  using M = VORPdiUnloadReloadManager;
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move != M::MoveReplaced) continue;
    VORPdiFileChange change = Change("copy", entry.FinalPath(), entry.revision);
    std::string content;
    std::string moved = MovedSinceThePlan(entry.revision, true);
    // The final path may be missing, as a new destination usually is, while the revision has to be
    // there to be read.
    if (moved.empty()) moved = MovedSinceThePlan(entry.FinalPath(), false);
    // The errors of the file layer say which file and why.
    if (!moved.empty())
      change.error = moved;
    else if (SUCCEEDED(VORReadFile(entry.revision, content, change.error)) &&
             SUCCEEDED(VORWriteFileAtomic(entry.FinalPath(), content, change.error)))
      change.done = true;
    report.fileChanges.push_back(change);
  }
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move != M::MoveLeaving && entry.move != M::MoveLeavingClosed) continue;
    VORPdiFileChange change = Change("remove", entry.path);
    std::error_code ec;
    // A missing file passes this test; fs::remove then returns false without an error code, and
    // the change is reported as "does not exist".
    std::string moved = MovedSinceThePlan(entry.path, false);
    if (!moved.empty())
      change.error = moved;
    else if (fs::remove(entry.path.str(), ec))
      change.done = true;
    else
      change.error =
          entry.path.str() + (ec ? ": cannot be removed: " + ec.message() : ": does not exist");
    report.fileChanges.push_back(change);
  }
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    // A removed file has no rights left to set, whatever its entry asks for.
    if (entry.access == M::AccessNone || entry.move == M::MoveLeaving ||
        entry.move == M::MoveLeavingClosed)
      continue;
    bool readOnly = entry.access == M::AccessReadOnly;
    VORPdiFileChange change = Change(readOnly ? "read-only" : "writable", entry.FinalPath());
    std::string moved = MovedSinceThePlan(entry.FinalPath(), false);
    struct stat info {};
    // Counted again because a hard link can have been added since the plan was read. A replaced
    // file is passed over, as the copy has written a new file there.
    if (moved.empty() && entry.move == M::MoveNone && ::stat(entry.path.c_str(), &info) == 0 &&
        info.st_nlink > 1)
      moved = entry.path.str() + ": has " + std::to_string(info.st_nlink) +
              " hard links; its access rights cannot change under one name";
    if (!moved.empty()) {
      change.error = moved;
      report.fileChanges.push_back(change);
      continue;
    }
    HRESULT hr = readOnly ? VORPdiFileAttributesServices::SetReadOnly(entry.FinalPath())
                          : VORPdiFileAttributesServices::UnSetReadOnly(entry.FinalPath());
    if (SUCCEEDED(hr))
      change.done = true;
    else
      change.error = entry.FinalPath().str() + ": its read-only attribute cannot be changed";
    report.fileChanges.push_back(change);
  }
}

// Fills the report as it goes, so that it shows how far a failed run came. What is already changed
// on disk is not undone by a later failure.
HRESULT VORPdiRunFileOperation(const VORPdiFileOperationPlan& plan,
                               const VORPdiFileOperationOptions& options,
                               VORPdiFileOperationReport& report) {
  using M = VORPdiUnloadReloadManager;
  report = VORPdiFileOperationReport();
  // Fails with an empty refused text, which tells a missing session from a refusal by the check
  // below.
  if (!VORSession::GetPtrSession()) return E_FAIL;
  if (FAILED(VORPdiCheckFileOperation(plan, options, report.refused))) return E_FAIL;

  // One position in paths, uuids, moves and rights stands for one entry, so each loop turn appends
  // to all four.
  VORListValVORUnicodeString paths, uuids, destinations;
  VORRawCollint moves, rights;
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    paths.Append(entry.path);
    uuids.Append(entry.uuid);
    moves.Append(entry.move);
    rights.Append(entry.access);
    // Holds the replaced files only, in their order: for the moves 1, 0, 1 the other lists have
    // three items and this one has two.
    if (entry.move == M::MoveReplaced) destinations.Append(entry.FinalPath());
  }

  // Searched before the unload, while the documents that point at the leaving files are still
  // loaded and can be asked.
  report.neededLeaving = NeedersOfLeavingFiles(plan);

  // Step 1.
  std::vector<VORVar<VORDocument>> before = SessionDocuments();
  // Taken before StoreAndUnload so that what it closed can be told afterwards by comparing.
  std::vector<EditorSnapshot> editorsBefore = Editors();
  M::SetDocEnv(options.useFileEnvironment);
  report.storeResult =
      M::StoreAndUnload(paths, uuids, moves, rights, options.force, &destinations, options.bunch);
  // The handles still reach the document objects; IsNull tells which of them were unloaded by the
  // call.
  for (const VORVar<VORDocument>& document : before)
    if (document->IsNull()) report.unloaded.push_back(document->StorageName());
  for (const EditorSnapshot& snapshot : editorsBefore)
    if (snapshot.editor->IsClosed()) report.editorsClosed.push_back(snapshot.document);
  if (FAILED(report.storeResult)) {
    // Nothing on disk changes: the plan is dropped rather than left for a
    // later re-route.
    M::EmptyAll();
    CollectErrors(report);
    return E_FAIL;
  }

  // Step 2.
  if (options.changeFiles)
    options.changeFiles(plan, report);
  else
    VORPdiChangeFilesOfOperation(plan, report);
  // Says that the step was run, not that it succeeded; each change carries its own result.
  report.filesChanged = true;

  // Step 3.
  std::vector<VORVar<VORDocument>> pointing;
  // Searched only now, so that documents unloaded in step 1 are left out and dirtyBefore is the
  // state just before the re-route.
  report.rerouted = PointingDocuments(plan, &pointing);
  std::vector<VORVar<VORDocument>> beforeReroute = SessionDocuments();
  std::vector<EditorSnapshot> editorsBeforeReroute = Editors();
  report.rerouteResult = M::RerouteAndAccess(report.pathsToRestore, options.transactionsFlag);
  for (const VORVar<VORDocument>& document : beforeReroute)
    if (document->IsNull()) report.unloadedLeaving.push_back(document->StorageName());
  for (std::size_t i = 0; i < report.rerouted.size(); ++i) {
    VORPdiReroutedDocument& rerouted = report.rerouted[i];
    VORDocument* document = pointing[i].get();
    // A document that the re-route unloaded keeps the name and status recorded before it.
    if (document->IsNull()) continue;
    rerouted.document = document->StorageName();
    // Re-routed means that the new path is pointed at and the old one no longer. When the revision
    // keeps the old path the two are equal, and the link only has to be there.
    rerouted.rerouted = PointsAt(document, rerouted.to) &&
                        (rerouted.from == rerouted.to || !PointsAt(document, rerouted.from));
    rerouted.dirtyAfter = DirtyStatusOf(document);
  }
  // Editors are compared by address. The earlier snapshot still holds its editors, so a new one
  // cannot appear at the address of one that has closed.
  for (const EditorSnapshot& snapshot : Editors()) {
    bool known = false;
    for (const EditorSnapshot& old : editorsBeforeReroute)
      if (old.editor.get() == snapshot.editor.get()) known = true;
    if (!known) report.editorsReopened.push_back(snapshot.document);
  }

  // Step 4: the files agree with the links of the session.
  bool saveFailed = false;
  // Lets a document that points at several replaced files be written once instead of once for each
  // link.
  std::set<VORDocument*> saved;
  for (std::size_t i = 0; i < report.rerouted.size(); ++i) {
    VORPdiReroutedDocument& rerouted = report.rerouted[i];
    VORDocument* document = pointing[i].get();
    // A link whose path did not change leaves nothing to write, so the document's file is left
    // alone.
    if (!rerouted.rerouted || rerouted.from == rerouted.to || document->IsNull()) continue;
    if (!saved.insert(document).second) {
      rerouted.saved = true;
      continue;
    }
    // Saved under its own name, so only the links in the file change and not its place.
    if (SUCCEEDED(VORDocumentServices::SaveAs(document, document->StorageName(), VORUnicodeString(),
                                              0))) {
      rerouted.saved = true;
    } else {
      rerouted.saveError = VORDocumentServices::GetLastError().str();
      saveFailed = true;
    }
  }
  // A document met twice (it pointed at two replaced files) was saved once.
  for (std::size_t i = 0; i < report.rerouted.size(); ++i)
    if (saved.count(pointing[i].get()) && report.rerouted[i].rerouted &&
        report.rerouted[i].from != report.rerouted[i].to && report.rerouted[i].saveError.empty())
      report.rerouted[i].saved = true;

  CollectErrors(report);
  // Tested against the disk after the changes, so a needed file whose removal failed is not listed
  // as missing.
  for (const VORPdiNeededFile& needed : report.neededLeaving)
    if (!VORFileExists(needed.path)) report.missing.push_back(needed);
  bool changeFailed = false;
  for (const VORPdiFileChange& change : report.fileChanges)
    if (!change.done) changeFailed = true;
  // Any single failure makes the whole run fail; the report tells which part it was.
  if (FAILED(report.rerouteResult) || changeFailed || saveFailed) return E_FAIL;
  return S_OK;
}

// Calls neither the unload nor the re-route nor the file changes, but gathers what they would work
// on with the same helpers as the run. A refusal by the check ends it with the reason in refused.
HRESULT VORPdiPreviewFileOperation(const VORPdiFileOperationPlan& plan,
                                   const VORPdiFileOperationOptions& options,
                                   VORPdiFileOperationPreview& preview) {
  using M = VORPdiUnloadReloadManager;
  preview = VORPdiFileOperationPreview();
  if (!VORSession::GetPtrSession()) return E_FAIL;
  if (FAILED(VORPdiCheckFileOperation(plan, options, preview.refused))) return E_FAIL;

  VORListPtrVORDocument bunch;
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move != M::MoveReplaced) continue;
    VORDocument* document = LoadedDocument(entry.path);
    if (!document || bunch.Locate(document)) continue;
    bunch.Append(document);
    VORPdiFileOperationPreview::Unload unload;
    unload.document = document->StorageName();
    // Starts from the cautious values, modified and not unloadable. A failed analysis is noted
    // separately and also counts as not unloadable.
    unsigned char modified = 1, unloadable = 0;
    HRESULT hr =
        VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(document, modified, unloadable);
    unload.analysisFailed = FAILED(hr);
    unload.unloadable = SUCCEEDED(hr) && unloadable;
    // Marks a document that does not pass the analysis but would be unloaded because of the force
    // option.
    unload.forced = !unload.unloadable && options.force != 0;
    preview.replaced.push_back(unload);
  }
  if (options.bunch && bunch.Size() > 0) {
    unsigned char unloadable = 0;
    VORRawCollint statuses;
    VORListPtrVORDocument documents;
    if (FAILED(VORPdiUnloadDocuments::IsBunchUnloadable(bunch, unloadable, statuses, documents)))
      unloadable = 0;
    preview.bunchUnloadable = unloadable != 0;
    // A bunch is judged as a whole, so its answer replaces the single ones: if one of three
    // documents cannot be unloaded, all three are shown so. Force is cleared as well.
    for (VORPdiFileOperationPreview::Unload& unload : preview.replaced) {
      unload.unloadable = preview.bunchUnloadable;
      unload.forced = false;
    }
    // These lists count from 1, and the loop ends with the shorter one.
    for (int i = 1; i <= documents.Size() && i <= statuses.Size(); ++i) {
      VORDocument* document = documents[i];
      if (!document) continue;
      bool member = false;
      for (VORPdiFileOperationPreview::Unload& unload : preview.replaced)
        if (unload.document == document->StorageName()) {
          unload.status = statuses[i];
          member = true;
        }
      // A document that the analysis names but the plan does not replace is listed apart, with its
      // status.
      if (!member) {
        VORPdiFileOperationPreview::Unload holder;
        holder.document = document->StorageName();
        holder.status = statuses[i];
        preview.holders.push_back(holder);
      }
    }
  }

  preview.reroutes = PointingDocuments(plan, nullptr);
  preview.neededLeaving = NeedersOfLeavingFiles(plan);
  for (const VORPdiFileOperationEntry& entry : plan.entries) {
    if (entry.move == M::MoveLeaving || entry.move == M::MoveLeavingClosed) {
      VORDocument* document = LoadedDocument(entry.path);
      // Stays null when the document is not loaded, so the entry below shows no editor to close.
      VORFrmEditor* editor = nullptr;
      if (document) VORPdiDocEditor(document, editor);
      preview.leaving.push_back(
          {entry.path, document != nullptr, entry.move == M::MoveLeavingClosed && editor});
      continue;
    }
    if (entry.access != M::AccessNone)
      preview.accessRights.push_back(
          {entry.FinalPath(), entry.access, LoadedDocument(entry.path) != nullptr});
  }
  // Three loops instead of one, to list the changes in the order in which
  // VORPdiChangeFilesOfOperation makes them: for a removal followed by a replacement in the plan,
  // the copy is still shown first.
  for (const VORPdiFileOperationEntry& entry : plan.entries)
    if (entry.move == M::MoveReplaced)
      preview.fileChanges.push_back(Change("copy", entry.FinalPath(), entry.revision));
  for (const VORPdiFileOperationEntry& entry : plan.entries)
    if (entry.move == M::MoveLeaving || entry.move == M::MoveLeavingClosed)
      preview.fileChanges.push_back(Change("remove", entry.path));
  for (const VORPdiFileOperationEntry& entry : plan.entries)
    if (entry.access != M::AccessNone && entry.move != M::MoveLeaving &&
        entry.move != M::MoveLeavingClosed)
      preview.fileChanges.push_back(
          Change(entry.access == M::AccessReadOnly ? "read-only" : "writable", entry.FinalPath()));
  return S_OK;
}
