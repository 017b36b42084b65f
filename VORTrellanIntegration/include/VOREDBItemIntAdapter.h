// The common base of every PDM item kind: the default answers of the item
// interface, the children cache, design-compare marking, and the class-wide
// settings that steer how items and their children are computed.
#pragma once

#include "VORExport.h"

#include "VORIDBChildrenInt.h"
#include "VORIDBItemInt.h"

#include <cstdint>
#include <memory>
#include <string_view>

class VORDocument;

// The base of every PDM item: the item interface's answers, the expose modes
// and the children-load scope.
class VOR_EXPORT VOREDBItemIntAdapter : public VORIDBItemInt {
public:
  VOREDBItemIntAdapter();
  VOREDBItemIntAdapter(const VOREDBItemIntAdapter& other);
  VOREDBItemIntAdapter& operator=(const VOREDBItemIntAdapter& other);
  ~VOREDBItemIntAdapter() override;

  VOR_QUERY_OWN(VORBaseUnknown, VORIDBItemInt)

  // Default answers; each kind overrides what it answers differently.
  VORDocument* GetDocument() override;
  unsigned char IsDirtyInMemory() override;
  VORUnicodeString GetRealFullName() override;
  int IsRoot() override;
  int IsCFOType() override;
  VORUnicodeString GetFileType() override;
  VORUnicodeString GetItemType() override;
  VORUnicodeString GetClassBehavior() override;
  VORUnicodeString GetUUID() override;
  // Marks this item and, depth first, its children with flag; visited keeps
  // the items already reached.
  HRESULT SetDesignCompareFlag(unsigned char flag, VORListValVORBaseUnknown_var& visited) override;
  unsigned char GetDesignCompareFlag() override;

  // Drops the cached children, so that caches do not keep each other alive.
  void DropCachedReferences() override;

  // Children-load scopes: SetChildrenLoadMode(1) opens one (the outermost
  // starts a new cache generation), SetChildrenLoadMode(0) closes one.
  static int GetChildrenLoadMode();
  static void SetChildrenLoadMode(int mode);
  static void ResetChildrenLoadMode();
  static int GetExposeModeComponent();
  static void SetExposeModeComponent(int mode);
  static int GetExposeModeSheet();
  static void SetExposeModeSheet(int mode);
  static int GetSaveAttributeLinks();
  static void SetSaveAttributeLinks(int save);

  // The cache generation (tests and diagnostics). It starts again from 1
  // after ResetChildrenLoadMode, so caches do not check it.
  static long GetChildrenLoadModeID() { return _ChildrenLoadModeID; }
  // The serial of the current outermost scope: a number that never repeats
  // in the process, taken anew by every outermost scope, by every reset and
  // by loading or unloading the library. Every cache kept for one scope
  // holds the serial it was made in and is stale once the serial moved on.
  static unsigned long long GetScopeSerial() { return _ScopeSerial; }
  // Whether children lists are kept from one outermost scope to the next
  // (1, the default) until something changed that could change them: a
  // change of the session or of its documents (VORGetSessionChangeCount), a
  // change of the expose modes, a reset, a real path that no longer resolves
  // as it did, or a scope that asked the file system anything beyond those
  // real paths (files that are not loaded, or missing). With 0 every
  // outermost scope starts with no children kept, as before.
  static int GetChildrenKeptAcrossScopes();
  static void SetChildrenKeptAcrossScopes(int keep);

protected:
  // The children cache protocol. GetCachedChildren runs the validity check
  // and answers true when it handed the still valid cached list to the
  // caller. KeepChildren removes the item from its freshly computed children
  // and keeps them while the children load mode is on.
  bool GetCachedChildren(VORIDBChildrenInt_var& children);
  void KeepChildren(VORIDBChildrenInt_var& children);
  // The protocol around one computation: compute fills children and answers
  // a result; a failure or a null list gives 0x80004005.
  template <class Compute>
  HRESULT CachedChildren(VORIDBChildrenInt_var& children, Compute&& compute) {
    if (GetCachedChildren(children)) return S_OK;
    HRESULT hr = compute(children);
    if (FAILED(hr) || !children) return E_FAIL;
    KeepChildren(children);
    return S_OK;
  }

