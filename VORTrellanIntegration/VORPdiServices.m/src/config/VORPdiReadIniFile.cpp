/*
 * Reads the key names of one INI section once, in the constructor, and answers later questions
 * from that list. The whole file is loaded, its bytes go to VORPdiParseIniKeyNames, and the names
 * found are copied into _keyNames. The const methods look only at that copy, so a later change to
 * the file goes unseen. A failed read shows only as a trace line and an empty list.
 */
#include "VORPdiReadIniFile.h"

#include "VORPdiTraces.h"
#include "VORSystemServices.h"
#include "config/VORPdiIniParser.h"

#include <string>
#include <vector>

namespace {

void Trace(const char* text) {
  if (VORTrace* trace = GetTracePdiReadIniFile()) trace->TraPutLN(4, text);
}
void Trace(const std::string& text) {
  Trace(text.c_str());
}

} // namespace

VORPdiReadIniFile::VORPdiReadIniFile(const VORUnicodeString& iniFilePath,
                                     const VORUnicodeString& sectionName)
    : _sectionName(sectionName), _iniFilePath(iniFilePath) {
  Trace("VORPdiReadIniFile::VORPdiReadIniFile ---->");
  if (_iniFilePath.IsEmpty() || _sectionName.IsEmpty()) {
    Trace("VORPdiReadIniFile::VORPdiReadIniFile. ERROR: Empty IniFilePath or SectionName");
    return;
  }

  std::string content;
  std::vector<std::string> keys;
  // A folder is no INI file (and reading one fails).
  VORFileStatus status;
  // The order of the tests matters: status means something only once VORFileStat has succeeded,
  // and content is parsed only after a complete, successful read.
  if (SUCCEEDED(VORFileStat(_iniFilePath, &status)) && !status.isDirectory &&
      SUCCEEDED(VORReadFile(_iniFilePath, content)))
    VORPdiParseIniKeyNames(content, _sectionName.str(), keys);

  // A first key named NOT_FOUND is what the system's reader answers for a
  // missing section, so callers have always seen it as one.
  if (keys.empty() || keys.front() == "NOT_FOUND") {
    Trace("VORPdiReadIniFile::VORPdiReadIniFile. ERROR: No read or Section NOT FOUND");
  } else {
    Trace("VORPdiReadIniFile::VORPdiReadIniFile. Successfully read all keys under the section");
    _keyNames.Reserve(static_cast<int>(keys.size()));
    for (std::string& key : keys) {
      Trace(key);
      _keyNames.Append(VORUnicodeString(std::move(key)));
    }
  }
  Trace("<---- VORPdiReadIniFile::VORPdiReadIniFile");
}

VORPdiReadIniFile::~VORPdiReadIniFile() = default;

unsigned char VORPdiReadIniFile::FindKeyName(const VORUnicodeString& keyName) const {
  if (!_keyNames.Size()) return 0;
  return _keyNames.Locate(keyName, 1) ? 1 : 0;
}

VORUnicodeString VORPdiReadIniFile::GetIniFilePath() const {
  return _iniFilePath;
}

VORUnicodeString VORPdiReadIniFile::GetSectionName() const {
  return _sectionName;
}

void VORPdiReadIniFile::ReadKeyNames(VORListValVORUnicodeString& keyNames) const {
  // With no keys the caller's list is left as it was, not emptied, so it can still hold earlier
  // names.
  if (_keyNames.Size()) keyNames = _keyNames;
}
