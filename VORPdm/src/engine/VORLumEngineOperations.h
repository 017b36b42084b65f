// The PDM operations of the engine "LUMEngine", each one change of the vault.
#pragma once

#include "VORIDBItemInt.h"
#include "VORProgressTaskUI.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

namespace VORLum {

// Check-in (keepCheckedOut false) or save into the vault (true).
HRESULT StoreRevisions(VORIDBItemInt_var& item, VORIProgressTaskUI* progress, bool keepCheckedOut);
// The item alone, or (propagate) with every checked-in file it points at.
HRESULT CheckOutItems(VORIDBItemInt_var& item, bool propagate);
HRESULT UndoCheckOutItem(VORIDBItemInt_var& item);
HRESULT NewReleaseItem(VORIDBItemInt_var& item);
HRESULT ReleaseItem(VORIDBItemInt_var& item);
HRESULT ReplaceRevision(VORIDBItemInt_var& item, const VORUnicodeString& revision);

} // namespace VORLum
