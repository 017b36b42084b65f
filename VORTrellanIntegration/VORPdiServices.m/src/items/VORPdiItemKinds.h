// The item kinds. The extension kinds live beside the host object they
// extend (a document, a product, a descriptor, a sheet) and die with it; the
// proxy and the unreachable item are components of their own.
#pragma once

#include "VOREDBItemIntAdapter.h"

// ---- Documents ----------------------------------------------------------------

// Documents of every type without a kind of their own (rasters, foreign
// formats, ...).
class VOREDBItemInt_Doc : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_Doc(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VOREDBItemInt_Doc"; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  VORUnicodeString GetFileType() override;
};

class VOREDBItemInt_DocPart : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_DocPart(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VOREDBItemInt_DocPart"; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
};

class VOREDBItemInt_DocProduct : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_DocProduct(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VOREDBItemInt_DocProduct"; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsCFOType() override;
};

class VOREDBItemInt_DocDrawing : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_DocDrawing(VORBaseUnknown* document) : VORExtension(document) {}
  const char* IsA() const override { return "VOREDBItemInt_DocDrawing"; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsCFOType() override;
};

// ---- Components and sheets --------------------------------------------------------

// A component defined inside a product document (a product that is its own
// reference and not the root of its document).
class VOREDBItemInt_ASMProduct : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_ASMProduct(VORBaseUnknown* product) : VORExtension(product) {}
  const char* IsA() const override { return "VOREDBItemInt_ASMProduct"; }
  VORDocument* GetDocument() override;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsRoot() override { return 0; }
  int IsCFOType() override;
  VORUnicodeString GetItemType() override;
  VORUnicodeString GetUUID() override;
};

class VOREDBItemInt_Sheet : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_Sheet(VORBaseUnknown* sheet) : VORExtension(sheet) {}
  const char* IsA() const override { return "VOREDBItemInt_Sheet"; }
  VORDocument* GetDocument() override;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsRoot() override { return 0; }
  int IsCFOType() override;
  VORUnicodeString GetItemType() override;
  VORUnicodeString GetUUID() override;
};

// ---- Files that are not loaded -----------------------------------------------------

// The host's descriptor of a file on disk.
class VOREDBItemInt_FileDesc : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_FileDesc(VORBaseUnknown* descriptor) : VORExtension(descriptor) {}
  const char* IsA() const override { return "VOREDBItemInt_FileDesc"; }
  VORDocument* GetDocument() override { return nullptr; }
  VORUnicodeString GetRealFullName() override;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsCFOType() override;
  VORUnicodeString GetFileType() override;
  VORUnicodeString GetUUID() override;
};

// A document descriptor of the "Fenwick" document environment. Its UUID is
// read once.
class VOREDBItemInt_DocDescriptor : public VORExtension, public VOREDBItemIntAdapter {
public:
  explicit VOREDBItemInt_DocDescriptor(VORBaseUnknown* descriptor) : VORExtension(descriptor) {}
  const char* IsA() const override { return "VOREDBItemInt_DocDescriptor"; }
  VORDocument* GetDocument() override { return nullptr; }
  VORUnicodeString GetRealFullName() override;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  VORUnicodeString GetFileType() override;
  VORUnicodeString GetUUID() override;

private:
  int _uuidComputed = 0;
  VORUnicodeString _uuid;
};

// A path that leads to no file and no known document.
class VOREDBItemInt_Unreachable : public VOREDBItemIntAdapter {
public:
  // Keeps the real path of path, or nothing when it does not resolve.
  explicit VOREDBItemInt_Unreachable(const VORUnicodeString& path);
  const char* IsA() const override { return "VOREDBItemInt_Unreachable"; }
  VORDocument* GetDocument() override { return nullptr; }
  VORUnicodeString GetRealFullName() override { return _realFullName; }
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  VORUnicodeString GetFileType() override;
  VORUnicodeString GetUUID() override { return {}; }

private:
  VORUnicodeString _realFullName;
};

// A detached copy of another item: its answers and its children are frozen
// when it is made.
class VOREDBItemInt_Proxy : public VOREDBItemIntAdapter {
public:
  VOREDBItemInt_Proxy() = default;
  VOREDBItemInt_Proxy(const VORUnicodeString& realFullName, const VORUnicodeString& uuid,
                      const VORUnicodeString& itemType, const VORUnicodeString& fileType,
                      const VORUnicodeString& classBehavior)
      : _realFullName(realFullName), _uuid(uuid), _itemType(itemType), _fileType(fileType),
        _classBehavior(classBehavior) {}
  const char* IsA() const override { return "Proxy"; }
  VORDocument* GetDocument() override;
  unsigned char IsDirtyInMemory() override;
  VORUnicodeString GetRealFullName() override;
  HRESULT GetChildren(VORIDBChildrenInt_var& children) override;
  int IsRoot() override;
  int IsCFOType() override;
  VORUnicodeString GetFileType() override;
  VORUnicodeString GetItemType() override;
  VORUnicodeString GetClassBehavior() override;
  VORUnicodeString GetUUID() override;

private:
  friend HRESULT CreateProxyItem(VORIDBItemInt_var& source, VORIDBItemInt_var& proxy);

  VORUnicodeString _realFullName;
  VORUnicodeString _uuid;
  VORUnicodeString _itemType;
  VORUnicodeString _fileType;
  VORUnicodeString _classBehavior;
  VORIDBChildrenInt_var _children;
};

// The file type that the map gives for a host name; empty when it has none.
VORUnicodeString VORPdiMappedFileType(const VORUnicodeString& hostName);
