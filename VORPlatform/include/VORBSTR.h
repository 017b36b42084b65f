// The automation layer's strings: UTF-16 text with its length stored before
// it, allocated by the host and owned by whoever receives it. A caller that
// gets a string from an automation operation frees it with VORSysFreeString;
// a string handed in stays the caller's. A null string reads as empty.
#pragma once

#include "VORExport.h"

#include <cstddef>
#include <string_view>

using VORBSTR = char16_t*;

// A new string holding text (or length units of text); null on a null text.
VOR_EXPORT VORBSTR VORSysAllocString(const char16_t* text);
VOR_EXPORT VORBSTR VORSysAllocStringLen(const char16_t* text, std::size_t length);
// Frees a string of VORSysAllocString; null is accepted.
VOR_EXPORT void VORSysFreeString(VORBSTR text);
// The number of UTF-16 units; 0 for null.
VOR_EXPORT std::size_t VORSysStringLen(const char16_t* text);
// Strings allocated and not freed yet (leak checks of tests).
VOR_EXPORT long VORBSTRLiveCount();

// Owns one automation string for the length of a scope. Built from UTF-8 text
// it allocates; it converts to the raw string for calls that take one.
class VOR_EXPORT VORAutoBSTR {
public:
  VORAutoBSTR() = default;
  explicit VORAutoBSTR(std::string_view utf8);
  VORAutoBSTR(const VORAutoBSTR&) = delete;
  VORAutoBSTR& operator=(const VORAutoBSTR&) = delete;
  ~VORAutoBSTR() { VORSysFreeString(_text); }

  operator VORBSTR() const { return _text; }
  // The place an out argument writes to; the string held before is freed.
  VORBSTR& Out();
  bool IsNull() const { return _text == nullptr; }

private:
  VORBSTR _text = nullptr;
};
