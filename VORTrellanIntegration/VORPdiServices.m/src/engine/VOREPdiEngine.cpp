/*
 * Exposes a PDM engine to automation clients by translating each call for the engine's internal
 * interface. Register ties the extension to two engine types, and the object it is created on is
 * the engine it serves. Most methods go through Forward, which obtains VORIPdiEngineInt from that
 * object and runs the given lambda inside VORAutomationForward. ItemIn and StringIn convert
 * arguments on the way in, and ItemOut converts items on the way back.
 */
#include "VOREPdiEngine.h"

#include "VORDictionary.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiEngineInt.h"
#include "VORPdiEngineManager.h"
#include "VORPdiServicesLoad.h"
#include "VORSession.h"

#include <climits>

namespace {

VORBaseUnknown* CreateEngineExtension(VORBaseUnknown* engine) {
  return new VOREPdiEngine(engine);
}

void Register() {
  // Two engine types with two interfaces each make four registrations, all using the same creation
  // function.
  for (const char* type : {"LUMEngine", "NYXEngine"}) {
    VORDictionary::Register("VOREPdiEngine", 2, type, VORIAPdiEngine::IID(),
                            &CreateEngineExtension);
    VORDictionary::Register("VOREPdiEngine", 2, type, VORIVBExtension::IID(),
                            &CreateEngineExtension);
  }
}
VORPdiServicesHook hook(10, "VOREPdiEngine", &Register, nullptr);

constexpr const char* kInterface = "VORIAPdiEngine";

// An automation item in: its VORIDBItemInt, null for a null or foreign object.
VORIDBItemInt_var ItemIn(VORIAPdiDBItem* item) {
  return item ? VORIDBItemInt_var(item) : VORIDBItemInt_var();
}

// An item out: the engine's result must be a success with an item that has
// an automation face.
HRESULT ItemOut(HRESULT engineResult, const VORIDBItemInt_var& item, VORIAPdiDBItem*& out) {
  // Cleared first, so every failure below leaves the caller with null and not an old pointer.
  out = nullptr;
  // The engine's own failure code is replaced by E_FAIL, and a success without an item counts as a
  // failure too.
  if (FAILED(engineResult) || !item) return E_FAIL;
  void* raw = nullptr;
  if (FAILED(item->QueryInterface(VORIAPdiDBItem::IID(), &raw)) || !raw) return E_FAIL;
  // The reference obtained from QueryInterface is not released here; it passes to the caller with
  // the pointer.
  out = static_cast<VORIAPdiDBItem*>(raw);
  return S_OK;
}

VORUnicodeString StringIn(const VORBSTR text) {
  VORUnicodeString string;
  string.BuildFromBSTR(text);
  return string;
}

} // namespace

VOREPdiEngine::VOREPdiEngine(VORBaseUnknown* engine) : VORBaseObject(engine) {}

VOREPdiEngine::~VOREPdiEngine() = default;

template <class Call> HRESULT VOREPdiEngine::Forward(const char* operation, Call&& call) {
  // The lambdas capture the caller's arguments by reference, so they rely on being run before this
  // call returns.
  return VORAutomationForward(Object(), kInterface, operation, [&]() -> HRESULT {
    // The engine object itself, not the session's current engine.
    VORIPdiEngineInt_var engine(Object());
    // An object without the internal interface gives E_FAIL, and the method's own lambda is not
    // run.
    if (!engine) return E_FAIL;
    return call(*engine);
  });
}

HRESULT VOREPdiEngine::Reserved() {
  return VORAutomationForward(Object(), kInterface, "Reserved", [] { return E_NOTIMPL; });
}

HRESULT VOREPdiEngine::get_UseUI(unsigned char& useUI) {
  return Forward("get_UseUI", [&](VORIPdiEngineInt& engine) {
    // Reduces the engine's integer to 0 or 1: a 5 from the engine arrives as 1.
    useUI = engine.UseUI() != 0 ? 1 : 0;
    return S_OK;
  });
}

HRESULT VOREPdiEngine::put_UseUI(unsigned char useUI) {
  return Forward("put_UseUI", [&](VORIPdiEngineInt& engine) {
    engine.SetUI(useUI ? 1 : 0);
    return S_OK;
  });
}

HRESULT VOREPdiEngine::Initialize(const VORBSTR first, const VORBSTR second) {
  return Forward("Initialize", [&](VORIPdiEngineInt& engine) {
    // The engine being started becomes the session's current one; whether
    // that worked is not the caller's question.
    if (VORIPdiEngineManager_var manager = VORIPdiEngineManager_var(VORPdiGetSession()))
      manager->SetCurrentEngine(GetImpl()->IsA());
    return engine.Initialize(StringIn(first), StringIn(second));
  });
}

HRESULT VOREPdiEngine::Terminate() {
  return Forward("Terminate", [&](VORIPdiEngineInt& engine) { return engine.Terminate(); });
}

HRESULT VOREPdiEngine::get_IsInitialized(unsigned char& initialized) {
  return Forward("get_IsInitialized", [&](VORIPdiEngineInt& engine) {
    initialized = engine.IsInitialized() != 0 ? 1 : 0;
    return S_OK;
  });
}

HRESULT VOREPdiEngine::GetItemFromPath(const VORBSTR path, VORIAPdiDBItem*& item) {
  // Cleared outside the lambda as well, because Forward can fail before ItemOut is reached. The
  // other methods that return an item do the same.
  item = nullptr;
  return Forward("GetItemFromPath", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var found;
    HRESULT hr = engine.GetPdiDBItemIntFromVORUnicodeString(StringIn(path), found);
    return ItemOut(hr, found, item);
  });
}

