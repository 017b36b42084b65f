// Byte sequences of the host (_SEQUENCE_octet): binary names of features and
// binary link identifiers. A binary name that designates a file holds the
// file's path and its document type, so that GetFileFromName_B and
// VORDecodeName_B can give them back without loading anything.
#pragma once

#include "VORExport.h"

#include "VORResult.h"
#include "VORUnicodeString.h"

#include <cstdint>
#include <vector>

using _SEQUENCE_octet = std::vector<std::uint8_t>;

// The binary name of a file: the marker "VORB1", a zero byte, the document type,
// a zero byte, then the path (UTF-8). type may be empty.
VOR_EXPORT _SEQUENCE_octet VORMakeName_B(const VORUnicodeString& path,
                                         const VORUnicodeString& type);
// 0 with the path and type held in a binary name; E_INVALIDARG (outputs left
// alone) for a sequence that is not one.
VOR_EXPORT HRESULT VORDecodeName_B(const _SEQUENCE_octet& name, VORUnicodeString& path,
                                   VORUnicodeString& type);
// The file that a binary name designates: 0 and its path, or E_INVALIDARG.
VOR_EXPORT HRESULT GetFileFromName_B(const _SEQUENCE_octet& name, VORUnicodeString& file);

// Plain conversions between text and bytes.
VOR_EXPORT _SEQUENCE_octet VOROctetsFromString(const VORUnicodeString& text);
VOR_EXPORT VORUnicodeString VOROctetsToString(const _SEQUENCE_octet& octets);
