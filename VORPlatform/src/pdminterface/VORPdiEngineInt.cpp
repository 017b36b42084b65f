#include "VORPdiEngineInt.h"

#include "VORDictionary.h"
#include "VORLoadHooks.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

struct Configuration {
  std::vector<VORPdiEngineCall> calls;
  std::map<std::string, HRESULT> results; // engine + '\n' + operation; engine empty = any
  std::optional<int> useUI;
  int uiFlag = 1;
  std::optional<int> initialized;
  std::map<std::string, int> initializedBy; // engine -> state after Initialize/Terminate
  std::optional<VORIDBItemInt_var> currentItem;
  std::optional<VORListValVORBaseUnknown_var> currentItems;
  std::optional<VORIDBItemInt_var> currentDoc;
  std::optional<VORListPtrVORDocument> currentDocs;
  std::map<std::string, VORIDBItemInt_var> itemByKey;
  std::vector<std::pair<VORBaseUnknown_var, VORIDBItemInt_var>> itemByObject;
  std::map<unsigned int, VORIDBItemInt_var> itemByIndex;
  std::optional<int> itemStatus;
  std::optional<VORUnicodeString> itemInfo;
};

// Late types whose engines a real engine serves.
std::set<std::string>& Withdrawn() {
  static std::set<std::string> types;
  return types;
}

bool StandInServes(VORBaseUnknown* object) {
  return Withdrawn().count(object->IsA()) == 0;
}

Configuration& Config() {
  static Configuration config;
  return config;
}

std::map<std::string, int>& LiveObjects() {
  static std::map<std::string, int> live;
  return live;
}

// The PDM side's engine behind "LUMEngine" and "NYXEngine".
class StandInEngine : public VORExtension, public VORIPdiEngineInt {
public:
  explicit StandInEngine(VORBaseUnknown* object) : VORExtension(object) {}
  using VORExtension::Release;
  const char* IsA() const override { return "VORPdiStandInEngine"; }

  HRESULT Initialize(const VORUnicodeString& first, const VORUnicodeString& second) override {
    VORPdiEngineCall& call = Record("Initialize", 1);
    call.text1 = first;
    call.text2 = second;
    HRESULT hr = Result("Initialize");
    if (SUCCEEDED(hr)) Config().initializedBy[Engine()] = 1;
    return hr;
  }
  HRESULT Terminate() override {
    Record("Terminate", 2);
    HRESULT hr = Result("Terminate");
    if (SUCCEEDED(hr)) Config().initializedBy[Engine()] = 0;
    return hr;
  }
  int IsInitialized() override {
    Record("IsInitialized", 3);
    if (Config().initialized) return *Config().initialized;
    auto found = Config().initializedBy.find(Engine());
    return found == Config().initializedBy.end() ? 0 : found->second;
  }

  HRESULT Save(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) override {
    return ItemOperation("Save", 4, item, progress);
  }
  HRESULT CheckIn(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) override {
    return ItemOperation("CheckIn", 5, item, progress);
  }
  HRESULT Release(VORIDBItemInt_var& item, VORIProgressTaskUI* progress) override {
    return ItemOperation("Release", 6, item, progress);
  }
  HRESULT CheckOut(VORIDBItemInt_var& item) override {
    return ItemOperation("CheckOut", 7, item, nullptr);
  }
  HRESULT CheckOutPropagated(VORIDBItemInt_var& item) override {
    return ItemOperation("CheckOutPropagated", 8, item, nullptr);
  }
  HRESULT NewRelease(VORIDBItemInt_var& item) override {
    return ItemOperation("NewRelease", 9, item, nullptr);
  }
  HRESULT NewReleasePropagated(VORIDBItemInt_var& item) override {
    return ItemOperation("NewReleasePropagated", 10, item, nullptr);
  }
  HRESULT UndoCheckOut(VORIDBItemInt_var& item) override {
    return ItemOperation("UndoCheckOut", 11, item, nullptr);
  }
  HRESULT ReplaceSelRev(VORIDBItemInt_var& item, const VORUnicodeString& revision) override {
    VORPdiEngineCall& call = Record("ReplaceSelRev", 12);
    RecordItem(call, item);
    call.text1 = revision;
    return Result("ReplaceSelRev");
  }

