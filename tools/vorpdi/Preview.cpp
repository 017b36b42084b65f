/*
 * Makes a preview of each document in the session and lists the files that appeared or changed.
 * The preview call is not asked what it wrote: the document's folder is recorded before and after,
 * and the two snapshots are compared. A document goes either through its loaded form or through a
 * file descriptor, as the options say. On the first failure Reason looks for an explanation the
 * user can act on, and the run stops there.
 */
#include "Preview.h"

#include "Output.h"
#include "Session.h"

#include "VORDocument.h"
#include "VORDrawing.h"
#include "VORGeometry.h"
#include "VORPdiPreviewServices.h"
#include "VORPrinting.h"
#include "VORxPDMInternalDescriptor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>

namespace fs = std::filesystem;

namespace {

// The files beside a document whose names start with its file name, with
// their time and size: a preview writes one or more of them.
using Snapshot = std::map<std::string, std::pair<fs::file_time_type, std::uintmax_t>>;

Snapshot Beside(const std::string& documentPath) {
  Snapshot files;
  fs::path document(documentPath);
  std::string stem = document.filename().string();
  std::error_code ec;
  // With the error code a folder that cannot be opened yields no entries instead of throwing.
  for (const auto& entry : fs::directory_iterator(document.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    // Here the stem still includes the extension. For a.x the file a.xpng counts, while a.x itself
    // is left out because its name is not longer.
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    if (!entry.is_regular_file(ec)) continue;
    files[entry.path().string()] = {entry.last_write_time(ec), entry.file_size(ec)};
  }
  // Sheets of a drawing exported to PDF carry the sheet's name after the
  // document's file name without its extension.
  std::string base = document.stem().string() + "_";
  for (const auto& entry : fs::directory_iterator(document.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    // A file that matches both loops has the same key in the map, so it is listed once.
    if (name.compare(0, base.size(), base) == 0 && entry.is_regular_file(ec))
      files[entry.path().string()] = {entry.last_write_time(ec), entry.file_size(ec)};
  }
  return files;
}

// Why a preview failed, beyond its result code; empty when nothing more is known.
std::string Reason(const Options& options, const std::string& path, VORDocument* document,
                   HRESULT hr) {
  // The first test that applies gives the answer, so the order matters: the type's spelling, then
  // whether it is supported, then the sheets, then the scene. A later reason would mislead while
  // an earlier one holds.
  const std::string& type = options.previewFormat;
  if (type.empty() ||
      std::any_of(type.begin(), type.end(), [](unsigned char c) { return !std::isalnum(c); }))
    return "a format is letters and digits only";
  if (hr == E_NOTIMPL) {
    std::string known;
    for (const char* name : PreviewTypes())
      known += (known.empty() ? "" : ", ") + std::string(name);
    return type + " is neither a preview type nor a format the host saves " +
           (document ? document->GetType().str() : std::string("this document")) +
           " documents to (types: " + known + ")";
  }
  // The page sizes the export formats take, against each sheet's size.
  if (VORDrwDrawing* drawing = document ? document->GetDrawing() : nullptr;
      drawing && (type == "pdf" || type == "cgm")) {
    const bool pdf = type == "pdf";
    // A point is 1/72 inch and an inch 25.4 mm, so 3 points are about 1.06 mm and 14400 points are
    // 5080 mm. A side of 4000 mm thus fits a PDF but exceeds the 3000 mm of a CGM.
    const double low = pdf ? 3 * 25.4 / 72 : 1, high = pdf ? 14400 * 25.4 / 72 : 3000;
    for (VORDrwSheet* sheet : drawing->Sheets())
      for (double side : {sheet->Width(), sheet->Height()})
        if (!(side >= low && side <= high)) {
          char size[96];
          std::snprintf(size, sizeof size, "%g x %g mm", sheet->Width(), sheet->Height());
          return "sheet " + sheet->Name().str() + " is " + size +
                 (pdf ? ": a PDF page is 3 to 14400 points (1.06 to 5080 mm) a side"
                      : ": a CGM picture is 1 to 3000 mm a side");
        }
  }
  // A sheet whose views show more than a picture may hold.
  if (VORDrwDrawing* drawing = document ? document->GetDrawing() : nullptr)
    for (VORDrwSheet* sheet : drawing->Sheets())
      if (std::string problem = VORSheetPictureProblem(sheet); !problem.empty())
        return "sheet " + sheet->Name().str() + ": " + problem;
  // This refusal is final even when empty: the scene tests below are not tried for a layout.
  if (type == "VORPSLayout") return VORPdiLastLayoutRefusal();
  // The scene is read from the same source the preview used: the file on disk with a descriptor,
  // otherwise the loaded document, which may hold unsaved edits.
  std::string problem =
      options.descriptor ? VORScene::OfFile(path).Problem() : VORScene::Of(document).Problem();
  if (!problem.empty()) return problem;
  if (options.descriptor && document && document->GetType() != "VORPart" && type != "jpg" &&
      type != "cgr") {
    return "through its descriptor a file gets a " + type +
           " only from the visualisation cache or, for a part, the cache manager's conversion"
           " (and a png, tif or bmp picture when BRASK_FENWICK_GENERATE_ALL_PREVIEWS=YES); run"
           " without --descriptor to make it from the loaded document";
  }
  return "";
}

} // namespace

int RunPreview(const Options& options) {
  if (options.formatAsType)
    std::cerr << "vorpdi preview: --format " << EscapeControl(options.previewFormat)
              << " is read as --type " << EscapeControl(options.previewFormat)
              << " for this release only: write --type\n";
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  const bool json = options.format == OutputFormat::Json;
  nlohmann::ordered_json out = JsonEnvelope();
  out["command"] = "preview";
  out["type"] = options.previewFormat;
  out["documents"] = nlohmann::ordered_json::array();
  const VORUnicodeString format = options.previewFormat;
  for (std::size_t i = 0; i < session.Documents().size(); ++i) {
    // Documents, paths and the files named in the options are read with one index, so the three
    // lists must stay in the same order.
    const std::string& path = session.Paths()[i];
    // Must be taken before the preview call, or its files would already be in the snapshot and
    // none would be listed as written.
    Snapshot before = Beside(path);
    HRESULT hr;
    if (options.descriptor) {
      VORxPDMInternalDescriptor* descriptor = nullptr;
      if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(path, descriptor))) {
        session.Fail(path + ": no file descriptor");
        return kExitFailed;
      }
      VORIFileDescriptor_var held(descriptor);
      // Drops the reference received from the creation; the handle above must hold its own by now,
      // because the next call still uses the descriptor.
      descriptor->Release();
      hr = VORPdiPreviewServices::CreateDocumentPreview(held, format);
    } else {
      hr = VORPdiPreviewServices::CreateDocumentPreview(session.Documents()[i], format);
    }
    if (FAILED(hr)) {
      char code[16];
      // Eight hex digits after 0x make ten characters, which fit the buffer with their terminating
      // zero.
      std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
      std::string why = Reason(options, path, session.Documents()[i], hr);
      // The documents finished so far are still written as complete JSON; the one that failed has
      // no entry, and its reason goes to the session.
      if (json) WriteJson(std::cout, out);
      session.Fail(path + ": no " + format.str() + " preview (" + code + ")" +
                   (why.empty() ? "" : ": " + why));
      return kExitFailed;
    }
    nlohmann::ordered_json entry;
    entry["file"] = options.files[i];
    entry["path"] = path;
    entry["written"] = nlohmann::ordered_json::array();
    for (const auto& [file, stamp] : Beside(path)) {
      auto found = before.find(file);
      // A preview left by an earlier run is skipped while its time and size are unchanged; a new
      // file, or one with a different stamp, is listed.
      if (found != before.end() && found->second == stamp) continue;
      if (json)
        entry["written"].push_back(file);
      else
        std::cout << EscapeControl(file) << "\n";
    }
    out["documents"].push_back(std::move(entry));
  }
  if (json) WriteJson(std::cout, out);
  return session.Finish() ? kExitOk : kExitFailed;
}
