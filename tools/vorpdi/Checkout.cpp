/*
 * Chooses plain or propagated check-out inside the callback given to RunPdmOperation; whether
 * changes are discarded is told to the engine beforehand, not passed with each item.
 */
#include "Checkout.h"

#include "Pdm.h"

#include "VORLumEngine.h"
#include "VORPdiEngineOperations.h"

int RunCheckout(const Options& options) {
  ToolSession session;
  if (!StartPdmSession(session, options)) return kExitFailed;
  bool propagate = options.propagate;
  VORLumEngineSetDiscardChanges(options.discardChanges);
  return RunPdmOperation(
      session, options, [propagate](VORIDBItemInt_var& item, VORIProgressTaskUI*) {
        return propagate ? VORPdiEngineCheckOutPropagated(item) : VORPdiEngineCheckOut(item);
      });
}
