/*
 * Reports the state of the session's documents: dirty flags, agreement with the disk, minimal
 * version to read and, for products, whether their previews are current. RunStatus starts the
 * session, Check turns one document at a time into a plain DocumentStatus, and PrintText or ToJson
 * renders the records once all checks are done. A check that fails leaves a marker in the record
 * instead of ending the run, so the other documents are still reported. The session must stay
 * alive until Finish has run, and the reporter's messages have to be read before that.
 */
#include "Status.h"

#include "Output.h"
#include "Session.h"
#include "Walk.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORFmuReporterDialogBox.h"
#include "VORIDBItemInt.h"
#include "VORPdiIsDirty.h"
#include "VORPdiSessionServices.h"
#include "VORPdjGetMinimalVersionToRead.h"
#include "VORReporter.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// Both output forms take their wording from here. The -1 of a failed check is not a severity:
// callers test for it first, otherwise it would read as "unknown".
const char* SeverityMeaning(int severity) {
  switch (severity) {
  case VORPdiSessionServices::NotChecked:
    return "not checked";
  case VORPdiSessionServices::InStep:
    return "in step with the disk";
  case VORPdiSessionServices::OutOfStep:
    return "changed on disk";
  case VORPdiSessionServices::FileMissing:
    return "file missing";
  default:
    return "unknown";
  }
}

// Products by file name; a component, which shares its document's file, by
// its own name and that file: "C2 (top.vorproduct)".
std::vector<std::string> FileNames(const VORListValVORBaseUnknown_var& items) {
  std::vector<std::string> names;
  for (const VORBaseUnknown_var& unknown : items)
    if (VORIDBItemInt_var item{unknown}) {
      // An entry that does not offer VORIDBItemInt is left out, so the result can be shorter than
      // the list. For a root item Describe is not called, node.name stays empty, and the plain
      // file name is used.
      std::string file = VORGetFileName(item->GetRealFullName()).str();
      TreeNode node;
      if (!item->IsRoot()) StructureWalker::Describe(item, node);
      names.push_back(node.isRoot || node.name.empty() || node.name == file
                          ? file
                          : node.name + " (" + file + ")");
    }
  return names;
}

// An empty list gives "-", so the text output never shows a label with nothing after it.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "-" : text;
}

// What the checks found for one document.
struct DocumentStatus {
  std::string file;
  std::string path; // the real path
  int status = -1; // -1: the status could not be read
  int dirty = 0, dirtyForSave = 0;
  int mappingDirty = 0;
  int severity = -1; // -1: the check met an internal error
  bool versionKnown = false;
  std::string internalVersion, releaseVersion;
  bool product = false;
  bool hasPreview = false;
  int previewDirty = 0, structureDirty = 0;
  std::vector<std::string> outOfDate, upToDate;
};

// The document must not be null; RunStatus filters the list before calling.
DocumentStatus Check(VORDocument* document, const VORListValVORUnicodeString& extensions) {
  DocumentStatus s;
  s.file = VORGetFileName(document->DisplayName()).str();
  s.path = document->StorageName().str();
  VOROmbDocDirtyStatus status = VOROmbDocNotModified;
  if (SUCCEEDED(VORPdiIsDirty(document, s.dirty, status))) s.status = status;
  // The dirty status was copied into the record above, so whatever this call leaves in the shared
  // variable does not reach the output.
  VORPdiIsDirtyForSave(document, s.dirtyForSave, status);
  s.mappingDirty = VORPdiIsMappingDirty(document);
  VORPdiSessionServices::SynchroProblemSeverity severity = VORPdiSessionServices::NotChecked;
  // Copied only on success: a failed check stays at -1 and remains distinct from NotChecked, which
  // is a valid answer.
  if (SUCCEEDED(VORPdiSessionServices::CheckDocSynchroWithDisk(document, severity)))
    s.severity = severity;
  VORUnicodeString internal;
  // An empty version text counts as unknown even when the call succeeds.
  if (SUCCEEDED(VORPdjGetMinimalInternalVersionToRead(document, internal)) && !internal.IsEmpty()) {
    s.versionKnown = true;
    s.internalVersion = internal.str();
    VORUnicodeString release;
    VORPdjGetExternalVersionFromInternalVersion(internal, release);
    s.releaseVersion = release.str();
  }
  // For other documents the preview fields keep their defaults, and both renderers stop before
  // reading them.
  s.product = document->IsAKindOf("VORProduct");
  if (s.product) {
    VORIDBItemInt_var item(document);
    // A time stamp of 0 means that no preview was found for these extensions.
    s.hasPreview = VORPdiGetOldestPreviewTS(item.get(), extensions) != 0;
    s.previewDirty = VORPdiIsPreviewTSDirty(document, extensions);
    VORListValVORBaseUnknown_var outOfDate, upToDate;
    // This answer covers the whole structure, while previewDirty covers the direct components
    // only, so the two can differ. Both product lists come from this call.
    s.structureDirty =
        VORPdiCheckPreviewTSDirtyBeforeSave(document, extensions, outOfDate, upToDate);
    s.outOfDate = FileNames(outOfDate);
    s.upToDate = FileNames(upToDate);
  }
  return s;
}

