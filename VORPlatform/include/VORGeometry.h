// Shapes of parts. A part document may describe what it looks like with a few
// primitives (sizes in millimetres) and a colour; products show their parts
// at the placements of their instances. The scene of a document is every
// shape it shows, placed in the document's own frame; the previews, the
// visualisation files and the drawing views are made from it.
#pragma once

#include "VORExport.h"
#include "VORMathTransformation.h"
#include "VORUnicodeString.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class VORDocument;

// A colour, 8 bits a component.
struct VORColor {
  unsigned char r = 0xa0, g = 0xa8, b = 0xb4;
  bool operator==(const VORColor&) const = default;
  // "#rrggbb".
  std::string Text() const;
  // Parses "#rrggbb"; false when text is not one.
  static bool Parse(const std::string& text, VORColor& color);
};

// One primitive in its part's frame.
//   box:      centred on `at`, edges size[0] x size[1] x size[2] along x, y, z;
//   cylinder: base centred on `at`, radius size[0], height size[1] along `axis`;
//   sphere:   centred on `at`, radius size[0];
//   cone:     base centred on `at`, base radius size[0], height size[1] along
//             `axis`, top radius size[2] (0 for a point).
struct VORShape {
  enum class Kind { Box, Cylinder, Sphere, Cone };
  Kind kind = Kind::Box;
  std::array<double, 3> size{};
  std::array<double, 3> at{};
  int axis = 2; // 0 x, 1 y, 2 z
  bool hasColor = false;
  VORColor color;
  bool operator==(const VORShape&) const = default;
  static const char* KindName(Kind kind);
};

// The "geometry" of a part document.
struct VORPartGeometry {
  VORColor color;
  bool hasColor = false;
  std::vector<VORShape> shapes;
  bool IsEmpty() const { return shapes.empty(); }
};

// A shape placed in a scene: its placement (part frame to scene frame), its
// colour resolved, and the name of the part and of the file it comes from.
struct VORPlacedShape {
  VORShape shape;
  VORMathTransformation placement;
  VORColor color;
  VORUnicodeString part;
  VORUnicodeString file;
};

// A flat polygon of a tessellated scene, in scene coordinates.
struct VORFace {
  std::vector<std::array<double, 3>> points;
  VORColor color;
  // False for the facets of curved surfaces, whose edges are not drawn.
  bool outline = true;
  // The index of the shape the face belongs to.
  std::size_t shape = 0;
};

// Everything a document shows, in its own frame.
class VOR_EXPORT VORScene {
public:
  // The scene of a loaded document: a part's shapes; for a product, the shapes
  // of every active instance at its composed placement (instances whose
  // document is not loaded are read from their files). Empty for documents
  // that show no shapes.
  static VORScene Of(VORDocument* document);
  // The scene of the document stored at a real path: the loaded document's,
  // else read from the file (empty when it cannot be read).
  static VORScene OfFile(const VORUnicodeString& path);

  // What a scene holds at most: past kMaxShapes shapes or kMaxInstances
  // instances walked, building it stops and Problem() says so. A shape whose
  // placed extent reaches beyond kMaxCoordinate millimetres (or is not a
  // number) stops it too.
  static constexpr std::size_t kMaxShapes = 20000;
  static constexpr std::size_t kMaxInstances = 1000000;
  static constexpr double kMaxCoordinate = 1e12;
  // The most faces a tessellation makes: curved surfaces get fewer facets
  // when the asked number would make more.
  static constexpr std::size_t kMaxFaces = 500000;

  const std::vector<VORPlacedShape>& Shapes() const { return _shapes; }
  bool IsEmpty() const { return _shapes.empty(); }
  void Add(VORPlacedShape shape) { _shapes.push_back(std::move(shape)); }
  // Why the scene cannot be shown ("more than 20000 shapes to show", ...);
  // empty when it can. A scene with a problem holds no shapes.
  const std::string& Problem() const { return _problem; }
  void SetProblem(std::string problem);
  // The facets around an axis that Tessellate(wanted) uses: wanted (at least
  // 6), fewer when the faces would be more than kMaxFaces.
  int Segments(int wanted) const;
  // Flat faces of every shape (curved surfaces cut into Segments(segments)
  // facets around their axis).
  std::vector<VORFace> Tessellate(int segments = 32) const;
  // The smallest and largest corner of the scene's bounding box; false when empty.
  bool Bounds(std::array<double, 3>& low, std::array<double, 3>& high) const;

private:
  std::vector<VORPlacedShape> _shapes;
  std::string _problem;
};

// A point through a placement.
std::array<double, 3> VORTransformPoint(const VORMathTransformation& t,
                                        const std::array<double, 3>& p);
