/*
 * Saves the session's documents, or with a dry run prints what a save would do. The documents and
 * the renames are handed to the static calls of VORPdjDiscSaveManager, which hold the stack
 * between the steps, so the order matters: stack the documents, stack the renames, take in edited
 * ones, analyse, then save. The analysis feeds both the dry-run report and the old names for the
 * final lists. After the save, files that could not be put in place are moved to the failed list,
 * which settles the exit code.
 */
#include "Save.h"
#include "Output.h"

#include "Session.h"

#include "Progress.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VORPdjDiscSaveManager.h"
#include "VORProgressTaskUI.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using ojson = nlohmann::ordered_json;

// Paths under the working folder are shown relative to it.
std::string Shown(const std::string& path) {
  // With the error code form nothing is thrown when the working folder can't be read; the path is
  // then shown whole.
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  if (!ec && !cwd.empty()) {
    // The closing slash makes the prefix test match whole folder names: with /w/a as working
    // folder, /w/a/b becomes b, but /w/ab/c stays as it is. The root folder already ends in a
    // slash.
    if (cwd.back() != '/') cwd += '/';
    if (path.rfind(cwd, 0) == 0) return path.substr(cwd.size());
  }
  return path;
}

std::string Shown(const VORDocument* document) {
  return Shown(document->StorageName().str());
}

// Checks each --rename and stacks its document under the new name. False with
// an error naming the file and the problem; nothing is saved then.
bool StackRenames(const Options& options, std::string& error) {
  // The pairs are checked and stacked one at a time, so when a later pair fails the earlier ones
  // are already stacked. The caller must therefore give up on false and not go on to the save.
  VORSession* session = VORSession::GetPtrSession();
  std::map<std::string, std::string> newNames; // new real path -> the OLD it came from
  for (const auto& [oldFile, newFile] : options.renames) {
    VORUnicodeString oldPath, newPath;
    VORDocument* document = nullptr;
    // A missing session and an OLD that has no real path both leave the document null, so they end
    // in the same error as a file the session does not hold.
    if (session && SUCCEEDED(VORGetRealPath(oldFile, oldPath)))
      document = session->FindByStorageName(oldPath);
    if (!document) {
      error = oldFile + ": --rename: not a document of the session (give the file, or a file "
                        "that loads it)";
      return false;
    }
    // The documents that point at it would name it, and could not be read.
    if (VORHoldsControlCharacter(newFile)) {
      error = newFile + ": holds a control character";
      return false;
    }
    if (FAILED(VORGetRealPath(newFile, newPath)) || newPath.IsEmpty()) {
      error = newFile + ": --rename: not a path";
      return false;
    }
    // Both sides are full storage paths, so another spelling of the same file, such as a relative
    // one, is caught too.
    if (newPath == document->StorageName()) {
      error = newFile + ": --rename: the document's own file";
      return false;
    }
    // Case is ignored here, so a change from .X to .x passes while a change of the extension
    // itself is refused.
    if (!VORGetFileExtension(newPath).EqualsNoCase(VORGetFileExtension(document->StorageName()))) {
      error = newFile + ": --rename: a " + document->GetType().str() + " keeps the extension ." +
              VORGetFileExtension(document->StorageName()).str();
      return false;
    }
    std::error_code ec;
    std::filesystem::path target(newPath.str());
    if (!std::filesystem::is_directory(target.parent_path(), ec)) {
      error = newFile + ": --rename: no such folder";
      return false;
    }
    if (std::filesystem::is_regular_file(target, ec)) {
      error = newFile + ": --rename: the file exists (saving over it would lose it)";
      return false;
    }
    // The emplace fails when an earlier pair took the same target, and the map keeps that first
    // entry for the message. With a renamed to c and then b to c, the second pair reports that c
    // is already the new name of a.
    if (!newNames.emplace(newPath.str(), oldFile).second) {
      error = newFile + ": --rename: already the new name of " + newNames[newPath.str()];
      return false;
    }
    if (FAILED(VORPdjDiscSaveManager::AddDoc(document, 1, newPath))) {
      error = oldFile + ": --rename: given two new names";
      return false;
    }
  }
  return true;
}

// Any mode other than Renamed or Saved reads as "none".
const char* ModeName(int mode) {
  return mode == VORPdjDiscSaveManager::Renamed ? "rename"
         : mode == VORPdjDiscSaveManager::Saved ? "save"
                                                : "none";
}

std::string Numbers(const VORRawCollint& positions) {
  if (positions.Size() == 0) return "none";
  std::string text;
  for (int position : positions)
    text += (text.empty() ? "" : " ") + std::to_string(position);
  return text;
}

