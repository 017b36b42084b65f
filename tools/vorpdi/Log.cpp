/*
 * Prints one vault item and its revision history, as text lines or as one JSON object. RunLog
 * starts a PDM session without opening documents, looks the item up by its key and then lets the
 * index hand over the revisions one at a time to a lambda that prints each at once. The JSON is
 * therefore written in three pieces, head, elements and closing brackets, which have to fit
 * together exactly.
 */
#include "Log.h"

#include "Output.h"
#include "Pdm.h"
#include "Session.h"

#include "VORVault.h"

#include <nlohmann/json.hpp>

#include <iostream>

int RunLog(const Options& options) {
  if (options.format == OutputFormat::Dot) {
    std::cerr << "vorpdi log: --format dot is for the tree command\n";
    return kExitUsage;
  }
  // ParseOptions counts the operands but lets an empty word through, so an empty ITEM is refused
  // here, before the vault is opened.
  if (options.files.front().empty()) {
    std::cerr << "vorpdi log: ITEM is empty: give a part number, a UUID or a file\n";
    return kExitUsage;
  }
  // ITEM names a vault item, not a document to open.
  Options opening = options;
  opening.files.clear();
  ToolSession session;
  if (!StartPdmSession(session, opening)) return kExitFailed;
  VORVault& vault = *VORVault::Current();
  const std::string& key = options.files.front();
  VORVaultItem item;
  HRESULT hr = vault.FindItem(key, item);
  // Failure is tested before S_FALSE because S_FALSE counts as a success code: it means that the
  // search worked and found nothing.
  if (FAILED(hr)) {
    session.Fail(vault.Index().LastError());
    return kExitFailed;
  }
  if (hr == S_FALSE) {
    session.Fail(key + ": no such item in the vault (give a part number, a UUID or a file)");
    return kExitFailed;
  }
  const bool text = options.format == OutputFormat::Text;
  nlohmann::ordered_json out = JsonEnvelope();
  // ordered_json keeps the order of insertion: envelope, item fields, then "revisions". That key
  // has to stay the last one, because the head below is cut at the last "[]" of the text.
  const nlohmann::ordered_json fields = VaultItemJson(item);
  for (auto it = fields.begin(); it != fields.end(); ++it)
    out[it.key()] = it.value();
  out["revisions"] = nlohmann::ordered_json::array();
  if (text) {
    std::cout << EscapeControl(item.partNumber) << "  " << EscapeControl(item.fileType) << "  "
              << VORVaultStateName(item.state);
    if (!item.checkedOutBy.empty()) std::cout << " by " << EscapeControl(item.checkedOutBy);
    if (!item.uuid.empty()) std::cout << "  " << EscapeControl(item.uuid);
    std::cout << "\n";
  } else {
    // The envelope up to the revisions' array, which is written one revision
    // at a time as the index hands them over: a long history is never held
    // whole. The bytes are those of the whole object written at once.
    std::string head = JsonText(out);
    // Keeps everything up to and including the "[" of the empty revisions array. rfind is what
    // matters: a "[]" inside an earlier value, such as a file name, is not hit.
    std::cout << head.substr(0, head.rfind("[]") + 1);
  }
  // Newest first, as a history reads.
  long long count = 0;
  hr = vault.Index().EachRevision(item.id, [&](const VORVaultRevision& r) -> HRESULT {
    std::vector<VORVaultPreview> previews;
    if (FAILED(vault.Index().Previews(item.id, r.number, previews))) return E_FAIL;
    // Counted only once the previews are read, just before the revision is printed. The count
    // picks the separator between JSON elements and the closing brackets after them.
    ++count;
    if (text) {
      std::string shown;
      for (const VORVaultPreview& p : previews)
        shown += (shown.empty() ? "" : ", ") + p.fileName;
      // A forged number past the range reads as none.
      std::cout << "  revision "
                << (r.number < 1 ? std::string("(a number past the range)")
                                 : std::to_string(r.number))
                << "  " << UtcTime(r.createdAt) << " UTC  " << EscapeControl(r.author) << "  "
                << EscapeControl(r.fileName) << "  " << r.size << " bytes  "
                << EscapeControl(r.hash.substr(0, 12))
                << (shown.empty() ? "" : "  previews: " + EscapeControl(shown))
                << (r.comment.empty() ? "" : "  (" + EscapeControl(r.comment) + ")") << "\n";
      return S_OK;
    }
    nlohmann::ordered_json json = {{"revision", r.number},
                                   {"file", r.fileName},
                                   {"hash", r.hash},
                                   {"size", r.size},
                                   {"author", r.author},
                                   {"time", UtcTime(r.createdAt)},
                                   {"previews", nlohmann::ordered_json::array()}};
    for (const VORVaultPreview& p : previews)
      json["previews"].push_back({{"format", p.format}, {"sheet", p.sheet}, {"file", p.fileName}});
    // Why a preview is missing, when one is.
    if (!r.comment.empty()) json["comment"] = r.comment;
    std::string element = JsonText(json);
    std::string indented;
    indented.reserve(element.size() + element.size() / 8);
    // Each element is made as a text of its own, so four blanks go after every line break to set
    // it at its depth inside the array. The reserve is only an estimate of the growth.
    for (char c : element) {
      indented += c;
      if (c == '\n') indented += "    ";
    }
    std::cout << (count == 1 ? "\n    " : ",\n    ") << indented;
    return S_OK;
  });
  // The brackets are closed even when the walk failed, so that stdout still ends as a complete
  // object. After revisions the "]" goes on its own line; with none it follows the "[" directly
  // and reads "[]".
  if (!text) std::cout << (count ? "\n  ]\n}\n" : "]\n}\n") << std::flush;
  if (FAILED(hr)) {
    session.Fail(vault.Index().LastError());
    return kExitFailed;
  }
  if (text && count == 0) std::cout << "  no revision yet\n";
  return session.Finish() ? kExitOk : kExitFailed;
}
