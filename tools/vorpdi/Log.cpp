#include "Log.h"
#include "Output.h"

#include "Output.h"
#include "Pdm.h"
#include "Session.h"

#include "VORVault.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <iostream>

namespace {

std::string Time(long long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

} // namespace

int RunLog(const Options& options) {
  if (options.format == OutputFormat::Dot) {
    std::cerr << "vorpdi log: --format dot is for the tree command\n";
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
  if (FAILED(hr)) {
    session.Fail(vault.Index().LastError());
    return kExitFailed;
  }
  if (hr == S_FALSE) {
    session.Fail(key + ": no such item in the vault (give a part number, a UUID or a file)");
    return kExitFailed;
  }
  std::vector<VORVaultRevision> revisions;
  if (FAILED(vault.Index().Revisions(item.id, revisions))) {
    session.Fail(vault.Index().LastError());
    return kExitFailed;
  }
  nlohmann::ordered_json out = JsonEnvelope();
  out["partNumber"] = item.partNumber;
  out["uuid"] = item.uuid;
  out["fileType"] = item.fileType;
  out["state"] = item.state;
  out["stateName"] = VORVaultStateName(item.state);
  out["checkedOutBy"] = item.checkedOutBy;
  out["revisions"] = nlohmann::ordered_json::array();
  if (options.format == OutputFormat::Text) {
    std::cout << EscapeControl(item.partNumber) << "  " << item.fileType << "  "
              << VORVaultStateName(item.state);
    if (!item.checkedOutBy.empty()) std::cout << " by " << item.checkedOutBy;
    if (!item.uuid.empty()) std::cout << "  " << item.uuid;
    std::cout << "\n";
    if (revisions.empty()) std::cout << "  no revision yet\n";
  }
  // Newest first, as a history reads.
  for (auto r = revisions.rbegin(); r != revisions.rend(); ++r) {
    std::vector<VORVaultPreview> previews;
    vault.Index().Previews(item.id, r->number, previews);
    nlohmann::ordered_json json = {{"revision", r->number},
                                   {"file", r->fileName},
                                   {"hash", r->hash},
                                   {"size", r->size},
                                   {"author", r->author},
                                   {"time", Time(r->createdAt)},
                                   {"previews", nlohmann::ordered_json::array()}};
    std::string shown;
    for (const VORVaultPreview& p : previews) {
      json["previews"].push_back({{"format", p.format}, {"sheet", p.sheet}, {"file", p.fileName}});
      shown += (shown.empty() ? "" : ", ") + p.fileName;
    }
    if (options.format == OutputFormat::Text)
      std::cout << "  revision " << r->number << "  " << Time(r->createdAt) << " UTC  " << r->author
                << "  " << r->fileName << "  " << r->size << " bytes  " << r->hash.substr(0, 12)
                << (shown.empty() ? "" : "  previews: " + EscapeControl(shown)) << "\n";
    out["revisions"].push_back(std::move(json));
  }
  if (options.format == OutputFormat::Json) WriteJson(std::cout, out);
  return session.Finish() ? kExitOk : kExitFailed;
}
