/*
 * Keeps an ordered list of children, each with a link type, a name, a quantity and an optional
 * position, addressed by indexes that start at 1, with 0 meaning not found. Lookups scan short
 * lists and build a hash index on demand for longer ones; appending keeps an existing index
 * current, while removing an entry discards it. Positions are copied into blocks owned by the
 * list, so their addresses hold while the entry array grows or shifts. The closing search function
 * uses this index when given this list class and otherwise scans through the interface.
 */
#include "VOREDBChildrenInt.h"

#include "VORPdiFindChildWithLink.h"

#include <algorithm>
#include <functional>
#include <new>
#include <unordered_map>

namespace {
// Lists shorter than this are searched by a plain scan: cheaper than an index.
constexpr int kIndexThreshold = 32;

// Both pointers are compared by address, so the same child under two link types gives two distinct
// keys.
struct ChildLinkKey {
  const VORBaseUnknown* child;
  const VORLinkType* linkType;
  bool operator==(const ChildLinkKey&) const = default;
};

struct ChildLinkHash {
  std::size_t operator()(const ChildLinkKey& key) const noexcept {
    std::size_t a = std::hash<const void*>()(key.child);
    std::size_t b = std::hash<const void*>()(key.linkType);
    // The mix is not symmetric, so exchanging the two hashes generally gives another result, which
    // a plain XOR would not.
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// Gives functions that return a name by reference something that outlives the call when there is
// no entry to refer to.
const VORUnicodeString& EmptyName() {
  static const VORUnicodeString empty;
  return empty;
}
} // namespace

// First position of every child and of every (child, link type) pair.
struct VOREDBChildrenInt::Index {
  std::unordered_map<const VORBaseUnknown*, int> byChild;
  std::unordered_map<ChildLinkKey, int, ChildLinkHash> byChildAndLink;

