// The engine behind "LUMEngine": VORIPdiEngineInt on the vault.
#include "VORLumEngine.h"

#include "VORDictionary.h"
#include "VORLumEngineOperations.h"
#include "VORLumEngineSupport.h"
#include "VORPdiEngineInt.h"
#include "VORPdiItemResolution.h"
#include "VORSystemServices.h"

namespace {

// Puts an engine extension over the vault and registers it under "LUMEngine". Operations that
// change items go to the functions of VORLum, while queries are answered here by turning an item
// into its real path, then into a Target filled from the vault's index. The current vault is
// fetched anew on each such call and not kept, so a query fails with E_FAIL while there is none.
// Load and unload form a pair around the registration, an environment setting and the process-wide
// discard flag.
constexpr const char* kFramework = "LUMEngineVault";

using namespace VORLum;

class LumEngine : public VORExtension, public VORIPdiEngineInt {
public:
  // The class declares its own Release for items, which by C++ name lookup hides the one inherited
  // from VORExtension; the using-declaration below keeps both callable.
  explicit LumEngine(VORBaseUnknown* object) : VORExtension(object) {}
  using VORExtension::Release;
  const char* IsA() const override { return "VORLumEngine"; }

  // Both texts are ignored and only the flag changes; the operations of this class do not test it.
  HRESULT Initialize(const VORUnicodeString&, const VORUnicodeString&) override {
    _initialized = 1;
    return S_OK;
  }
  HRESULT Terminate() override {
    _initialized = 0;
    return S_OK;
  }
  int IsInitialized() override { return _initialized; }

  // Save and CheckIn share one path. With true, the files that change stay checked out to the user
  // after their new revision; with false, their check-out ends and the holder is cleared.
  HRESULT Save(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) override {
    return StoreRevisions(item, progress, true);
  }
  HRESULT CheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) override {
    return StoreRevisions(item, progress, false);
  }
  HRESULT Release(VORIDBItemInt_var& item, VORIProgressTaskUI*) override {
    return ReleaseItem(item);
  }
  HRESULT CheckOut(VORIDBItemInt_var& item) override { return CheckOutItems(item, false); }
  HRESULT CheckOutPropagated(VORIDBItemInt_var& item) override { return CheckOutItems(item, true); }
  HRESULT NewRelease(VORIDBItemInt_var& item) override { return NewReleaseItem(item); }
  HRESULT NewReleasePropagated(VORIDBItemInt_var& item) override { return NewReleaseItem(item); }
  HRESULT UndoCheckOut(VORIDBItemInt_var& item) override { return UndoCheckOutItem(item); }
  HRESULT ReplaceSelRev(VORIDBItemInt_var& item, const VORUnicodeString& revision) override {
    return ReplaceRevision(item, revision);
  }

