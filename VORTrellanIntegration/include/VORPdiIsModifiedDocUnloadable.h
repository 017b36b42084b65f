// Whether a document can be unloaded from the session without losing
// modifications that the session still needs. A part can go unless a modified
// document uses it; a product unless it, or a component it depends on, holds
// modifications; any other document unless it holds unsaved modifications. A
// locked document never goes; a document that already left always can.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORResult.h"

class VORDocument;

// The unloadability analysis of one document: whether it is modified and
// whether it can be unloaded.
class VOR_EXPORT VORPdiIsModifiedDocUnloadable {
public:
  virtual ~VORPdiIsModifiedDocUnloadable();

  // modified: the document carries modifications; unloadable: unloading it
  // loses nothing the session still needs. 0; E_INVALIDARG for a null
  // document; E_FAIL when the part or product analysis failed (the outputs
  // then hold what the interrupted step had set).
  static HRESULT CheckUnloadableStateOfDoc(VORDocument* document, unsigned char& modified,
                                           unsigned char& unloadable);

private:
  VORPdiIsModifiedDocUnloadable() = default;

  // E_INVALIDARG for a null document or one of another type.
  static HRESULT VORPdiIsVORPartUnloadable(VORDocument* document, unsigned char& modified,
                                           unsigned char& unloadable);
  static HRESULT VORPdiIsVORProductUnloadable(VORDocument* document, unsigned char& modified,
                                              unsigned char& unloadable);
  // Walks up through the documents that use document; each linked document is
  // examined once per question (visited), which also ends cycles.
  static HRESULT AnalyzePointingDocForUnload(VORDocument* document, unsigned char& unloadable,
                                             VORDocument* root, VORListPtrVORDocument& visited);
  // Walks down through the documents that document points at.
  static HRESULT AnalyzePointedDocForUnload(VORDocument* document, unsigned char& unloadable,
                                            VORDocument* root, VORListPtrVORDocument& visited);
};

// The question as the PDM side asks it: notUnloadable is 1 when the document
// cannot be unloaded, 0 when it can (left alone on failure); modified as
// above. 0, or E_FAIL on any failure.
VOR_EXPORT HRESULT VORPdiIsDocUnloadable(const VORDocument* document, int& notUnloadable,
                                         unsigned char& modified);
