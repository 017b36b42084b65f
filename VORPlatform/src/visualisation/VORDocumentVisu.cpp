// The visualisation interfaces of documents, products and file descriptors.
#include "VORVisualisation.h"

#include "printing/VORSheetPicture.h"
#include "VORDictionary.h"
#include "VORDrawing.h"
#include "VORLoadHooks.h"
#include "VORProduct.h"
#include "VORRender.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <cairo.h>
#include <cmath>

namespace {

// Load registers every extension under this name and Unload withdraws them by it, so both must use
// the same string.
const char* const kFramework = "VORPlatform.Visualisation";

// Gates the pictures of both preview extensions: while it is false no scene or sheet is drawn for
// them. The 3D representations do not look at it.
bool gStoredPreviews = true;
// Made by the first GetVisManager and owned here. Reset deletes it, so a pointer obtained earlier
// must not be used after that.
VORVisManager* gVisManager = nullptr;

bool ShowsShapes(const VORDocument* document) {
  std::string type = document->GetType().str();
  return type == "VORPart" || type == "VORProduct";
}

// The current sheet of a drawing, fitted into the image.
VORPixelImage* RenderSheet(VORDocument* document, int width, int height) {
  VORDrwDrawing* drawing = document->GetDrawing();
  if (!drawing || drawing->Sheets().empty()) return nullptr;
  // The first sheet stands in when none is marked. When several are marked the last one wins,
  // because the loop runs to the end.
  VORDrwSheet* current = drawing->Sheets().front();
  for (VORDrwSheet* sheet : drawing->Sheets())
    if (sheet->IsMarkedCurrent()) current = sheet;
  VORSheetPicture picture = VORMakeSheetPicture(current);
  if (!picture.problem.empty()) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.82, 0.84, 0.87);
  cairo_paint(cr);
  // The smaller ratio lets the whole sheet fit, with at least 3% of the image free on each side.
  // For an 800 x 600 image and a 400 x 200 sheet the ratios are 1.88 and 2.82; 1.88 draws the
  // sheet 752 x 376, moved in by 24 and 112 so that it is centred.
  double scale = std::min(width * 0.94 / picture.width, height * 0.94 / picture.height);
  cairo_translate(cr, (width - scale * picture.width) / 2, (height - scale * picture.height) / 2);
  // The origin already lies on the page's corner, so the white page starts at 0, 0 and the
  // background painted before stays visible as a margin.
  cairo_rectangle(cr, 0, 0, scale * picture.width, scale * picture.height);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  VORDrawSheetPicture(cr, picture, scale);
  cairo_destroy(cr);
  // The pixels are copied after the context is gone, when drawing has ended, and before the
  // surface is given up, as its memory goes with the last reference.
  VORPixelImage* image = VORCopySurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

VORPixelImage* Picture(VORDocument* document, float width, float height) {
  if (!gStoredPreviews || !document || document->IsNull()) return nullptr;
  // Rounding comes before the range test: a width of 0.4 becomes 0 and gives no image, while 0.5
  // becomes 1 and is drawn.
  int w = int(std::lround(width)), h = int(std::lround(height));
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
  VORPixelImage* image = nullptr;
  if (ShowsShapes(document))
    image = VORRenderScene(VORScene::Of(document), w, h);
  else if (document->GetDrawing())
    image = RenderSheet(document, w, h);
  // This reference goes to the caller along with the pointer.
  if (image) image->AddRef();
  return image;
}

class DocumentPreview : public VORExtension, public VORIDocumentPreview {
public:
  explicit DocumentPreview(VORBaseUnknown* object) : VORExtension(object) {}
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new DocumentPreview(object); }
  const char* IsA() const override { return "VORDocumentPreviewExt"; }
  VORPixelImage* GetImage(float width, float height) override {
    // The cast gives null when the extended object is not a document, and Picture answers that
    // with no image.
    return Picture(dynamic_cast<VORDocument*>(Object()), width, height);
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIDocumentPreview)
};

