#include "VORPdiIsModifiedDocUnloadable.h"

#include "session/VORPdiDocumentWalk.h"

#include "VORDocument.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiTraces.h"

#include <unordered_set>

namespace {

// These numbers must agree with the host's dirty status enumeration, because DirtyStatusOf casts
// the host value straight to an integer.
constexpr int kNotModified = 0;
constexpr int kModifiedBySynchro = 1;
constexpr int kDirtyThroughLinks = 2;
constexpr int kModified = 3;

// The dirty status as an integer; the receiving variable starts at 3, so a
// value the host leaves unset reads as a modification.
HRESULT DirtyStatusOf(VORDocument* document, int& status) {
  VOROmbDocDirtyStatus value = VOROmbDocModified;
  HRESULT hr = VORGetDocumentDirtyStatus(*document, value);
  status = static_cast<int>(value);
  return hr;
}

bool HasType(VORDocument* document, const char* type) {
  return document->GetType() == type;
}

void Trace(const VORUnicodeString& text) {
  if (VORTrace* trace = GetTracePdiULD()) trace->TraPutLN(4, text);
}

} // namespace

VORPdiIsModifiedDocUnloadable::~VORPdiIsModifiedDocUnloadable() = default;

// The two outputs are independent: a locked document gives modified 0 and unloadable 0, while a
// modified part with no modified users gives 1 and 1. Neither can be derived from the other. A
// null pointer returns before either output is written.
HRESULT VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(VORDocument* document,
                                                                 unsigned char& modified,
                                                                 unsigned char& unloadable) {
  if (!document) return E_INVALIDARG;
  unloadable = 0;
  modified = 1;
  if (document->IsNull()) {
    unloadable = 1;
    modified = 0;
    return S_OK;
  }
  if (document->IsLocked()) {
    unloadable = 0;
    modified = 0;
    return S_OK;
  }
  VORUnicodeString type = document->GetType();
  if (type == "VORPart") {
    // The helper's own failure code is folded into E_FAIL, and the outputs may already have been
    // written by then, so they mean something only on success.
    HRESULT hr = VORPdiIsVORPartUnloadable(document, modified, unloadable);
    return FAILED(hr) ? E_FAIL : S_OK;
  }
  if (type == "VORProduct") {
    HRESULT hr = VORPdiIsVORProductUnloadable(document, modified, unloadable);
    return FAILED(hr) ? E_FAIL : S_OK;
  }
  // Other types get no walk over their links: their own in-memory flag decides alone.
  if (document->IsModifiedInMemory()) {
    modified = 1;
    unloadable = 0;
    Trace("Unload Services: The doc is a " + type + " and it is dirty = NOT UNLOADABLE");
  } else {
    modified = 0;
    unloadable = 1;
  }
  return S_OK;
}

HRESULT VORPdiIsModifiedDocUnloadable::VORPdiIsVORPartUnloadable(VORDocument* document,
                                                                 unsigned char& modified,
                                                                 unsigned char& unloadable) {
  VORPdiPerfoInstance timer("VORPdiIsModifiedDocUnloadable", "VORPdiIsVORPartUnloadable");
  if (!document || !HasType(document, "VORPart")) return E_INVALIDARG;
  unloadable = 0;
  modified = 1;
  if (document->IsNull()) {
    unloadable = 1;
    modified = 0;
    return S_OK;
  }
  int status = kModified;
  if (FAILED(DirtyStatusOf(document, status))) return E_FAIL;
  if (status == kNotModified) {
    unloadable = 1;
    modified = 0;
    return S_OK;
  }
  // Modified in any way: the part can go only when none of its users holds
  // modifications.
  VORPdiPerfoInstance walkTimer("VORPdiIsModifiedDocUnloadable",
                                "VORPdiIsVORPartUnloadable|AnalyzePointingDocForUnload");
  // Stays 1 whatever the walk finds, since the walk settles unloadable alone.
  modified = 1;
  VORListPtrVORDocument visited;
  return AnalyzePointingDocForUnload(document, unloadable, document, visited);
}

HRESULT VORPdiIsModifiedDocUnloadable::VORPdiIsVORProductUnloadable(VORDocument* document,
                                                                    unsigned char& modified,
                                                                    unsigned char& unloadable) {
  if (!document || !HasType(document, "VORProduct")) return E_INVALIDARG;
  if (document->IsNull()) {
    unloadable = 1;
    modified = 0;
    return S_OK;
  }
  unloadable = 0;
  modified = 1;
  int status = kModified;
  if (FAILED(DirtyStatusOf(document, status))) return E_FAIL;
  if (status == kNotModified) {
    unloadable = 1;
    modified = 0;
    return S_OK;
  }
  // Statuses 1 and 3 both stop here with modified 1 and unloadable 0. Status 2 is the one that
  // goes on to the components.
  if (status != kDirtyThroughLinks) return S_OK; // modified itself
  // Only its components changed: it can go unless one of them must stay.
  modified = 1;
  VORListPtrVORDocument visited;
  return AnalyzePointedDocForUnload(document, unloadable, document, visited);
}