  HRESULT GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& key,
                                              VORIDBItemInt_var& item) override {
    VORVault* vault = VORVault::Current();
    if (!vault) return E_FAIL;
    VORVaultItem found;
    // Compared with S_OK and not tested with FAILED, so that another success code such as S_FALSE
    // also ends here and found.id is not used.
    if (vault->FindItem(key.str(), found) != S_OK) return E_FAIL;
    std::vector<VORVaultWorkspaceFile> files;
    if (FAILED(vault->Index().WorkspaceFilesOfItem(found.id, files))) return E_FAIL;
    // The item of a document of the session: a path read from the index is
    // never opened on its own.
    for (const VORVaultWorkspaceFile& file : files)
      if (LoadedDocument(file.path))
        return VORPdiDBItemFromFullPath(file.path, item, 0);
    return E_FAIL;
  }
  HRESULT GetPdiDBItemIntFromVORBaseUnknown(const VORBaseUnknown_var& object,
                                            VORIDBItemInt_var& item) override {
    return object ? VORPdiGetDBItemIntFromUnknown(object.get(), item) : E_FAIL;
  }

  // The session's current items belong to its editors; this engine keeps none.
  HRESULT GetCurrentItem(VORIDBItemInt_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentItems(VORListValVORBaseUnknown_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentDocAsItem(VORIDBItemInt_var&) override { return E_NOTIMPL; }
  HRESULT GetCurrentDocsAsItems(VORListPtrVORDocument&) override { return E_NOTIMPL; }

  HRESULT GetItemStatus(VORIDBItemInt_var& item, int& status) override {
    Target target;
    if (FAILED(Find(item, target))) return E_FAIL;
    // The state number as the index holds it; on failure status keeps the caller's value.
    status = target.item.state;
    return S_OK;
  }
  HRESULT SetItemOption(VORIDBItemInt_var&, int) override { return E_NOTIMPL; }
  HRESULT GetItemFromSelection(unsigned int, unsigned short, VORIDBItemInt_var&) override {
    return E_NOTIMPL;
  }
  HRESULT GetItemFromWorkspace(unsigned int, unsigned short, VORIDBItemInt_var&) override {
    return E_NOTIMPL;
  }

  int UseUI() override { return _useUI; }
  HRESULT SetUI(int flag) override {
    _useUI = flag;
    return S_OK;
  }
  HRESULT RefreshInfo() override {
    VORVault* vault = VORVault::Current();
    if (!vault) return E_FAIL;
    std::string error;
    return vault->Publish(error);
  }
  HRESULT GetItemPDMInfo(VORIDBItemInt_var& item, VORUnicodeString& info) override {
    Target target;
    if (FAILED(Find(item, target))) return E_FAIL;
    // Builds "<part number>, <state>", then ", revision 2" when the latest revision is 2 and ",
    // held by <user>" when somebody has it checked out; a latest revision of 0 adds nothing.
    std::string text = target.item.partNumber + ", " + VORVaultStateName(target.item.state);
    if (target.Latest()) text += ", revision " + std::to_string(target.Latest());
    if (!target.item.checkedOutBy.empty()) text += ", held by " + target.item.checkedOutBy;
    info = text;
    return S_OK;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIPdiEngineInt)

private:
  // What the vault knows of an item's file; E_FAIL when nothing.
  static HRESULT Find(VORIDBItemInt_var& item, Target& target) {
    VORVault* vault = VORVault::Current();
    std::string path = RealPathOf(item);
    if (!vault || path.empty()) return E_FAIL;
    target = TargetOf(path);
    // Lookup can succeed for a file the vault has no item for, so Known is tested too. The target
    // is overwritten even when the result is E_FAIL.
    if (FAILED(Lookup(*vault, target)) || !target.Known()) return E_FAIL;
    return S_OK;
  }

  int _initialized = 0;
  int _useUI = 0;
};

// The factory given to the dictionary at load. Each call makes a new extension, so the initialized
// and UI flags belong to one extension and are not shared.
VORBaseUnknown* CreateEngine(VORBaseUnknown* object) {
  return new LumEngine(object);
}

// The vault keeps one PDF per sheet of a drawing: drawings are exported
// through the printing framework, sheet by sheet, unless the deployment
// chose otherwise.
constexpr const char* kPrintedExports = "BRASK_FENWICK_CGM_WVAB";
// True only when loading set the variable itself, so that unloading leaves a value chosen by the
// deployment alone.
bool gPrintedExportsSet = false;
bool gDiscardChanges = false;

} // namespace

// A second load without an unload finds the variable already set and leaves gPrintedExportsSet
// true, so the later unload still resets it.
HRESULT VORLumEngineLoad() {
  if (!VORGetEnv(kPrintedExports)) {
    VORSetEnv(kPrintedExports, "NO");
    gPrintedExportsSet = true;
  }
  VORPdiEngineRecorder::Withdraw("LUMEngine");
  VORDictionary::Register("VORLumEngine", 2, "LUMEngine", VORIPdiEngineInt::IID(), &CreateEngine,
                          nullptr, kFramework);
  gDiscardChanges = false;
  return S_OK;
}

void VORLumEngineUnload() {
  // Removes by framework name, so this must stay the constant used at registration; the recorder's
  // entry comes back only afterwards, the reverse of the order at load.
  VORDictionary::UnregisterFramework(kFramework);
  VORPdiEngineRecorder::Restore("LUMEngine");
  VORLumEngineResetReport();
  // Process-wide settings return to their defaults, so that a later load does not inherit them.
  VORLumEngineSetRequirePreviews(false);
  if (gPrintedExportsSet) VORResetEnv(kPrintedExports);
  gPrintedExportsSet = false;
  gDiscardChanges = false;
}

void VORLumEngineSetDiscardChanges(bool discard) {
  gDiscardChanges = discard;
}

bool VORLumEngineDiscardChanges() {
  return gDiscardChanges;
}
