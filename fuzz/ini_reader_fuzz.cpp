// The INI reader on any bytes: the first line of the input names the section,
// the rest is the file. Its keys are never empty and never repeated.
#include "FuzzFolder.h"
#include "VORLoadHooks.h"
#include "VORPdiReadIniFile.h"
#include "VORPdiServicesLoad.h"
#include "config/VORPdiIniParser.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

// Folds only the letters A to Z, whatever the locale, so bytes outside ASCII still count as
// different keys.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string iniPath;
std::string iniFolder;

// The file goes first because rmdir removes only an empty folder.
void RemoveFiles() {
  std::remove(iniPath.c_str());
  ::rmdir(iniFolder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (FAILED(VORPlatformLoad()) || FAILED(VORPdiServicesLoad())) std::abort();
  iniFolder = MakeFuzzFolder("vor_ini_fuzz");
  iniPath = iniFolder + "/input.ini";
  // Registered once both paths are set, since the handler reads them at exit.
  std::atexit(&RemoveFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // For the input "a\nb=1" the section is "a" and the content "b=1". Without a line break the
  // whole input is the section and the content is empty.
  std::size_t cut = input.find('\n');
  std::string_view section = cut == std::string_view::npos ? input : input.substr(0, cut);
  std::string_view content = cut == std::string_view::npos ? "" : input.substr(cut + 1);

  std::vector<std::string> keys;
  VORPdiParseIniKeyNames(content, section, keys);
  // insert reports false for a key already held, so "Key" followed by "KEY" traps.
  std::unordered_set<std::string> seen;
  for (const std::string& key : keys)
    if (key.empty() || !seen.insert(lowered(key)).second) __builtin_trap();

  // The same through the file and the reader object.
  if (std::FILE* file = std::fopen(iniPath.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), file);
    // Closing flushes the buffered bytes, which the reader needs because it opens the file by its
    // path.
    std::fclose(file);
    VORPdiReadIniFile reader(iniPath, std::string(section));
    VORListValVORUnicodeString read;
    reader.ReadKeyNames(read);
    // An empty list from the reader is accepted. A list with keys must have as many as the parser
    // found, and the reader must find each one by name.
    if (read.Size() && read.Size() != static_cast<int>(keys.size())) __builtin_trap();
    for (const VORUnicodeString& key : read)
      if (!reader.FindKeyName(key)) __builtin_trap();
  }
  return 0;
}
