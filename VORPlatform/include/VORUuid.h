// The host's UUIDs: 16 bytes, written in text as 8-4-4-4-12 lower-case hex
// digits ("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"). Documents, products and
// sheets answer theirs through VORIUuid.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <array>
#include <cstdint>

// A UUID and its text form.
class VOR_EXPORT VORUuid {
public:
  // The nil UUID (all zero).
  VORUuid() = default;
  explicit VORUuid(const std::array<std::uint8_t, 16>& bytes) : _bytes(bytes) {}
  // Parses the textual form; the nil UUID when text is not one (see Parse).
  explicit VORUuid(const VORUnicodeString& text) { Parse(text, *this); }

  // 0 and the UUID for a text in the 8-4-4-4-12 form (upper or lower case hex);
  // E_INVALIDARG (out left alone) for anything else.
  static HRESULT Parse(const VORUnicodeString& text, VORUuid& uuid);
  static bool IsValidText(const VORUnicodeString& text);
  // A new random (version 4) UUID.
  static VORUuid Generate();

  // The textual form.
  VORUnicodeString UUID_to_chaine() const;
  static void UUID_to_chaine(const VORUuid& uuid, VORUnicodeString& text) {
    text = uuid.UUID_to_chaine();
  }

  bool IsNil() const;
  const std::array<std::uint8_t, 16>& Bytes() const { return _bytes; }
  bool operator==(const VORUuid& other) const { return _bytes == other._bytes; }

private:
  std::array<std::uint8_t, 16> _bytes{};
};

// Offered by host objects that carry a UUID (documents whose file has one,
// products, sheets).
class VOR_EXPORT VORIUuid : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIUuid)
  // 0 and the object's UUID; E_FAIL when it has none.
  virtual HRESULT GetUuid(VORUuid& uuid) = 0;
};

using VORIUuid_var = VORVar<VORIUuid>;
