// Private to the platform: JSON text of the platform's files, read strictly
// and written safely.
#pragma once

#include "VORUtf.h"

#include <nlohmann/json.hpp>
#include <string>

// Parses a JSON text. A key given twice in one object is an error instead of
// "the last one wins". On failure answers false and a problem of the form
// "<field>: <problem>", "(file): not a JSON document (syntax error at byte N)"
// or "product.name: duplicate field".
bool VORParseJsonText(const std::string& text, nlohmann::json& value, std::string& problem);

// VORIsValidUtf8: VORUtf.h.

// The field of the first string (key or value) that is not valid UTF-8
// ("product.instances[2].name"), or empty when every string is.
std::string VORFindInvalidUtf8(const nlohmann::json& value);
std::string VORFindInvalidUtf8(const nlohmann::ordered_json& value);

// Reads an integer of a file within [low, high]: false when the value is not
// an integer or lies outside (9999999999 is not a state; 2^64-1 is not -1).
bool VORJsonInteger(const nlohmann::json& value, long long low, long long high, long long& out);
// The value as the file gives it, for messages ("18446744073709551615").
std::string VORJsonNumberText(const nlohmann::json& value);
