// The type map of "ClassBehaviors.txt" (trellan/ClassBehaviors.txt in the
// folders of "VORReffilesPath"): host type names and file extensions to PDM
// types, and PDM types to class behaviours.
//
// Each row is "host type;PDM type;class behaviour". Host types are compared
// without regard to case, PDM types exactly; the first row for a host type
// wins. The file is read on first use; a file that could not be read to its
// end is read again on the next lookup.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

// 0 and the PDM type of a host type name or file extension; E_FAIL and an
// empty string when the map does not know it.
VOR_EXPORT HRESULT VORPdiGetTrellanTypeFromBRASKType(const VORUnicodeString& hostType,
                                                     VORUnicodeString& trellanType);
// 0 and the class behaviour of a PDM type (the first row that gives that PDM
// type); E_FAIL and an empty string when no row gives it.
VOR_EXPORT HRESULT VORPdiGetClassBehaviorFromTrellanType(const VORUnicodeString& trellanType,
                                                         VORUnicodeString& classBehavior);
// Appends every class behaviour of the map, in file order, that the list does
// not hold yet. Always 0.
VOR_EXPORT HRESULT VORPdiGetAllClassBehaviors(VORListValVORUnicodeString& classBehaviors);
// 0 and the full path of the table when one of the folders of
// "VORReffilesPath" holds it; E_FAIL and a message naming every folder
// searched when none does (a session cannot be set up without the table).
VOR_EXPORT HRESULT VORPdiFindClassBehaviorTable(VORUnicodeString& path, VORUnicodeString& error);
