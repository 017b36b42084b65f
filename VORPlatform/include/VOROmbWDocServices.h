// Services on one loaded document: whether the session's copy still matches
// its file on disk. When a document is read (or saved), the host keeps what
// it read: the file's size, modification time (ns) and a hash of its content.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

#include <cstdint>
#include <string>

class VORDocument;
class VORUnicodeString;

// What the session read from (or wrote to) a document's file.
struct VOR_EXPORT VORFileSnapshot {
  bool taken = false;
  long long size = 0;
  long long modifiedNs = 0;
  std::uint64_t hash = 0;
  // The snapshot of a file whose content was just read or written.
  static VORFileSnapshot Of(const VORUnicodeString& path, const std::string& content);
  // The content hash (64-bit FNV-1a).
  static std::uint64_t Hash(const std::string& content);
};

// Services on one loaded document: whether its copy still matches its file.
class VOR_EXPORT VOROmbWDocServices {
public:
  explicit VOROmbWDocServices(const VORDocument* document) : _document(document) {}

  // States of CheckSynchronizationWithPersistency.
  static constexpr int FileMissing = 0;
  static constexpr int InStep = 1;
  static constexpr int Changed = 2;        // the size or the modification time differs
  static constexpr int ContentChanged = 3; // same size and time, another content

  // Compares the document as loaded with its file now. 0 and the state;
  // 0x80070005 when the file is gone; E_FAIL (state left alone) for a null
  // or unloaded document, one without file or snapshot, a folder in the
  // file's place or a file that cannot be read.
  HRESULT CheckSynchronizationWithPersistency(int& state) const;

private:
  const VORDocument* _document;
};
