// Drawing views. A view ("DrwView", VORDrawing.h) offers VORIView, which lists
// the objects embedded in it, and VORIDftView, which gives its generative view
// when the view is generated from 3D documents (an interactive view has none).
// The generative view gives its links analyzer: between StartAnalysis and
// EndAnalysis on one generation context, GetLinks answers the identifiers of
// the view's links (VORExternalLinks.h), one per document the view shows.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORSequenceOctet.h"
#include "VORUnicodeString.h"

// A view as the drawing's object model sees it.
class VOR_EXPORT VORIView : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIView)
  // The view's embedded objects (VOROleInsertion.h), in file order.
  virtual HRESULT GetEmbeddedObjects(VORListValVORBaseUnknown_var& objects) = 0;
  virtual HRESULT GetViewName(VORUnicodeString& name) = 0;
};
using VORIView_var = VORVar<VORIView>;

class VORIDftGenView;
using VORIDftGenView_var = VORVar<VORIDftGenView>;

// A view of a drawing sheet.
class VOR_EXPORT VORIDftView : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftView)
  // 0 and the generative view; E_FAIL and null for an interactive view.
  virtual HRESULT GetGenView(VORIDftGenView_var& genView) = 0;
};
using VORIDftView_var = VORVar<VORIDftView>;

// A generative view: a view generated from 3D documents.
class VOR_EXPORT VORIDftGenView : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftGenView)
  // 0 and an object that offers VORIDftGenViewLinksAnalyzer.
  virtual HRESULT GetLinksAnalyzer(VORBaseUnknown_var& analyzer) = 0;
};

// The state of one generation: an analysis starts and ends on it. The
// description list, when given, names what the generation is about; the
// links analysis needs none.
class VOR_EXPORT VORDftGenContext {
public:
  explicit VORDftGenContext(const VORListValVORUnicodeString* descriptions = nullptr)
      : _descriptions(descriptions) {}
  VORDftGenContext(const VORDftGenContext&) = delete;
  VORDftGenContext& operator=(const VORDftGenContext&) = delete;

  const VORListValVORUnicodeString* GetDescriptions() const { return _descriptions; }
  bool IsAnalysing() const { return _analyser != nullptr; }

private:
  friend class VORDftLinksAnalyzer;
  const VORListValVORUnicodeString* _descriptions;
  const void* _analyser = nullptr;
};

// Finds the documents a generative view is made from.
class VOR_EXPORT VORIDftGenViewLinksAnalyzer : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftGenViewLinksAnalyzer)
  // E_FAIL when the context is already in an analysis.
  virtual HRESULT StartAnalysis(VORDftGenContext& context) = 0;
  // The identifiers of the view's links; E_FAIL (list emptied) outside an
  // analysis started by this analyzer on that context.
  virtual HRESULT GetLinks(VORDftGenContext& context, VORList<_SEQUENCE_octet>& identifiers) = 0;
  // E_FAIL when this analyzer started no analysis on the context.
  virtual HRESULT EndAnalysis(VORDftGenContext& context) = 0;
};
using VORIDftGenViewLinksAnalyzer_var = VORVar<VORIDftGenViewLinksAnalyzer>;
