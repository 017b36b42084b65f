// Structure routines that are not written yet. Each answers a failure, so the
// item kinds that need one report that they have no children list instead of
// pretending to have none. Whoever writes a routine removes it from here.
#include "VORPdiStructureRoutines.h"