  void Add(const VORBaseUnknown* child, const VORLinkType* linkType, int position) {
    // emplace leaves an existing key alone, so for a child added at 3 and again at 7 the index
    // keeps 3, the same answer a forward scan gives.
    byChild.emplace(child, position);
    byChildAndLink.emplace(ChildLinkKey{child, linkType}, position);
  }
};

VOREDBChildrenInt::VOREDBChildrenInt() = default;

VOREDBChildrenInt::~VOREDBChildrenInt() {
  RemoveAll();
}

HRESULT VOREDBChildrenInt::Create(VORIDBChildrenInt_var& children) {
  VOREDBChildrenInt* list = new (std::nothrow) VOREDBChildrenInt;
  children = list;
  return children ? S_OK : E_FAIL;
}

// Frees the position blocks along with the entries, so pointers obtained from GetPosition are
// invalid afterwards.
HRESULT VOREDBChildrenInt::RemoveAll() {
  _changedSinceKept = true;
  _positionBlocks.clear();
  _positionBlockUsed = 0;
  _positionBlockSize = 0;
  _positionBlockHint = 0;
  _entries.clear();
  _flag = 0;
  _index.reset();
  return S_OK;
}

// Returns null while the list should be scanned: with 31 entries and no index the caller scans,
// with 32 the index is built here. Once built it stays in use until an entry is removed or the
// list is cleared.
VOREDBChildrenInt::Index* VOREDBChildrenInt::UsableIndex() {
  if (_index) return _index.get();
  if (static_cast<int>(_entries.size()) < kIndexThreshold) return nullptr;
  auto index = std::make_unique<Index>();
  int position = 0;
  for (const Entry& entry : _entries)
    index->Add(entry.child.Identity(), entry.linkType, ++position);
  _index = std::move(index);
  return _index.get();
}

// Returns the first position of the child under any link type, or 0 if it is null or absent.
int VOREDBChildrenInt::Locate(const VORIDBItemInt_var& child) {
  if (!child) return 0;
  const VORBaseUnknown* wanted = child.Identity();
  if (Index* index = UsableIndex()) {
    auto found = index->byChild.find(wanted);
    return found == index->byChild.end() ? 0 : found->second;
  }
  int position = 0;
  for (const Entry& entry : _entries) {
    ++position;
    if (entry.child.Identity() == wanted) return position;
  }
  return 0;
}

int VOREDBChildrenInt::FindWithLink(const VORBaseUnknown* item, const VORLinkType* linkType) {
  if (!item || !linkType) return 0;
  if (Index* index = UsableIndex()) {
    auto found = index->byChildAndLink.find(ChildLinkKey{item, linkType});
    return found == index->byChildAndLink.end() ? 0 : found->second;
  }
  int position = 0;
  for (const Entry& entry : _entries) {
    ++position;
    if (entry.linkType == linkType && entry.child.Identity() == item) return position;
  }
  return 0;
}

void VOREDBChildrenInt::Append(const VORIDBItemInt_var& child, const VORLinkType* linkType,
                               const VORUnicodeString& name, VORMathTransformation* position,
                               int quantity) {
  _changedSinceKept = true;
  _entries.push_back(Entry{child, linkType, position, quantity, name});
  // The size after the push is the new entry's position counted from 1. Without an index there is
  // nothing to update, since a later build reads all entries.
  if (_index) _index->Add(child.Identity(), linkType, static_cast<int>(_entries.size()));
}

HRESULT VOREDBChildrenInt::AppendChildren(const VORIDBChildrenInt_var& other) {
  _changedSinceKept = true;
  if (!other) return E_FAIL;
  // Appending a list to itself copies the entries it had at the start.
  int size = other->Size();
  for (int i = 1; i <= size; ++i) {
    VORIDBItemInt_var child;
    other->GetChild(i, child);
    const VORLinkType* linkType = other->GetLinkType(i);
    if (!child || !linkType) continue;
    // When the list is appended to itself, this pointer refers to a position block, which stays in
    // place while new entries are added. Entries without a position are re-added with an empty
    // name and quantity 1.
    if (const VORMathTransformation* position = other->GetPosition(i)) {
      VORUnicodeString name = other->GetInstanceName(i);
      AddChild(child, linkType, name, *position, other->GetQuantity(i));
    } else {
      AddChild(child, linkType);
    }
  }
  return S_OK;
}

// Copies the position into the current block and returns the slot's address, or null if a new
// block cannot be allocated. Blocks are added rather than resized, because entries hold raw
// pointers into them.
VORMathTransformation* VOREDBChildrenInt::StorePosition(const VORMathTransformation& position) {
  constexpr int kFirstBlock = 4, kLargestBlock = 256;
  if (_positionBlocks.empty() || _positionBlockUsed == _positionBlockSize) {
    // Without a hint, block sizes run 4, 8, 16 and so on up to 256. A hint from Reserve sets the
    // size of the next block only: a hint of 7 gives 7 slots, and the following block has 14.
    int size = _positionBlockHint > 0 ? std::min(_positionBlockHint, kLargestBlock)
               : _positionBlockSize   ? std::min(2 * _positionBlockSize, kLargestBlock)
                                      : kFirstBlock;
    _positionBlockHint = 0;
    std::unique_ptr<VORMathTransformation[]> block(new (std::nothrow) VORMathTransformation[size]);
    if (!block) return nullptr;
    _positionBlocks.push_back(std::move(block));
    _positionBlockSize = size;
    _positionBlockUsed = 0;
  }
  VORMathTransformation* slot = &_positionBlocks.back()[_positionBlockUsed++];
  *slot = position;
  return slot;
}

void VOREDBChildrenInt::Reserve(int more) {
  if (more <= 0) return;
  _entries.reserve(_entries.size() + static_cast<std::size_t>(more));
  // Room left in the current block counts.
  int left = _positionBlocks.empty() ? 0 : _positionBlockSize - _positionBlockUsed;
  // With 3 free slots and 10 more children expected, the hint becomes 7. It takes effect only once
  // the current block is full.
  _positionBlockHint = more > left ? more - left : 0;
}

void VOREDBChildrenInt::ShrinkToFit() {
  // Only the entry array shrinks; position blocks must stay put because entries point into them.
  // An existing index remains valid, as it stores positions in the list rather than addresses.
  _entries.shrink_to_fit();
}

HRESULT VOREDBChildrenInt::AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType,
                                    const VORUnicodeString& instanceName,
                                    const VORMathTransformation& position, int quantity) {
  if (!child || !linkType) return E_FAIL;
  // The position is stored before the entry is appended, so a failed allocation leaves the list
  // without a half-filled entry.
  VORMathTransformation* copy = StorePosition(position);
  if (!copy) return E_FAIL;
  Append(child, linkType, instanceName, copy, quantity);
  return S_OK;
}

HRESULT VOREDBChildrenInt::AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType) {
  if (!child || !linkType) return E_FAIL;
  // The null position is what GetPosition later returns, which lets callers tell this entry from
  // one with a stored position.
  Append(child, linkType, EmptyName(), nullptr, 1);
  return S_OK;
}

