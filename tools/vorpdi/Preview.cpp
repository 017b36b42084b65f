#include "Preview.h"

#include "Session.h"

#include "VORDocument.h"
#include "VORGeometry.h"
#include "VORPdiPreviewServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <algorithm>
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
  for (const auto& entry : fs::directory_iterator(document.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) continue;
    if (!entry.is_regular_file(ec)) continue;
    files[entry.path().string()] = {entry.last_write_time(ec), entry.file_size(ec)};
  }
  // Sheets of a drawing exported to PDF carry the sheet's name after the
  // document's file name without its extension.
  std::string base = document.stem().string() + "_";
  for (const auto& entry : fs::directory_iterator(document.parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, base.size(), base) == 0 && entry.is_regular_file(ec))
      files[entry.path().string()] = {entry.last_write_time(ec), entry.file_size(ec)};
  }
  return files;
}

} // namespace

int RunPreview(const Options& options) {
  ToolSession session;
  if (!session.Start(options)) return kExitFailed;
  const VORUnicodeString format = options.previewFormat;
  for (std::size_t i = 0; i < session.Documents().size(); ++i) {
    const std::string& path = session.Paths()[i];
    Snapshot before = Beside(path);
    HRESULT hr;
    if (options.descriptor) {
      VORxPDMInternalDescriptor* descriptor = nullptr;
      if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(path, descriptor))) {
        session.Fail(path + ": no file descriptor");
        return kExitFailed;
      }
      VORIFileDescriptor_var held(descriptor);
      descriptor->Release();
      hr = VORPdiPreviewServices::CreateDocumentPreview(held, format);
    } else {
      hr = VORPdiPreviewServices::CreateDocumentPreview(session.Documents()[i], format);
    }
    if (FAILED(hr)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08X", unsigned(hr));
      bool unsafe =
          format.IsEmpty() || std::any_of(format.str().begin(), format.str().end(),
                                          [](unsigned char c) { return !std::isalnum(c); });
      // A document whose shapes cannot be shown says why (the layout lists
      // the structure and shows no shapes).
      std::string why = unsafe                    ? "a format is letters and digits only"
                        : format == "VORPSLayout" ? ""
                        : options.descriptor      ? VORScene::OfFile(path).Problem()
                                                  : VORScene::Of(session.Documents()[i]).Problem();
      session.Fail(path + ": no " + format.str() + " preview (" + code + ")" +
                   (why.empty() ? "" : ": " + why));
      return kExitFailed;
    }
    for (const auto& [file, stamp] : Beside(path)) {
      auto found = before.find(file);
      if (found == before.end() || found->second != stamp) std::cout << file << "\n";
    }
  }
  return session.Finish() ? kExitOk : kExitFailed;
}
