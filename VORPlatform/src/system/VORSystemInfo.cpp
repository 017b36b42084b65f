#include "VORSystemInfo.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

// The stand-in host's own level.
#ifndef VOR_HOST_VERSION
#define VOR_HOST_VERSION 5
#endif
#ifndef VOR_HOST_RELEASE
#define VOR_HOST_RELEASE 21
#endif
#ifndef VOR_HOST_BUILD_LEVEL
#define VOR_HOST_BUILD_LEVEL "SP0"
#endif

namespace {

enum class Source { System, Fixed, Hidden };

struct State {
  Source level = Source::System;
  Source system = Source::System;
  Source login = Source::System;
  VORLevelInfo levelInfo;
  VORSystemInfoData systemInfo;
  std::string loginName;
};

State& TheState() {
  static State state;
  return state;
}

void Unload() {
  TheState() = State();
}
VORPlatformHook hook(16, "system information", nullptr, &Unload);

void Copy(char* to, size_t size, const char* from) {
  std::snprintf(to, size, "%s", from ? from : "");
}

} // namespace

HRESULT VORGetBRASKLevelInfo(VORLevelInfo& info) {
  const State& state = TheState();
  if (state.level == Source::Hidden) return E_FAIL;
  if (state.level == Source::Fixed) {
    info = state.levelInfo;
    return S_OK;
  }
  info = VORLevelInfo();
  info.version = VOR_HOST_VERSION;
  info.release = VOR_HOST_RELEASE;
  Copy(info.buildLevel, sizeof(info.buildLevel), VOR_HOST_BUILD_LEVEL);
  return S_OK;
}

HRESULT VORGetSystemInfo(VORSystemInfoData& info) {
  const State& state = TheState();
  if (state.system == Source::Hidden) return E_FAIL;
  if (state.system == Source::Fixed) {
    info = state.systemInfo;
    return S_OK;
  }
  utsname names{};
  if (uname(&names) != 0) return E_FAIL;
  info = VORSystemInfoData();
  Copy(info.hostName, sizeof(info.hostName), names.nodename);
  Copy(info.osName, sizeof(info.osName), names.sysname);
  Copy(info.osVersion, sizeof(info.osVersion), names.release);
  return S_OK;
}

HRESULT VORGetLoginName(char* name, int size) {
  if (!name || size <= 0) return E_FAIL;
  const State& state = TheState();
  if (state.login == Source::Hidden) return E_FAIL;
  std::string login;
  if (state.login == Source::Fixed) {
    login = state.loginName;
  } else {
    char buffer[256] = {};
    if (getlogin_r(buffer, sizeof(buffer)) == 0 && buffer[0]) {
      login = buffer;
    } else if (const char* user = VORGetEnv("USER"); user && *user) {
      login = user;
    } else if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name) {
      login = entry->pw_name;
    }
  }
  if (login.empty() || static_cast<int>(login.size()) >= size) return E_FAIL;
  std::memcpy(name, login.c_str(), login.size() + 1);
  return S_OK;
}

void VORFixLevelInfo(const VORLevelInfo& info) {
  TheState().level = Source::Fixed;
  TheState().levelInfo = info;
}

void VORFixSystemInfo(const VORSystemInfoData& info) {
  TheState().system = Source::Fixed;
  TheState().systemInfo = info;
}

void VORFixLoginName(const char* name) {
  TheState().login = Source::Fixed;
  TheState().loginName = name ? name : "";
}

void VORHideLevelInfo() {
  TheState().level = Source::Hidden;
}
void VORHideSystemInfo() {
  TheState().system = Source::Hidden;
}
void VORHideLoginName() {
  TheState().login = Source::Hidden;
}
void VORResetSystemInfo() {
  TheState() = State();
}
