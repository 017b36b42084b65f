// The children routines fill the caller's list.
#pragma once

#include "VOREDBChildrenInt.h"

// A caller that passes no list gets a new one; false when none can be made.
inline bool VORPdiEnsureChildrenList(VORIDBChildrenInt_var& children) {
  if (!children) VOREDBChildrenInt::Create(children);
  return static_cast<bool>(children);
}