class DocumentGeoVisu : public VORExtension, public VORI3DGeoVisu, public VORIDocRoots {
public:
  explicit DocumentGeoVisu(VORBaseUnknown* object) : VORExtension(object) {}
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new DocumentGeoVisu(object); }
  const char* IsA() const override { return "VORDocumentGeoVisuExt"; }
  VOR3DRep_var GiveRep() override {
    auto* document = dynamic_cast<VORDocument*>(Object());
    if (document->IsNull()) return {};
    return new VOR3DRep(VORScene::Of(document), document->StorageName());
  }
  // The caller owns the new list. A document without a root product gives an empty list, not a
  // null pointer.
  VORListValVORBaseUnknown_var* GiveDocRoots() override {
    auto* roots = new VORListValVORBaseUnknown_var;
    auto* document = dynamic_cast<VORDocument*>(Object());
    if (VORPrdObject* root = document->GetRootProduct())
      roots->Append(VORBaseUnknown_var(static_cast<VORIProduct*>(root)));
    return roots;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORI3DGeoVisu, VORIDocRoots)
};

// Root products show their document.
class ProductGeoVisu : public VORExtension, public VORI3DGeoVisu {
public:
  explicit ProductGeoVisu(VORBaseUnknown* object) : VORExtension(object) {}
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new ProductGeoVisu(object); }
  // Holds for a reference product that is the root of its own document. Instances fail on the
  // role, and components defined inside a product document fail on the last comparison.
  static bool IsRoot(VORBaseUnknown* object) {
    auto* product = dynamic_cast<VORPrdObject*>(object);
    return product && product->GetRole() == VORPrdObject::Role::Reference &&
           product->GetOwnerDocument() && product->GetOwnerDocument()->GetRootProduct() == product;
  }
  const char* IsA() const override { return "VORProductGeoVisuExt"; }
  VOR3DRep_var GiveRep() override {
    auto* product = dynamic_cast<VORPrdObject*>(Object());
    if (!product || product->IsNull()) return {};
    // The scene is built from the whole owning document, which matches the product only because
    // IsRoot restricts this extension to roots. The representation takes the product's name, where
    // a document's takes its storage name.
    return new VOR3DRep(VORScene::Of(product->GetOwnerDocument()), product->GetName());
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORI3DGeoVisu)
};

class DescriptorPreview : public VORExtension, public VORIDocumentPreview {
public:
  explicit DescriptorPreview(VORBaseUnknown* object) : VORExtension(object) {}
  static VORBaseUnknown* Create(VORBaseUnknown* object) { return new DescriptorPreview(object); }
  const char* IsA() const override { return "VORDescriptorPreviewExt"; }
  VORPixelImage* GetImage(float width, float height) override {
    if (!gStoredPreviews) return nullptr;
    auto* descriptor = dynamic_cast<VORxPDMInternalDescriptor*>(Object());
    VORUnicodeString path, type;
    // The tests run from left to right, so a failed call ends the chain before its result is used.
    // Types other than parts and products, drawings among them, get no image here.
    if (!descriptor || FAILED(descriptor->GetFullPath(path)) ||
        FAILED(descriptor->GetFileType(type)) || (type != "VORPart" && type != "VORProduct"))
      return nullptr;
    int w = int(std::lround(width)), h = int(std::lround(height));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    // Needs no opened document: the scene reads the file itself, unless the session already holds
    // it.
    VORPixelImage* image = VORRenderScene(VORScene::OfFile(path), w, h);
    if (image) image->AddRef();
    return image;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIDocumentPreview)
};

