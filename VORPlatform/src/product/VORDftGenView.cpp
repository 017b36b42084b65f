// Drawing views as the drafting services see them: their embedded objects,
// and for views generated from 3D documents a generative view whose links
// analyzer gives one link identifier per document the view shows.
#include "VORDftGenView.h"

#include "VORDictionary.h"
#include "VORDrawing.h"
#include "VORExternalLinks.h"
#include "VORLoadHooks.h"
#include "VOROleInsertion.h"

class VORDftLinksAnalyzer : public VORIDftGenViewLinksAnalyzer {
public:
  explicit VORDftLinksAnalyzer(VORDrwView* view) : _holder(view), _view(view) {}
  const char* IsA() const override { return "VORDftGenViewLinksAnalyzer"; }

  HRESULT StartAnalysis(VORDftGenContext& context) override {
    if (context._analyser) return E_FAIL;
    context._analyser = this;
    return S_OK;
  }
  HRESULT GetLinks(VORDftGenContext& context, VORList<_SEQUENCE_octet>& identifiers) override {
    identifiers.RemoveAll();
    if (context._analyser != this) return E_FAIL;
    for (const VORUnicodeString& path : _view->GeneratedFrom())
      identifiers.Append(VORMakeLinkIdentifier(path));
    return S_OK;
  }
  HRESULT EndAnalysis(VORDftGenContext& context) override {
    if (context._analyser != this) return E_FAIL;
    context._analyser = nullptr;
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDftGenViewLinksAnalyzer)

private:
  VORBaseUnknown_var _holder; // keeps the view's document alive
  VORDrwView* _view;
};

namespace {

class VORDftGenViewObject : public VORIDftGenView {
public:
  explicit VORDftGenViewObject(VORDrwView* view) : _holder(view), _view(view) {}
  const char* IsA() const override { return "VORDftGenView"; }
  HRESULT GetLinksAnalyzer(VORBaseUnknown_var& analyzer) override {
    analyzer = VORBaseUnknown_var(
        static_cast<VORIDftGenViewLinksAnalyzer*>(new VORDftLinksAnalyzer(_view)));
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDftGenView)

private:
  VORBaseUnknown_var _holder;
  VORDrwView* _view;
};

// VORIView and VORIDftView beside every drawing view.
class VORDftViewExtension : public VORExtension, public VORIView, public VORIDftView {
public:
  explicit VORDftViewExtension(VORBaseUnknown* view) : VORExtension(view) {}
  const char* IsA() const override { return "VORDftViewExtension"; }

  HRESULT GetEmbeddedObjects(VORListValVORBaseUnknown_var& objects) override {
    objects.RemoveAll();
    VORDrwView* view = View();
    if (!view) return E_FAIL;
    for (const VORUnicodeString& path : view->EmbeddedFiles())
      objects.Append(VORMakeOleObject(view, path));
    return S_OK;
  }
  HRESULT GetViewName(VORUnicodeString& name) override {
    VORDrwView* view = View();
    if (!view) return E_FAIL;
    name = view->Name();
    return S_OK;
  }
  HRESULT GetGenView(VORIDftGenView_var& genView) override {
    genView = nullptr;
    VORDrwView* view = View();
    // A view drawn by hand shows no document: it has no generative view.
    if (!view || view->GeneratedFrom().Size() == 0) return E_FAIL;
    genView = VORIDftGenView_var(new VORDftGenViewObject(view));
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIView, VORIDftView)

private:
  VORDrwView* View() const { return dynamic_cast<VORDrwView*>(Object()); }
};

VORBaseUnknown* CreateViewExtension(VORBaseUnknown* view) {
  return static_cast<VORIView*>(new VORDftViewExtension(view));
}

void Load() {
  VORDictionary::Register("VORDftViewExtension", 2, "DrwView", VORIView::IID(),
                          &CreateViewExtension, nullptr, "VORDrafting");
  VORDictionary::Register("VORDftViewExtension", 2, "DrwView", VORIDftView::IID(),
                          &CreateViewExtension, nullptr, "VORDrafting");
}
VORPlatformHook hook(72, "drafting views", &Load, nullptr);

} // namespace