  HRESULT GetPdiDBItemIntFromVORUnicodeString(const VORUnicodeString& key,
                                              VORIDBItemInt_var& item) override {
    VORPdiEngineCall& call = Record("GetPdiDBItemIntFromVORUnicodeString", 13);
    call.text1 = key;
    call.outAddress = &item;
    HRESULT hr = Result("GetPdiDBItemIntFromVORUnicodeString");
    if (FAILED(hr)) return hr;
    auto found = Config().itemByKey.find(key.str());
    if (found == Config().itemByKey.end()) return E_FAIL;
    item = found->second;
    return hr;
  }
  HRESULT GetPdiDBItemIntFromVORBaseUnknown(const VORBaseUnknown_var& object,
                                            VORIDBItemInt_var& item) override {
    VORPdiEngineCall& call = Record("GetPdiDBItemIntFromVORBaseUnknown", 14);
    call.object = object.Identity();
    call.outAddress = &item;
    HRESULT hr = Result("GetPdiDBItemIntFromVORBaseUnknown");
    if (FAILED(hr)) return hr;
    for (const auto& [known, answer] : Config().itemByObject)
      if (known == object) {
        item = answer;
        return hr;
      }
    return E_FAIL;
  }

  HRESULT GetCurrentItem(VORIDBItemInt_var& item) override {
    return OutOperation("GetCurrentItem", 15, item, Config().currentItem);
  }
  HRESULT GetCurrentItems(VORListValVORBaseUnknown_var& items) override {
    return OutOperation("GetCurrentItems", 16, items, Config().currentItems);
  }
  HRESULT GetCurrentDocAsItem(VORIDBItemInt_var& item) override {
    return OutOperation("GetCurrentDocAsItem", 17, item, Config().currentDoc);
  }
  HRESULT GetCurrentDocsAsItems(VORListPtrVORDocument& documents) override {
    return OutOperation("GetCurrentDocsAsItems", 18, documents, Config().currentDocs);
  }

  HRESULT GetItemStatus(VORIDBItemInt_var& item, int& status) override {
    VORPdiEngineCall& call = Record("GetItemStatus", 19);
    RecordItem(call, item);
    call.outAddress = &status;
    HRESULT hr = Result("GetItemStatus");
    if (SUCCEEDED(hr) && Config().itemStatus) status = *Config().itemStatus;
    return hr;
  }
  HRESULT SetItemOption(VORIDBItemInt_var& item, int option) override {
    VORPdiEngineCall& call = Record("SetItemOption", 20);
    RecordItem(call, item);
    call.number1 = option;
    return Result("SetItemOption");
  }
  HRESULT GetItemFromSelection(unsigned int index, unsigned short kind,
                               VORIDBItemInt_var& item) override {
    return IndexOperation("GetItemFromSelection", 21, index, kind, item);
  }
  HRESULT GetItemFromWorkspace(unsigned int index, unsigned short kind,
                               VORIDBItemInt_var& item) override {
    return IndexOperation("GetItemFromWorkspace", 22, index, kind, item);
  }

  int UseUI() override {
    Record("UseUI", 23);
    return Config().useUI ? *Config().useUI : Config().uiFlag;
  }
  HRESULT SetUI(int flag) override {
    VORPdiEngineCall& call = Record("SetUI", 24);
    call.number1 = flag;
    HRESULT hr = Result("SetUI");
    if (SUCCEEDED(hr)) Config().uiFlag = flag;
    return hr;
  }
  HRESULT RefreshInfo() override {
    Record("RefreshInfo", 25);
    return Result("RefreshInfo");
  }
  HRESULT GetItemPDMInfo(VORIDBItemInt_var& item, VORUnicodeString& info) override {
    VORPdiEngineCall& call = Record("GetItemPDMInfo", 26);
    RecordItem(call, item);
    call.outAddress = &info;
    HRESULT hr = Result("GetItemPDMInfo");
    if (SUCCEEDED(hr) && Config().itemInfo) info = *Config().itemInfo;
    return hr;
  }

protected:
  VOR_QUERY_OWN(VORExtension, VORIPdiEngineInt)

private:
  std::string Engine() const { return Object()->IsA(); }

  VORPdiEngineCall& Record(const char* operation, int position) {
    VORPdiEngineCall call;
    call.engine = Object()->IsA();
    call.operation = operation;
    call.position = position;
    Config().calls.push_back(std::move(call));
    return Config().calls.back();
  }
  static void RecordItem(VORPdiEngineCall& call, VORIDBItemInt_var& item) {
    call.itemAddress = &item;
    call.item = item.Identity();
  }
  HRESULT Result(const char* operation) const {
    const auto& results = Config().results;
    auto found = results.find(Engine() + '\n' + operation);
    if (found != results.end()) return found->second;
    found = results.find(std::string("\n") + operation);
    return found != results.end() ? found->second : S_OK;
  }
  HRESULT ItemOperation(const char* operation, int position, VORIDBItemInt_var& item,
                        VORIProgressTaskUI* progress) {
    VORPdiEngineCall& call = Record(operation, position);
    RecordItem(call, item);
    call.progress = progress;
    return Result(operation);
  }
  template <class T>
  HRESULT OutOperation(const char* operation, int position, T& out, const std::optional<T>& value) {
    VORPdiEngineCall& call = Record(operation, position);
    call.outAddress = &out;
    HRESULT hr = Result(operation);
    if (SUCCEEDED(hr) && value) out = *value;
    return hr;
  }
  HRESULT IndexOperation(const char* operation, int position, unsigned int index,
                         unsigned short kind, VORIDBItemInt_var& item) {
    VORPdiEngineCall& call = Record(operation, position);
    call.number1 = index;
    call.number2 = kind;
    call.outAddress = &item;
    HRESULT hr = Result(operation);
    if (FAILED(hr)) return hr;
    auto found = Config().itemByIndex.find(index);
    if (found == Config().itemByIndex.end()) return E_FAIL;
    item = found->second;
    return hr;
  }
};