// Both walks (VORPdiWalkDocuments) stop at the first document that must
// stay. visited keeps the documents met, in order; seen finds them at once.

HRESULT VORPdiIsModifiedDocUnloadable::AnalyzePointingDocForUnload(VORDocument* document,
                                                                   unsigned char& unloadable,
                                                                   VORDocument* root,
                                                                   VORListPtrVORDocument& visited) {
  if (!document) return E_FAIL;
  std::unordered_set<const VORDocument*> seen(visited.begin(), visited.end());
  HRESULT hr = S_OK;
  unloadable = 0;
  // Stopped at a null user (a failure) or at one that holds modifications.
  const VORPdiWalkStep end = VORPdiWalkDocuments(
      document, [](VORDocument* d) { return d->IsPointedBy(1); },
      [&](VORDocument* from, VORDocument* user) {
        if (!user) {
          hr = E_FAIL;
          return VORPdiWalkStep::Stop;
        }
        if (user == root || user == from || !seen.insert(user).second)
          return VORPdiWalkStep::Skip;
        visited.Append(user);
        int status = kModified;
        if (FAILED(DirtyStatusOf(user, status))) {
          hr = E_FAIL;
          return VORPdiWalkStep::Stop;
        }
        if (status == kModified || status == kModifiedBySynchro) {
          Trace(user->DisplayName() + " is Modified or ModifiedBySynchro = NOT UNLOADABLE");
          return VORPdiWalkStep::Stop;
        }
        return VORPdiWalkStep::Enter;
      });
  if (FAILED(hr)) return E_FAIL;
  unloadable = end == VORPdiWalkStep::Stop ? 0 : 1;
  return S_OK;
}

HRESULT VORPdiIsModifiedDocUnloadable::AnalyzePointedDocForUnload(VORDocument* document,
                                                                  unsigned char& unloadable,
                                                                  VORDocument* root,
                                                                  VORListPtrVORDocument& visited) {
  if (!document) return E_FAIL;
  std::unordered_set<const VORDocument*> seen(visited.begin(), visited.end());
  HRESULT hr = S_OK;
  unloadable = 0;
  // Stopped at a null component (a failure) or at one that must stay.
  const VORPdiWalkStep end = VORPdiWalkDocuments(
      document, [](VORDocument* d) { return d->IsPointingAt(); },
      [&](VORDocument* from, VORDocument* component) {
        if (!component) {
          hr = E_FAIL;
          return VORPdiWalkStep::Stop;
        }
        if (component == root || component == from || !seen.insert(component).second)
          return VORPdiWalkStep::Skip;
        visited.Append(component);
        int status = kModified;
        if (FAILED(DirtyStatusOf(component, status))) {
          hr = E_FAIL;
          return VORPdiWalkStep::Stop;
        }
        if (status == kNotModified) return VORPdiWalkStep::Skip;
        const bool isPart = HasType(component, "VORPart");
        if (status == kModifiedBySynchro || (status == kModified && !isPart))
          return VORPdiWalkStep::Stop;
        if (status == kModified) {
          // A modified part matters only when a modified document uses it.
          unsigned char componentModified = 1, componentUnloadable = 0;
          if (FAILED(VORPdiIsVORPartUnloadable(component, componentModified,
                                               componentUnloadable))) {
            hr = E_FAIL;
            return VORPdiWalkStep::Stop;
          }
          if (!componentUnloadable) {
            Trace("Unload Services: " + component->DisplayName() + " is NOT Unloadable");
            return VORPdiWalkStep::Stop;
          }
          return VORPdiWalkStep::Skip;
        }
        return VORPdiWalkStep::Enter;
      });
  if (FAILED(hr)) return E_FAIL;
  unloadable = end == VORPdiWalkStep::Stop ? 0 : 1;
  return S_OK;
}

// Inverts the answer: notUnloadable is 0 when the document can go. On failure, a null document
// included, it keeps the caller's value, so the return code must be tested first.
HRESULT VORPdiIsDocUnloadable(const VORDocument* document, int& notUnloadable,
                              unsigned char& modified) {
  modified = 1;
  unsigned char unloadable = 0;
  HRESULT hr = VORPdiIsModifiedDocUnloadable::CheckUnloadableStateOfDoc(
      const_cast<VORDocument*>(document), modified, unloadable);
  if (FAILED(hr)) return E_FAIL;
  notUnloadable = unloadable ? 0 : 1;
  return hr;
}
