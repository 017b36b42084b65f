/*
 * Reads and writes the shapes of part documents, gathers those of a whole product tree into a
 * scene and cuts them into flat faces. JSON passes through GeometryReader, which throws at the
 * first bad value, and VORWritePartGeometry gives the same form back. GetGeometry hands a
 * document's shapes to SceneBuilder, which walks documents and instances, multiplies placements on
 * the way down and adds each shape with its final placement. A broken limit empties the scene and
 * leaves a problem text instead. Tessellate turns the gathered shapes into faces, and Bounds
 * measures those faces.
 */
#include "VORGeometry.h"

#include "session/VORDocumentLoader.h"
#include "document/VORDocumentModel.h"
#include "VORGeometryJson.h"
#include "../files/VORJsonEdit.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>

using json = nlohmann::json;

std::string VORColor::Text() const {
  // Seven characters and the terminating null fill the buffer exactly.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

// Writes color only after all six digits have passed, so a failed parse leaves it as it was.
// "#ff8000" gathers the value 0xff8000, which splits into 255, 128 and 0.
bool VORColor::Parse(const std::string& text, VORColor& color) {
  if (text.size() != 7 || text[0] != '#') return false;
  unsigned value = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value * 16 + unsigned(digit);
  }
  color.r = (value >> 16) & 0xff;
  color.g = (value >> 8) & 0xff;
  color.b = value & 0xff;
  return true;
}

// These are the words GeometryReader::Shape accepts, so a new kind needs its name in both places
// to be read back.
const char* VORShape::KindName(Kind kind) {
  switch (kind) {
  case Kind::Box:
    return "box";
  case Kind::Cylinder:
    return "cylinder";
  case Kind::Sphere:
    return "sphere";
  case Kind::Cone:
    return "cone";
  }
  return "box";
}

// ---- The document field ----------------------------------------------------------

namespace {

// Indexed by VORShape::axis, which must therefore be 0, 1 or 2; the reader and the writer share
// the table.
const char* const kAxes[] = {"x", "y", "z"};

// The largest size or position a part's shape takes, in millimetres (1000 km).
constexpr double kMaxLength = 1e9;

class GeometryReader {
public:
  explicit GeometryReader(const std::string& file) : _file(file) {}

