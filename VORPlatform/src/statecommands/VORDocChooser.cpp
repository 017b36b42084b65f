#include "VORDocChooser.h"

#include "VORApplicationFrame.h"
#include "VORDocEnvManager.h"
#include "VORDocument.h"
#include "VORFileMenuMethods.h"
#include "VORFmuServices.h"
#include "VORLoadHooks.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include <deque>
#include <optional>

namespace {

struct Answer {
  bool ok = false;
  std::vector<VORUnicodeString> paths;
};

std::deque<Answer>& Script() {
  static std::deque<Answer> script;
  return script;
}

void Unload() {
  Script().clear();
}
VORPlatformHook hook(60, "document chooser script", nullptr, &Unload);

class VORDocChooser : public VORIFmuDocChooser, public VORDialogNotifier {
public:
  VORDocChooser(VORDlgWindow* parent, const VORString& name, std::uint64_t style)
      : _dialog(parent, name), _style(style) {}
  const char* IsA() const override { return "VORDocChooser"; }

  VORDlgWindow* GetDialog() override { return &_dialog; }
  VORDialogNotifier* GetNotifier() override { return this; }
  HRESULT SetFather(VORBaseUnknown* father) override {
    _father = father;
    return S_OK;
  }
  HRESULT AddFilter(const VORUnicodeString& filter, const VORUnicodeString& description) override {
    if (filter.IsEmpty()) return E_INVALIDARG;
    _filters.push_back(description + " " + filter);
    return S_OK;
  }
  HRESULT SetTitle(const VORUnicodeString& title) override {
    _title = title;
    return S_OK;
  }
  HRESULT SetVisibility(int visibility) override {
    if (visibility != 2 && visibility != 4) return E_INVALIDARG;
    bool shown = visibility == 2 && _visibility != 2;
    _visibility = visibility;
    if (shown) Answer();
    return S_OK;
  }
  int GetVisibility() override { return _visibility; }
  int GetNbSelectedDocuments() override { return static_cast<int>(_picked.size()); }
  HRESULT GetSelectedDocIds(VORListPtrVORIDocId& identifiers) override {
    for (const VORIDocId_var& identifier : _picked) {
      identifier->AddRef();
      identifiers.Append(identifier.get());
    }
    return S_OK;
  }

private:
  // The user's answer to the chooser that just opened, when one is scripted.
  void Answer() {
    if (Script().empty()) return;
    ::Answer answer = Script().front();
    Script().pop_front();
    VORDialogRecord record;
    record.kind = "DocChooser";
    record.name = _dialog.GetName();
    if (_dialog.GetParent()) record.parentName = _dialog.GetParent()->GetName();
    record.style = _style;
    record.title = _title;
    _picked.clear();
    if (answer.ok) {
      VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
      for (const VORUnicodeString& path : answer.paths) {
        record.text += (record.text.IsEmpty() ? "" : "\n") + path;
        VORUnicodeString realPath;
        VORIDocId* identifier = nullptr;
        if (environment && SUCCEEDED(VORGetRealPath(path, realPath)) &&
            SUCCEEDED(
                environment->CreateDocId(realPath, GetFileExtensionName(realPath), identifier)))
          _picked.push_back(VORIDocId_var::Adopt(identifier));
      }
      record.answer = VORDlgNfyAnswerOK;
    } else {
      record.text = "(cancelled)";
      record.answer = VORDlgNfyAnswerCancel;
    }
    VORDialogs::Record(record);
    SendNotification(answer.ok ? GetOKNotification() : GetCancelNotification());
  }

  VORDlgWindow _dialog;
  std::uint64_t _style;
  VORBaseUnknown* _father = nullptr; // not held: the command holds the chooser
  std::vector<VORUnicodeString> _filters;
  VORUnicodeString _title;
  int _visibility = 4;
  std::vector<VORIDocId_var> _picked;

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIFmuDocChooser)
};

// What the locator found: a document under its identifier.
class VORLocatedDocument : public VORIDocDescriptor {
public:
  explicit VORLocatedDocument(VORIDocId* identifier) : _identifier(identifier) {}
  const char* IsA() const override { return "VORLocatedDocument"; }
  VORIDocId* GetDocId() override { return _identifier.get(); }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDocDescriptor)

private:
  VORIDocId_var _identifier;
};

} // namespace

HRESULT VORFileMenuMethods::CreateDocChooser(VORDlgWindow* parent, const VORString& name, int,
                                             std::uint64_t style, VORIDocId*,
                                             VORIFmuDocChooser*& chooser) {
  chooser = nullptr;
  if (!VORApplicationFrame::GetFrame()) return E_FAIL;
  chooser = new VORDocChooser(parent, name, style);
  chooser->AddRef();
  return S_OK;
}

void VORDocChooserScript::PushPicks(const std::vector<VORUnicodeString>& paths) {
  Script().push_back({true, paths});
}

void VORDocChooserScript::PushCancel() {
  Script().push_back({false, {}});
}

int VORDocChooserScript::Pending() {
  return static_cast<int>(Script().size());
}

void VORDocChooserScript::Clear() {
  Script().clear();
}

VORDocLocatorManager* VORDocLocatorManager::GetDocLocatorManager() {
  static VORDocLocatorManager manager;
  return VORSession::GetPtrSession() ? &manager : nullptr;
}

HRESULT VORDocLocatorManager::Retrieve(VORIDocId* identifier, VORIDocId*, VORListPtrVORIDocId* list,
                                       VORIDocDescriptor*& descriptor) {
  descriptor = nullptr;
  VORIDocEnvironment* environment = identifier ? identifier->GetDocEnvironment() : nullptr;
  VORUnicodeString path;
  if (!environment || FAILED(environment->GetStorageName(identifier, path)) || !VORFileExists(path))
    return E_FAIL;
  if (list) {
    identifier->AddRef();
    list->Append(identifier);
  }
  VORIDocId* found = identifier;
  // The same document (file name and UUID) loaded from another file.
  VORxPDMInternalDescriptor* file = nullptr;
  VORUuid uuid;
  if (SUCCEEDED(VORxPDMInternalDescriptor::CreateFileDescriptor(path, file))) {
    VORVar<VORxPDMInternalDescriptor> held = VORVar<VORxPDMInternalDescriptor>::Adopt(file);
    VORSession* session = VORSession::GetPtrSession();
    if (session && SUCCEEDED(file->GetIdentifier(uuid)))
      if (VORDocument* loaded = session->FindByFileNameAndUuid(VORGetFileName(path), uuid))
        if (loaded->StorageName() != path && loaded->GetDocId()) found = loaded->GetDocId();
  }
  descriptor = new VORLocatedDocument(found);
  descriptor->AddRef();
  return S_OK;
}

int VORDocIdServices::Compare(VORIDocId* first, VORIDocId* second) {
  if (!first || !second) return 1;
  return first->IsSameDocId(second) ? 0 : 1;
}
