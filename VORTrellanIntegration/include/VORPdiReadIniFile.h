// The key names of one section of an INI file, read once when the object is
// built. Section headers are "[name]" lines, compared without regard to ASCII
// case; the lines of a section are "key=value" (or a bare key name); lines
// that start with ";" or "#" are comments. Every key of the section is kept,
// in file order, each name once (the first spelling wins; sections of the same
// name add their keys). Values are not read.
#pragma once

#include "VORExport.h"

#include "VORList.h"
#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiReadIniFile {
public:
  // Reads the keys of sectionName. A missing file or section, an empty
  // argument, or a section whose first key is "NOT_FOUND" leaves the list
  // empty; each is traced on "VORPdi_ReadIniFile".
  VORPdiReadIniFile(const VORUnicodeString& iniFilePath, const VORUnicodeString& sectionName);
  ~VORPdiReadIniFile();

  // 1 when a key of that exact name was read, else 0.
  unsigned char FindKeyName(const VORUnicodeString& keyName) const;
  VORUnicodeString GetIniFilePath() const;
  VORUnicodeString GetSectionName() const;
  // keyNames becomes a copy of the keys read; left unchanged when none were.
  void ReadKeyNames(VORListValVORUnicodeString& keyNames) const;

private:
  VORUnicodeString _sectionName;
  VORUnicodeString _iniFilePath;
  VORListValVORUnicodeString _keyNames;
};
