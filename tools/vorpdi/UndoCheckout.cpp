/*
 * Hands RunPdmOperation a callback that undoes one item's check-out; if the session fails to
 * start, nothing runs.
 */
#include "UndoCheckout.h"

#include "Pdm.h"

#include "VORPdiEngineOperations.h"

int RunUndoCheckout(const Options& options) {
  ToolSession session;
  if (!StartPdmSession(session, options)) return kExitFailed;
  return RunPdmOperation(session, options, [](VORIDBItemInt_var& item, VORIProgressTaskUI*) {
    return VORPdiEngineUndoCheckOut(item);
  });
}
