// The structure routines that compute the children of each item kind. Each
// takes the object to analyse and an in/out children list: a null list is
// created, entries already in it stay. They answer 0 when the analysis could
// be made (also when it found no child), 0x80004005 for a null object or a
// list that cannot be made.
#pragma once

#include "VORExport.h"

#include "VORIDBChildrenInt.h"
#include "VORList.h"

class VORDocument;
class VORIProduct;
class VORISheet;

// Product structure: instances, representations and the links of the
// product's document that belong to it.
VOR_EXPORT HRESULT VORPdiGetChildren_ASMProduct(const VORVar<VORIProduct>& product,
                                                VORIDBChildrenInt_var& children);
VOR_EXPORT HRESULT VORPdiGetExternallyLinkedChildren(const VORVar<VORIProduct>& product,
                                                     VORIDBChildrenInt_var& children);
VOR_EXPORT HRESULT VORPdiGetChildren_RootProduct(const VORVar<VORIProduct>& rootProduct,
                                                 VORIDBChildrenInt_var& children);
// Replaces, in place, every child that is not a root by its own children.
VOR_EXPORT HRESULT VORPdiGetChildren_ReplaceExposed(VORIDBChildrenInt_var& children);

// Documents linked from a document. owners receives, in step with the entries
// added, the product that owns each link.
VOR_EXPORT HRESULT VORPdiGetChildren_Doc(VORDocument* document, VORIDBChildrenInt_var& children,
                                         VORListValVORBaseUnknown_var& owners, int allowDuplicates,
                                         int resolveContextLinks);
VOR_EXPORT HRESULT VORPdiGetChildren_Doc(VORDocument* document, VORIDBChildrenInt_var& children,
                                         int allowDuplicates, int resolveContextLinks);
VOR_EXPORT HRESULT VORPdiGetChildren_Part(VORDocument* document, VORIDBChildrenInt_var& children);

// Drawings and their sheets.
VOR_EXPORT HRESULT VORPdiGetChildren_Drawing(VORDocument* document,
                                             VORIDBChildrenInt_var& children);
VOR_EXPORT HRESULT VORPdiGetSheetsOfDrawing(VORDocument* document,
                                            VORListValVORBaseUnknown_var& sheets);
VOR_EXPORT HRESULT VORPdiGetChildren_Sheet(VORVar<VORISheet>& sheet,
                                           VORIDBChildrenInt_var& viewLinks,
                                           VORIDBChildrenInt_var& embeddedFiles);

// Files that are not loaded: descriptor is the object behind a file
// descriptor item; a proxy's children come from the item it stands for.
VOR_EXPORT HRESULT VORPdiGetChildren_FileDesc(VORBaseUnknown* descriptor,
                                              VORIDBChildrenInt_var& children);
VOR_EXPORT HRESULT VORPdiGetChildren_Proxy(VORIDBItemInt_var& item,
                                           VORIDBChildrenInt_var& children);
