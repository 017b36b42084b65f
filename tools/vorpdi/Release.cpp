/*
 * Starts a PDM session and hands RunPdmOperation a callback that releases one item and forwards
 * its progress; the result becomes the exit code.
 */
#include "Release.h"

#include "Pdm.h"

#include "VORPdiEngineOperations.h"

int RunRelease(const Options& options) {
  ToolSession session;
  if (!StartPdmSession(session, options)) return kExitFailed;
  return RunPdmOperation(session, options,
                         [](VORIDBItemInt_var& item, VORIProgressTaskUI* progress) {
                           return VORPdiEngineRelease(item, progress);
                         });
}