  // Never returns, which is why callers can use a value right after a failed test would have
  // called it, without an else.
  [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
    throw VORReadError{_file + ": " + field + ": " + problem};
  }
  double Length(const json& value, const std::string& field, bool zeroAllowed = false) const {
    if (!value.is_number()) Fail(field, "expected a number of millimetres");
    double v = value.get<double>();
    // The finite test is needed for NaN, which would pass both comparisons with zero.
    if (!std::isfinite(v) || v < 0 || (!zeroAllowed && v == 0))
      Fail(field, zeroAllowed ? "must not be negative" : "must be positive");
    if (v > kMaxLength) Fail(field, "must be at most 1e9 mm");
    return v;
  }
  VORColor Color(const json& value, const std::string& field) const {
    VORColor color;
    if (!value.is_string() || !VORColor::Parse(value.get<std::string>(), color))
      Fail(field, "expected a colour \"#rrggbb\"");
    return color;
  }
  // Refuses names outside the list, so a misspelt optional field is reported and not silently
  // dropped: "colour" fails as "geometry.colour: unknown field".
  void Keys(const json& object, const std::string& field,
            std::initializer_list<const char*> allowed) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* name : allowed)
        known = known || it.key() == name;
      if (!known) Fail(field + "." + it.key(), "unknown field");
    }
  }
  // The reference points into object and is good only as long as object lives.
  const json& Need(const json& object, const char* key, const std::string& field) const {
    auto found = object.find(key);
    if (found == object.end()) Fail(field + "." + key, "missing");
    return *found;
  }

  VORShape Shape(const json& item, const std::string& field) const {
    if (!item.is_object()) Fail(field, "expected an object");
    // Checked in two steps: this list holds the fields of all kinds together, then forbid refuses
    // those that do not belong to the kind found.
    Keys(item, field, {"shape", "size", "radius", "height", "topRadius", "axis", "at", "color"});
    const json& kindValue = Need(item, "shape", field);
    // A kind that is not a string becomes empty text, matches no branch and ends in the message
    // that lists the four kinds.
    std::string kind = kindValue.is_string() ? kindValue.get<std::string>() : "";
    VORShape shape;
    auto forbid = [&](std::initializer_list<const char*> keys) {
      for (const char* key : keys)
        if (item.contains(key)) Fail(field + "." + key, "not a field of a " + kind);
    };
    if (kind == "box") {
      shape.kind = VORShape::Kind::Box;
      forbid({"radius", "height", "topRadius", "axis"});
      const json& size = Need(item, "size", field);
      if (!size.is_array() || size.size() != 3) Fail(field + ".size", "expected [x, y, z]");
      for (std::size_t k = 0; k < 3; ++k)
        shape.size[k] = Length(size[k], field + ".size[" + std::to_string(k) + "]");
    } else if (kind == "cylinder" || kind == "cone") {
      shape.kind = kind == "cylinder" ? VORShape::Kind::Cylinder : VORShape::Kind::Cone;
      forbid({"size"});
      if (kind == "cylinder") forbid({"topRadius"});
      // The three slots of size change meaning with the kind: edge lengths for a box; radius,
      // height and top radius here; the radius alone for a sphere. The writer, WithinReach and
      // ShapeFaces rely on this layout.
      shape.size[0] = Length(Need(item, "radius", field), field + ".radius");
      shape.size[1] = Length(Need(item, "height", field), field + ".height");
      if (auto top = item.find("topRadius"); top != item.end())
        shape.size[2] = Length(*top, field + ".topRadius", true);
      if (auto axis = item.find("axis"); axis != item.end()) {
        std::string text = axis->is_string() ? axis->get<std::string>() : "";
        // Minus one marks a text that matches no axis; it is refused below and so never leaves
        // this method.
        shape.axis = -1;
        for (int k = 0; k < 3; ++k)
          if (text == kAxes[k]) shape.axis = k;
        if (shape.axis < 0) Fail(field + ".axis", "expected \"x\", \"y\" or \"z\"");
      }
    } else if (kind == "sphere") {
      shape.kind = VORShape::Kind::Sphere;
      forbid({"size", "height", "topRadius", "axis"});
      shape.size[0] = Length(Need(item, "radius", field), field + ".radius");
    } else {
      Fail(field + ".shape", "expected \"box\", \"cylinder\", \"cone\" or \"sphere\"");
    }
    if (auto at = item.find("at"); at != item.end()) {
      if (!at->is_array() || at->size() != 3) Fail(field + ".at", "expected [x, y, z]");
      for (std::size_t k = 0; k < 3; ++k) {
        const std::string name = field + ".at[" + std::to_string(k) + "]";
        // Unlike a length, a position may be zero or negative; its size is limited below by the
        // absolute value.
        if (!(*at)[k].is_number() || !std::isfinite((*at)[k].get<double>()))
          Fail(name, "expected a number of millimetres");
        shape.at[k] = (*at)[k].get<double>();
        if (std::fabs(shape.at[k]) > kMaxLength) Fail(name, "must be within 1e9 mm of the origin");
      }
    }
    if (auto color = item.find("color"); color != item.end()) {
      shape.color = Color(*color, field + ".color");
      shape.hasColor = true;
    }
    return shape;
  }

private:
  std::string _file;
};

} // namespace

void VORReadPartGeometry(const json& value, const std::string& file, VORPartGeometry& geometry) {
  GeometryReader reader(file);
  if (!value.is_object()) reader.Fail("geometry", "expected an object");
  reader.Keys(value, "geometry", {"color", "shapes"});
  // Everything is read into a local value and moved out at the end, so an exception leaves the
  // caller's geometry unchanged.
  VORPartGeometry read;
  if (auto color = value.find("color"); color != value.end()) {
    read.color = reader.Color(*color, "geometry.color");
    read.hasColor = true;
  }
  if (auto shapes = value.find("shapes"); shapes != value.end()) {
    if (!shapes->is_array()) reader.Fail("geometry.shapes", "expected an array");
    // Tested before the loop, so that an oversized array is refused without reading its shapes.
    if (shapes->size() > VORScene::kMaxShapes)
      reader.Fail("geometry.shapes",
                  "more than " + std::to_string(VORScene::kMaxShapes) + " shapes");
    for (std::size_t i = 0; i < shapes->size(); ++i)
      read.shapes.push_back(
          reader.Shape((*shapes)[i], "geometry.shapes[" + std::to_string(i) + "]"));
  }
  geometry = std::move(read);
}

