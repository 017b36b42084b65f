// Children of drawings whose sheets are exposed, and of their sheets: the
// sheets themselves, the documents the views are generated from and the
// files of the objects embedded in the views.
#include "VORDftGenView.h"
#include "VORDocument.h"
#include "VORDrawing.h"
#include "VOREDBChildrenInt.h"
#include "VOREDBItemIntAdapter.h"
#include "VORExternalLinks.h"
#include "VOROleInsertion.h"
#include "VORPdiChildrenList.h"
#include "VORPdiFindChildWithLink.h"
#include "VORPdiIsDocValidForTrellan.h"
#include "VORPdiItemManager.h"
#include "VORPdiItemResolution.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiStructureRoutines.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

namespace {

// The identifiers of a view's links, from its generative view's links
// analyzer on a fresh generation context. False when the view has no
// analyzer or the analysis fails.
bool AnalyseViewLinks(const VORBaseUnknown_var& view, VORList<_SEQUENCE_octet>& identifiers) {
  // Goes from the view to its drafting interface, then to the generative view and its analyzer; a
  // view that lacks one of them gives false and leaves the identifiers untouched.
  VORIDftView_var drafting(view.get());
  if (!drafting) return false;
  VORIDftGenView_var genView;
  if (FAILED(drafting->GetGenView(genView)) || !genView) return false;
  VORBaseUnknown_var object;
  if (FAILED(genView->GetLinksAnalyzer(object)) || !object) return false;
  VORIDftGenViewLinksAnalyzer_var analyzer(object.get());
  if (!analyzer) return false;
  VORDftGenContext context(nullptr);
  if (FAILED(analyzer->StartAnalysis(context))) return false;
  HRESULT hr = analyzer->GetLinks(context, identifiers);
  // Once started, the analysis is ended whether or not GetLinks succeeded; the answer comes from
  // the result kept before.
  analyzer->EndAnalysis(context);
  return SUCCEEDED(hr);
}

} // namespace

// A drawing without sheets succeeds with nothing appended, while a document that gives no drawing
// is an error. VORPdiGetChildren_Drawing passes that error on to its caller.
HRESULT VORPdiGetSheetsOfDrawing(VORDocument* document, VORListValVORBaseUnknown_var& sheets) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetSheetsOfDrawing");
  if (!document) return E_FAIL;
  VORIDftDocumentServices_var services(document);
  if (!services) return E_FAIL;
  VORIDrawing_var drawing;
  if (FAILED(services->GetDrawing(drawing)) || !drawing) return E_FAIL;
  VORListValVORBaseUnknown_var objects;
  HRESULT hr = drawing->GetSheets(objects);
  if (FAILED(hr)) return hr;
  for (const VORBaseUnknown_var& object : objects)
    if (object && VORISheet_var(object.get())) sheets.Append(object);
  return S_OK;
}

// View links and embedded files go to separate lists because VORPdiGetChildren_Drawing uses both
// to filter the drawing's own links but copies only the view links to drawing level. Repeats are
// not checked here: a document shown in two views is handed to AddChild twice.
HRESULT VORPdiGetChildren_Sheet(VORISheet_var& sheet, VORIDBChildrenInt_var& viewLinks,
                                VORIDBChildrenInt_var& embeddedFiles) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_Sheet");
  if (!sheet) return E_FAIL;
  if (!VORPdiEnsureChildrenList(viewLinks) || !VORPdiEnsureChildrenList(embeddedFiles))
    return E_FAIL;

  const VORLinkType* downstream = VORLinkTypeServices::GetDownstream();
  const VORLinkType* reference = VORLinkTypeServices::GetReference();
  VORListValVORBaseUnknown_var views;
  sheet->GetViews(views);
  // The document that holds the sheet is the one its link identifiers are read against; it stays
  // null when the sheet is not linkable.
  VORDocument* holder = nullptr;
  if (VORILinkableObject_var linkable(sheet->GetImpl()); linkable) holder = linkable->GetDocument();

  for (const VORBaseUnknown_var& object : views) {
    if (!object) continue;
    VORIView_var view(object.get());
    if (!view) continue;

    VORList<_SEQUENCE_octet> identifiers;
    // A failed analysis costs only the view links; the embedded objects of the same view are still
    // read below.
    if (AnalyseViewLinks(object, identifiers))
      for (const _SEQUENCE_octet& identifier : identifiers) {
        VORUnicodeString path;
        VORDocument* target = nullptr;
        int flag = 0;
        if (FAILED(VORGetInfoOnLink(identifier, path, target, flag, holder))) continue;
        VORIDBItemInt_var item;
        if (target)
          item = VORIDBItemInt_var(target);
        else
          VORPdiDBItemFromFullPath(path, item, 1);
        if (item && downstream && SUCCEEDED(VORPdiIsDocValidForTrellan(item)))
          viewLinks->AddChild(item, downstream);
      }

    VORListValVORBaseUnknown_var objects;
    if (FAILED(view->GetEmbeddedObjects(objects))) continue;
    for (const VORBaseUnknown_var& embedded : objects) {
      VORUnicodeString path;
      if (!embedded || FAILED(VORGetOleLinkedFilePath(embedded.get(), path)) || path.IsEmpty())
        continue;
      VORIDBItemInt_var item;
      if (FAILED(VORPdiItemManager::GetFileDescriptor(path, item, 1)) || !item) continue;
      if (reference && SUCCEEDED(VORPdiIsDocValidForTrellan(item)))
        embeddedFiles->AddChild(item, reference);
    }
  }
  return S_OK;
}

