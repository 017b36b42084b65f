#include "VORVaultIndex.h"

HRESULT VORIVaultIndex::WorkspaceFilesOfItem(long long itemId,
                                             std::vector<VORVaultWorkspaceFile>& files) {
  std::vector<VORVaultWorkspaceFile> all;
  if (HRESULT hr = WorkspaceFiles(all); FAILED(hr)) return hr;
  files.clear();
  for (VORVaultWorkspaceFile& file : all)
    if (file.itemId == itemId) files.push_back(std::move(file));
  return S_OK;
}

HRESULT VORIVaultIndex::EachNamedHash(const std::function<HRESULT(const std::string&)>& visit) {
  std::vector<VORVaultItem> items;
  if (HRESULT hr = Items(items); FAILED(hr)) return hr;
  for (const VORVaultItem& item : items) {
    std::vector<VORVaultRevision> revisions;
    if (HRESULT hr = Revisions(item.id, revisions); FAILED(hr)) return hr;
    for (const VORVaultRevision& revision : revisions) {
      if (HRESULT hr = visit(revision.hash); FAILED(hr)) return hr;
      std::vector<VORVaultPreview> previews;
      if (HRESULT hr = Previews(item.id, revision.number, previews); FAILED(hr)) return hr;
      for (const VORVaultPreview& preview : previews)
        if (HRESULT hr = visit(preview.hash); FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT VORIVaultIndex::MetaKeys(std::vector<std::string>& keys) {
  keys.clear();
  return E_NOTIMPL;
}

HRESULT VORIVaultIndex::CheckHealth() {
  return S_OK;
}

std::string VORVaultLikePattern(const std::string& text) {
  if (text.empty()) return {};
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}
