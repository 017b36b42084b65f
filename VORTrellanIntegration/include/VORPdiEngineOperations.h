// PDM operations on items, forwarded to the current engine
// (VORPdiGetCurrentEngine). Each call takes the engine afresh, passes its
// arguments on as received and answers the engine's result unchanged; the
// only failure of its own is E_FAIL when no engine is current.
#pragma once

#include "VORExport.h"

#include "VORIDBItemInt.h"
#include "VORList.h"
#include "VORPdiEngineInt.h"
#include "VORPdiEngineManager.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

VOR_EXPORT HRESULT VORPdiEngineSave(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
VOR_EXPORT HRESULT VORPdiEngineCheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
VOR_EXPORT HRESULT VORPdiEngineRelease(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
VOR_EXPORT HRESULT VORPdiEngineCheckOut(VORIDBItemInt_var& item);
VOR_EXPORT HRESULT VORPdiEngineCheckOutPropagated(VORIDBItemInt_var& item);
VOR_EXPORT HRESULT VORPdiEngineNewRelease(VORIDBItemInt_var& item);
VOR_EXPORT HRESULT VORPdiEngineNewReleasePropagated(VORIDBItemInt_var& item);
VOR_EXPORT HRESULT VORPdiEngineUndoCheckOut(VORIDBItemInt_var& item);
VOR_EXPORT HRESULT VORPdiEngineReplaceSelRev(VORIDBItemInt_var& item,
                                             const VORUnicodeString& revision);

// The engine fills the out arguments; without engine they are left alone.
VOR_EXPORT void VORPdiGetCurrentItem(VORIDBItemInt_var& item);
VOR_EXPORT void VORPdiGetCurrentItems(VORListValVORBaseUnknown_var& items);
VOR_EXPORT void VORPdiGetCurrentDocAsItem(VORIDBItemInt_var& item);
VOR_EXPORT void VORPdiGetCurrentDocsAsItems(VORListPtrVORDocument& documents);

// The engine's flag; 0 when there is no engine.
VOR_EXPORT int VORPdiUseUI();
VOR_EXPORT HRESULT VORPdiSetUI(int flag);
VOR_EXPORT HRESULT VORPdiEngineRefreshInfo();