// The analysis lists are indexed from 1, and the positions shown are those same indexes, so the
// links, the pre-save list and the order can be looked up in the document list directly. The first
// stackedCount documents are the stacked ones.
void PrintAnalysis(const VORPdjDiscSaveAnalysis& a, bool json) {
  const int n = a.documents.Size();
  if (json) {
    ojson out;
    out["format"] = 1;
    out["dryRun"] = true;
    out["documents"] = ojson::array();
    for (int i = 1; i <= n; ++i) {
      ojson d;
      d["position"] = i;
      d["file"] = Shown(a.documents[i]);
      d["path"] = a.documents[i]->StorageName().str();
      d["stacked"] = i <= a.stackedCount;
      d["save"] = ModeName(a.saveModes[i]);
      // The two keys are left out, not set to null, for a document that keeps its name.
      if (!a.newFileNames[i].IsEmpty()) {
        d["newFile"] = Shown(a.newFileNames[i].str());
        d["newPath"] = a.newFileNames[i].str();
      }
      d["pointsAt"] = ojson::array();
      for (int p : a.pointed[i])
        d["pointsAt"].push_back(p);
      out["documents"].push_back(std::move(d));
    }
    out["removedLinks"] = ojson::array();
    // The two lists run in parallel: entry k of both together is one removed link, given as
    // positions.
    for (int k = 1; k <= a.removedFrom.Size(); ++k)
      out["removedLinks"].push_back({{"from", a.removedFrom[k]}, {"to", a.removedTo[k]}});
    out["preSave"] = ojson::array();
    for (int p : a.preSave)
      out["preSave"].push_back(p);
    out["order"] = ojson::array();
    for (int p : a.ordered)
      out["order"].push_back(p);
    WriteJson(std::cout, out);
    return;
  }

  std::vector<std::string> files;
  // The width starts at the length of the title "file", so the unsigned subtraction in the title
  // line can't wrap. The names are built in a pass of their own because the widest one must be
  // known before the first row is printed.
  size_t width = 4;
  for (int i = 1; i <= n; ++i) {
    std::string file = EscapeControl(Shown(a.documents[i]));
    if (!a.newFileNames[i].IsEmpty())
      file += " => " + EscapeControl(Shown(a.newFileNames[i].str()));
    width = std::max(width, file.size());
    files.push_back(std::move(file));
  }
  std::cout << "documents (marks: i stacked, s to save, r renamed)\n";
  std::cout << "  pos  marks  "
            << "file" << std::string(width - 4, ' ') << "  points at\n";
  for (int i = 1; i <= n; ++i) {
    std::string pos = std::to_string(i);
    int mode = a.saveModes[i];
    // The marks take three characters, "i s" for a stacked document to be saved. With the four
    // blanks after them they fill seven columns, as the title "marks" and its two blanks do.
    std::string marks = std::string(i <= a.stackedCount ? "i" : " ") + " " +
                        (mode == VORPdjDiscSaveManager::Renamed ? "r"
                         : mode == VORPdjDiscSaveManager::Saved ? "s"
                                                                : " ");
    std::string pointed;
    for (int p : a.pointed[i])
      pointed += (pointed.empty() ? "" : " ") + std::to_string(p);
    // Positions are right-aligned to three characters: 7 gets two blanks, 1000 gets none, and the
    // test keeps the unsigned subtraction from wrapping. The files vector counts from 0, hence i -
    // 1.
    std::string line = "  " + std::string(pos.size() < 3 ? 3 - pos.size() : 0, ' ') + pos + "  " +
                       marks + "    " + files[i - 1];
    if (!pointed.empty()) line += std::string(width - files[i - 1].size(), ' ') + "  " + pointed;
    std::cout << line << "\n";
  }
  std::cout << "links removed to break loops:";
  if (a.removedFrom.Size() == 0) std::cout << " none";
  std::cout << "\n";
  for (int k = 1; k <= a.removedFrom.Size(); ++k)
    std::cout << "  " << a.removedFrom[k] << " -> " << a.removedTo[k] << "  ("
              << EscapeControl(Shown(a.documents[a.removedFrom[k]])) << " -> "
              << EscapeControl(Shown(a.documents[a.removedTo[k]])) << ")\n";
  std::cout << "saved first (renamed, pointed at through a removed link): " << Numbers(a.preSave)
            << "\n";
  std::cout << "order: " << Numbers(a.ordered) << "\n";
  std::cout << "nothing was written (dry run)\n";
}

// Each document once, in the order of its first entry.
std::vector<VORDocument*> Unique(const VORListPtrVORDocument& documents) {
  // The set only tells whether a document was seen. Iterating over it would give the order of the
  // pointers, not that of the save.
  std::vector<VORDocument*> unique;
  std::set<VORDocument*> seen;
  for (VORDocument* document : documents)
    if (seen.insert(document).second) unique.push_back(document);
  return unique;
}

} // namespace

