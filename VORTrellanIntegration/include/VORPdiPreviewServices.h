// Previews and exchange files of documents for the PDM side: raster images,
// visualisation files, drawing exports (CGM, PDF) and product layout files,
// written next to the document as its full file name + "." + the format.
#pragma once

#include "VORDocument.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORxPDMInternalDescriptor.h"

#include <cstdio>
#include <string>

class VORIProduct;

// The previews of documents and files (static members only).
class VOR_EXPORT VORPdiPreviewServices {
public:
  // Writes the preview of a loaded document in format: "jpg", "bmp", "tif",
  // "png", "hcg", "hsf", "cgr", "wrl", "3dmap", "cgm", "pdf", "VORPSLayout" or
  // any format the host saves to. 0 on success. A format that is empty or
  // holds anything but letters and digits is refused (0x80004005, nothing
  // written).
  static HRESULT CreateDocumentPreview(const VORDocument* document, const VORUnicodeString& format);
  // The same for a document known by its file (loaded or not), using the
  // host's cache of visualisation files when it can.
  static HRESULT CreateDocumentPreview(const VORIFileDescriptor_var& descriptor,
                                       const VORUnicodeString& format);

  // The size of raster previews, in pixels.
  static int _supportWidth;
  static int _supportHeight;

private:
  friend class VORPdiPreviewServicesTestPeer;

  static int GetBRASKCacheMode();
  static HRESULT UnLoadFileDescriptorDoc(const VORIFileDescriptor_var& descriptor);
  // Drawing exports.
  static HRESULT VORPdiDrawingSaveAsGraphicFormat(const VORDocument* document,
                                                  const VORUnicodeString& path,
                                                  const VORUnicodeString& format);
  static HRESULT VORPdiDrawingSaveAsCGMOld(const VORDocument* document,
                                           const VORUnicodeString& path);
  static void GetFileNameForSheet(const VORUnicodeString& path, const VORUnicodeString& sheetName,
                                  VORUnicodeString& sheetPath);
  // Product layout file.
  static HRESULT VORPdiProductToVORPSLayout(const VORDocument* document,
                                            const VORUnicodeString& path);
  static void WriteLayoutComponent(VORIProduct* product, std::string& out);
};

// Why the last product layout file was refused for its size ("more than
// 100000 components", "components nested deeper than 256 levels"); empty
// when it was not.
VOR_EXPORT std::string VORPdiLastLayoutRefusal();
