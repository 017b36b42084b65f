#include "VORDrawing.h"

unsigned long VORDrwObject::AddRef() {
  return _document->AddRef();
}
unsigned long VORDrwObject::Release() {
  return _document->Release();
}
bool VORDrwObject::IsNull() const {
  return _document->IsNull();
}

// ---- Drawing root -----------------------------------------------------------------

VORDrwDrawing::~VORDrwDrawing() {
  DestroyExtensions();
  for (VORDrwSheet* sheet : _sheets)
    delete sheet;
}

void* VORDrwDrawing::QueryOwn(const VORIID& iid) {
  return VORInterfaces<VORIDrawing, VORILinkableObject>::Find(this, iid,
                                                              VORBaseUnknown::QueryOwn(iid));
}

HRESULT VORDrwDrawing::GetSheets(VORListValVORBaseUnknown_var& sheets) {
  sheets.RemoveAll();
  for (VORDrwSheet* sheet : _sheets)
    sheets.Append(VORBaseUnknown_var(static_cast<VORISheet*>(sheet)));
  return S_OK;
}

HRESULT VORDrwDrawing::GetCurrentSheet(VORISheet_var& sheet) {
  sheet = nullptr;
  for (VORDrwSheet* candidate : _sheets)
    if (candidate->IsCurrent()) {
      sheet = static_cast<VORISheet*>(candidate);
      return S_OK;
    }
  return E_FAIL;
}

// ---- Sheets -----------------------------------------------------------------------

VORDrwSheet::~VORDrwSheet() {
  DestroyExtensions();
  for (VORDrwView* view : _views)
    delete view;
}

void* VORDrwSheet::QueryOwn(const VORIID& iid) {
  if (iid == VORIUuid::IID()) return _uuid.IsNil() ? nullptr : static_cast<VORIUuid*>(this);
  return VORInterfaces<VORISheet, VORILinkableObject, VORIDftSheetFormat, VORIDftFormat>::Find(
      this, iid, VORBaseUnknown::QueryOwn(iid));
}

HRESULT VORDrwSheet::GetViews(VORListValVORBaseUnknown_var& views) {
  views.RemoveAll();
  for (VORDrwView* view : _views)
    views.Append(VORBaseUnknown_var(static_cast<VORILinkableObject*>(view)));
  return S_OK;
}

HRESULT VORDrwSheet::GetName(VORUnicodeString& name) {
  name = _name;
  return S_OK;
}

bool VORDrwSheet::IsCurrent() {
  if (_current) return true;
  VORDrwDrawing* drawing = _document->GetDrawing();
  if (!drawing || drawing->Sheets().empty() || drawing->Sheets().front() != this) return false;
  for (VORDrwSheet* sheet : drawing->Sheets())
    if (sheet->_current) return false;
  return true;
}

HRESULT VORDrwSheet::GetUuid(VORUuid& uuid) {
  if (_uuid.IsNil()) return E_FAIL;
  uuid = _uuid;
  return S_OK;
}

HRESULT VORDrwSheet::GetSize(double& width, double& height) {
  width = _width;
  height = _height;
  return S_OK;
}

HRESULT VORDrwSheet::GetWidth(double& width) {
  width = _width;
  return S_OK;
}

HRESULT VORDrwSheet::GetHeight(double& height) {
  height = _height;
  return S_OK;
}

// ---- Views ------------------------------------------------------------------------

void* VORDrwView::QueryOwn(const VORIID& iid) {
  return VORInterfaces<VORILinkableObject>::Find(this, iid, VORBaseUnknown::QueryOwn(iid));
}
