// The host's storage services: the load mode of opens, storage managers of the
// document files the host can read, grouped opens, and file identifiers read
// without loading.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

class VOR_EXPORT VORStorageManager {
public:
  // Load mode of the next opens: 0 (default) loads instance references only;
  // 1 also loads every other document the opened documents point at (links,
  // representations, documents shown in views), and re-opening a loaded
  // document with mode 1 loads them for it.
  static void SetLoadMode(int mode);
  static int GetLoadMode();

  // The storage manager for a file the host can read as a document (an
  // existing file of a known document type), or null. mode is kept for the
  // host's signature. The object belongs to the host.
  static VORStorageManager* GetStorageManager(const VORUnicodeString& path, int mode = 1);

  const VORUnicodeString& GetPath() const { return _path; }

private:
  friend struct VORStorageState;
  VORStorageManager() = default;
  VORUnicodeString _path;
};

// Grouped opens: VORStartOpen and VOREndOpen bracket a group of opens (they
// nest). VORIsOpenStarted answers 0 while a group is open, E_FAIL otherwise.
VOR_EXPORT void VORStartOpen();
// E_FAIL when no group is open.
VOR_EXPORT HRESULT VOREndOpen();
VOR_EXPORT HRESULT VORIsOpenStarted();

// The document UUID a file records, read without loading the file: 0 and the
// UUID; E_FAIL when the file is missing, unreadable or records none.
VOR_EXPORT HRESULT VORGetIdentifierFromPath(const VORUnicodeString& path, VORUuid& uuid);
