#include "VORxPDMInternalDescriptor.h"

#include "session/VORDocumentLoader.h"
#include "document/VORDocumentModel.h"
#include "VORSystemServices.h"

#include <memory>

HRESULT VORxPDMInternalDescriptor::CreateFileDescriptor(const VORUnicodeString& path,
                                                        VORxPDMInternalDescriptor*& descriptor) {
  descriptor = nullptr;
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return E_FAIL;
  VORFileStatus status;
  if (FAILED(VORFileStat(real, &status)) || status.isDirectory) return E_FAIL;
  auto* created = new VORxPDMInternalDescriptor;
  created->_path = real;
  if (const VORDocKind* kind = VORFindDocKind(real)) {
    if (!kind->json) {
      created->_type = kind->type;
      created->_typeKnown = true;
      created->_readable = true;
    } else {
      // Read the whole description now; the file is not loaded in the session.
      try {
        std::unique_ptr<VORDocument> document(VORDocumentLoader::Read(real, nullptr));
        created->_type = kind->type;
        created->_typeKnown = true;
        created->_readable = true;
        document->GetUuid(created->_uuid);
        created->_pointed = document->PointedFileNames();
      } catch (const VORReadError& e) {
        created->_readError = e.message;
      }
    }
  } else {
    created->_readError = real.str() + ": (file): the extension names no document type";
  }
  created->AddRef();
  descriptor = created;
  return S_OK;
}

HRESULT VORIFileDescriptor::GetTimeStamp(long long& timestamp) {
  VORUnicodeString path;
  VORFileStatus status;
  if (FAILED(GetFullPath(path)) || FAILED(VORFileStat(path, &status))) return E_FAIL;
  timestamp = status.modifiedNs;
  return S_OK;
}

HRESULT VORxPDMInternalDescriptor::GetFullPath(VORUnicodeString& path) {
  path = _path;
  return S_OK;
}

HRESULT VORxPDMInternalDescriptor::GetFileType(VORUnicodeString& type) {
  if (!_typeKnown) return E_FAIL;
  type = _type;
  return S_OK;
}

HRESULT VORxPDMInternalDescriptor::GetIdentifier(VORUuid& uuid) {
  if (_uuid.IsNil()) return E_FAIL;
  uuid = _uuid;
  return S_OK;
}

HRESULT VORxPDMInternalDescriptor::GetPointedFileNames(VORListValVORUnicodeString& names) {
  if (!_readable) return E_FAIL;
  names = _pointed;
  return S_OK;
}