nlohmann::ordered_json VORWritePartGeometry(const VORPartGeometry& geometry) {
  using ojson = nlohmann::ordered_json;
  // Serves both size and at, as it needs no more than three indexed numbers.
  auto triple = [](const auto& v) {
    return ojson::array({VORJsonNumber(v[0]), VORJsonNumber(v[1]), VORJsonNumber(v[2])});
  };
  ojson root = ojson::object();
  if (geometry.hasColor) root["color"] = geometry.color.Text();
  ojson shapes = ojson::array();
  for (const VORShape& shape : geometry.shapes) {
    ojson item = {{"shape", VORShape::KindName(shape.kind)}};
    switch (shape.kind) {
    case VORShape::Kind::Box:
      item["size"] = triple(shape.size);
      break;
    case VORShape::Kind::Sphere:
      item["radius"] = VORJsonNumber(shape.size[0]);
      break;
    case VORShape::Kind::Cylinder:
    case VORShape::Kind::Cone:
      item["radius"] = VORJsonNumber(shape.size[0]);
      item["height"] = VORJsonNumber(shape.size[1]);
      // Written even when it is 0, whereas a cylinder must not have it: the reader refuses
      // topRadius there.
      if (shape.kind == VORShape::Kind::Cone) item["topRadius"] = VORJsonNumber(shape.size[2]);
      // Axis z is left out, as are a position at the origin and unset colours below, so the file
      // holds only what differs from the defaults.
      if (shape.axis != 2) item["axis"] = kAxes[shape.axis];
      break;
    }
    if (shape.at != std::array<double, 3>{}) item["at"] = triple(shape.at);
    if (shape.hasColor) item["color"] = shape.color.Text();
    shapes.push_back(std::move(item));
  }
  // Written even when empty, so the result has a "shapes" array in every case.
  root["shapes"] = std::move(shapes);
  return root;
}

// Null stands for both a document without a model and one with empty geometry, so callers need a
// single test. The pointer leads into the document's model and must not outlive it.
const VORPartGeometry* VORDocument::GetGeometry() const {
  return _model && !_model->_geometry.IsEmpty() ? &_model->_geometry : nullptr;
}

// ---- Scenes ----------------------------------------------------------------------

std::array<double, 3> VORTransformPoint(const VORMathTransformation& t,
                                        const std::array<double, 3>& p) {
  // Coefficients 0 to 8 are the matrix, row by row, and 9 to 11 the translation added last. With
  // the identity matrix and a translation of 10, 0, 0 the point 1, 2, 3 goes to 11, 2, 3.
  const auto& c = t.Coefficients();
  return {c[0] * p[0] + c[1] * p[1] + c[2] * p[2] + c[9],
          c[3] * p[0] + c[4] * p[1] + c[5] * p[2] + c[10],
          c[6] * p[0] + c[7] * p[1] + c[8] * p[2] + c[11]};
}

namespace {

// Builds a scene, reading the files of documents that are not loaded once each.
class SceneBuilder {
public:
  explicit SceneBuilder(VORScene& scene) : _scene(scene) {}

  void File(const VORUnicodeString& path) {
    Document(FromFile(path), VORMathTransformation(), 0);
    Done();
  }
  void Root(VORDocument* document) {
    Document(document, VORMathTransformation(), 0);
    Done();
  }

private:
  static constexpr int kMaxDepth = 64;

  void Done() {
    // Handed over only after the walk, since SetProblem also drops the shapes gathered until then.
    if (!_problem.empty()) _scene.SetProblem(_problem);
  }

