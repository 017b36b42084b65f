// The host's visualisation: representations of what documents show, the
// interfaces that hand them out, their rasterisation into pixel images from
// a fixed isometric viewpoint, and the visualisation manager that viewpoints
// attach objects to.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORGeometry.h"
#include "VORList.h"
#include "VORPixelImage.h"
#include "VORResult.h"

#include <vector>

// A representation: the scene of a document or of a product.
class VOR_EXPORT VOR3DRep : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VOR3DRep)
  VOR3DRep(VORScene scene, VORUnicodeString name)
      : _scene(std::move(scene)), _name(std::move(name)) {}
  const char* IsA() const override { return "VOR3DRep"; }
  const VORScene& Scene() const { return _scene; }
  // The document's file, or the product's name.
  const VORUnicodeString& Name() const { return _name; }

private:
  VORScene _scene;
  VORUnicodeString _name;
};
using VOR3DRep_var = VORVar<VOR3DRep>;

// Offered by part and product documents and by reference products.
class VORI3DGeoVisu : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORI3DGeoVisu)
  // The representation, built now (a handle holding one reference).
  virtual VOR3DRep_var GiveRep() = 0;
};
using VORI3DGeoVisu_var = VORVar<VORI3DGeoVisu>;

// Offered by part and product documents: their roots (the root product).
class VORIDocRoots : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocRoots)
  // A new list that the caller deletes.
  virtual VORListValVORBaseUnknown_var* GiveDocRoots() = 0;
};
using VORIDocRoots_var = VORVar<VORIDocRoots>;

// Offered by every document and every file descriptor: the picture the host
// shows of it. Parts and products are drawn shaded from the isometric
// viewpoint, drawings show their current sheet, other documents have none.
class VORIDocumentPreview : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocumentPreview)
  // A new image (one reference, for the caller) of that size in pixels, or null.
  virtual VORPixelImage* GetImage(float width, float height) = 0;
};
using VORIDocumentPreview_var = VORVar<VORIDocumentPreview>;

// Stand-in settings of the previews.
class VOR_EXPORT VORDocumentPreviewSettings {
public:
  // false: VORIDocumentPreview gives no image (the host keeps no stored
  // picture of documents), so callers rasterise the representation. Default true.
  static void SetStoredPreviews(bool available);
  static bool StoredPreviews();
};

// Draws a scene shaded, from the fixed isometric viewpoint (z up, seen from
// +x, -y, +z), fitted into width x height pixels. View mode 8 adds the outlines
// of faces. Empty scenes give a picture that says so; a scene with a problem
// gives none (null).
VOR_EXPORT VORPixelImage* VORRenderScene(const VORScene& scene, int width, int height,
                                         int viewMode = 8);

// What a rasterisation is drawn on.
class VOR_EXPORT VORSupport {
public:
  // mode 8: shading with edges (the default); others: shading only.
  void SetViewMode(int mode, int flag) {
    _mode = mode;
    _flag = flag;
  }
  int ViewMode() const { return _mode; }

private:
  int _mode = 8;
  int _flag = 0;
};

// Rasterises a representation to a pixel image of a fixed size.
class VOR_EXPORT VORPrint3DRepImage : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORPrint3DRepImage)
  VORPrint3DRepImage(VOR3DRep* rep, int width, int height)
      : _rep(rep), _width(width), _height(height) {}
  const char* IsA() const override { return "VORPrint3DRepImage"; }
  // Null when there is no representation.
  VORSupport* GetSupport() { return _rep ? &_support : nullptr; }
  // 0 and a new image (one reference, for the caller), or E_FAIL and null.
  HRESULT Rasterize(VORPixelImage*& image);

private:
  VOR3DRep_var _rep;
  int _width;
  int _height;
  VORSupport _support;
};

// A viewpoint of the visualisation manager.
class VOR_EXPORT VOR3DViewpoint : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VOR3DViewpoint)
  const char* IsA() const override { return "VOR3DViewpoint"; }
};

// Attaches objects (given by the path from the root to them) to viewpoints,
// so that they are shown there for the interfaces listed.
class VOR_EXPORT VORVisManager {
public:
  static VORVisManager* GetVisManager();
  HRESULT AttachTo(const VORListValVORBaseUnknown_var& path, VOR3DViewpoint* viewpoint,
                   const std::vector<VORIID>& interfaces, void* command, int flag1, int flag2,
                   int flag3, int flag4, int flag5);
  // E_FAIL when that path is not attached to that viewpoint.
  HRESULT DetachFrom(const VORListValVORBaseUnknown_var& path, VOR3DViewpoint* viewpoint, int flag);
  // Attachments in place (tests).
  int AttachmentCount() const { return int(_attached.size()); }
  // Attachments ever made since the platform loaded (tests).
  int AttachmentsMade() const { return _made; }
  static void Reset();

private:
  struct Attachment {
    VORListValVORBaseUnknown_var path;
    VORVar<VOR3DViewpoint> viewpoint;
  };
  std::vector<Attachment> _attached;
  int _made = 0;
};

// The host's test whether a product is the root of a part document, or
// stands for one that is not loaded.
VOR_EXPORT bool VORPrdIsAProductFromVORPart(VORBaseUnknown* product);