int RunSave(const Options& options) {
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  bool json = options.format == OutputFormat::Json;

  for (VORDocument* document : session.Documents())
    VORPdjDiscSaveManager::AddDoc(document, options.all ? 1 : 0);
  std::string error;
  if (!StackRenames(options, error)) {
    session.Fail(error);
    return kExitFailed;
  }
  // The given files that carry unsaved edits are to be saved.
  if (!options.all) VORPdjDiscSaveManager::ManageDirtyDocuments();

  VORPdjDiscSaveAnalysis analysis;
  HRESULT hr = VORPdjDiscSaveManager::StackedAnalysis(analysis);
  if (FAILED(hr)) {
    session.Fail("the documents could not be analysed");
    return kExitFailed;
  }
  // The dry run leaves here, before the write group is made and DoSave is called, but after the
  // same stacking and analysis as a real save.
  if (options.dryRun) {
    PrintAnalysis(analysis, json);
    return session.Finish() ? kExitOk : kExitFailed;
  }

  // The names before the save, for the renamed list.
  std::map<VORDocument*, std::string> oldNames;
  // Taken now because a renamed document answers its new StorageName after the save. The failed
  // list uses these names too, so each document the save reports needs an entry here.
  for (VORDocument* document : analysis.documents)
    oldNames[document] = Shown(document);

  VORListPtrVORDocument saved, renamed, failed;
  // The documents' files are written first and made durable together, then
  // put in place in the order of the save.
  std::vector<VORWriteGroup::Failure> notPlaced;
  {
    // The group has to exist before DoSave runs and be committed after it. The block ends the
    // progress line before the results are printed.
    VORWriteGroup group;
    ProgressLine bar(options);
    VORUnicodeString prefix = "Saving ";
    hr = VORPdjDiscSaveManager::DoSave(bar.Task(), prefix, saved, renamed, failed);
    notPlaced = group.Commit();
  }
  std::vector<VORDocument*> savedOnce = Unique(saved), renamedOnce = Unique(renamed),
                            failedOnce = Unique(failed);
  std::string lastError;
  // DoSave may have listed a document as saved whose file then could not be put in place. Such
  // documents are found by their present StorageName and moved: with A and B saved and B not
  // placed, saved keeps A and failed gains B. The error of the last such file is kept for the
  // closing message.
  for (const VORWriteGroup::Failure& failure : notPlaced) {
    lastError = failure.path.str() + ": (file): " + VORFileProblem(failure.path, failure.error);
    auto placedThere = [&](VORDocument* document) {
      return document->StorageName() == failure.path;
    };
    // This must come before the erasing below, which removes the very entries it looks for. The
    // find keeps a document that had already failed from being counted twice.
    for (VORDocument* document : savedOnce)
      if (placedThere(document) &&
          std::find(failedOnce.begin(), failedOnce.end(), document) == failedOnce.end())
        failedOnce.push_back(document);
    std::erase_if(savedOnce, placedThere);
    std::erase_if(renamedOnce, placedThere);
  }

  if (json) {
    ojson out;
    out["format"] = 1;
    out["dryRun"] = false;
    out["saved"] = ojson::array();
    for (VORDocument* document : savedOnce)
      out["saved"].push_back(Shown(document));
    out["renamed"] = ojson::array();
    for (VORDocument* document : renamedOnce)
      out["renamed"].push_back({{"file", oldNames[document]},
                                {"newFile", Shown(document)},
                                {"newPath", document->StorageName().str()}});
    out["failed"] = ojson::array();
    for (VORDocument* document : failedOnce)
      out["failed"].push_back(oldNames[document]);
    WriteJson(std::cout, out);
  } else {
    // Each list brings its own naming function, since a renamed document needs both names and a
    // failed one its old name. The text output passes names through EscapeControl; the JSON above
    // is given them unescaped.
    auto list = [](const char* title, const std::vector<VORDocument*>& documents, auto name) {
      std::cout << title << ":";
      if (documents.empty()) std::cout << " none";
      std::cout << "\n";
      for (VORDocument* document : documents)
        std::cout << "  " << EscapeControl(name(document)) << "\n";
    };
    list("saved", savedOnce, [](VORDocument* d) { return Shown(d); });
    list("renamed", renamedOnce, [&](VORDocument* d) { return oldNames[d] + " -> " + Shown(d); });
    list("failed", failedOnce, [&](VORDocument* d) { return oldNames[d]; });
  }

  // The session is finished whether or not the save worked; its answer decides the exit code only
  // when nothing failed.
  bool finished = session.Finish();
  if (!failedOnce.empty() || FAILED(hr)) {
    // An error from putting files in place comes after DoSave, so it takes precedence over the
    // last error of the document services.
    std::string why = lastError.empty() ? VORDocumentServices::GetLastError().str() : lastError;
    session.Fail(std::to_string(failedOnce.size()) +
                 (failedOnce.size() == 1 ? " document" : " documents") + " could not be saved" +
                 (why.empty() ? std::string() : " (last error: " + why + ")"));
    return kExitFailed;
  }
  return finished ? kExitOk : kExitFailed;
}
