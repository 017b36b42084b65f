/*
 * Runs a planned file operation on open documents, or previews it, and prints the outcome as text
 * or JSON. RunReplace starts the session with the documents, reads the plan, fills the operation's
 * options and then takes one of two ways: a preview printed by PrintPreview, or a real run printed
 * by PrintReport. Both printers first turn the result into display lines and a verdict, then write
 * either one JSON object or a series of titled sections. They share the small formatters above
 * them, which take a PathNames built from the plan's folder. The session is finished after
 * printing, and a failure there overrides the exit code.
 */
#include "Replace.h"

#include "Output.h"
#include "Session.h"

#include "VORDocument.h"
#include "VORPdiFileOperation.h"
#include "VORPdiUnloadDocuments.h"
#include "VORPdiUnloadReloadManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

namespace {

using json = nlohmann::ordered_json;
using M = VORPdiUnloadReloadManager;

// Paths are shown relative to the plan's folder when they lie inside it.
class PathNames {
public:
  explicit PathNames(const VORUnicodeString& folder) : _folder(folder.str()) {}
  // Works on the text of the paths alone, so it also names files that are already gone. With the
  // folder /w/plan, /w/plan/sub/a is shown as "sub/a", while /w/b would be "../b" and is shown in
  // full. The result is empty when no relative form exists, for instance between a relative and an
  // absolute path.
  std::string operator()(const VORUnicodeString& path) const {
    std::filesystem::path relative = std::filesystem::path(path.str()).lexically_relative(_folder);
    if (relative.empty() || *relative.begin() == "..") return path.str();
    return relative.generic_string();
  }

private:
  std::filesystem::path _folder;
};

// Gives an empty string for an empty list; PrintPreview tests for that to choose another wording.
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : ", ") + word;
  return text;
}

std::string AccessName(int access) {
  return access == M::AccessReadOnly ? "read-only" : "writable";
}

// A logged error in words: the reason (an unload status, or 1 for a bunch
// that could not go) and where it happened.
std::string ReasonName(int reason, int where) {
  // Reasons without a wording of their own keep their number in the text, so a new status still
  // shows up in the report.
  std::string text = reason == 1   ? "not unloadable"
                     : reason == 5 ? "forced, yet not unloaded"
                     : reason == 0 ? "the host could not unload it"
                                   : "unload status " + std::to_string(reason);
  // The second half depends on the phase: everything other than CaseLeavingDisk is put down to the
  // unloading of the replaced documents.
  return text + (where == M::CaseLeavingDisk ? ", while unloading documents whose files left"
                                             : ", while unloading the replaced documents");
}

// An empty list is still printed, as "title: none", so the reader sees that the step was
// considered.
void Section(const char* title, const std::vector<std::string>& lines) {
  std::cout << title << ":";
  if (lines.empty()) {
    std::cout << " none\n";
    return;
  }
  std::cout << "\n";
  for (const std::string& line : lines)
    std::cout << "  " << line << "\n";
}

// Only a copy has a source: from a to b it reads "copy a -> b", while other kinds show the one
// path. A failed change has its error added in brackets.
std::string ChangeLine(const VORPdiFileChange& change, const PathNames& name) {
  std::string line = change.kind + " " +
                     (change.kind == "copy" ? name(change.from) + " -> " : std::string()) +
                     name(change.path);
  if (!change.error.empty()) line += " (failed: " + change.error + ")";
  return line;
}

json ChangeJson(const VORPdiFileChange& change, const PathNames& name, bool dryRun) {
  json j;
  j["kind"] = change.kind;
  j["path"] = name(change.path);
  if (change.kind == "copy") j["from"] = name(change.from);
  // A preview has attempted nothing, so "done" is left out there and not written as false.
  if (!dryRun) j["done"] = change.done;
  if (!change.error.empty()) j["error"] = change.error;
  return j;
}

// "assembly.vorproduct -> bolt.vorpart": a staying document and the file it
// points at that leaves.
std::vector<std::string> NeededLines(const std::vector<VORPdiNeededFile>& needed,
                                     const PathNames& name) {
  std::vector<std::string> lines;
  for (const VORPdiNeededFile& file : needed)
    lines.push_back(name(file.document) + " -> " + name(file.path));
  return lines;
}

json NeededJson(const std::vector<VORPdiNeededFile>& needed, const PathNames& name) {
  // Starts as an explicit array so that an empty list is written as [] and not as null.
  json array = json::array();
  for (const VORPdiNeededFile& file : needed)
    array.push_back({{"document", name(file.document)}, {"path", name(file.path)}});
  return array;
}

