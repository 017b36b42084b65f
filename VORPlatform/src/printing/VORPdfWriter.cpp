// PDF through cairo's PDF surface, written into memory (the caller writes the
// file atomically).
#include "visualisation/VORRender.h"
#include "VORPrintWriters.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Ends the document and hands its bytes over when cairo made it whole.
HRESULT Finish(cairo_t* cr, cairo_surface_t* surface, std::string& out, std::string& bytes) {
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return E_FAIL;
  bytes = std::move(out);
  return S_OK;
}

} // namespace

HRESULT VOREncodePdf(const std::vector<VORSheetPicture>& pages, bool titles, std::string& bytes) {
  if (pages.empty()) return E_FAIL;
  // Readers take pages from 3 to 14400 points a side.
  for (const VORSheetPicture& page : pages) {
    if (!page.problem.empty()) return E_FAIL;
    for (double side : {page.width * kPointsPerMm, page.height * kPointsPerMm})
      if (!(side >= 3 && side <= 14400)) return E_FAIL;
  }
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      &Append, &out, pages.front().width * kPointsPerMm, pages.front().height * kPointsPerMm);
  cairo_t* cr = cairo_create(surface);
  for (const VORSheetPicture& page : pages) {
    cairo_pdf_surface_set_size(surface, page.width * kPointsPerMm, page.height * kPointsPerMm);
    if (titles) cairo_pdf_surface_set_page_label(surface, page.name.c_str());
    VORDrawSheetPicture(cr, page, kPointsPerMm);
    cairo_show_page(cr);
  }
  return Finish(cr, surface, out, bytes);
}

HRESULT VOREncodeScenePdf(const VORScene& scene, const VORUnicodeString& caption,
                          std::string& bytes) {
  if (!scene.Problem().empty()) return E_FAIL;
  const double width = 297 * kPointsPerMm, height = 210 * kPointsPerMm;
  std::string out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(&Append, &out, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_save(cr);
  cairo_translate(cr, 10 * kPointsPerMm, 10 * kPointsPerMm);
  VORDrawScene(cr, scene, width - 20 * kPointsPerMm, height - 30 * kPointsPerMm, 8, 0.5);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 10);
  cairo_move_to(cr, 10 * kPointsPerMm, height - 10 * kPointsPerMm);
  cairo_show_text(cr, caption.c_str());
  cairo_show_page(cr);
  return Finish(cr, surface, out, bytes);
}