  // The host object this item extends taken as a document, or null. The
  // object an item extends is fixed for the item's life: it is looked at once.
  VORDocument* ExtendedDocument();

  // Answers that cannot change inside one outermost children-load scope (a
  // walk asks them of every entry, and an item placed 50 times is asked 50
  // times). Inside a scope the first answer is kept until the scope serial
  // or an expose mode moves on; outside a scope compute runs every time.
  enum class ScopeAnswer { FileType, ItemType, ClassBehavior, UUID, Count };
  template <class Compute> VORUnicodeString AnswerInScope(ScopeAnswer which, Compute&& compute) {
    if (_ChildrenLoadMode <= 0) return compute();
    std::string_view kept;
    if (KeptAnswer(which, kept)) return VORUnicodeString(kept);
    VORUnicodeString answer = compute();
    KeepAnswer(which, answer);
    return answer;
  }

private:
  friend struct VOREDBItemIntAdapterSettings;

  VORUnicodeString ComputeFileType();
  VORUnicodeString ComputeUUID();
  // True with the kept answer's text in text (valid until the next
  // KeepAnswer), false when none is kept for this scope.
  bool KeptAnswer(ScopeAnswer which, std::string_view& text) const;
  void KeepAnswer(ScopeAnswer which, const VORUnicodeString& answer);

  // What a walk reads of every entry comes first and together: the kept
  // children list and the answers kept in the scope.
  VORIDBChildrenInt_var _cachedChildren;
  // The children serial the cached list was made for, and the low bits of the
  // last scope serial in which it was handed out or made.
  unsigned long long _cacheSerial = 0;
  std::uint32_t _cacheScope = 0;
  unsigned char _designCompareFlag = 0;
  bool _extendedDocumentKnown = false;
  // The answers kept in the scope whose serial they hold, with one bit per
  // ScopeAnswer known. Held in the item itself, their texts side by side in
  // one buffer (a file type, an item type, a class behaviour and a UUID fit
  // it): no allocation, no pointer to follow. A text that does not fit goes
  // to the overflow.
  static constexpr int kAnswers = static_cast<int>(ScopeAnswer::Count);
  static constexpr std::uint8_t kInOverflow = 255;
  struct ScopeAnswers {
    unsigned long long serial = 0;
    int exposeModeComponent = 0;
    int exposeModeSheet = 0;
    unsigned known = 0;
    std::uint8_t begin[kAnswers] = {};
    std::uint8_t length[kAnswers] = {}; // kInOverflow: in overflow
    std::uint8_t used = 0;              // of text
    char text[64];
    std::unique_ptr<VORUnicodeString[]> overflow; // by ScopeAnswer, made when needed
  };
  ScopeAnswers _scopeAnswers;
  // Whether kept answers belong to the current scope and expose modes.
  static bool AnswersOfThisScope(const ScopeAnswers& kept);
  VORDocument* _extendedDocument = nullptr;

  static int _ChildrenLoadMode;
  static long _ChildrenLoadModeID;
  static unsigned long long _ScopeSerial;
  // Moves on whenever every kept children list is stale.
  static unsigned long long _ChildrenSerial;
  static int _ExposeModeComponent;
  static int _ExposeModeSheet;
  static int _SaveAttributeLinks;
};

// The host's current session, created ("test session") when there is none.
class VORSession;
VOR_EXPORT VORSession* VORPdiGetSession();

// The real path of the document's storage name; 0x80004005 (path left alone)
// for a null document or a storage name without real path.
VOR_EXPORT HRESULT VORPdjGetPhysicalPath(const VORDocument* document, VORUnicodeString& path);
