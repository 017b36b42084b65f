// Items of files that are not loaded, by path: file-descriptor items and
// unreachable items are kept in two process-wide tables so that one path
// always gives the same item object; document-descriptor items are asked of
// the "Fenwick" document environment.
#pragma once

#include "VORExport.h"

#include "VORHashDico.h"
#include "VORIDBItemInt.h"

// A hash dictionary from a path key to an item. Each stored pointer holds one
// reference to its item.
class VOR_EXPORT VORHashDicVORIDBItemInt {
public:
  explicit VORHashDicVORIDBItemInt(int dimension = 1000) : _dico(dimension) {}
  VORHashDicVORIDBItemInt(const VORHashDicVORIDBItemInt&) = delete;
  // Copies every entry; the references stay with the entries' owner.
  VORHashDicVORIDBItemInt& operator=(const VORHashDicVORIDBItemInt& other);

  int Dimension() const { return _dico.Dimension(); }
  int Size() const { return _dico.Size(); }
  VORIDBItemInt* Locate(const VORUnicodeString& key) const {
    return static_cast<VORIDBItemInt*>(_dico.Locate(key));
  }
  int Insert(const VORUnicodeString& key, VORIDBItemInt* item) { return _dico.Insert(key, item); }
  VORIDBItemInt* Remove(const VORUnicodeString& key) {
    return static_cast<VORIDBItemInt*>(_dico.Remove(key));
  }
  void RemoveAll() { _dico.RemoveAll(); }
  auto begin() const { return _dico.begin(); }
  auto end() const { return _dico.end(); }

private:
  VORHashDico _dico;
};

// The item manager: one item object per file descriptor and unreachable path.
class VOR_EXPORT VORPdiItemManager {
public:
  VORPdiItemManager();
  virtual ~VORPdiItemManager();

  // The file-descriptor item of an existing file. With create 1 it is made
  // when the table has none; without, a missing entry answers 0 and leaves
  // item as passed. 0x80004005 and a null item when the path does not resolve
  // or the file does not exist (its entry is then dropped).
  static HRESULT GetFileDescriptor(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                   unsigned char create);
  // The document-descriptor item that the "Fenwick" environment has for the
  // path; only made with create 1. 0 when item is then non-null.
  static HRESULT GetDocDescriptor(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                  unsigned char create);
  // The unreachable item of a path, made with create 1 when the table has
  // none; without, a null item and 0.
  static HRESULT GetUnreachable(const VORUnicodeString& path, VORIDBItemInt_var& item,
                                unsigned char create);
  // Forgets the entries of a path: 0 when one was removed, 1 when none was,
  // 0x80004005 when the path does not resolve.
  static HRESULT DeleteItem(const VORUnicodeString& path);
  // Forgets every entry and destroys both tables.
  static void DeleteAll();

  // Dimension and number of entries of each table; 0 when it does not exist.
  static int FileDescriptorTableDimension();
  static int FileDescriptorTableSize();
  static int UnreachableTableDimension();
  static int UnreachableTableSize();

private:
  static HRESULT CheckHashTableBeforeAdditionFD();
  static HRESULT CheckHashTableBeforeAdditionUN();

  static VORHashDicVORIDBItemInt* _DBItemIntHashFD;
  static VORHashDicVORIDBItemInt* _DBItemIntHashUN;
};