VORBaseUnknown* CreateEngine(VORBaseUnknown* object) {
  return new StandInEngine(object);
}

void Load() {
  for (const char* engine : {"LUMEngine", "NYXEngine"}) {
    VORLateTypes::Declare(engine, nullptr);
    VORDictionary::Register("VORPdiStandInEngine", 2, engine, VORIPdiEngineInt::IID(),
                            &CreateEngine, &StandInServes, "TrellanPDM");
  }
}
void Unload() {
  VORPdiEngineRecorder::Reset();
  Withdrawn().clear();
}
// Late in the order, so that configured items are dropped before the session closes.
VORPlatformHook hook(90, "PDM engines", &Load, &Unload);

} // namespace

VORObject::VORObject(const char* lateType) : _lateType(lateType ? lateType : "") {
  ++LiveObjects()[_lateType];
}

VORObject::~VORObject() {
  // Extensions go first: they may still ask the object for its late type.
  DestroyExtensions();
  auto found = LiveObjects().find(_lateType);
  if (found != LiveObjects().end() && --found->second == 0) LiveObjects().erase(found);
}

int VORObject::LiveCount(const char* lateType) {
  auto found = LiveObjects().find(lateType ? lateType : "");
  return found == LiveObjects().end() ? 0 : found->second;
}

const std::vector<VORPdiEngineCall>& VORPdiEngineRecorder::Calls() {
  return Config().calls;
}

void VORPdiEngineRecorder::ClearCalls() {
  Config().calls.clear();
}

std::vector<VORPdiEngineCall> VORPdiEngineRecorder::CallsOf(const char* operation) {
  std::vector<VORPdiEngineCall> calls;
  for (const VORPdiEngineCall& call : Config().calls)
    if (call.operation == operation) calls.push_back(call);
  return calls;
}

void VORPdiEngineRecorder::SetResult(const char* operation, HRESULT result, const char* engine) {
  if (!operation) return;
  Config().results[std::string(engine ? engine : "") + '\n' + operation] = result;
}

void VORPdiEngineRecorder::SetUseUI(int value) {
  Config().useUI = value;
}
void VORPdiEngineRecorder::SetInitialized(int value) {
  Config().initialized = value;
}
void VORPdiEngineRecorder::SetCurrentItem(const VORIDBItemInt_var& item) {
  Config().currentItem = item;
}
void VORPdiEngineRecorder::SetCurrentItems(const VORListValVORBaseUnknown_var& items) {
  Config().currentItems = items;
}
void VORPdiEngineRecorder::SetCurrentDocAsItem(const VORIDBItemInt_var& item) {
  Config().currentDoc = item;
}
void VORPdiEngineRecorder::SetCurrentDocsAsItems(const VORListPtrVORDocument& documents) {
  Config().currentDocs = documents;
}
void VORPdiEngineRecorder::SetItemForKey(const VORUnicodeString& key,
                                         const VORIDBItemInt_var& item) {
  Config().itemByKey[key.str()] = item;
}
void VORPdiEngineRecorder::SetItemForObject(const VORBaseUnknown_var& object,
                                            const VORIDBItemInt_var& item) {
  Config().itemByObject.emplace_back(object, item);
}
void VORPdiEngineRecorder::SetItemForIndex(unsigned int index, const VORIDBItemInt_var& item) {
  Config().itemByIndex[index] = item;
}
void VORPdiEngineRecorder::SetItemStatus(int status) {
  Config().itemStatus = status;
}
void VORPdiEngineRecorder::SetItemPDMInfo(const VORUnicodeString& info) {
  Config().itemInfo = info;
}

void VORPdiEngineRecorder::Reset() {
  // Swap first: releasing held items may run code that looks at the recorder.
  Configuration old;
  std::swap(old, Config());
}

void VORPdiEngineRecorder::Withdraw(const char* lateType) {
  if (lateType) Withdrawn().insert(lateType);
}

void VORPdiEngineRecorder::Restore(const char* lateType) {
  if (lateType) Withdrawn().erase(lateType);
}
