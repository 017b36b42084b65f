// Re-routing the links of the session: after a file was replaced by another
// revision, the documents that stay loaded are pointed at the new file.
//
// The session answers VORISessionLinksMgt (query the VORSession). A re-route
// changes, in every loaded document, the instances, links, representations
// and view documents that point at the file of the source identifier so that
// they point at the file of the destination identifier (identifiers of the
// "File" or of the "Fenwick" environment). Each document so changed becomes
// modified (VORDocument::SetDirty) and a "Replace links" transaction is
// recorded in the undo stack of each editor that shows it (nothing is recorded
// while that editor's transactions are locked). A product whose instances now
// place a file that is not loaded loads it, as an open would.
//
// What stands in the way is reported to the session's reporter (VORReporter.h),
// as errors of type 1 against the document concerned; the first three
// messages have no parameters:
//   catalog "MechModError", key "MfErrReplaceLinkOnDifferentDocument": the
//     two identifiers are of different document types (nothing is changed);
//   catalog "MechModError", key "MfErrReplaceLinkOnContextualImport": a
//     contextual link points at the source; it is left as it is;
//   catalog "VORCkeParmExternalLink", key "WhySetDocumentNotAllowed": the
//     document that points at the source is read-only or locked; it is left
//     as it is;
//   catalog "VORSessionLinks", key "RerouteTargetMissing": the destination's
//     file does not exist (nothing is changed);
//   catalog "VORSessionLinks", key "RerouteTargetUnreadable": the destination
//     could not be loaded for the instances that place it.
#pragma once

#include "VORBaseUnknown.h"
#include "VORDocId.h"
#include "VORExport.h"
#include "VORResult.h"

class VOR_EXPORT VORISessionLinksMgt : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORISessionLinksMgt)
  // 0 when every document that pointed at the source now points at the
  // destination (also when none pointed at it); E_INVALIDARG for a null or
  // unreadable identifier; E_FAIL when something was reported.
  virtual HRESULT Reroute(VORIDocId* source, VORIDocId* destination) = 0;
};
using VORISessionLinksMgt_var = VORVar<VORISessionLinksMgt>;
