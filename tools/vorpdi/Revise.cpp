/*
 * Starts a PDM session and has RunPdmOperation apply the new-release call to items, ignoring the
 * progress task.
 */
#include "Revise.h"

#include "Pdm.h"

#include "VORPdiEngineOperations.h"

int RunRevise(const Options& options) {
  ToolSession session;
  if (!StartPdmSession(session, options)) return kExitFailed;
  return RunPdmOperation(session, options, [](VORIDBItemInt_var& item, VORIProgressTaskUI*) {
    return VORPdiEngineNewRelease(item);
  });
}