  // Stops the walk: the scene cannot be shown.
  void Stop(std::string problem) {
    // The first problem is kept. The walk tests for it before each document and instance, so the
    // recursion unwinds without adding more.
    if (_problem.empty()) _problem = std::move(problem);
  }

  // True when every corner of a cube around the shape that holds it lies
  // within reach once placed.
  static bool WithinReach(const VORShape& shape, const VORMathTransformation& placement) {
    // The sum of the sizes is a generous half-width: a 10 x 20 x 30 box reaches 15 at most along
    // an axis but is tested with 60. It also covers cylinders and cones, which extend to one side
    // of their position.
    const double reach = shape.size[0] + shape.size[1] + shape.size[2];
    for (int corner = 0; corner < 8; ++corner) {
      std::array<double, 3> p = shape.at;
      for (int k = 0; k < 3; ++k)
        p[std::size_t(k)] += (corner >> k & 1) ? reach : -reach;
      for (double c : VORTransformPoint(placement, p))
        if (!(std::fabs(c) <= VORScene::kMaxCoordinate)) return false;
    }
    return true;
  }

  // Adds the document's own shapes, then lets Product follow the instances of its root, which
  // calls back here one level deeper. A null document, such as an unreadable file, adds nothing
  // and is no problem.
  void Document(VORDocument* document, const VORMathTransformation& placement, int depth) {
    if (!document || !_problem.empty()) return;
    // Ends the walk when documents contain each other: depth 64 is still shown, 65 stops.
    if (depth > kMaxDepth)
      return Stop("products nest more than " + std::to_string(kMaxDepth) + " levels deep");
    if (const VORPartGeometry* geometry = document->GetGeometry()) {
      VORPrdObject* root = document->GetRootProduct();
      VORUnicodeString part = root ? root->GetName() : document->DisplayName();
      for (const VORShape& shape : geometry->shapes) {
        // Counts the shapes of the whole scene, as a part placed many times adds its shapes again
        // for each placement.
        if (_scene.Shapes().size() >= VORScene::kMaxShapes)
          return Stop("more than " + std::to_string(VORScene::kMaxShapes) + " shapes to show");
        if (!WithinReach(shape, placement))
          return Stop(document->StorageName().str() + ": a shape of " + part.str() +
                      " is placed farther than 1e12 mm from the origin");
        // A shape's own colour comes before the part's, and the default colour serves when neither
        // is set.
        _scene.Add({shape, placement,
                    shape.hasColor       ? shape.color
                    : geometry->hasColor ? geometry->color
                                         : VORColor(),
                    part, document->StorageName()});
      }
    }
    if (VORPrdObject* root = document->GetRootProduct()) Product(root, placement, depth);
  }

  void Product(VORPrdObject* product, const VORMathTransformation& placement, int depth) {
    for (VORPrdObject* instance : product->GetInstances()) {
      if (!_problem.empty()) return;
      // Counted over the whole walk, not per product, and before the activity test, so inactive
      // instances use up the limit too.
      if (++_instances > VORScene::kMaxInstances)
        return Stop("more than " + std::to_string(VORScene::kMaxInstances) +
                    " placed instances to show");
      // Skipping the instance also hides everything below it.
      if (!instance->GetActive()) continue;
      // The father's placement must stay on the left, since transformations do not commute.
      VORMathTransformation here = placement * instance->GetStoredPosition();
      VORPrdObject* reference = instance->GetReference();
      if (reference && reference->GetRole() == VORPrdObject::Role::Reference) {
        VORDocument* owner = reference->GetOwnerDocument();
        // A component has no document of its own. Sent to Document, it would start again from the
        // root of the same document instead of showing its own instances.
        if (owner == instance->GetOwnerDocument() && reference != owner->GetRootProduct())
          Product(reference, here, depth + 1); // a component of the same document
        else
          Document(owner, here, depth + 1);
      } else if (!instance->GetReferencePath().IsEmpty()) {
        // The reference is not loaded but its path is known, so the file is read in its place.
        Document(FromFile(instance->GetReferencePath()), here, depth + 1);
      }
    }
  }

