// The settings file on any bytes: each of the four settings is read from it,
// from the text and through the file; both ways agree, and a refusal names
// the line.
#include "FuzzFolder.h"

#include "VORLoadHooks.h"
#include "VORPdiTrellanSettings.h"
#include "VORSystemServices.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad())) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string file = TargetFolder("settings_fuzz") + "/settings.ini";
  if (FAILED(VORWriteFileAtomic(file, text))) std::abort();
  VORSetEnv("VOR_TRELLAN_SETTINGS_FILE", file.c_str());
  for (const char* name :
       {VORPdiTrellanSettings::kCheckOutNonLatest, VORPdiTrellanSettings::kChooseProject,
        VORPdiTrellanSettings::kLoadContext, VORPdiTrellanSettings::kQuantityIsActiveOnly}) {
    int fromText = -7;
    std::string textProblem;
    HRESULT textResult = VORPdiTrellanSettings::ReadText(text, name, fromText, &textProblem);
    if (FAILED(textResult) && textProblem.empty()) __builtin_trap();
    if (textResult == S_FALSE && fromText != -7) __builtin_trap(); // absent: left alone
    int fromFile = -7;
    std::string fileProblem;
    HRESULT fileResult = VORPdiTrellanSettings::Read(name, fromFile, &fileProblem);
    if (FAILED(fileResult) != FAILED(textResult)) __builtin_trap();
    if (FAILED(fileResult) && fileProblem.find(textProblem) == std::string::npos) __builtin_trap();
    if (SUCCEEDED(fileResult) && fromFile != (textResult == S_OK ? fromText : 0)) __builtin_trap();
  }
  return 0;
}