// Returns kExitOk even when the operation would stop: the preview itself succeeded, and the
// verdict is in the last line of the text or in "wouldStop" and "wouldLeaveMissing".
int PrintPreview(const VORPdiFileOperationPreview& preview, const Options& options,
                 const PathNames& name) {
  bool stops = false;
  std::vector<std::string> unload, refused, holders, reroutes, access, leaving, changes;
  std::vector<std::string> needed = NeededLines(preview.neededLeaving, name);
  for (const auto& replaced : preview.replaced) {
    // A forced document counts as one that would unload. Any other that is not unloadable is
    // refused, and a single refusal is enough to stop the whole operation.
    if (replaced.unloadable || replaced.forced) {
      unload.push_back(name(replaced.document) + (replaced.forced ? " (forced)" : ""));
      continue;
    }
    stops = true;
    // With --bunch the reasons are the document's own status names. If it has none, something else
    // in the bunch holds it, and the text says so. Without --bunch only the result of the analysis
    // is known.
    std::string why = options.bunch ? Joined(VORPdiUnloadDocuments::StatusNames(replaced.status))
                      : replaced.analysisFailed ? "its unloadability cannot be told"
                                                : "not unloadable";
    refused.push_back(name(replaced.document) + ": " + (why.empty() ? "held by the bunch" : why));
  }
  for (const auto& holder : preview.holders)
    holders.push_back(name(holder.document) + ": " +
                      Joined(VORPdiUnloadDocuments::StatusNames(holder.status)));
  for (const auto& reroute : preview.reroutes)
    reroutes.push_back(name(reroute.document) + ": " + name(reroute.from) + " -> " +
                       name(reroute.to));
  for (const auto& right : preview.accessRights)
    access.push_back(name(right.path) + ": " + AccessName(right.access) +
                     (right.loaded ? "" : " (not loaded)"));
  // Builds one bracket from two facts: a loaded file whose editor is open reads "(loaded, its
  // editor closes)", and one that is not loaded reads "(not loaded)".
  for (const auto& leave : preview.leaving)
    leaving.push_back(name(leave.path) + (leave.loaded ? " (loaded" : " (not loaded") +
                      (leave.editorClosed ? ", its editor closes)" : ")"));
  for (const auto& change : preview.fileChanges)
    changes.push_back(ChangeLine(change, name));

  if (options.format == OutputFormat::Json) {
    json out;
    out["format"] = 1;
    out["dryRun"] = true;
    out["bunch"] = options.bunch;
    out["wouldStop"] = stops;
    // Here "unloadable" is also true for a forced document, in line with the text; a reader has to
    // look at "forced" to tell the two apart. The status names are added only when the caller asks
    // for them.
    auto documents = [&](const std::vector<VORPdiFileOperationPreview::Unload>& list,
                         bool withStatus) {
      json array = json::array();
      for (const auto& unload : list) {
        json j;
        j["document"] = name(unload.document);
        j["unloadable"] = unload.unloadable || unload.forced;
        j["forced"] = unload.forced;
        if (unload.analysisFailed) j["analysisFailed"] = true;
        if (withStatus) j["status"] = VORPdiUnloadDocuments::StatusNames(unload.status);
        array.push_back(j);
      }
      return array;
    };
    // The status is written only with --bunch, the same condition under which the text uses it.
    out["replaced"] = documents(preview.replaced, options.bunch);
    out["holders"] = json::array();
    for (const auto& holder : preview.holders)
      out["holders"].push_back({{"document", name(holder.document)},
                                {"status", VORPdiUnloadDocuments::StatusNames(holder.status)}});
    out["reroutes"] = json::array();
    for (const auto& reroute : preview.reroutes)
      out["reroutes"].push_back({{"document", name(reroute.document)},
                                 {"from", name(reroute.from)},
                                 {"to", name(reroute.to)}});
    out["accessRights"] = json::array();
    for (const auto& right : preview.accessRights)
      out["accessRights"].push_back({{"path", name(right.path)},
                                     {"access", AccessName(right.access)},
                                     {"loaded", right.loaded}});
    out["leaving"] = json::array();
    for (const auto& leave : preview.leaving)
      out["leaving"].push_back({{"path", name(leave.path)},
                                {"loaded", leave.loaded},
                                {"editorClosed", leave.editorClosed}});
    out["neededLeaving"] = NeededJson(preview.neededLeaving, name);
    // True only if the operation gets as far as changing files, some staying document would lose
    // its target, and --force was not given to accept that.
    out["wouldLeaveMissing"] = !stops && !needed.empty() && !options.force;
    out["fileChanges"] = json::array();
    for (const auto& change : preview.fileChanges)
      out["fileChanges"].push_back(ChangeJson(change, name, true));
    WriteJson(std::cout, out);
    return kExitOk;
  }
  std::cout << "dry run: nothing is changed\n";
  Section("would unload", unload);
  Section("cannot unload", refused);
  if (options.bunch) Section("held by modified documents outside the plan", holders);
  Section("would re-route", reroutes);
  Section("access rights", access);
  Section("files that leave", leaving);
  if (!needed.empty()) Section("staying documents that point at a file that leaves", needed);
  Section("file changes", changes);
  // The stop is tested first: if the unload fails no file leaves, so the warning about missing
  // files would not apply.
  if (stops)
    std::cout << "the operation would stop at the unload: no file would change\n";
  else if (!needed.empty() && !options.force)
    std::cout << "the operation would go through, but would leave the workspace missing files "
                 "that staying documents need (it would fail; --force accepts it)\n";
  else
    std::cout << "the operation would go through\n";
  return kExitOk;
}

