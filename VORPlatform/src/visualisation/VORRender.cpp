#include "VORVisualisation.h"

#include "VORRender.h"

#include "VORPictureMemo.h"

#include "VORLoadHooks.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <fontconfig/fontconfig.h>

namespace {

// Drawing text makes cairo and fontconfig keep fonts for the process: they are
// dropped when the platform unloads.
void ReleaseFonts() {
  cairo_debug_reset_static_data();
  FcFini();
}
VORPlatformHook hook(73, "drawing", nullptr, &ReleaseFonts);

using Point = std::array<double, 3>;

// The viewpoint: the eye along +x, -y, +z, z up.
const Point kToEye = {1 / std::sqrt(3.0), -1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
const Point kRight = {1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0};
const Point kUp = {-1 / std::sqrt(6.0), 1 / std::sqrt(6.0), 2 / std::sqrt(6.0)};

double Dot(const Point& a, const Point& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The face's unit normal (Newell's method), turned towards the eye.
Point Normal(const VORFace& face) {
  Point n{};
  for (std::size_t i = 0; i < face.points.size(); ++i) {
    const Point& a = face.points[i];
    const Point& b = face.points[(i + 1) % face.points.size()];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  double length = std::sqrt(Dot(n, n));
  if (length == 0) return kToEye;
  for (double& c : n)
    c /= length;
  if (Dot(n, kToEye) < 0)
    for (double& c : n)
      c = -c;
  return n;
}

VORPixelImage* DrawScene(const VORScene& scene, int width, int height, int viewMode);

} // namespace

void VORDrawScene(cairo_t* cr, const VORScene& scene, double width, double height, int viewMode,
                  double lineWidth) {
  std::vector<VORFace> faces = scene.Tessellate(36);
  if (faces.empty()) {
    cairo_set_source_rgb(cr, 0.45, 0.48, 0.52);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, std::max(8.0, height / 20));
    cairo_text_extents_t extents;
    cairo_text_extents(cr, "no shapes", &extents);
    cairo_move_to(cr, (width - extents.width) / 2, (height + extents.height) / 2);
    cairo_show_text(cr, "no shapes");
    return;
  }
  // Project, fit, and paint from the farthest face to the nearest.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  struct Projected {
    std::vector<std::array<double, 2>> points;
    double depth;
    const VORFace* face;
  };
  std::vector<Projected> projected;
  projected.reserve(faces.size());
  for (const VORFace& face : faces) {
    Projected p{{}, 0, &face};
    for (const Point& q : face.points) {
      double x = Dot(q, kRight), y = Dot(q, kUp);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
      p.points.push_back({x, y});
      p.depth += Dot(q, kToEye);
    }
    p.depth /= double(face.points.size());
    projected.push_back(std::move(p));
  }
  // Whole shapes are painted one after the other, the farthest first (their
  // centres decide), and the faces of each from the farthest.
  std::vector<double> shapeDepth(scene.Shapes().size(), 0.0);
  std::vector<int> shapeFaces(scene.Shapes().size(), 0);
  for (const Projected& p : projected) {
    shapeDepth[p.face->shape] += p.depth;
    ++shapeFaces[p.face->shape];
  }
  for (std::size_t k = 0; k < shapeDepth.size(); ++k)
    if (shapeFaces[k]) shapeDepth[k] /= shapeFaces[k];
  std::stable_sort(projected.begin(), projected.end(), [&](const Projected& a, const Projected& b) {
    double da = shapeDepth[a.face->shape], db = shapeDepth[b.face->shape];
    if (da != db) return da < db;
    return a.depth < b.depth;
  });
  double margin = 0.06;
  double spanX = std::max(maxX - minX, 1e-9), spanY = std::max(maxY - minY, 1e-9);
  double scale = std::min(width * (1 - 2 * margin) / spanX, height * (1 - 2 * margin) / spanY);
  double offsetX = width / 2 - scale * (minX + maxX) / 2;
  double offsetY = height / 2 + scale * (minY + maxY) / 2;
  const Point light = [] {
    Point l = {kToEye[0] + 0.3, kToEye[1] + 0.25, kToEye[2] + 0.6};
    double n = std::sqrt(Dot(l, l));
    return Point{l[0] / n, l[1] / n, l[2] / n};
  }();
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Projected& p : projected) {
    cairo_new_path(cr);
    for (const auto& q : p.points)
      cairo_line_to(cr, offsetX + scale * q[0], offsetY - scale * q[1]);
    cairo_close_path(cr);
    double shade = 0.35 + 0.65 * std::max(0.0, Dot(Normal(*p.face), light));
    const VORColor& c = p.face->color;
    double r = c.r / 255.0 * shade, g = c.g / 255.0 * shade, b = c.b / 255.0 * shade;
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill_preserve(cr);
    // Facets of curved surfaces are closed with their own colour; flat faces
    // get a dark outline in view mode 8.
    if (p.face->outline && viewMode == 8) {
      cairo_set_source_rgb(cr, r * 0.35, g * 0.35, b * 0.35);
      cairo_set_line_width(cr, lineWidth);
    } else {
      cairo_set_line_width(cr, lineWidth * 0.6);
    }
    cairo_stroke(cr);
  }
}

VORPixelImage* VORRenderScene(const VORScene& scene, int width, int height, int viewMode) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  if (!scene.Problem().empty()) return nullptr;
  // A scene drawn before gives its pixels again, and its encoded bytes.
  std::string key = VORSceneKey(scene, width, height, viewMode);
  std::vector<unsigned char> pixels;
  if (VORRecallPixels(key, pixels) &&
      pixels.size() == std::size_t(width) * std::size_t(height) * 3) {
    auto* image = new VORPixelImage(width, height);
    std::copy(pixels.begin(), pixels.end(), image->Data());
    image->SetDrawnKey(std::move(key));
    return image;
  }
  VORPixelImage* image = DrawScene(scene, width, height, viewMode);
  if (!image) return nullptr;
  VORRememberPixels(key, image->Pixels());
  image->SetDrawnKey(std::move(key));
  return image;
}

namespace {

VORPixelImage* DrawScene(const VORScene& scene, int width, int height, int viewMode) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* background = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(background, 0, 0.86, 0.89, 0.93);
  cairo_pattern_add_color_stop_rgb(background, 1, 0.98, 0.98, 0.99);
  cairo_set_source(cr, background);
  cairo_paint(cr);
  cairo_pattern_destroy(background);
  VORDrawScene(cr, scene, width, height, viewMode, 1.0);
  cairo_destroy(cr);
  VORPixelImage* image = VORCopySurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

} // namespace

VORPixelImage* VORCopySurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  auto* image = new VORPixelImage(width, height);
  unsigned char* to = image->Data();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x, to += 3) {
      to[0] = (row[x] >> 16) & 0xff;
      to[1] = (row[x] >> 8) & 0xff;
      to[2] = row[x] & 0xff;
    }
  }
  return image;
}

HRESULT VORPrint3DRepImage::Rasterize(VORPixelImage*& image) {
  image = nullptr;
  if (!_rep) return E_FAIL;
  image = VORRenderScene(_rep->Scene(), _width, _height, _support.ViewMode());
  if (!image) return E_FAIL;
  image->AddRef();
  return S_OK;
}
