// The host's descriptor of a file on disk: what can be read from a document
// file without loading it (its type, its UUID, the files it points at). Its late
// type is "VORxPDMInternalDescriptor".
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

// The interface of a file descriptor.
class VOR_EXPORT VORIFileDescriptor : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIFileDescriptor)
  // The real path of the described file.
  virtual HRESULT GetFullPath(VORUnicodeString& path) = 0;
  // The modification time of the file now, in nanoseconds since 1970 (signed
  // 64-bit; a greater value is a later modification). E_FAIL (out left
  // alone) when the file is gone.
  virtual HRESULT GetTimeStamp(long long& timestamp);
};
using VORIFileDescriptor_var = VORVar<VORIFileDescriptor>;

// The file descriptor of a file that is not loaded: type, UUID and pointed
// files read from the file itself.
class VOR_EXPORT VORxPDMInternalDescriptor : public VORIFileDescriptor {
public:
  VOR_DECLARE_IID(VORxPDMInternalDescriptor)
  // Reads a file's description: 0 and a new descriptor (one reference, for the
  // caller); E_FAIL and null when the path is empty or the file does not exist.
  // A file that cannot be read as a document still gets a descriptor; its type,
  // identifier and pointed files then fail.
  static HRESULT CreateFileDescriptor(const VORUnicodeString& path,
                                      VORxPDMInternalDescriptor*& descriptor);

  const char* IsA() const override { return "VORxPDMInternalDescriptor"; }

  HRESULT GetFullPath(VORUnicodeString& path) override;
  // The host type of the file ("VORPart", "VORRaster", ...); E_FAIL when the
  // host cannot tell (an unknown extension or an unreadable document file).
  HRESULT GetFileType(VORUnicodeString& type);
  // The document UUID the file records; E_FAIL when none.
  HRESULT GetIdentifier(VORUuid& uuid);
  // The real paths of the files the file points at (instance references, links,
  // representations, view documents, embedded files), each once; E_FAIL when
  // the file cannot be read as a document.
  HRESULT GetPointedFileNames(VORListValVORUnicodeString& names);
  // The error that made the file unreadable, or empty.
  const VORUnicodeString& GetReadError() const { return _readError; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORxPDMInternalDescriptor, VORIFileDescriptor)

private:
  VORxPDMInternalDescriptor() = default;
  VORUnicodeString _path;
  VORUnicodeString _type;
  bool _typeKnown = false;
  VORUuid _uuid;
  bool _readable = false;
  VORListValVORUnicodeString _pointed;
  VORUnicodeString _readError;
};
