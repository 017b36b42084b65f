// PDM operations on items, forwarded to the current engine
// (VORPdiGetCurrentEngine). Each call takes the engine afresh, passes its
// arguments on as received and answers the engine's result unchanged; the
// only failure of its own is E_FAIL when no engine is current.
#pragma once

#include "VORIDBItemInt.h"
#include "VORList.h"
#include "VORPdiEngineInt.h"
#include "VORPdiEngineManager.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

HRESULT VORPdiEngineSave(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
HRESULT VORPdiEngineCheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
HRESULT VORPdiEngineRelease(VORIDBItemInt_var& item, VORIProgressTaskUI* progress);
HRESULT VORPdiEngineCheckOut(VORIDBItemInt_var& item);
HRESULT VORPdiEngineCheckOutPropagated(VORIDBItemInt_var& item);
HRESULT VORPdiEngineNewRelease(VORIDBItemInt_var& item);
HRESULT VORPdiEngineNewReleasePropagated(VORIDBItemInt_var& item);
HRESULT VORPdiEngineUndoCheckOut(VORIDBItemInt_var& item);
HRESULT VORPdiEngineReplaceSelRev(VORIDBItemInt_var& item, const VORUnicodeString& revision);

// The engine fills the out arguments; without engine they are left alone.
void VORPdiGetCurrentItem(VORIDBItemInt_var& item);
void VORPdiGetCurrentItems(VORListValVORBaseUnknown_var& items);
void VORPdiGetCurrentDocAsItem(VORIDBItemInt_var& item);
void VORPdiGetCurrentDocsAsItems(VORListPtrVORDocument& documents);

// The engine's flag; 0 when there is no engine.
int VORPdiUseUI();
HRESULT VORPdiSetUI(int flag);
HRESULT VORPdiEngineRefreshInfo();
