#include "VORAfrRepCreation.h"

#include "VORLoadHooks.h"

namespace {

int gOn = 1;
VORListValVORUnicodeString gHistory;

void Unload() {
  gOn = 1;
  gHistory.RemoveAll();
}

VORPlatformHook hook(73, "representation creation", nullptr, &Unload);

} // namespace

void VORAfrRepCreation(int on) {
  gOn = on != 0 ? 1 : 0;
  gHistory.Append(gOn ? "on" : "off");
}

void VORAfrForceRepCreation() {
  gHistory.Append("force");
}

int VORAfrIsRepCreationOn() {
  return gOn;
}

const VORListValVORUnicodeString& VORAfrRepCreationHistory() {
  return gHistory;
}