  // A document that is not loaded, read for its shapes only.
  VORDocument* FromFile(const VORUnicodeString& path) {
    // A loaded document goes before its file, so changes not yet saved are shown.
    if (VORSession* session = VORSession::GetPtrSession())
      if (VORDocument* loaded = session->FindByStorageName(path)) return loaded;
    auto found = _files.find(path);
    // May be null: a file that failed once is remembered as such and not read again for its other
    // instances.
    if (found != _files.end()) return found->second.get();
    std::unique_ptr<VORDocument> read;
    try {
      read.reset(VORDocumentLoader::Read(path, &_paths));
    } catch (const VORReadError&) {
      // A file that cannot be read shows nothing.
    }
    // The map owns the document, so the pointer is good until the builder is destroyed.
    return _files.emplace(path, std::move(read)).first->second.get();
  }

  VORScene& _scene;
  std::string _problem;
  std::size_t _instances = 0;
  VORPathCache _paths;
  std::map<VORUnicodeString, std::unique_ptr<VORDocument>> _files;
};

using Point = std::array<double, 3>;

// A point of a shape's local frame (axis along z) in the part frame.
Point Oriented(const VORShape& shape, double u, double v, double w) {
  // u, v across the axis, w along it.
  switch (shape.axis) {
  case 0:
    // The axes are swapped in a cycle, which keeps the frame's handedness and so the direction in
    // which faces turn. With axis x and the position at the origin, u, v, w of 1, 2, 3 gives 3, 1,
    // 2.
    return {shape.at[0] + w, shape.at[1] + u, shape.at[2] + v};
  case 1:
    return {shape.at[0] + v, shape.at[1] + w, shape.at[2] + u};
  default:
    return {shape.at[0] + u, shape.at[1] + v, shape.at[2] + w};
  }
}

void ShapeFaces(const VORPlacedShape& placed, int segments, std::vector<VORFace>& faces) {
  // The position means the centre for a box or sphere, but the centre of the base for a cylinder
  // or cone, which grows from there by its height.
  const VORShape& s = placed.shape;
  // Points arrive in the part frame and are placed here, once. The facets of round surfaces pass
  // false for outline; flat faces keep it true.
  auto add = [&](std::vector<Point> points, bool outline = true) {
    for (Point& p : points)
      p = VORTransformPoint(placed.placement, p);
    faces.push_back({std::move(points), placed.color, outline});
  };
  const double pi = std::numbers::pi;
  switch (s.kind) {
  case VORShape::Kind::Box: {
    // Half sizes, so that the signs -1 and 1 passed to p reach opposite sides of the centre.
    double x = s.size[0] / 2, y = s.size[1] / 2, z = s.size[2] / 2;
    auto p = [&](double a, double b, double c) {
      return Point{s.at[0] + a * x, s.at[1] + b * y, s.at[2] + c * z};
    };
    // Counter-clockwise seen from outside.
    add({p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1)});
    add({p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1)});
    add({p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1)});
    add({p(1, 1, -1), p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1)});
    add({p(-1, 1, -1), p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1)});
    add({p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1)});
    break;
  }
  case VORShape::Kind::Cylinder:
  case VORShape::Kind::Cone: {
    double r0 = s.size[0], h = s.size[1];
    double r1 = s.kind == VORShape::Kind::Cylinder ? r0 : s.size[2];
    // The axis frames of x and y keep (u, v, w) right-handed.
    std::vector<Point> bottom, top;
    for (int k = 0; k < segments; ++k) {
      // Each side takes its second angle from k + 1, so the last one closes at the full turn where
      // the first began.
      double a = 2 * pi * k / segments, b = 2 * pi * (k + 1) / segments;
      add({Oriented(s, r0 * std::cos(a), r0 * std::sin(a), 0),
           Oriented(s, r0 * std::cos(b), r0 * std::sin(b), 0),
           Oriented(s, r1 * std::cos(b), r1 * std::sin(b), h),
           Oriented(s, r1 * std::cos(a), r1 * std::sin(a), h)},
          false);
      // The base runs through negative angles, the other way round from the top, so that both face
      // outwards.
      bottom.push_back(Oriented(s, r0 * std::cos(-a), r0 * std::sin(-a), 0));
      top.push_back(Oriented(s, r1 * std::cos(a), r1 * std::sin(a), h));
    }
    add(std::move(bottom));
    // A cone ending in a point has no top face; its side facets then have two corners in one
    // place.
    if (r1 > 0) add(std::move(top));
    break;
  }
  case VORShape::Kind::Sphere: {
    double r = s.size[0];
    int rings = std::max(4, segments / 2);
    auto p = [&](int ring, int k) {
      // Rings go from pole to pole: with four of them, ring 0 lies at -90 degrees, ring 2 on the
      // equator and ring 4 at 90. At the poles two corners of a facet fall together.
      double phi = pi * ring / rings - pi / 2, a = 2 * pi * k / segments;
      return Point{s.at[0] + r * std::cos(phi) * std::cos(a),
                   s.at[1] + r * std::cos(phi) * std::sin(a), s.at[2] + r * std::sin(phi)};
    };
    for (int ring = 0; ring < rings; ++ring)
      for (int k = 0; k < segments; ++k)
        add({p(ring, k), p(ring, k + 1), p(ring + 1, k + 1), p(ring + 1, k)}, false);
    break;
  }
  }
}

} // namespace

