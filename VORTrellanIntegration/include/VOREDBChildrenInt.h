// The children list: one entry per child item, with the link type that makes
// it a child and, for product instances, the instance name, the position and
// the quantity. Reached through VORIDBChildrenInt handles.
#pragma once

#include "VORExport.h"

#include "VORIDBChildrenInt.h"
#include "VORList.h"

#include <cstdint>
#include <memory>
#include <vector>

// The children list of an item: each child with its link type, instance name,
// position and quantity.
class VOR_EXPORT VOREDBChildrenInt : public VORIDBChildrenInt {
public:
  VOR_DECLARE_IID(VOREDBChildrenInt)

  VOREDBChildrenInt();
  ~VOREDBChildrenInt() override;
  VOREDBChildrenInt(const VOREDBChildrenInt&) = delete;
  VOREDBChildrenInt& operator=(const VOREDBChildrenInt&) = delete;

  // A new empty list in children (which then holds the only reference).
  static HRESULT Create(VORIDBChildrenInt_var& children);

  const char* IsA() const override { return "VOREDBChildrenInt"; }
  VOR_QUERY_OWN(VORBaseUnknown, VOREDBChildrenInt, VORIDBChildrenInt)

  HRESULT RemoveAll() override;
  int Locate(const VORIDBItemInt_var& child) override;
  HRESULT AppendChildren(const VORIDBChildrenInt_var& other) override;
  HRESULT AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType,
                   const VORUnicodeString& instanceName, const VORMathTransformation& position,
                   int quantity) override;
  HRESULT AddChild(const VORIDBItemInt_var& child, const VORLinkType* linkType) override;
  HRESULT GetChild(int index, VORIDBItemInt_var& child) override;
  const VORLinkType* GetLinkType(int index) override;
  const VORUnicodeString& GetInstanceName(int index) override;
  const VORMathTransformation* GetPosition(int index) override;
  int GetQuantity(int index) override;
  int Size() override;
  HRESULT RemovePosition(int index) override;
  HRESULT Remove(const VORIDBItemInt_var& child) override;
  void SetFlag(std::int16_t flag) override {
    _flag = flag;
    _changedSinceKept = true;
  }
  std::int16_t GetFlag() override { return _flag; }

  // First entry whose child is item and whose link type is linkType; 0 when
  // none. Backs VORPdiFindChildWithLink::FindItem.
  int FindWithLink(const VORBaseUnknown* item, const VORLinkType* linkType);

  // Room for more entries, added next: one allocation per column, and the
  // next block of positions sized for them.
  void Reserve(int more);
  // Gives back the room beyond the entries held (a list that is kept).
  void ShrinkToFit();
  // Whether the entries or the flag changed since the list was last marked
  // as kept by the item whose children it holds.
  bool ChangedSinceKept() const { return _changedSinceKept; }
  void MarkKept() { _changedSinceKept = false; }

private:
  struct Index;

  // One entry per child, in one array: a walk reads an entry's fields
  // together. The position is a pointer into the blocks below, or null for a
  // child with no instance data.
  struct Entry {
    VORIDBItemInt_var child;
    const VORLinkType* linkType = nullptr;
    VORMathTransformation* position = nullptr;
    int quantity = 1;
    VORUnicodeString name;
  };

  bool InRange(int index) const {
    return index >= 1 && index <= static_cast<int>(_entries.size());
  }
  void Append(const VORIDBItemInt_var& child, const VORLinkType* linkType,
              const VORUnicodeString& name, VORMathTransformation* position, int quantity);
  // Builds the lookup index when a long list is searched; appends keep it up
  // to date, removals drop it.
  Index* UsableIndex();

  std::vector<Entry> _entries;
  // Storage of the positions, in blocks that never move: a position keeps its
  // address while its entry is in the list, and one allocation serves many
  // entries. Released by RemoveAll.
  std::vector<std::unique_ptr<VORMathTransformation[]>> _positionBlocks;
  int _positionBlockUsed = 0;
  int _positionBlockSize = 0;
  int _positionBlockHint = 0; // the size of the next block, from Reserve
  VORMathTransformation* StorePosition(const VORMathTransformation& position);
  std::int16_t _flag = 0;
  bool _changedSinceKept = true;
  std::unique_ptr<Index> _index;
};
