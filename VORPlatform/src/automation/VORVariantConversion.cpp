/*
 * Turns a variant into an int or a string, writing to out only once the conversion has succeeded.
 */
#include "VORVariant.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <sstream>

HRESULT ConvertVariant(const VORVariant& value, int& out) {
  long integer = 0;
  if (value.IsInteger()) {
    value.GetInteger(integer);
  } else if (value.IsReal()) {
    double real = 0;
    // GetInteger truncates; the real itself is needed to refuse a fraction.
    if (!value.GetReal(real)) return E_INVALIDARG;
    // The range is tested before the cast, since casting a double that long cannot hold is
    // undefined. 3.0 passes, 3.5 does not.
    if (!std::isfinite(real) || std::trunc(real) != real || real < INT_MIN || real > INT_MAX)
      return E_INVALIDARG;
    integer = static_cast<long>(real);
  } else if (value.IsString()) {
    VORUnicodeString text;
    value.GetString(text);
    // from_chars accepts no leading plus, so " +42 " becomes "+42" and then "42".
    std::string trimmed = text.StripSpaces().str();
    // One sign at most: "+-5" is no number.
    if (trimmed.size() > 1 && trimmed.front() == '+' && trimmed[1] != '-') trimmed.erase(0, 1);
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    auto [end, error] = std::from_chars(first, last, integer);
    // Stopping before the end means trailing characters, as in "12a".
    if (trimmed.empty() || error != std::errc() || end != last) return E_INVALIDARG;
  } else {
    return E_INVALIDARG;
  }
  // Needed where long is wider than int.
  if (integer < INT_MIN || integer > INT_MAX) return E_INVALIDARG;
  out = static_cast<int>(integer);
  return S_OK;
}

HRESULT ConvertVariant(const VORVariant& value, VORUnicodeString& out) {
  if (value.GetString(out)) return S_OK;
  long integer = 0;
  if (value.IsInteger() && value.GetInteger(integer)) {
    out = VORUnicodeString::FromInt(integer);
    return S_OK;
  }
  double real = 0;
  if (value.GetReal(real)) {
    std::ostringstream text;
    // 17 significant digits let any double be read back exactly; 0.1 comes out as
    // 0.10000000000000001.
    text.precision(17);
    text << real;
    out = text.str();
    return S_OK;
  }
  return E_INVALIDARG;
}
