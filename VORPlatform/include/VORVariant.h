// The host's automation variant: empty, an integer, a real or a string. The
// automation collections take their item index as a variant (1-based integer).
#pragma once

#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <variant>

class VOR_EXPORT VORVariant {
public:
  VORVariant() = default;
  VORVariant(int value) : _value(static_cast<long>(value)) {}
  VORVariant(long value) : _value(value) {}
  VORVariant(double value) : _value(value) {}
  VORVariant(const VORUnicodeString& value) : _value(value) {}
  VORVariant(const char* value) : _value(VORUnicodeString(value)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(_value); }
  bool IsInteger() const { return std::holds_alternative<long>(_value); }
  bool IsReal() const { return std::holds_alternative<double>(_value); }
  bool IsString() const { return std::holds_alternative<VORUnicodeString>(_value); }

  // The value of an integer variant (a real is truncated); false for other kinds.
  bool GetInteger(long& value) const {
    if (auto* l = std::get_if<long>(&_value)) {
      value = *l;
      return true;
    }
    if (auto* d = std::get_if<double>(&_value)) {
      value = static_cast<long>(*d);
      return true;
    }
    return false;
  }
  bool GetReal(double& value) const {
    if (auto* d = std::get_if<double>(&_value)) {
      value = *d;
      return true;
    }
    return false;
  }
  bool GetString(VORUnicodeString& value) const {
    if (auto* s = std::get_if<VORUnicodeString>(&_value)) {
      value = *s;
      return true;
    }
    return false;
  }

private:
  std::variant<std::monostate, long, double, VORUnicodeString> _value;
};

// The host's conversions of automation arguments. To an integer: an integer
// variant that fits an int, a real without fraction that fits, or a string
// holding a decimal integer that fits (spaces around it allowed). To a
// string: a string as it is, an integer or a real written out. Anything else
// (an empty variant, a fraction, a value out of range, a string that is no
// number) is refused with E_INVALIDARG and out is left alone.
VOR_EXPORT HRESULT ConvertVariant(const VORVariant& value, int& out);
VOR_EXPORT HRESULT ConvertVariant(const VORVariant& value, VORUnicodeString& out);
