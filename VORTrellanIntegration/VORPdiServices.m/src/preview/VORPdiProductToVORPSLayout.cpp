// The product layout file: the product structure with each component's
// placement, one item per line. Numbers are written as "%f" writes them in
// the C locale (six decimals, a point), by a formatter that does not look at
// the process's locale, which is left alone.
#include "VORPdiPreviewServices.h"

#include "VORMathTransformation.h"
#include "VORPdiServicesLoad.h"
#include "VORProduct.h"
#include "VORSystemServices.h"
#include "VORVisualisation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The most components a layout lists: a structure that places the same
// sub-assemblies again and again grows as their product, and past this the
// layout is refused rather than written without bound.
constexpr std::size_t kMaxLayoutComponents = 100000;
// The deepest nesting a layout lists: each level is a call deeper.
constexpr int kMaxLayoutDepth = 256;
std::size_t gComponents = 0;
int gDepth = 0;
bool gTooDeep = false;
std::string& Refusal() {
  static std::string refusal;
  return refusal;
}
void ForgetRefusal() {
  Refusal().clear();
}
VORPdiServicesHook hook(61, "layout refusal", &ForgetRefusal, &ForgetRefusal);

struct Deeper {
  Deeper() { ++gDepth; }
  ~Deeper() { --gDepth; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;
};

void Line(std::string& out, const VORUnicodeString& text) {
  out += text.str();
  out += '\n';
}

void Number(std::string& out, double value) {
  char buffer[400];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (ec != std::errc()) {
    Line(out, std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
    return;
  }
  out.append(buffer, end);
  out += '\n';
}

void Matrix(std::string& out, const VORMathTransformation& placement) {
  double c[12];
  placement.GetCoef(c);
  for (double value : c)
    Number(out, value);
}

// The product's name as the layout gives it (its part number).
VORUnicodeString NameOf(VORIProduct* product) {
  VORUnicodeString name;
  if (product) product->GetPartNumber(name);
  return name;
}

VORUnicodeString RealPath(const VORUnicodeString& path) {
  VORUnicodeString real;
  if (path.IsEmpty() || FAILED(VORGetRealPath(path, real)) || real.IsEmpty()) return path;
  return real;
}

} // namespace

std::string VORPdiLastLayoutRefusal() {
  return Refusal();
}

void VORPdiPreviewServices::WriteLayoutComponent(VORIProduct* product, std::string& out) {
  if (++gComponents > kMaxLayoutComponents) return;
  Deeper deeper;
  if (gDepth > kMaxLayoutDepth) {
    gTooDeep = true;
    return;
  }
  VORUnicodeString name = NameOf(product);
  if (name.IsEmpty()) product->GetPrdInstanceName(name);
  VORIProduct_var father;
  product->GetFatherProduct(father);
  VORUnicodeString parent = father ? NameOf(father.get()) : VORUnicodeString("None");
  VORMathTransformation placement;
  if (VORIMovable_var movable{product}) {
    VORMathTransformation position;
    if (SUCCEEDED(movable->GetPosition(position))) placement = position;
  }
  VORList<VORIProduct_var> children;
  product->GetChildren(children);

  bool part = false;
  VORUnicodeString file;
  if (children.Size() == 0) {
    VORIProduct_var reference;
    product->GetReferenceProduct(reference);
    if (reference && VORPrdIsAProductFromVORPart(product)) {
      part = true;
      VORILinkableObject_var linkable(reference.get());
      VORDocument* document = linkable ? linkable->GetDocument() : nullptr;
      if (document) file = RealPath(document->StorageName()) + ".cgr";
    } else if (VORISpecObject_var spec{product}) {
      // The file an instance places, also when it is not loaded.
      VORUnicodeString referenced;
      if (SUCCEEDED(VORPrdReferencePath(spec.get(), referenced)) && !referenced.IsEmpty()) {
        part = true;
        file = RealPath(referenced) + ".cgr";
      }
    }
  }

  Line(out, part ? "Part" : "Assembly");
  Line(out, "**Name");
  Line(out, name);
  Line(out, "**Parent");
  Line(out, parent);
  Line(out, "**Filename");
  Line(out, part ? file : VORUnicodeString("None"));
  Line(out, "**XforMatrix");
  Matrix(out, placement);
  if (part) {
    Line(out, "**endpart");
    return;
  }
  Line(out, "**attribs");
  Line(out, "**endattribs");
  Line(out, "**endassembly");
  for (const VORIProduct_var& child : children)
    WriteLayoutComponent(child.get(), out);
  Line(out, "**ENDASM");
  Line(out, name);
}

HRESULT VORPdiPreviewServices::VORPdiProductToVORPSLayout(const VORDocument* document,
                                                          const VORUnicodeString& path) {
  if (!document || document->IsNull()) return E_FAIL;
  VORUnicodeString file = RealPath(document->StorageName());
  VORIProduct_var root = PrdGiveDocRootProduct(const_cast<VORDocument*>(document));
  if (!root) return E_FAIL;
  std::string out;
  Line(out, "Version 1");
  Line(out, "BeginProductStructure");
  Line(out, "Assembly");
  VORUnicodeString name = NameOf(root.get());
  Line(out, "**Name");
  Line(out, name);
  Line(out, "**Parent");
  Line(out, "None");
  Line(out, "**Filename");
  Line(out, file);
  Line(out, "**XforMatrix");
  Matrix(out, VORMathTransformation());
  Line(out, "**attribs");
  Line(out, "**endattribs");
  VORList<VORIProduct_var> children;
  root->GetChildren(children);
  gComponents = 0;
  gDepth = 0;
  gTooDeep = false;
  Refusal().clear();
  for (const VORIProduct_var& child : children)
    WriteLayoutComponent(child.get(), out);
  if (gComponents > kMaxLayoutComponents)
    Refusal() = "more than " + std::to_string(kMaxLayoutComponents) + " components";
  else if (gTooDeep)
    Refusal() = "components nested deeper than " + std::to_string(kMaxLayoutDepth) + " levels";
  if (!Refusal().empty()) return E_FAIL;
  Line(out, "**ENDASM");
  Line(out, name);
  Line(out, "EndOfProductStructure");
  return VORWriteFileAtomic(path, out);
}
