/*
 * Hands check-in to RunPdmOperation as a callback; the preview requirement goes to the engine in a
 * separate call first, because the callback does not carry it.
 */
#include "Checkin.h"

#include "Pdm.h"

#include "VORLumEngine.h"
#include "VORPdiEngineOperations.h"

int RunCheckin(const Options& options) {
  ToolSession session;
  if (!StartPdmSession(session, options)) return kExitFailed;
  VORLumEngineSetRequirePreviews(options.requirePreviews);
  return RunPdmOperation(session, options,
                         [](VORIDBItemInt_var& item, VORIProgressTaskUI* progress) {
                           return VORPdiEngineCheckIn(item, progress);
                         });
}
