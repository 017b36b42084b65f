#include "VORPdmVault.h"

#include "VORSystemServices.h"
#include "VORUuid.h"
#include "files/VORJsonText.h"

#include <climits>

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using json = nlohmann::json;

namespace {

struct Vault {
  std::unordered_map<VORUnicodeString, VORPdmVaultEntry> entries;
  std::vector<VORUnicodeString> order; // insertion order, for saving
  VORPdmVault::Source source;
  std::unordered_set<VORUnicodeString> unknown; // paths the source does not know
};

Vault& TheVault() {
  static Vault vault;
  return vault;
}

bool RealPath(const VORUnicodeString& path, VORUnicodeString& real) {
  return !path.IsEmpty() && SUCCEEDED(VORGetRealPath(path, real)) && !real.IsEmpty();
}

} // namespace

HRESULT VORPdmVault::Add(const VORUnicodeString& path, const VORUnicodeString& uuid, int state,
                         const VORUnicodeString& name) {
  VORUnicodeString real;
  if (!RealPath(path, real)) return E_INVALIDARG;
  if (!uuid.IsEmpty() && !VORUuid::IsValidText(uuid)) return E_INVALIDARG;
  Vault& vault = TheVault();
  auto [it, inserted] =
      vault.entries.insert_or_assign(real, VORPdmVaultEntry{real, uuid, state, name});
  if (inserted) vault.order.push_back(real);
  return S_OK;
}

HRESULT VORPdmVault::Remove(const VORUnicodeString& path) {
  VORUnicodeString real;
  if (!RealPath(path, real)) return E_INVALIDARG;
  Vault& vault = TheVault();
  if (vault.entries.erase(real) == 0) return S_FALSE;
  std::erase(vault.order, real);
  return S_OK;
}

void VORPdmVault::Clear() {
  TheVault().entries.clear();
  TheVault().order.clear();
  TheVault().unknown.clear();
}

void VORPdmVault::SetSource(Source source) {
  Clear();
  TheVault().source = std::move(source);
}

int VORPdmVault::Size() {
  return static_cast<int>(TheVault().entries.size());
}

const VORPdmVaultEntry* VORPdmVault::Find(const VORUnicodeString& path) {
  Vault& vault = TheVault();
  if ((vault.entries.empty() && !vault.source) || path.IsEmpty()) return nullptr;
  auto found = vault.entries.find(path);
  if (found != vault.entries.end()) return &found->second;
  if (vault.source && vault.unknown.count(path)) return nullptr;
  VORUnicodeString real;
  if (!RealPath(path, real)) return nullptr;
  if (real != path) {
    found = vault.entries.find(real);
    if (found != vault.entries.end()) return &found->second;
  }
  if (!vault.source) return nullptr;
  VORPdmVaultEntry entry;
  if (!vault.source(real, entry)) {
    vault.unknown.insert(path);
    vault.unknown.insert(real);
    return nullptr;
  }
  entry.path = real;
  if (!entry.uuid.IsEmpty() && !VORUuid::IsValidText(entry.uuid)) entry.uuid = VORUnicodeString();
  vault.order.push_back(real);
  return &vault.entries.insert_or_assign(real, std::move(entry)).first->second;
}

std::vector<VORPdmVaultEntry> VORPdmVault::Entries() {
  std::vector<VORPdmVaultEntry> entries;
  for (const VORUnicodeString& key : TheVault().order)
    entries.push_back(TheVault().entries.at(key));
  return entries;
}

