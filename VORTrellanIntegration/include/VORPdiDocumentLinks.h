// The links of a document as the structure routines read them, and the file
// types of the files it points at.
#pragma once

#include "VORExport.h"

#include "VORLinkType.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORSequenceOctet.h"
#include "VORUnicodeString.h"

class VORDocument;

// Collects the document's links into three lists kept in step: the link
// identifiers, their link types (the reference type when a link states none)
// and, only while improved link management is active, the product that owns
// each link (a null handle when none). With resolveContextLinks, contextual
// inputs whose identifier is not readable yet are asked to resolve
// themselves. When the children load mode is on and the document points at
// files that its links do not account for, it is opened again with all its
// links and collected once more. 0, or 0x80004005 for a null document.
VOR_EXPORT HRESULT VORPdiCollectDocumentLinks(VORDocument* document, int resolveContextLinks,
                                              VORList<_SEQUENCE_octet>& identifiers,
                                              VORListPtrVORLinkType& linkTypes,
                                              VORListValVORBaseUnknown_var& owners);

// Appends the file type (the extension) of every file the document points at
// whose real path is valid for the PDM. 0, or 0x80004005 for a null document.
VOR_EXPORT HRESULT VORPdiGetPointedFileTypes(VORDocument* document,
                                             VORListValVORUnicodeString& types);
