#include "VORClipboard.h"

#include "VORDocument.h"
#include "VORList.h"
#include "VORLoadHooks.h"

namespace {

struct Clipboard {
  bool open = false;
  VORBaseUnknown_var sourceRef;
  const VORDocument* source = nullptr;
  VORListValVORBaseUnknown_var objects;

  void Clear() {
    source = nullptr;
    // Moved out first: releasing may run code that looks at the clipboard.
    VORBaseUnknown_var droppedSource;
    VORListValVORBaseUnknown_var droppedObjects;
    droppedSource.Swap(sourceRef);
    std::swap(droppedObjects, objects);
  }
};

Clipboard& State() {
  static Clipboard clipboard;
  return clipboard;
}

void Unload() {
  State().Clear();
  State().open = false;
}
// Before the session closes, so that the clipboard lets its objects go first.
VORPlatformHook hook(84, "clipboard", nullptr, &Unload);

} // namespace

HRESULT VOROpenClipboard() {
  Clipboard& clipboard = State();
  if (clipboard.open) return E_FAIL;
  clipboard.open = true;
  clipboard.Clear();
  return S_OK;
}

HRESULT VORCloseClipboard() {
  Clipboard& clipboard = State();
  if (!clipboard.open) return E_FAIL;
  clipboard.open = false;
  return S_OK;
}

HRESULT VORPutInClipboard(VORDocument* source, VORBaseUnknown* object) {
  Clipboard& clipboard = State();
  if (!clipboard.open) return E_FAIL;
  if (!source || !object) return E_INVALIDARG;
  if (clipboard.source && clipboard.source != source) return E_INVALIDARG;
  if (!clipboard.source) {
    clipboard.source = source;
    clipboard.sourceRef = source;
  }
  clipboard.objects.Append(VORBaseUnknown_var(object));
  return S_OK;
}

HRESULT VORCopyToClipboard(VORDocument* source, VORBaseUnknown* object) {
  if (!source || !object) return E_INVALIDARG;
  HRESULT hr = VOROpenClipboard();
  if (FAILED(hr)) return hr;
  hr = VORPutInClipboard(source, object);
  VORCloseClipboard();
  return hr;
}

int VOROmbIsSourceDocument(const VORDocument* document) {
  const Clipboard& clipboard = State();
  return document && clipboard.source == document && clipboard.objects.Size() > 0 ? 1 : 0;
}

int VORGetClipboardSize() {
  return State().objects.Size();
}
