// The host's automation variant: empty, an integer, a real or a string. The
// automation collections take their item index as a variant (1-based integer).
#pragma once

#include "VORExport.h"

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
