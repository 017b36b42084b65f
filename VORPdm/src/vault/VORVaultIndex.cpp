/*
 * Gives vault indexes fallback versions of some calls, built on their basic reads, and holds
 * helpers for text search. Filtering workspace files or walking the named hashes works on the
 * lists that Items, Revisions, Previews and WorkspaceFiles return, so an index needs no query of
 * its own for them. A process-wide atomic switch turns listing by scan on and off.
 */
#include "VORVaultIndex.h"

#include <atomic>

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
      // A hash named by several rows is visited once for each of them, and a failure code from
      // visit ends the walk and is returned as it is.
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
  // DumpIndex takes this code as an index without a list of settings and goes on.
  return E_NOTIMPL;
}

HRESULT VORIVaultIndex::CheckHealth() {
  return S_OK;
}

std::string VORVaultLikePattern(const std::string& text) {
  if (text.empty()) return {};
  std::string pattern = "%";
  for (char c : text) {
    // The wildcards and the escape sign itself are escaped to match literally: 5%_a becomes
    // %5\%\_a%. The query must name the backslash as its escape character.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

namespace {
std::atomic<bool>& ListItemsByScan() {
  static std::atomic<bool> on{false};
  return on;
}
} // namespace

void VORVaultListItemsByScan(bool on) {
  ListItemsByScan() = on;
}

bool VORVaultListItemsByScan() {
  return ListItemsByScan();
}

bool VORVaultTextHasTrigrams(const std::string& text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The length of the character c starts, from its first byte; 0: no
    // first byte (a NUL, a continuation, an overlong or too large start).
    const std::size_t length = c == 0            ? 0
                               : c < 0x80        ? 1
                               : c < 0xC2        ? 0
                               : c < 0xE0        ? 2
                               : c < 0xF0        ? 3
                               : c < 0xF5        ? 4
                                                 : 0;
    // The length test keeps the reads below inside the text when its last character is cut off.
    if (length == 0 || i + length > text.size()) return false;
    const unsigned char second = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0x80;
    // The second byte's range rules out overlong forms, surrogates and
    // code points past U+10FFFF.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
      return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
    ++characters;
  }
  // Characters count, not bytes: "é1" takes three bytes but is two characters, so the answer is
  // false.
  return characters >= 3;
}
