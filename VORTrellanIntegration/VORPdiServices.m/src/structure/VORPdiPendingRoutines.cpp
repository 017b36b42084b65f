// Structure routines that are not written yet. Each answers a failure, so the
// item kinds that need one report that they have no children list instead of
// pretending to have none. Whoever writes a routine removes it from here.
#include "VORPdiStructureRoutines.h"

HRESULT VORPdiGetChildren_Doc(VORDocument*, VORIDBChildrenInt_var&, VORListValVORBaseUnknown_var&,
                              int, int) {
  return E_FAIL;
}
HRESULT VORPdiGetChildren_Doc(VORDocument*, VORIDBChildrenInt_var&, int, int) {
  return E_FAIL;
}
HRESULT VORPdiGetChildren_Part(VORDocument*, VORIDBChildrenInt_var&) {
  return E_FAIL;
}
HRESULT VORPdiGetChildren_Drawing(VORDocument*, VORIDBChildrenInt_var&) {
  return E_FAIL;
}
HRESULT VORPdiGetSheetsOfDrawing(VORDocument*, VORListValVORBaseUnknown_var&) {
  return E_FAIL;
}
HRESULT VORPdiGetChildren_Sheet(VORVar<VORISheet>&, VORIDBChildrenInt_var&,
                                VORIDBChildrenInt_var&) {
  return E_FAIL;
}
