/*
 * Turns a document into the bytes of a chosen export format. The document type and the lower-cased
 * format select one branch: scene formats for parts and products, raster images, or PDF and CGM,
 * with PDF also open to parts and products. Combinations without a branch return E_NOTIMPL. The
 * document must not be null.
 */
#include "VORDocumentExport.h"

#include "printing/VORPrintWriters.h"
#include "VORDrawing.h"
#include "VORPublishSettings.h"
#include "VORVisuFiles.h"
#include "VORVisualisation.h"

HRESULT VORExportDocument(VORDocument* document, const VORUnicodeString& format, std::string& bytes,
                          std::string& problem) {
  problem.clear();
  // The scene, made when a format needs it; why it cannot be shown goes to problem.
  auto scene = [&] {
    VORScene made = VORScene::Of(document);
    problem = made.Problem();
    return made;
  };
  const std::string type = document->GetType().str();
  const bool shapes = type == "VORPart" || type == "VORProduct";
  const VORUnicodeString lower = format.ToLower();
  if (shapes &&
      (lower == "cgr" || lower == "hcg" || lower == "hsf" || lower == "wrl" || lower == "3dmap"))
    return VOREncodeVisualisation(scene(), document->DisplayName(), lower, bytes);
  const char* raster = lower == "png"   ? "PNG"
                       : lower == "jpg" ? "JPEG"
                       : lower == "bmp" ? "BMP"
                       : lower == "tif" ? "TIFF"
                                        : nullptr;
  // A stored preview is preferred. If there is none, parts and products are rendered from the
  // scene at the same size, while a drawing has no such substitute and fails.
  if (raster && (shapes || document->GetDrawing())) {
    VORIDocumentPreview_var preview(document);
    VORPixelImage_var image;
    if (preview && VORDocumentPreviewSettings::StoredPreviews())
      image = VORPixelImage_var::Adopt(preview->GetImage(756, 506));
    if (!image && shapes) {
      image = VORRenderScene(scene(), 756, 506);
    }
    return image ? image->Encode(raster, bytes) : E_FAIL;
  }
  if (lower == "pdf" && shapes) return VOREncodeScenePdf(scene(), document->DisplayName(), bytes);
  VORDrwDrawing* drawing = document->GetDrawing();
  if (drawing && (lower == "pdf" || lower == "cgm")) {
    // Publishing a drawing needs the publishing right while rights management is on.
    if (VOROmbDRMAccessServices::IsDRMActive()) {
      int granted = 0;
      if (FAILED(VOROmbDRMAccessServices::CheckDRMRightOnAssembly(document, 128, granted)) ||
          !granted)
        return E_ACCESSDENIED;
    }
    if (drawing->Sheets().empty()) return E_FAIL;
    if (lower == "cgm") {
      // CGM takes a single sheet: the one marked current, the last such if several are, or the
      // first if none is. PDF below takes all sheets, one page each, in their order.
      VORDrwSheet* current = drawing->Sheets().front();
      for (VORDrwSheet* sheet : drawing->Sheets())
        if (sheet->IsMarkedCurrent()) current = sheet;
      return VOREncodeCgm(VORMakeSheetPicture(current), "V3", bytes);
    }
    std::vector<VORSheetPicture> pages;
    for (VORDrwSheet* sheet : drawing->Sheets())
      pages.push_back(VORMakeSheetPicture(sheet));
    return VOREncodePdf(pages, true, bytes);
  }
  return E_NOTIMPL;
}