void Load() {
  VORDictionary::Register("VORDocumentPreviewExt", 2, "VORDocument", VORIDocumentPreview::IID(),
                          &DocumentPreview::Create, nullptr, kFramework);
  // Makes four registrations, each of the two types with each of the two interfaces, all served by
  // the one extension class.
  for (const char* type : {"VORPart", "VORProduct"})
    for (const VORIID* iid : {&VORI3DGeoVisu::IID(), &VORIDocRoots::IID()})
      VORDictionary::Register("VORDocumentGeoVisuExt", 2, type, *iid, &DocumentGeoVisu::Create,
                              nullptr, kFramework);
  // IsRoot goes in as the condition, where the other registrations pass null.
  VORDictionary::Register("VORProductGeoVisuExt", 2, "ASMPRODUCT", VORI3DGeoVisu::IID(),
                          &ProductGeoVisu::Create, &ProductGeoVisu::IsRoot, kFramework);
  VORDictionary::Register("VORDescriptorPreviewExt", 2, "VORxPDMInternalDescriptor",
                          VORIDocumentPreview::IID(), &DescriptorPreview::Create, nullptr,
                          kFramework);
}

void Unload() {
  // Puts the state back to its initial values, so that a later Load does not inherit switched-off
  // previews or old attachments.
  gStoredPreviews = true;
  VORVisManager::Reset();
  VORDictionary::UnregisterFramework(kFramework);
}

VORPlatformHook hook(74, "visualisation", &Load, &Unload);

} // namespace

void VORDocumentPreviewSettings::SetStoredPreviews(bool available) {
  gStoredPreviews = available;
}
bool VORDocumentPreviewSettings::StoredPreviews() {
  return gStoredPreviews;
}

VORVisManager* VORVisManager::GetVisManager() {
  if (!gVisManager) gVisManager = new VORVisManager;
  return gVisManager;
}

void VORVisManager::Reset() {
  delete gVisManager;
  gVisManager = nullptr;
}

HRESULT VORVisManager::AttachTo(const VORListValVORBaseUnknown_var& path, VOR3DViewpoint* viewpoint,
                                const std::vector<VORIID>& interfaces, void*, int, int, int, int,
                                int) {
  // Of the interfaces only their presence is checked; they are not stored, and the unnamed
  // arguments are ignored. Attaching the same path and viewpoint twice makes two entries.
  if (path.Size() == 0 || !viewpoint || interfaces.empty()) return E_INVALIDARG;
  _attached.push_back({path, viewpoint});
  // Counts attachments ever made; DetachFrom does not lower it.
  ++_made;
  return S_OK;
}

HRESULT VORVisManager::DetachFrom(const VORListValVORBaseUnknown_var& path,
                                  VOR3DViewpoint* viewpoint, int) {
  for (auto it = _attached.begin(); it != _attached.end(); ++it)
    if (it->viewpoint.get() == viewpoint && it->path == path) {
      // Erasing invalidates the iterator, so the loop must end here. One call removes one entry: a
      // pair attached twice has to be detached twice, and a further call returns E_FAIL.
      _attached.erase(it);
      return S_OK;
    }
  return E_FAIL;
}

// Goes from the object to its reference product and judges that, so an instance gets the answer of
// what it places. Anything that is no product, or has no reference, gives false.
bool VORPrdIsAProductFromVORPart(VORBaseUnknown* object) {
  VORIProduct_var product(object);
  if (!product) return false;
  VORIProduct_var reference;
  if (FAILED(product->GetReferenceProduct(reference)) || !reference) return false;
  auto* prd = dynamic_cast<VORPrdObject*>(reference.get());
  if (!prd) return false;
  if (prd->GetRole() == VORPrdObject::Role::Placeholder) {
    // Stands for a file that is not loaded: its extension tells.
    VORUnicodeString path;
    VORISpecObject_var spec(static_cast<VORIProduct*>(product.get()));
    if (!spec || FAILED(VORPrdReferencePath(spec.get(), path))) return false;
    return VORGetFileExtension(path).EqualsNoCase("vorpart");
  }
  VORDocument* document = prd->GetOwnerDocument();
  // Being owned by a part document is not enough: the reference must also be that document's root
  // product.
  return document && document->GetType() == "VORPart" && prd == document->GetRootProduct();
}
