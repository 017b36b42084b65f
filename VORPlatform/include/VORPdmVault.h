// The PDM side's vault: what the PDM knows of files, by real path: the document
// UUID, the PDM state and the PDM name. It answers VORIDBItemInPDM for
// documents, file descriptors and Fenwick descriptors whose file it knows, and
// decides which identifiers have Fenwick descriptors.
//
// Tests and tools fill it through this API or from a vault file (JSON,
// docs/document-format.md); the file named by the environment variable
// VOR_VAULT_FILE is read when the platform loads.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

#include <functional>
#include <vector>

// One file of the vault with its PDM state and name.
struct VOR_EXPORT VORPdmVaultEntry {
  VORUnicodeString path; // real path
  VORUnicodeString uuid; // textual UUID, may be empty
  int state = 0;
  VORUnicodeString name;
};

// The stand-in PDM vault: PDM states and names of files.
class VOR_EXPORT VORPdmVault {
public:
  // Adds or replaces the entry of a file (the path is made real; it need not
  // exist). E_INVALIDARG for an empty path or a UUID text that is not one.
  static HRESULT Add(const VORUnicodeString& path, const VORUnicodeString& uuid, int state,
                     const VORUnicodeString& name);
  static HRESULT Remove(const VORUnicodeString& path);
  // Empties the table, and what was kept of the source's answers.
  static void Clear();

  // Where the entries of files the table does not hold come from: a vault
  // index answers for the files it knows, one file at a time, when an item
  // first asks. The answers (found or not) are kept until Clear. Null: no
  // source (the table alone answers).
  using Source = std::function<bool(const VORUnicodeString& realPath, VORPdmVaultEntry& entry)>;
  static void SetSource(Source source);
  static int Size();
  // The entry of a file (any path of it), or null.
  static const VORPdmVaultEntry* Find(const VORUnicodeString& path);
  // Every entry, in the order they were first added (of a source: those
  // asked for so far).
  static std::vector<VORPdmVaultEntry> Entries();

  // Reads a vault file and adds its entries (relative paths are resolved
  // against the vault file's folder), all or nothing; on failure the error
  // names the file and the field.
  static HRESULT LoadFile(const VORUnicodeString& path, VORUnicodeString* error = nullptr);
  // Writes every entry to a vault file (atomically).
  static HRESULT SaveFile(const VORUnicodeString& path);
};
