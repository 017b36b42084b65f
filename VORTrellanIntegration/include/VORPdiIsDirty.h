// Dirty status and preview timestamps: whether a document carries
// modifications (two thresholds), its item's mapping-dirty flag, and whether
// the preview files beside a product's file are older than its components'
// files.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocument.h"
#include "VORList.h"
#include "VORUnicodeString.h"

class VORIDBItemInt;
class VORIDBChildrenInt;

// dirty = 1 for status 3. 0; 0x80004005 for a null document (nothing
// touched) or a failed status read (dirty stays 1).
VOR_EXPORT HRESULT VORPdiIsDirty(VORDocument* document, int& dirty, VOROmbDocDirtyStatus& status);
// dirty = 1 for any status other than 0; otherwise as VORPdiIsDirty.
VOR_EXPORT HRESULT VORPdiIsDirtyForSave(VORDocument* document, int& dirty,
                                        VOROmbDocDirtyStatus& status);

// The mapping-dirty flag of the document's item property; 0 for a null
// document or one without property.
VOR_EXPORT short VORPdiIsMappingDirty(VORDocument* document);
// Clears the flag when it is set. 0; 0x80004005 for a null document or one
// without property.
VOR_EXPORT HRESULT VORPdiUnsetMappingDirty(VORDocument* document);

// The oldest timestamp among the preview files of an item (its real full
// name + "." + each extension) that exist; 0 when none does.
VOR_EXPORT long long VORPdiGetOldestPreviewTS(VORIDBItemInt* item,
                                              const VORListValVORUnicodeString& extensions);

// 1 when a direct component file of a product is newer than the product's
// oldest preview; 0 otherwise (not a product, no preview, no children).
VOR_EXPORT short VORPdiIsPreviewTSDirty(VORDocument* document,
                                        const VORListValVORUnicodeString& extensions);
// The same through the whole product structure: 1 when a component file newer
// than the product's oldest preview was found. The products whose previews
// must be made again are appended to outOfDate, those found up to date to
// upToDate (items in PDM states 1, 3 and 4 are never listed out of date).
VOR_EXPORT short VORPdiCheckPreviewTSDirtyBeforeSave(VORDocument* document,
                                                     const VORListValVORUnicodeString& extensions,
                                                     VORListValVORBaseUnknown_var& outOfDate,
                                                     VORListValVORBaseUnknown_var& upToDate);
// The depth-first search below one item (used by the above): 1 when a
// component file newer than reference was found, with newest, the children
// list and the position where it was found.
VOR_EXPORT short
VORPdiCompareTSWithChildren(VORIDBItemInt* item, const VORListValVORUnicodeString& extensions,
                            long long reference, VORListValVORBaseUnknown_var& outOfDate,
                            VORListValVORBaseUnknown_var& upToDate,
                            VORVar<VORIDBChildrenInt>& children, int& position, long long& newest);