HRESULT VOREDBChildrenInt::GetChild(int index, VORIDBItemInt_var& child) {
  // Cleared first, so a bad index leaves the caller with null instead of an earlier child.
  child = nullptr;
  if (!InRange(index)) return E_FAIL;
  child = _entries[index - 1].child;
  return S_OK;
}

const VORLinkType* VOREDBChildrenInt::GetLinkType(int index) {
  return InRange(index) ? _entries[index - 1].linkType : nullptr;
}

// The reference points into the entry itself, so copy the name before adding or removing children.
const VORUnicodeString& VOREDBChildrenInt::GetInstanceName(int index) {
  return InRange(index) ? _entries[index - 1].name : EmptyName();
}

const VORMathTransformation* VOREDBChildrenInt::GetPosition(int index) {
  return InRange(index) ? _entries[index - 1].position : nullptr;
}

int VOREDBChildrenInt::GetQuantity(int index) {
  // An invalid index gives 0, whereas a child added without a quantity of its own counts as 1.
  return InRange(index) ? _entries[index - 1].quantity : 0;
}

int VOREDBChildrenInt::Size() {
  return static_cast<int>(_entries.size());
}

HRESULT VOREDBChildrenInt::RemovePosition(int index) {
  _changedSinceKept = true;
  if (index < 1 || index > Size()) return E_FAIL;
  // The position's storage stays in its block until RemoveAll.
  _entries.erase(_entries.begin() + (index - 1));
  // Erasing shifts every later entry down by one, which makes the indexed positions stale. The
  // next lookup on a long enough list builds a new index.
  _index.reset();
  return S_OK;
}

HRESULT VOREDBChildrenInt::Remove(const VORIDBItemInt_var& child) {
  _changedSinceKept = true;
  if (!child) return S_OK;
  const VORBaseUnknown* wanted = child.Identity();
  // Removes every occurrence, going backwards so that an erase shifts only entries already
  // checked. Going forwards with the child at 2 and 3, erasing 2 would move the other one to 2 and
  // the loop would skip it.
  for (int i = Size(); i >= 1; --i)
    if (_entries[i - 1].child.Identity() == wanted) RemovePosition(i);
  return S_OK;
}

// Returns the first position, counted from 1, where both item and link type match, or 0 if there
// is none or an argument is null.
long VORPdiFindChildWithLink::FindItem(const VORIDBChildrenInt_var& children,
                                       const VORIDBItemInt_var& item, const VORLinkType* linkType) {
  if (!children || !item || !linkType) return 0;
  // This list class can answer from its index; other implementations of the interface are scanned
  // below.
  if (auto* own = dynamic_cast<VOREDBChildrenInt*>(children.get()))
    return own->FindWithLink(item.Identity(), linkType);
  int size = children->Size();
  for (int i = 1; i <= size; ++i) {
    if (children->GetLinkType(i) != linkType) continue;
    VORIDBItemInt_var child;
    children->GetChild(i, child);
    if (child == item) return i;
  }
  return 0;
}