int PrintReport(const VORPdiFileOperationReport& report, HRESULT result, const Options& options,
                const PathNames& name) {
  // A file that a staying document needs, gone, is a failure unless forced.
  bool ok = SUCCEEDED(result) && (report.missing.empty() || options.force);
  // The lines are prepared once for both formats. Some of these lists go into the JSON as they
  // are; the ones that need separate fields are built again from the report.
  std::vector<std::string> unloaded, leaving, changes, rerouted, closed, reopened, restore, logged,
      bunch;
  for (const VORUnicodeString& path : report.unloaded)
    unloaded.push_back(name(path));
  for (const VORUnicodeString& path : report.unloadedLeaving)
    leaving.push_back(name(path));
  for (const VORPdiFileChange& change : report.fileChanges)
    changes.push_back(ChangeLine(change, name));
  for (const VORPdiReroutedDocument& r : report.rerouted) {
    std::string line = name(r.document) + ": " + name(r.from) + " -> " + name(r.to);
    // The dirty states and the result of saving are shown only for a link that was really
    // re-routed, as in "(X before, Y after; saved)".
    if (!r.rerouted) {
      line += " (not re-routed)";
    } else {
      line += " (" + std::string(VORDirtyStatusName(r.dirtyBefore)) + " before, " +
              VORDirtyStatusName(r.dirtyAfter) + " after";
      if (r.saved) line += "; saved";
      if (!r.saveError.empty()) line += "; not saved: " + r.saveError;
      line += ")";
    }
    rerouted.push_back(line);
  }
  for (const VORUnicodeString& path : report.editorsClosed)
    closed.push_back(name(path));
  for (const VORUnicodeString& path : report.editorsReopened)
    reopened.push_back(name(path));
  for (const VORUnicodeString& path : report.pathsToRestore)
    restore.push_back(name(path));
  // The error lists count from 1 and run in parallel: entry i of the paths belongs to entry i of
  // the reasons and of the cases.
  for (int i = 1; i <= report.errorPaths.Size(); ++i)
    logged.push_back(name(report.errorPaths[i]) + ": " +
                     ReasonName(report.errorReasons[i], report.errorCases[i]));
  // The documents are a vector that counts from 0 while their statuses count from 1, so document 0
  // goes with status 1. Changing one index without the other would pair names with the wrong
  // statuses.
  for (std::size_t i = 0; i < report.bunchDocuments.size(); ++i)
    bunch.push_back(
        name(report.bunchDocuments[i]) + ": " +
        Joined(VORPdiUnloadDocuments::StatusNames(report.bunchStatuses[static_cast<int>(i) + 1])));

  if (options.format == OutputFormat::Json) {
    json out;
    out["format"] = 1;
    out["dryRun"] = false;
    out["bunch"] = options.bunch;
    out["ok"] = ok;
    // The phases are reported separately, so a reader can tell an unload that stopped the
    // operation from a re-route that failed after the files had changed.
    out["unloadFailed"] = FAILED(report.storeResult);
    out["filesChanged"] = report.filesChanged;
    out["rerouteFailed"] = FAILED(report.rerouteResult);
    out["unloaded"] = unloaded;
    out["fileChanges"] = json::array();
    for (const VORPdiFileChange& change : report.fileChanges)
      out["fileChanges"].push_back(ChangeJson(change, name, false));
    out["rerouted"] = json::array();
    for (const VORPdiReroutedDocument& r : report.rerouted) {
      json j;
      j["document"] = name(r.document);
      j["from"] = name(r.from);
      j["to"] = name(r.to);
      j["rerouted"] = r.rerouted;
      j["dirtyBefore"] = r.dirtyBefore;
      j["dirtyAfter"] = r.dirtyAfter;
      j["saved"] = r.saved;
      if (!r.saveError.empty()) j["saveError"] = r.saveError;
      out["rerouted"].push_back(j);
    }
    out["unloadedLeaving"] = leaving;
    out["editorsClosed"] = closed;
    out["editorsReopened"] = reopened;
    out["pathsToRestore"] = restore;
    out["loggedErrors"] = json::array();
    // Gives the raw codes for programs and next to them the same wording that the text output
    // uses.
    for (int i = 1; i <= report.errorPaths.Size(); ++i)
      out["loggedErrors"].push_back(
          {{"path", name(report.errorPaths[i])},
           {"reason", report.errorReasons[i]},
           {"case", report.errorCases[i]},
           {"text", ReasonName(report.errorReasons[i], report.errorCases[i])}});
    out["bunchStatuses"] = json::array();
    for (std::size_t i = 0; i < report.bunchDocuments.size(); ++i)
      out["bunchStatuses"].push_back(
          {{"document", name(report.bunchDocuments[i])},
           {"status",
            VORPdiUnloadDocuments::StatusNames(report.bunchStatuses[static_cast<int>(i) + 1])}});
    out["reporter"] = report.reporterMessages;
    out["missing"] = NeededJson(report.missing, name);
    WriteJson(std::cout, out);
    return ok ? kExitOk : kExitFailed;
  }
  Section("unloaded", unloaded);
  Section("could not unload", logged);
  Section("bunch statuses", bunch);
  // After a failed unload the later steps have nothing to show, so the text ends here with the
  // reasons printed above.
  if (FAILED(report.storeResult)) {
    std::cout << "the operation stopped at the unload: no file was changed\n";
    return kExitFailed;
  }
  Section("file changes", changes);
  Section("re-routed", rerouted);
  Section("unloaded, their files left the disk", leaving);
  Section("editors closed", closed);
  Section("editors reopened", reopened);
  Section("paths to restore", restore);
  Section("session reporter", report.reporterMessages);
  // Printed with --force too: the option changes the verdict, not the list of what is missing.
  if (!report.missing.empty())
    Section("staying documents that point at a file that left", NeededLines(report.missing, name));
  // Three outcomes in order: the operation itself failed, it went through but left files missing
  // without --force, or it is done. The first two exit with kExitFailed.
  if (FAILED(result))
    std::cout << "the operation failed\n";
  else if (!ok)
    std::cout << "the workspace misses files that staying documents need: their documents stay "
                 "loaded; restore the files (--force accepts this)\n";
  else
    std::cout << "done\n";
  return ok ? kExitOk : kExitFailed;
}

} // namespace

