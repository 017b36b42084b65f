// The host's drafting structure: a drawing document offers
// VORIDftDocumentServices, which gives its drawing root ("DrwDrawing",
// VORIDrawing); the root lists its sheets ("Sheet", VORISheet), and each sheet
// its views ("DrwView"). A view knows the documents it is generated from and
// the files of the objects embedded in it. Drafting objects belong to their
// document and share its reference count.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORDocument.h"
#include "VORList.h"
#include "VORProduct.h"
#include "VORResult.h"
#include "VORUnicodeString.h"
#include "VORUuid.h"

#include <vector>

class VORIDrawing;
class VORISheet;
using VORIDrawing_var = VORVar<VORIDrawing>;
using VORISheet_var = VORVar<VORISheet>;

// The drawing services of a drawing document (its drawing root).
class VOR_EXPORT VORIDftDocumentServices : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftDocumentServices)
  virtual HRESULT GetDrawing(VORIDrawing_var& drawing) = 0;
};
using VORIDftDocumentServices_var = VORVar<VORIDftDocumentServices>;

// A drawing root: its sheets.
class VOR_EXPORT VORIDrawing : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDrawing)
  // The sheets in drawing order.
  virtual HRESULT GetSheets(VORListValVORBaseUnknown_var& sheets) = 0;
  // The current sheet (the first one when the file marks none); E_FAIL when
  // the drawing has no sheet.
  virtual HRESULT GetCurrentSheet(VORISheet_var& sheet) = 0;
};

// A sheet of a drawing.
class VOR_EXPORT VORISheet : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORISheet)
  virtual HRESULT GetViews(VORListValVORBaseUnknown_var& views) = 0;
  virtual HRESULT GetName(VORUnicodeString& name) = 0;
  virtual bool IsCurrent() = 0;
};

// Paper size of a sheet, in millimetres.
class VOR_EXPORT VORIDftSheetFormat : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftSheetFormat)
  virtual HRESULT GetSize(double& width, double& height) = 0;
};
// The format of a sheet (paper size and orientation).
class VOR_EXPORT VORIDftFormat : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDftFormat)
  virtual HRESULT GetWidth(double& width) = 0;
  virtual HRESULT GetHeight(double& height) = 0;
};

using VORIDftSheetFormat_var = VORVar<VORIDftSheetFormat>;
using VORIDftFormat_var = VORVar<VORIDftFormat>;

class VORDrwSheet;
class VORDrwView;

// Base of the drafting objects: owned by a document, counted with it.
class VOR_EXPORT VORDrwObject : public VORILinkableObject {
public:
  unsigned long AddRef() override;
  unsigned long Release() override;
  bool IsNull() const override;
  VORDocument* GetDocument() override { return _document; }

protected:
  explicit VORDrwObject(VORDocument* document) : _document(document) {}
  VORDocument* _document;
};

// The root of a drawing document: its sheets.
class VOR_EXPORT VORDrwDrawing : public VORDrwObject, public VORIDrawing {
public:
  const char* IsA() const override { return "DrwDrawing"; }
  const std::vector<VORDrwSheet*>& Sheets() const { return _sheets; }
  HRESULT GetSheets(VORListValVORBaseUnknown_var& sheets) override;
  HRESULT GetCurrentSheet(VORISheet_var& sheet) override;
  ~VORDrwDrawing() override;

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  friend class VORDocumentLoader;
  friend class VORDocumentModel;
  explicit VORDrwDrawing(VORDocument* document) : VORDrwObject(document) {}
  std::vector<VORDrwSheet*> _sheets;
};

// A sheet of a drawing: name, format, and the views it holds.
class VOR_EXPORT VORDrwSheet : public VORDrwObject,
                               public VORISheet,
                               public VORIUuid,
                               public VORIDftSheetFormat,
                               public VORIDftFormat {
public:
  const char* IsA() const override { return "Sheet"; }
  const VORUnicodeString& Name() const { return _name; }
  const std::vector<VORDrwView*>& Views() const { return _views; }
  double Width() const { return _width; }
  double Height() const { return _height; }
  // The size as the file wrote it ("A3", or empty when given as numbers).
  const VORUnicodeString& FormatName() const { return _formatName; }
  // True when the file marks this sheet current (IsCurrent also answers true
  // for the first sheet of a drawing that marks none).
  bool IsMarkedCurrent() const { return _current; }

  HRESULT GetViews(VORListValVORBaseUnknown_var& views) override;
  HRESULT GetName(VORUnicodeString& name) override;
  bool IsCurrent() override;
  HRESULT GetUuid(VORUuid& uuid) override;
  HRESULT GetSize(double& width, double& height) override;
  HRESULT GetWidth(double& width) override;
  HRESULT GetHeight(double& height) override;
  ~VORDrwSheet() override;

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  friend class VORDocumentLoader;
  friend class VORDocumentModel;
  friend class VORDrwDrawing;
  explicit VORDrwSheet(VORDocument* document) : VORDrwObject(document) {}
  VORUnicodeString _name;
  VORUuid _uuid;
  VORUnicodeString _formatName;
  double _width = 0;
  double _height = 0;
  bool _current = false;
  std::vector<VORDrwView*> _views;
};

// A view of a sheet, and the documents it shows.
class VOR_EXPORT VORDrwView : public VORDrwObject {
public:
  const char* IsA() const override { return "DrwView"; }
  const VORUnicodeString& Name() const { return _name; }
  VORDrwSheet* Sheet() const { return _sheet; }
  // The real paths of the documents the view is generated from, and of the
  // files of the objects embedded in it, in file order.
  const VORListValVORUnicodeString& GeneratedFrom() const { return _documents; }
  const VORListValVORUnicodeString& EmbeddedFiles() const { return _embedded; }

protected:
  void* QueryOwn(const VORIID& iid) override;

private:
  friend class VORDocumentLoader;
  friend class VORDocumentModel;
  VORDrwView(VORDocument* document, VORDrwSheet* sheet) : VORDrwObject(document), _sheet(sheet) {}
  VORUnicodeString _name;
  VORDrwSheet* _sheet;
  VORListValVORUnicodeString _documents;
  VORListValVORUnicodeString _embedded;
};