HRESULT VOREPdiEngine::GetItemFromObject(VORBaseUnknown* object, VORIAPdiDBItem*& item) {
  item = nullptr;
  return Forward("GetItemFromObject", [&](VORIPdiEngineInt& engine) {
    VORBaseUnknown_var unknown(object);
    VORIDBItemInt_var found;
    HRESULT hr = engine.GetPdiDBItemIntFromVORBaseUnknown(unknown, found);
    return ItemOut(hr, found, item);
  });
}

HRESULT VOREPdiEngine::GetItemStatus(VORIAPdiDBItem* item, long& status) {
  return Forward("GetItemStatus", [&](VORIPdiEngineInt& engine) {
    // A null or foreign item is not refused here: it reaches the engine as a null handle, and the
    // engine's answer is returned. This holds for every method that uses ItemIn.
    VORIDBItemInt_var in = ItemIn(item);
    // The engine works on an int, so the caller's value is copied in and the result copied back.
    // The copy back happens even when the call fails.
    int value = static_cast<int>(status);
    HRESULT hr = engine.GetItemStatus(in, value);
    status = value;
    return hr;
  });
}

HRESULT VOREPdiEngine::SetItemOption(VORIAPdiDBItem* item, long option) {
  return Forward("SetItemOption", [&](VORIPdiEngineInt& engine) {
    // The engine takes an int: a wider option would arrive as another one.
    if (option < INT_MIN || option > INT_MAX) return E_INVALIDARG;
    VORIDBItemInt_var in = ItemIn(item);
    return engine.SetItemOption(in, static_cast<int>(option));
  });
}

HRESULT VOREPdiEngine::SaveItem(VORIAPdiDBItem* item) {
  return Forward("SaveItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.Save(in, nullptr);
  });
}

HRESULT VOREPdiEngine::CheckInItem(VORIAPdiDBItem* item) {
  return Forward("CheckInItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.CheckIn(in, nullptr);
  });
}

HRESULT VOREPdiEngine::ReleaseItem(VORIAPdiDBItem* item) {
  return Forward("ReleaseItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.Release(in, nullptr);
  });
}

HRESULT VOREPdiEngine::CheckOutItem(VORIAPdiDBItem* item) {
  return Forward("CheckOutItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.CheckOut(in);
  });
}

HRESULT VOREPdiEngine::NewReleaseItem(VORIAPdiDBItem* item) {
  return Forward("NewReleaseItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.NewRelease(in);
  });
}

HRESULT VOREPdiEngine::UndoCheckOutItem(VORIAPdiDBItem* item) {
  return Forward("UndoCheckOutItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.UndoCheckOut(in);
  });
}

HRESULT VOREPdiEngine::GetSelectedItem(unsigned int index, unsigned short kind,
                                       VORIAPdiDBItem*& item) {
  item = nullptr;
  return Forward("GetSelectedItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var found;
    // Index and kind go to the engine unchecked; an index with no item must come back as a failure
    // or an empty handle, both of which ItemOut turns into E_FAIL.
    HRESULT hr = engine.GetItemFromSelection(index, kind, found);
    return ItemOut(hr, found, item);
  });
}

HRESULT VOREPdiEngine::GetWorkspaceItem(unsigned int index, unsigned short kind,
                                        VORIAPdiDBItem*& item) {
  item = nullptr;
  return Forward("GetWorkspaceItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var found;
    HRESULT hr = engine.GetItemFromWorkspace(index, kind, found);
    return ItemOut(hr, found, item);
  });
}

HRESULT VOREPdiEngine::CheckOutPropagatedItem(VORIAPdiDBItem* item) {
  return Forward("CheckOutPropagatedItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.CheckOutPropagated(in);
  });
}

HRESULT VOREPdiEngine::NewReleasePropagatedItem(VORIAPdiDBItem* item) {
  return Forward("NewReleasePropagatedItem", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    return engine.NewReleasePropagated(in);
  });
}

HRESULT VOREPdiEngine::RefreshInfo() {
  return Forward("RefreshInfo", [&](VORIPdiEngineInt& engine) { return engine.RefreshInfo(); });
}

HRESULT VOREPdiEngine::GetItemPDMInfo(VORIAPdiDBItem* item, VORBSTR& info) {
  info = nullptr;
  return Forward("GetItemPDMInfo", [&](VORIPdiEngineInt& engine) {
    VORIDBItemInt_var in = ItemIn(item);
    VORUnicodeString text;
    // An empty text counts as a failure, so a successful call always has some information to
    // return.
    if (FAILED(engine.GetItemPDMInfo(in, text)) || text.IsEmpty()) return E_FAIL;
    return SUCCEEDED(text.ConvertToBSTR(&info)) ? S_OK : E_FAIL;
  });
}

HRESULT VOREPdiEngine::GetAutomationObject(VORIAPdiEngine*& engine) {
  engine = nullptr;
  // Does not use Forward, since only this object's own automation interface is needed and not the
  // engine's internal one.
  return VORAutomationForward(Object(), "VORIVBExtension", "GetAutomationObject", [&] {
    void* out = nullptr;
    HRESULT hr = GetImpl()->QueryInterface(VORIAPdiEngine::IID(), &out);
    // Any failure of the query is reported as E_NOTIMPL, whatever code it gave.
    if (FAILED(hr) || !out) return E_NOTIMPL;
    engine = static_cast<VORIAPdiEngine*>(out);
    return hr;
  });
}
