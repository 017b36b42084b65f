/*
 * Groups small helpers for files, paths and integer lists. The read-only services read the
 * attribute from the permission bits and write it only when it has to change. The path helpers
 * resolve a document's storage name to its real path and look paths up in lists by 1-based
 * position. The couple functions treat two parallel integer lists as a list of pairs, and compare
 * or search those pairs.
 */
#include "VORDocument.h"
#include "VORPdiCoupleListServices.h"
#include "VORPdiFileAttributesServices.h"
#include "VORPdiFullPathServices.h"
#include "VORPdiPathCompareService.h"
#include "VORSystemServices.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

// ---- Read-only attribute ------------------------------------------------------

namespace {
// The file's read-only attribute: set when no write permission bit is. Read
// from the bits rather than from what this process may do, so that the answer
// is the attribute that SetReadOnly and UnSetReadOnly write, whoever runs.
// 1 set, 0 clear, E_FAIL when the file does not exist.
HRESULT ReadOnlyAttribute(const VORUnicodeString& path) {
  namespace fs = std::filesystem;
  // The answer 1 travels in an HRESULT and still passes as a success, because only negative values
  // are failures; callers test FAILED first and then compare with 0 or 1.
  if (!VORFileExists(path)) return E_FAIL;
  std::error_code ec;
  fs::file_status status = fs::status(path.str(), ec);
  if (ec) return E_FAIL;
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // One write bit is enough to clear the attribute: mode 0444 gives 1, while 0644 and 0464 give 0.
  return (status.permissions() & write) == fs::perms::none ? 1 : 0;
}
} // namespace

HRESULT VORPdiFileAttributesServices::SetReadOnly(VORUnicodeString path) {
  HRESULT state = ReadOnlyAttribute(path);
  // A missing file cannot be made read-only: say so rather than succeed.
  if (FAILED(state)) return E_FAIL;
  // The attribute is already as wanted, so the file's permissions are left untouched.
  if (state == 1) return S_OK;
  return SUCCEEDED(VORSetFileReadOnly(path, true)) ? S_OK : E_FAIL;
}

HRESULT VORPdiFileAttributesServices::UnSetReadOnly(VORUnicodeString path) {
  HRESULT state = ReadOnlyAttribute(path);
  if (FAILED(state)) return E_FAIL;
  if (state == 0) return S_OK;
  return SUCCEEDED(VORSetFileReadOnly(path, false)) ? S_OK : E_FAIL;
}

// E_FAIL is nonzero too, so a caller must compare the answer with 1 rather than use it as a truth
// value.
int VORPdiFileAttributesServices::IsReadOnly(VORUnicodeString path) {
  HRESULT state = ReadOnlyAttribute(path);
  if (FAILED(state)) return E_FAIL;
  return state == 1 ? 1 : 0;
}

// ---- Physical path ----------------------------------------------------------------

HRESULT VORPdiFullPathServices::GetPhysicalPath(const VORDocument* document,
                                                VORUnicodeString& path) {
  if (!document) return E_FAIL;
  VORUnicodeString real;
  // The result goes through a local, so the caller's path is unchanged on failure or when the real
  // path is empty.
  if (FAILED(VORGetRealPath(document->StorageName(), real, 0)) || real.IsEmpty()) return E_FAIL;
  path = real;
  return S_OK;
}

// ---- Path comparison ------------------------------------------------------------

int VORPdiHostCompare(const VORUnicodeString& a, const VORUnicodeString& b) {
  return a.Compare(b);
}

unsigned char VORPdiPathCompareService::VORPdiComparePath(const VORUnicodeString& a,
                                                          const VORUnicodeString& b) {
  return VORPdiHostCompare(a, b) != 0 ? 1 : 0;
}

int VORPdiFullPathServices::LocateInCollection(VORListValVORUnicodeString& paths,
                                               const VORUnicodeString& path) {
  for (int i = 1; i <= paths.Size(); ++i)
    if (VORPdiHostCompare(paths[i], path) != 0) return i;
  return 0;
}

int VORPdiPathCompareService::VORPdiLocatePathInCollection(VORListValVORUnicodeString& paths,
                                                           const VORUnicodeString& path) {
  // The list's own lookup goes first and the element-by-element scan runs only when it finds
  // nothing. Positions count from 1, and 0 means not found.
  if (int exact = paths.Locate(path, 1)) return exact;
  return VORPdiFullPathServices::LocateInCollection(paths, path);
}

// ---- Couples of integers ----------------------------------------------------------

namespace {
struct CoupleHash {
  std::size_t operator()(long long couple) const noexcept { return std::hash<long long>()(couple); }
};

// Packs x into the high 32 bits and y into the low 32, so different pairs get different keys. The
// unsigned cast of y prevents sign extension: (1, -1) gives 8589934591, whereas a sign-extended -1
// would overwrite the half that holds x.
long long Couple(int x, int y) {
  return (static_cast<long long>(static_cast<unsigned int>(x)) << 32) |
         static_cast<unsigned int>(y);
}

// Reads second at each position of first, so both lists must have the same size; the caller checks
// this beforehand. Repeated pairs collapse into one.
std::unordered_set<long long, CoupleHash> Couples(const VORRawCollint& first,
                                                  const VORRawCollint& second) {
  std::unordered_set<long long, CoupleHash> couples;
  couples.reserve(first.Size());
  for (int i = 1; i <= first.Size(); ++i)
    couples.insert(Couple(first[i], second[i]));
  return couples;
}

// True when every couple of (first, second) is in others.
bool AllIn(const VORRawCollint& first, const VORRawCollint& second,
           const std::unordered_set<long long, CoupleHash>& others) {
  for (int i = 1; i <= first.Size(); ++i)
    if (!others.count(Couple(first[i], second[i]))) return false;
  return true;
}
} // namespace

// Compares the pairs as sets, ignoring order and repetition: 0 when equal, 1 when the first set
// lies within the second, 2 for the reverse, -1 when neither holds or the sizes of a couple
// differ. For example, {(1,2),(1,2)} against {(1,2)} gives 0, and {(1,2)} against {(3,4),(1,2)}
// gives 1. An empty first set against a filled second one gives 1.
int VORPdiCompareTwoCouplesOfListModuloQuantity(const VORRawCollint& a1, const VORRawCollint& a2,
                                                const VORRawCollint& b1, const VORRawCollint& b2) {
  if (a1.Size() != a2.Size() || b1.Size() != b2.Size()) return -1;
  bool aInB = AllIn(a1, a2, Couples(b1, b2));
  bool bInA = AllIn(b1, b2, Couples(a1, a2));
  if (aInB && bInA) return 0;
  if (aInB) return 1;
  if (bInA) return 2;
  return -1;
}

int VORPdiFindValuesInListCouple_Int(int x, int y, const VORRawCollint& l1, const VORRawCollint& l2,
                                     int start) {
  if (l1.Size() != l2.Size()) return 0;
  // Jumps from one occurrence of x to the next and checks y at the same position. With l1 = 5,7,5
  // and l2 = 1,2,9, searching (5,9) rejects position 1 and returns 3. A start below 1 is raised to
  // 1.
  for (int p = l1.Locate(x, std::max(start, 1)); p != 0; p = l1.Locate(x, p + 1))
    if (l2[p] == y) return p;
  return 0;
}