int RunReplace(const Options& options) {
  // The first file is the plan; the others are the documents to open.
  Options documents = options;
  // The plan is no document and must not be opened as one. The list needs at least one entry,
  // because erasing from an empty vector is undefined. The copy is declared before the session and
  // so outlives it.
  documents.files.erase(documents.files.begin());
  ToolSession session;
  if (!session.Start(documents)) return kExitFailed;

  VORPdiFileOperationPlan plan;
  std::string error;
  // Read before anything is changed, so a plan that cannot be read ends the command with the
  // documents untouched.
  if (FAILED(VORPdiReadFileOperationPlan(options.files.front(), plan, error))) {
    session.Fail(error);
    return kExitFailed;
  }
  VORPdiFileOperationOptions operation;
  operation.bunch = options.bunch ? 1 : 0;
  operation.force = options.force ? 1 : 0;
  // Takes its folder from the plan, so it can only be made after the plan has been read.
  PathNames name(plan.folder);

  if (options.dryRun) {
    VORPdiFileOperationPreview preview;
    if (FAILED(VORPdiPreviewFileOperation(plan, operation, preview))) {
      // The preview's own reason is preferred, and the general sentence is used only when it gave
      // none.
      session.Fail(preview.refused.empty() ? "the operation cannot be analysed" : preview.refused);
      return kExitFailed;
    }
    int exit = PrintPreview(preview, options, name);
    // A printed preview still ends in failure if the session does not finish well.
    return session.Finish() ? exit : kExitFailed;
  }
  VORPdiFileOperationReport report;
  HRESULT result = VORPdiRunFileOperation(plan, operation, report);
  // A refused operation has no steps to report, so only the reason is given and PrintReport is not
  // called. Other failures go on, since the report shows how far the operation came.
  if (!report.refused.empty()) {
    session.Fail(report.refused);
    return kExitFailed;
  }
  int exit = PrintReport(report, result, options, name);
  return session.Finish() ? exit : kExitFailed;
}