// The order matters: sheets first, then the drawing's own links filtered against what is already
// listed and what the sheets link to, then the view links, and last the replacement of exposed
// items.
HRESULT VORPdiGetChildren_Drawing(VORDocument* document, VORIDBChildrenInt_var& children) {
  VORPdiPerfoInstance timer("GetChildren", "VORPdiGetChildren_Drawing");
  if (!document) return E_FAIL;
  if (!VORPdiEnsureChildrenList(children)) return E_FAIL;

  VORListValVORBaseUnknown_var sheets;
  HRESULT hr = VORPdiGetSheetsOfDrawing(document, sheets);
  if (FAILED(hr)) return hr;

  const VORLinkType* composedOf = VORLinkTypeServices::GetIsComposedOf();
  for (const VORBaseUnknown_var& sheet : sheets) {
    VORIDBItemInt_var item(sheet.get());
    if (item && composedOf && SUCCEEDED(VORPdiIsDocValidForTrellan(item)))
      children->AddChild(item, composedOf);
  }

  // What the sheets link to, to keep the drawing's own links from repeating it.
  VORIDBChildrenInt_var sheetLinks;
  // The sheets' links are gathered in a list of their own, since they serve as a filter and are
  // not children of the drawing at this point.
  VOREDBChildrenInt::Create(sheetLinks);
  if (!sheetLinks) return E_FAIL;
  for (const VORBaseUnknown_var& sheet : sheets) {
    VORISheet_var handle(sheet.get());
    VORIDBChildrenInt_var viewLinks, embeddedFiles;
    if (SUCCEEDED(VORPdiGetChildren_Sheet(handle, viewLinks, embeddedFiles)) && viewLinks &&
        embeddedFiles) {
      sheetLinks->AppendChildren(viewLinks);
      sheetLinks->AppendChildren(embeddedFiles);
    }
  }

  VORIDBChildrenInt_var drawingLinks;
  // Repeats are allowed here because the loop below removes them: each kept link goes into
  // children, where the next search finds it.
  VORPdiGetChildren_Doc(document, drawingLinks, 1, 0);
  if (drawingLinks)
    for (int j = 1; j <= drawingLinks->Size(); ++j) {
      VORIDBItemInt_var item;
      if (FAILED(drawingLinks->GetChild(j, item)) || !item) continue;
      const VORLinkType* linkType = drawingLinks->GetLinkType(j);
      if (!linkType || FAILED(VORPdiIsDocValidForTrellan(item))) continue;
      // A match needs the same item and the same link type. A part shown in a view by a downstream
      // link hides the drawing's downstream link to it, but not a reference link to the same part.
      if (VORPdiFindChildWithLink::FindItem(children, item, linkType) ||
          VORPdiFindChildWithLink::FindItem(sheetLinks, item, linkType))
        continue;
      children->AddChild(item, linkType);
    }

  // The documents shown in views, at drawing level too unless they belong to
  // the sheets only.
  VORUnicodeString level;
  VORGetEnv("BRASK_FENWICK_DRLINK", level);
  // The value is compared in upper case, so "shonly" works as well. With another value the view
  // links are appended without the search used above, and embedded files stay at sheet level.
  if (level.ToUpper() != "SHONLY") {
    VORListValVORBaseUnknown_var again;
    if (SUCCEEDED(VORPdiGetSheetsOfDrawing(document, again)))
      for (const VORBaseUnknown_var& sheet : again) {
        VORISheet_var handle(sheet.get());
        VORIDBChildrenInt_var viewLinks, embeddedFiles;
        if (SUCCEEDED(VORPdiGetChildren_Sheet(handle, viewLinks, embeddedFiles)) && viewLinks)
          children->AppendChildren(viewLinks);
      }
  }

  // Runs last so that it sees the whole list; children added after it would escape the
  // replacement.
  if (VOREDBItemIntAdapter::GetExposeModeSheet() == 0) VORPdiGetChildren_ReplaceExposed(children);
  return S_OK;
}
