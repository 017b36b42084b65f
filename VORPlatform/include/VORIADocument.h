// The automation face of documents: every loaded document answers it (an
// extension the platform registers beside "VORDocument"). Its name is the
// document's file name, its parent the application.
#pragma once

#include "VORBaseObject.h"
#include "VORExport.h"

class VOR_EXPORT VORIADocument : public virtual VORIABase {
public:
  VOR_DECLARE_IID(VORIADocument)
  // The real path of the file (for a new document: its display name).
  virtual HRESULT get_FullName(VORBSTR& fullName) = 0;
  // The folder of the file; empty for a new document.
  virtual HRESULT get_Path(VORBSTR& path) = 0;
  // 1 when the document has no modification to save.
  virtual HRESULT get_Saved(unsigned char& saved) = 0;
  virtual HRESULT get_ReadOnly(unsigned char& readOnly) = 0;
};

using VORIADocument_var = VORVar<VORIADocument>;