HRESULT VORPdmVault::LoadFile(const VORUnicodeString& path, VORUnicodeString* error) {
  auto fail = [&](const std::string& field, const std::string& problem) {
    if (error) *error = path.str() + ": " + field + ": " + problem;
    return E_FAIL;
  };
  std::string text;
  std::string problem;
  if (FAILED(VORReadFile(path, text, problem)))
    return fail("(file)", VORFileProblem(path, problem));
  json root;
  if (!VORParseJsonText(text, root, problem)) {
    if (error) *error = path.str() + ": " + problem;
    return E_FAIL;
  }
  if (!root.is_object()) return fail("(document)", "expected an object");
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "format" && it.key() != "files") return fail(it.key(), "unknown field");
  auto format = root.find("format");
  long long formatNumber = 0;
  if (format == root.end() || !VORJsonInteger(*format, 1, 1, formatNumber))
    return fail("format", "expected 1");
  VORUnicodeString directory, fileName;
  VORSplitPath(path, directory, fileName);
  std::vector<VORPdmVaultEntry> read;
  // The field that named each file first: a file listed twice is an error.
  std::unordered_map<VORUnicodeString, std::string> listed;
  auto files = root.find("files");
  if (files != root.end()) {
    if (!files->is_array()) return fail("files", "expected an array");
    for (std::size_t i = 0; i < files->size(); ++i) {
      std::string field = "files[" + std::to_string(i) + "]";
      const json& item = (*files)[i];
      if (!item.is_object()) return fail(field, "expected an object");
      VORPdmVaultEntry entry;
      for (auto member = item.begin(); member != item.end(); ++member) {
        const std::string& key = member.key();
        std::string memberField = field + "." + key;
        if (key == "path" || key == "uuid" || key == "name") {
          if (!member->is_string()) return fail(memberField, "expected a string");
        } else if (key == "state") {
          if (!member->is_number_integer()) return fail(memberField, "expected an integer");
        } else {
          return fail(memberField, "unknown field");
        }
      }
      auto filePath = item.find("path");
      if (filePath == item.end() || filePath->get<std::string>().empty())
        return fail(field + ".path", "missing");
      std::string relative = filePath->get<std::string>();
      // A vault file named without folder lives in the current one.
      VORUnicodeString joined = relative;
      if (relative[0] != '/') VORMakePath(directory, relative, joined);
      if (!RealPath(joined, entry.path)) return fail(field + ".path", "has no real path");
      auto [first, added] = listed.emplace(entry.path, field);
      if (!added) return fail(field + ".path", "the same file as " + first->second + ".path");
      if (auto uuid = item.find("uuid"); uuid != item.end()) {
        entry.uuid = uuid->get<std::string>();
        if (!entry.uuid.IsEmpty() && !VORUuid::IsValidText(entry.uuid))
          return fail(field + ".uuid", "\"" + entry.uuid.str() + "\" is not a UUID");
      }
      if (auto state = item.find("state"); state != item.end()) {
        long long number = 0;
        if (!VORJsonInteger(*state, INT_MIN, INT_MAX, number))
          return fail(field + ".state", VORJsonNumberText(*state) + " is out of range");
        entry.state = static_cast<int>(number);
      }
      if (auto name = item.find("name"); name != item.end()) entry.name = name->get<std::string>();
      read.push_back(std::move(entry));
    }
  }
  for (VORPdmVaultEntry& entry : read)
    Add(entry.path, entry.uuid, entry.state, entry.name);
  return S_OK;
}

HRESULT VORPdmVault::SaveFile(const VORUnicodeString& path) {
  json files = json::array();
  Vault& vault = TheVault();
  for (const VORUnicodeString& key : vault.order) {
    const VORPdmVaultEntry& entry = vault.entries.at(key);
    json item = {{"path", entry.path.str()}, {"state", entry.state}};
    if (!entry.uuid.IsEmpty()) item["uuid"] = entry.uuid.str();
    if (!entry.name.IsEmpty()) item["name"] = entry.name.str();
    files.push_back(std::move(item));
  }
  json root = {{"format", 1}, {"files", std::move(files)}};
  // A path that is not UTF-8 cannot be written in this format.
  if (!VORFindInvalidUtf8(root).empty()) return E_FAIL;
  return VORWriteFileAtomic(path, root.dump(2) + "\n");
}
