#include "VORSheetPicture.h"

#include "VORDrawing.h"
#include "VORPrinting.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <map>

namespace {

using P2 = std::array<double, 2>;

double Cross(const P2& o, const P2& a, const P2& b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// Andrew's monotone chain.
std::vector<P2> Hull(std::vector<P2> points) {
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  if (points.size() < 3) return points;
  std::vector<P2> hull(2 * points.size());
  std::size_t k = 0;
  for (const P2& p : points) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0)
      --k;
    hull[k++] = p;
  }
  for (std::size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
      --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  return hull;
}

VORSheetPicture::Line Rectangle(double x, double y, double w, double h, double width) {
  VORSheetPicture::Line line;
  line.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  line.color = VORColor{0, 0, 0};
  line.width = width;
  return line;
}

} // namespace

VORSheetPicture VORMakeSheetPicture(VORDrwSheet* sheet) {
  VORSheetPicture picture;
  if (!sheet) return picture;
  picture.name = sheet->Name();
  picture.width = sheet->Width();
  picture.height = sheet->Height();
  const double w = picture.width, h = picture.height;
  const double border = std::min(10.0, std::min(w, h) / 10);
  picture.lines.push_back(Rectangle(border, border, w - 2 * border, h - 2 * border, 0.7));
  // Title block in the bottom-right corner of the frame.
  const double blockW = std::min(120.0, (w - 2 * border) / 2), blockH = std::min(20.0, h / 8);
  const double blockX = w - border - blockW, blockY = border;
  picture.lines.push_back(Rectangle(blockX, blockY, blockW, blockH, 0.5));
  picture.texts.push_back(
      {{blockX + 3, blockY + blockH / 2 - 2}, std::min(5.0, blockH / 3), sheet->Name().str()});

  const auto& views = sheet->Views();
  if (views.empty()) return picture;
  // The outlines of each document's shapes, made once however many views show it.
  struct Outlines {
    std::vector<std::vector<P2>> hulls;
    std::vector<VORColor> colors;
  };
  std::map<VORUnicodeString, Outlines> made;
  std::size_t drawn = 0;
  // Views share the frame above the title block, in a grid.
  const double areaX = border + 5, areaY = blockY + blockH + 5;
  const double areaW = w - 2 * border - 10, areaH = h - border - 5 - areaY;
  const int n = int(views.size());
  const int columns = int(std::ceil(std::sqrt(double(n))));
  const int rows = (n + columns - 1) / columns;
  const double cellW = areaW / columns, cellH = areaH / rows;
  for (int i = 0; i < n; ++i) {
    VORDrwView* view = views[std::size_t(i)];
    const double cellX = areaX + cellW * (i % columns);
    const double cellY = areaY + cellH * (rows - 1 - i / columns);
    const double label = std::min(3.5, cellH / 8);
    picture.texts.push_back({{cellX + 2, cellY + 1}, label, view->Name().str()});
    // The outline of each shape seen from the front.
    std::vector<std::vector<P2>> outlines;
    std::vector<VORColor> colors;
    for (const VORUnicodeString& path : view->GeneratedFrom()) {
      auto found = made.find(path);
      if (found == made.end()) {
        found = made.emplace(path, Outlines()).first;
        VORScene scene = VORScene::OfFile(path); // one that cannot be shown shows nothing
        for (const VORPlacedShape& shape : scene.Shapes()) {
          VORScene one;
          one.Add(shape);
          std::vector<P2> points;
          for (const VORFace& face : one.Tessellate(24))
            for (const auto& p : face.points)
              points.push_back({p[0], p[2]});
          found->second.hulls.push_back(Hull(std::move(points)));
          found->second.colors.push_back(shape.color);
        }
      }
      drawn += found->second.hulls.size();
      if (drawn > VORScene::kMaxShapes) {
        picture.problem = "more than " + std::to_string(VORScene::kMaxShapes) + " shapes to show";
        picture.lines.clear();
        return picture;
      }
      outlines.insert(outlines.end(), found->second.hulls.begin(), found->second.hulls.end());
      colors.insert(colors.end(), found->second.colors.begin(), found->second.colors.end());
    }
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& outline : outlines)
      for (const P2& p : outline) {
        minX = std::min(minX, p[0]);
        maxX = std::max(maxX, p[0]);
        minY = std::min(minY, p[1]);
        maxY = std::max(maxY, p[1]);
      }
    if (outlines.empty() || maxX < minX) continue;
    const double boxX = cellX + 4, boxY = cellY + label + 3;
    const double boxW = cellW - 8, boxH = cellH - label - 7;
    if (boxW <= 0 || boxH <= 0) continue;
    double scale = std::min(boxW / std::max(maxX - minX, 1e-9), boxH / std::max(maxY - minY, 1e-9));
    double offX = boxX + (boxW - scale * (maxX - minX)) / 2 - scale * minX;
    double offY = boxY + (boxH - scale * (maxY - minY)) / 2 - scale * minY;
    for (std::size_t k = 0; k < outlines.size(); ++k) {
      VORSheetPicture::Line line;
      for (const P2& p : outlines[k])
        line.points.push_back({offX + scale * p[0], offY + scale * p[1]});
      line.color = VORColor{colors[k].r, colors[k].g, colors[k].b};
      line.color.r = (unsigned char)(line.color.r / 2);
      line.color.g = (unsigned char)(line.color.g / 2);
      line.color.b = (unsigned char)(line.color.b / 2);
      line.width = 0.35;
      picture.lines.push_back(std::move(line));
    }
  }
  return picture;
}

void VORDrawSheetPicture(cairo_t* cr, const VORSheetPicture& picture, double scale) {
  auto x = [&](double mm) { return mm * scale; };
  auto y = [&](double mm) { return (picture.height - mm) * scale; };
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& line : picture.lines) {
    if (line.points.empty()) continue;
    cairo_new_path(cr);
    for (const auto& p : line.points)
      cairo_line_to(cr, x(p[0]), y(p[1]));
    if (line.closed) cairo_close_path(cr);
    cairo_set_source_rgb(cr, line.color.r / 255.0, line.color.g / 255.0, line.color.b / 255.0);
    cairo_set_line_width(cr, std::max(line.width * scale, 0.5));
    cairo_stroke(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  for (const auto& text : picture.texts) {
    cairo_set_font_size(cr, text.height * scale);
    cairo_move_to(cr, x(text.at[0]), y(text.at[1]));
    cairo_show_text(cr, text.text.c_str());
  }
}

std::string VORSheetPictureProblem(VORDrwSheet* sheet) {
  return sheet ? VORMakeSheetPicture(sheet).problem : std::string();
}