// Names pass through EscapeControl, as a file name may hold control characters that would disturb
// the terminal. ToJson stores them raw and leaves escaping to the JSON writer.
void PrintText(const DocumentStatus& s) {
  std::cout << EscapeControl(s.file) << "\n";
  if (s.status < 0)
    std::cout << "  dirty status     unreadable\n";
  else
    std::cout << "  dirty status     " << s.status << " (" << VORDirtyStatusName(s.status) << ")\n";
  std::cout << "  dirty            " << (s.dirty ? "yes" : "no") << "\n"
            << "  dirty for save   " << (s.dirtyForSave ? "yes" : "no") << "\n"
            << "  mapping dirty    " << (s.mappingDirty ? "yes" : "no") << "\n";
  if (s.severity < 0)
    std::cout << "  synchronisation  internal error\n";
  else
    std::cout << "  synchronisation  " << s.severity << " (" << SeverityMeaning(s.severity)
              << ")\n";
  if (s.versionKnown)
    std::cout << "  minimal version  " << s.internalVersion << " (" << s.releaseVersion << ")\n";
  else
    std::cout << "  minimal version  unknown\n";
  if (!s.product) return;
  // Without any preview the dirty flags and lists are not printed; the JSON form still writes
  // them, beside "exist": false.
  if (!s.hasPreview) {
    std::cout << "  previews         none\n";
    return;
  }
  std::cout << "  previews         " << (s.previewDirty ? "out of date" : "up to date")
            << " (direct components)\n"
            << "  previews         " << (s.structureDirty ? "out of date" : "up to date")
            << " (whole structure)\n"
            << "    out of date    " << EscapeControl(Joined(s.outOfDate)) << "\n"
            << "    up to date     " << EscapeControl(Joined(s.upToDate)) << "\n";
}

// Every key is present for every document, with null where a value could not be read or does not
// apply, so a reader need not test for missing keys. Keys appear in the order of assignment
// because the type is ordered_json.
json ToJson(const DocumentStatus& s) {
  json j;
  j["file"] = s.file;
  j["path"] = s.path;
  if (s.status >= 0) {
    j["dirtyStatus"] = s.status;
    j["dirtyStatusMeaning"] = VORDirtyStatusName(s.status);
  } else {
    j["dirtyStatus"] = nullptr;
  }
  j["dirty"] = s.dirty != 0;
  j["dirtyForSave"] = s.dirtyForSave != 0;
  j["mappingDirty"] = s.mappingDirty != 0;
  if (s.severity >= 0) {
    j["synchronisation"] = {{"severity", s.severity}, {"meaning", SeverityMeaning(s.severity)}};
  } else {
    j["synchronisation"] = {{"severity", nullptr}, {"meaning", "internal error"}};
  }
  if (s.versionKnown)
    j["minimalVersion"] = {{"internal", s.internalVersion}, {"release", s.releaseVersion}};
  else
    j["minimalVersion"] = nullptr;
  if (!s.product) {
    j["previews"] = nullptr;
    return j;
  }
  j["previews"] = {{"exist", s.hasPreview},
                   {"outOfDate", s.previewDirty != 0},
                   {"structureOutOfDate", s.structureDirty != 0},
                   {"outOfDateProducts", s.outOfDate},
                   {"upToDateProducts", s.upToDate}};
  return j;
}

} // namespace

int RunStatus(const Options& options) {
  ToolSession session;
  // Start has already written the error to stderr.
  if (!session.Start(options)) return kExitFailed;
  // The wait lies between opening the files and checking them, so a file changed on disk before
  // the line arrives is seen by the checks below.
  if (options.wait) {
    std::cerr << "vorpdi status: session open" << std::endl;
    // One line, or its first 4096 bytes: what stdin holds is not kept, and a
    // stream without line ends (or a closed stdin) does not hold the tool.
    std::streambuf* in = std::cin.rdbuf();
    for (int read = 0; read < 4096; ++read) {
      // Kept as int, so that end of file stays distinct from every byte value.
      int c = in->sbumpc();
      if (c == std::char_traits<char>::eof() || c == '\n') break;
    }
  }
  VORListValVORUnicodeString extensions;
  for (const std::string& extension : options.previewExtensions)
    extensions.Append(extension);

  std::vector<DocumentStatus> results;
  // A copy: the checks do not change the session, but stay safe if they did.
  VORListPtrVORDocument documents = VORSession::GetPtrSession()->GetListOfDocuments();
  {
    // One children-load scope: each product's children are computed once for
    // all the preview searches that pass through it.
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    for (VORDocument* document : documents)
      if (document && !document->IsNull()) results.push_back(Check(document, extensions));
    // Code added to the loop must not leave it without passing here, or the load mode stays at 1
    // for whatever runs next.
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  }
  // Only a failed synchronisation check makes the command fail. An unreadable dirty status or an
  // unknown version is shown but does not change the exit code.
  bool internalError = false;
  for (const DocumentStatus& s : results)
    if (s.severity < 0) internalError = true;

  if (options.format == OutputFormat::Json) {
    json out = JsonEnvelope();
    out["previewExtensions"] = options.previewExtensions;
    out["documents"] = json::array();
    for (const DocumentStatus& s : results)
      out["documents"].push_back(ToJson(s));
    // The report window's messages, as the host will show them at idle time.
    json report = json::array();
    // Must come before Finish, which makes the session idle and resets the reporter; afterwards
    // the array would be empty.
    VORIReporter_var reporter = VORReporterServices::GetSessionReporter();
    for (const VORUnicodeString& message : VORFmuReporterDialogBox::MessageLines(reporter.get()))
      report.push_back(message.str());
    out["report"] = std::move(report);
    WriteJson(std::cout, out);
  } else {
    for (const DocumentStatus& s : results)
      PrintText(s);
  }
  // Called on its own line so that it runs even after an internal error: it shows the pending
  // dialogs and writes the performance report.
  bool finished = session.Finish();
  return finished && !internalError ? kExitOk : kExitFailed;
}
