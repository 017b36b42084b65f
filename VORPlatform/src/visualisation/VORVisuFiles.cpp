#include "VORVisuFiles.h"

#include "VORSystemServices.h"
#include "VORVisualisation.h"

#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

std::string Num(double value) {
  char buffer[64];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

const char* AxisName(int axis) {
  return axis == 0 ? "x" : axis == 1 ? "y" : "z";
}

// "cgr": the primitives with their placements, as JSON.
std::string Cgr(const VORScene& scene, const VORUnicodeString& source) {
  nlohmann::ordered_json root = {{"format", 1}, {"type", "cgr"}, {"source", source.str()}};
  nlohmann::ordered_json shapes = nlohmann::ordered_json::array();
  for (const VORPlacedShape& placed : scene.Shapes()) {
    const VORShape& s = placed.shape;
    nlohmann::ordered_json item = {{"shape", VORShape::KindName(s.kind)},
                                   {"part", placed.part.str()},
                                   {"color", placed.color.Text()},
                                   {"placement", placed.placement.Coefficients()},
                                   {"at", s.at},
                                   {"size", s.size},
                                   {"axis", AxisName(s.axis)}};
    shapes.push_back(std::move(item));
  }
  root["shapes"] = std::move(shapes);
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// "hcg": one line per primitive.
std::string Hcg(const VORScene& scene, const VORUnicodeString& source) {
  std::string out =
      "HCG 1\nsource " + source.str() + "\nshapes " + std::to_string(scene.Shapes().size()) + "\n";
  for (const VORPlacedShape& placed : scene.Shapes()) {
    const VORShape& s = placed.shape;
    out += VORShape::KindName(s.kind);
    out += " " + placed.color.Text();
    for (double c : placed.placement.Coefficients())
      out += " " + Num(c);
    for (double c : s.at)
      out += " " + Num(c);
    for (double c : s.size)
      out += " " + Num(c);
    out += std::string(" ") + AxisName(s.axis) + "\n";
  }
  out += "end\n";
  return out;
}

void U32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out += char((v >> (8 * k)) & 0xff);
}
void F32(std::string& out, double value) {
  float f = float(value);
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  U32(out, bits);
}

// "hsf": the tessellated faces, little-endian binary.
std::string Hsf(const VORScene& scene) {
  std::vector<VORFace> faces = scene.Tessellate(32);
  std::string out("HSF1", 4);
  U32(out, 1);
  U32(out, std::uint32_t(faces.size()));
  for (const VORFace& face : faces) {
    out += char(face.color.r);
    out += char(face.color.g);
    out += char(face.color.b);
    out += char(face.outline ? 1 : 0);
    U32(out, std::uint32_t(face.points.size()));
    for (const auto& p : face.points)
      for (double c : p)
        F32(out, c);
  }
  return out;
}

// "wrl": VRML 2.0, one indexed face set per primitive, in scene coordinates.
std::string Wrl(const VORScene& scene, const VORUnicodeString& source) {
  std::string out = "#VRML V2.0 utf8\n# " + source.str() + "\n";
  // Facets as the whole scene would have them, so that the file stays bounded.
  const int segments = scene.Segments(32);
  for (const VORPlacedShape& placed : scene.Shapes()) {
    VORScene one;
    one.Add(placed);
    std::vector<VORFace> faces = one.Tessellate(segments);
    out += "Shape {\n  appearance Appearance { material Material { diffuseColor " +
           Num(placed.color.r / 255.0) + " " + Num(placed.color.g / 255.0) + " " +
           Num(placed.color.b / 255.0) + " } }\n  geometry IndexedFaceSet {\n    solid FALSE\n" +
           "    coord Coordinate { point [\n";
    for (const VORFace& face : faces)
      for (const auto& p : face.points)
        out += "      " + Num(p[0]) + " " + Num(p[1]) + " " + Num(p[2]) + ",\n";
    out += "    ] }\n    coordIndex [\n";
    std::size_t index = 0;
    for (const VORFace& face : faces) {
      out += "     ";
      for (std::size_t k = 0; k < face.points.size(); ++k)
        out += " " + std::to_string(index++) + ",";
      out += " -1,\n";
    }
    out += "    ]\n  }\n}\n";
  }
  return out;
}

// "3dmap": the bounding box of each part placed, and of the whole.
std::string Map3d(const VORScene& scene, const VORUnicodeString& source) {
  nlohmann::ordered_json root = {{"format", 1}, {"type", "3dmap"}, {"source", source.str()}};
  std::array<double, 3> low{}, high{};
  if (scene.Bounds(low, high)) root["bounds"] = {low, high};
  nlohmann::ordered_json parts = nlohmann::ordered_json::array();
  for (const VORPlacedShape& placed : scene.Shapes()) {
    VORScene one;
    one.Add(placed);
    one.Bounds(low, high);
    parts.push_back(
        {{"part", placed.part.str()}, {"file", placed.file.str()}, {"bounds", {low, high}}});
  }
  root["shapes"] = std::move(parts);
  return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

HRESULT VOREncodeVisualisation(const VORScene& scene, const VORUnicodeString& source,
                               const VORUnicodeString& format, std::string& bytes) {
  if (!scene.Problem().empty()) return E_FAIL;
  if (format.EqualsNoCase("cgr"))
    bytes = Cgr(scene, source);
  else if (format.EqualsNoCase("hcg"))
    bytes = Hcg(scene, source);
  else if (format.EqualsNoCase("hsf"))
    bytes = Hsf(scene);
  else if (format.EqualsNoCase("wrl"))
    bytes = Wrl(scene, source);
  else if (format.EqualsNoCase("3dmap"))
    bytes = Map3d(scene, source);
  else
    return E_NOTIMPL;
  return S_OK;
}

HRESULT VORWriteHcg(VOR3DRep* rep, const VORUnicodeString& path) {
  std::string bytes;
  if (!rep || FAILED(VOREncodeVisualisation(rep->Scene(), rep->Name(), "hcg", bytes)))
    return E_FAIL;
  return VORWriteFileAtomic(path, bytes);
}

int WriteHSFFile(VOR3DRep* rep, const VORUnicodeString& path, void*, void*) {
  std::string bytes;
  if (!rep || FAILED(VOREncodeVisualisation(rep->Scene(), rep->Name(), "hsf", bytes))) return 0;
  return SUCCEEDED(VORWriteFileAtomic(path, bytes)) ? 1 : 0;
}