VORScene VORScene::Of(VORDocument* document) {
  VORScene scene;
  if (!document || document->IsNull()) return scene;
  SceneBuilder(scene).Root(document);
  return scene;
}

VORScene VORScene::OfFile(const VORUnicodeString& path) {
  VORScene scene;
  VORUnicodeString real;
  // An empty or unresolved path gives an empty scene without a problem text. The resolved path is
  // what the builder looks up in the session.
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real))) return scene;
  SceneBuilder(scene).File(real);
  return scene;
}

void VORScene::SetProblem(std::string problem) {
  _problem = std::move(problem);
  // An empty text clears the problem and leaves the shapes alone.
  if (!_problem.empty()) _shapes.clear();
}

int VORScene::Segments(int wanted) const {
  auto faces = [&](int segments) {
    std::size_t count = 0;
    for (const VORPlacedShape& placed : _shapes)
      switch (placed.shape.kind) {
      case VORShape::Kind::Box:
        count += 6;
        break;
      case VORShape::Kind::Cylinder:
      case VORShape::Kind::Cone:
        // One face for each side and two for the ends; for a cone ending in a point this is one
        // too many, which does no harm to an upper limit.
        count += std::size_t(segments) + 2;
        break;
      case VORShape::Kind::Sphere:
        // Repeats the ring rule of ShapeFaces, so the two must change together. A sphere with 24
        // segments has 12 rings and 288 faces.
        count += std::size_t(segments) * std::size_t(std::max(4, segments / 2));
        break;
      }
    return count;
  };
  int segments = std::clamp(wanted, 6, 360);
  // Takes away a quarter at a time until the faces fit: 36, 27, 20, 15, 11, 8, 6. It ends at 6
  // even if the limit is still exceeded.
  while (segments > 6 && faces(segments) > kMaxFaces)
    segments = std::max(6, segments * 3 / 4);
  return segments;
}

std::vector<VORFace> VORScene::Tessellate(int segments) const {
  std::vector<VORFace> faces;
  segments = Segments(segments);
  for (std::size_t k = 0; k < _shapes.size(); ++k) {
    std::size_t first = faces.size();
    ShapeFaces(_shapes[k], segments, faces);
    // ShapeFaces does not know the shape's index, so the faces it has just appended are marked
    // here.
    for (std::size_t f = first; f < faces.size(); ++f)
      faces[f].shape = k;
  }
  return faces;
}

bool VORScene::Bounds(std::array<double, 3>& low, std::array<double, 3>& high) const {
  // Measured on a coarse cut whose corners lie on the round surfaces, so the box can fall slightly
  // short of a tilted cylinder or a sphere. Without faces, low and high stay untouched.
  std::vector<VORFace> faces = Tessellate(16);
  if (faces.empty()) return false;
  low = high = faces.front().points.front();
  for (const VORFace& face : faces)
    for (const Point& p : face.points)
      for (int k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
      }
  return true;
}
