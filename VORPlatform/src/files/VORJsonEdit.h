// Private to the platform: a JSON file rewritten by changing only what
// changed, so that a file keeps the order of its fields, the written form of
// its numbers and its layout wherever its content stays the same.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// True when a JSON text and a value hold the same content: the same members
// whatever their order, numbers of the same value (1 and 1.0). False as well
// when the text is not JSON or gives a key twice in one object.
bool VORJsonTextEquivalent(const std::string& text, const nlohmann::ordered_json& value);

// The text of a file that held `text` once `before` has become `after`.
// `before` is what the writer makes of the file's text, `after` what it
// makes of the document now; both come from the same writer, so that their
// fields match one for one. Where they agree the text is copied as it is
// (whatever it spells out that the writer leaves to a default); where they
// differ only the values that differ are written, in the layout of the text
// around them. False when the text is not JSON that this can follow.
bool VORJsonRewrite(const std::string& text, const nlohmann::ordered_json& before,
                    const nlohmann::ordered_json& after, std::string& result);

// A number as the document format writes it: a whole number without a
// fraction (1, not 1.0), anything else as the shortest text that reads back
// the same.
nlohmann::ordered_json VORJsonNumber(double value);
