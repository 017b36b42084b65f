/*
 * Writes a preview under the document's own path with the format added as an extension. One entry
 * takes a loaded document and picks a route by format, and sometimes by document type: a raster
 * image, the 3D representation, a cached copy, a drawing export, a product layout or the host's
 * own save. The other takes a file descriptor and tries the cache, then the descriptor's preview
 * image, then a conversion by the cache manager. Both check the format before they build a path
 * from it, and both turn an exception into E_FAIL.
 */
#include "VORPdiPreviewServices.h"

#include "VORDocEnvManager.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIDBItemInt.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiPreviewSwitches.h"
#include "VORPdiServicesLoad.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORVisuCache.h"
#include "VORVisuFiles.h"
#include "VORVisualisation.h"

// Width and height of the raster previews: both entries ask for an image of this size, and the 3D
// fallback renders at it.
int VORPdiPreviewServices::_supportWidth = 756;
int VORPdiPreviewServices::_supportHeight = 506;

namespace {

const char* const kCategory = "VORPdiPreviewServices";

// The format becomes part of a file name: letters and digits only.
bool IsSafeFormat(const VORUnicodeString& format) {
  // "jpg" passes, while "a/b" and "a.b" do not, so the format can add neither a folder nor a
  // second extension to the path. A format of 32 characters is still accepted, one of 33 is not.
  if (format.IsEmpty() || format.GetLength() > 32) return false;
  for (unsigned char c : format.str())
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Null means that the format is not a raster one, and callers branch on that. The match is exact:
// "JPG" and "jpeg" give null.
const char* RasterName(const VORUnicodeString& format) {
  if (format == "jpg") return "JPEG";
  if (format == "bmp") return "BMP";
  if (format == "tif") return "TIFF";
  if (format == "png") return "PNG";
  return nullptr;
}

HRESULT HostSave(VORDocument* document, const VORUnicodeString& path,
                 const VORUnicodeString& format) {
  VORPdiPerfoInstance timer(kCategory, ">VORDocumentServices::SaveAs");
  return VORDocumentServices::SaveAs(document, path, format, 1);
}

// Writes a representation as "hcg" or "hsf": 0 on success.
HRESULT WriteVisualisation(VOR3DRep* rep, const VORUnicodeString& format,
                           const VORUnicodeString& path) {
  // The two writers report success differently, 0 from VORWriteHcg and 1 from WriteHSFFile, so
  // each result has its own test.
  if (format == "hcg") {
    VORPdiPerfoInstance timer(kCategory, ">VORWriteHcg");
    return VORWriteHcg(rep, path) == 0 ? S_OK : E_FAIL;
  }
  VORPdiPerfoInstance timer(kCategory, ">WriteHSFFile");
  return WriteHSFFile(rep, path, nullptr, nullptr) == 1 ? S_OK : E_FAIL;
}

} // namespace

// A setting that cannot be created counts as mode 0. The mode is read before the release, as the
// object may be gone after it.
int VORPdiPreviewServices::GetBRASKCacheMode() {
  VORCacheSetting* setting = nullptr;
  if (FAILED(VORCacheSetting::CreateCacheSetting(setting)) || !setting) return 0;
  int mode = setting->GetActivationMode();
  setting->Release();
  return mode;
}

// Nothing that goes wrong in a preview (a library's exception, memory running
// out) leaves the library: it is a failed preview.
HRESULT VORPdiPreviewServices::CreateDocumentPreview(const VORDocument* constDocument,
                                                     const VORUnicodeString& format) try {
  VORPdiPerfoInstance timer(kCategory, "CreateDocumentPreview(doc)");
  HRESULT result = E_FAIL;
  if (!constDocument || !IsSafeFormat(format)) return result;
  // The host's calls take the document as modifiable; nothing here changes it.
  VORDocument* document = const_cast<VORDocument*>(constDocument);
  VORUnicodeString type = document->IsA();
  VORUnicodeString physical;
  if (FAILED(VORPdjGetPhysicalPath(document, physical))) return result;
  // The format is added to the whole physical path and nothing is removed from it: path P gives
  // P.jpg.
  const VORUnicodeString path = physical + "." + format;

  if (const char* raster = RasterName(format)) {
    VORIDocumentPreview_var preview(document);
    if (!preview) return result;
    VORPixelImage_var image =
        VORPixelImage_var::Adopt(preview->GetImage(float(_supportWidth), float(_supportHeight)));
    // Without a stored image the 3D representation is drawn instead. The pointer starts as null,
    // so a drawing that yields nothing ends in the second check as a failure.
    if (!image) {
      VORI3DGeoVisu_var visu(document);
      VOR3DRep_var rep = visu ? visu->GiveRep() : VOR3DRep_var();
      if (rep) {
        VORPrint3DRepImage print(rep.get(), _supportWidth, _supportHeight);
        if (VORSupport* support = print.GetSupport()) support->SetViewMode(8, 1);
        VORPixelImage* rasterized = nullptr;
        print.Rasterize(rasterized);
        image = VORPixelImage_var::Adopt(rasterized);
      }
      if (!image) return result;
    }
    // The write's own outcome is the answer: no file, no success.
    return image->WriteToFile(raster, VORString(path)) == S_OK ? S_OK : E_FAIL;
  }

  if (format == "hcg" || format == "hsf") {
    // The first document root is preferred; the document's own representation is used only when no
    // root can be shown.
    VORI3DGeoVisu_var rootVisu;
    VORListValVORBaseUnknown_var rootPath;
    if (VORIDocRoots_var roots{document}) {
      VORListValVORBaseUnknown_var* list = roots->GiveDocRoots();
      if (list && list->Size() > 0) {
        // The host's list counts from 1, so this is the first root, and the size check above has
        // to come before it.
        rootVisu = VORI3DGeoVisu_var((*list)[1].get());
        if (rootVisu) rootPath.Append((*list)[1]);
      }
      // The list is this function's to delete, and a null one does no harm here.
      delete list;
    }
    if (rootVisu) {
      VORVar<VOR3DViewpoint> viewpoint(new VOR3DViewpoint);
      VORVisManager* manager = VORVisManager::GetVisManager();
      std::vector<VORIID> interfaces{VORI3DGeoVisu::IID()};
      // The representation is fetched and written between attaching and detaching, so the detach
      // has to stay after the write. A failed write only leaves the result at E_FAIL and does not
      // skip the detach.
      manager->AttachTo(rootPath, viewpoint.get(), interfaces, nullptr, 0, 0, 0, 0, 0);
      if (VOR3DRep_var rep = rootVisu->GiveRep())
        if (SUCCEEDED(WriteVisualisation(rep.get(), format, path))) result = S_OK;
      manager->DetachFrom(rootPath, viewpoint.get(), 1);
    } else if (VORI3DGeoVisu_var visu{document}) {
      if (VOR3DRep_var rep = visu->GiveRep())
        if (SUCCEEDED(WriteVisualisation(rep.get(), format, path))) result = S_OK;
    }
    return result;
  }

  // This test has to stay ahead of the general "cgr" route, which would otherwise look for a
  // VORProcess in the cache.
  if ((format == "cgr" && type == "VORProcess") || format == "wrl" || format == "3dmap")
    return HostSave(document, path, format);

  if (format == "cgr") {
    const VORUnicodeString cgrPath = physical + ".cgr";
    // Only mode 1 looks in the cache. A hit returns the outcome of the copy, even a failed one; a
    // miss or a document without an identifier goes on to the host's save.
    if (GetBRASKCacheMode() == 1) {
      if (VORIDocId* identifier = document->GetDocId()) {
        VORUnicodeString cached;
        HRESULT found;
        {
          // The inner block ends this timer before the copy starts its own, so the search and the
          // copy are measured apart.
          VORPdiPerfoInstance seek(kCategory, ">SeekInCache");
          found = VORPrdRepServices::SeekInCache(identifier, "cgr", cached, 0, nullptr, nullptr);
        }
        if (found == S_OK && !cached.IsEmpty()) {
          VORPdiPerfoInstance copy(kCategory, ">VORFCopy");
          return VORFCopy(cached, cgrPath, 0);
        }
      }
    }
    return HostSave(document, cgrPath, "cgr");
  }

  if (format == "cgm") {
    HRESULT exported = E_FAIL;
    // The older export is tested first, so it wins over the white-as-black option, which otherwise
    // sends the drawing straight to the host. The document's type is not checked: when an export
    // fails, for instance for want of a drawing, the host's save takes over.
    if (VORPdiPreviewSwitches::CgmOld()) {
      exported = VORPdiDrawingSaveAsCGMOld(document, path);
    } else {
      if (VORPdiEnvVariableServices::getWhiteVectorAsBlackOption() != 0)
        return HostSave(document, path, format);
      exported = VORPdiDrawingSaveAsGraphicFormat(document, path, "cgm");
    }
    if (FAILED(exported)) return HostSave(document, path, format);
    return exported;
  }

  if (format == "pdf" && type == "VORDrawing") {
    VORPdiPerfoInstance save(kCategory, ">VORDocumentServices::SaveAs");
    // With the white-as-black option set, or after a failed export, the host's save writes the
    // PDF.
    if (VORPdiEnvVariableServices::getWhiteVectorAsBlackOption() == 0) {
      HRESULT exported = VORPdiDrawingSaveAsGraphicFormat(document, path, "pdf");
      if (!FAILED(exported)) return exported;
    }
    return VORDocumentServices::SaveAs(document, path, "pdf", 1);
  }

  if (format == "VORPSLayout" && type == "VORProduct") {
    VORPdiPerfoInstance layout(kCategory, ">VORPdiProductToVORPSLayout");
    return VORPdiProductToVORPSLayout(document, physical + ".VORPSLayout");
  }

  // What no route above has taken ends here, such as a "pdf" of something other than a drawing.
  return HostSave(document, path, format);
} catch (...) {
  return E_FAIL;
}

HRESULT VORPdiPreviewServices::CreateDocumentPreview(const VORIFileDescriptor_var& descriptor,
                                                     const VORUnicodeString& format) try {
  VORPdiPerfoInstance timer(kCategory, "CreateDocumentPreview(fileDescriptor)");
  if (!descriptor || !IsSafeFormat(format)) return E_FAIL;
  VORUnicodeString filePath;
  if (FAILED(descriptor->GetFullPath(filePath))) return E_FAIL;
  VORIDBItemInt_var item(descriptor.get());
  if (!item) return E_FAIL;
  VORUnicodeString name = item->GetRealFullName();
  if (name.IsEmpty()) return E_FAIL;
  const VORUnicodeString path = name + "." + format;

  VORUnicodeString cached;
  long long size = 0;
  // The cache is searched by the descriptor's full path, but the copy goes to the item's real
  // name. A failed copy is not final: the preview is then generated below.
  if (SUCCEEDED(OpenToReadInCache(filePath, format, cached, size, nullptr)) && !cached.IsEmpty()) {
    VORPdiPerfoInstance copy(kCategory, ">VORFCopy");
    if (!FAILED(VORFCopy(cached, path, 0))) return S_OK;
  }

  if (format != "cgr") {
    // "jpg" always takes the image route; "bmp", "tif" and "png" do so only when all previews are
    // to be generated. Once a raster name is set, the conversion below is no longer reached.
    const char* raster = nullptr;
    if (format == "jpg")
      raster = "JPEG";
    else if (VORPdiEnvVariableServices::GenerateAllPreviews() != 0)
      raster = RasterName(format);
    if (raster) {
      VORIDocumentPreview_var preview(descriptor.get());
      if (!preview) return E_FAIL;
      VORPixelImage_var image =
          VORPixelImage_var::Adopt(preview->GetImage(float(_supportWidth), float(_supportHeight)));
      // No image or no file is a failure, not a preview.
      if (!image) return E_FAIL;
      return image->WriteToFile(raster, VORString(path)) == S_OK ? S_OK : E_FAIL;
    }
  }

  // Only a VORPart is converted; another type that got this far ends in E_FAIL.
  if (item->GetFileType() == "VORPart") {
    VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("File");
    VORICacheManager_var manager(environment.get());
    if (manager) {
      HRESULT converted;
      // With the skip option or an active cache mode there is no unload and so no bracket.
      // Otherwise the document is unloaded before the bracket is closed.
      if (VORPdiEnvVariableServices::SkipUnloadDocDuringPreviewGen() != 0 ||
          GetBRASKCacheMode() != 0) {
        converted = manager->ConvertToFormat(format, item->GetFileType(), filePath, path);
      } else {
        VORStartOpen();
        converted = manager->ConvertToFormat(format, item->GetFileType(), filePath, path);
        // The bracket is closed whatever the unload gives; a failed unload
        // leaves the document in the session and is not the preview's failure.
        UnLoadFileDescriptorDoc(descriptor);
        VOREndOpen();
      }
      if (!FAILED(converted)) return S_OK;
    }
  }
  return E_FAIL;
} catch (...) {
  return E_FAIL;
}

// Having nothing to unload, because the path is empty or the document is not in the session,
// counts as success. A null descriptor or a document without the unload interface is a failure.
HRESULT VORPdiPreviewServices::UnLoadFileDescriptorDoc(const VORIFileDescriptor_var& descriptor) {
  if (!descriptor) return E_FAIL;
  VORUnicodeString path;
  descriptor->GetFullPath(path);
  if (path.IsEmpty()) return S_OK;
  VORDocument* document = nullptr;
  if (FAILED(VORDocumentServices::GetDocumentInSession(path, document)) || !document) return S_OK;
  VORIUnload_var unload(document);
  if (!unload) return E_FAIL;
  return unload->Unload();
}
