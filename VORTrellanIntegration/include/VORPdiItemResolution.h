// From host objects, paths and name-and-UUID pairs to the items the PDM
// manages, and small session helpers around them.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;

// The best item for a path: a loaded document's item, else a file-descriptor
// item, else a document-descriptor item, else an unreachable item. With
// create 0 only items that exist already. The item is null on failure.
VOR_EXPORT HRESULT VORPdiDBItemFromFullPath(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                            unsigned char create);

// The item the PDM manages for a host object: a part's mechanical feature or a
// drawing's feature gives its document's item, a product or an instance the
// item of what it instantiates, any other object its own item. item is left
// alone on failure.
VOR_EXPORT HRESULT VORPdiGetDBItemIntFromUnknown(VORBaseUnknown* object, VORIDBItemInt_var& item);

// The item with a given UUID, looked for in the file named by path and then in
// every loaded document of the same file name. The item is null on failure.
VOR_EXPORT HRESULT VORPdiGetDBItemFromNameAndUUID(const VORUnicodeString& path,
                                                  const VORUnicodeString& uuid,
                                                  VORIDBItemInt_var& item);

// Appends the document's item and, depth first, every item of the document
// below it.
VOR_EXPORT HRESULT VORPdiGetAllDBItemOfDocument(const VORDocument* document,
                                                VORListValVORBaseUnknown_var& items);

// The loaded documents valid for the PDM whose file name is fileName (whole
// name, case counts). Always 0.
VOR_EXPORT HRESULT VORPdiGetAllDocsFromShortName(const VORUnicodeString& fileName,
                                                 VORListPtrVORDocument& documents);

// The host's OEM environment name; 0x80004005 (and an empty name) when it has
// none.
VOR_EXPORT HRESULT VORPdiGetBRASKEnvironment(VORUnicodeString& name);
