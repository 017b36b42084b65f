#include "VORDialogs.h"

#include "VORLoadHooks.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

namespace {

struct DialogState {
  std::vector<VORDialogRecord> recorded;
  // Every notification alive: the host owns its windows and destroys what is
  // left at unload.
  std::vector<VORDlgNotify*> alive;
  std::deque<int> queued;
  std::unordered_map<std::string, int> byName;
  bool hasDefault = false;
  int defaultAnswer = 0;
};

DialogState& State() {
  static DialogState state;
  return state;
}

int DefaultButton(std::uint64_t style) {
  if (style & (VORDlgNfyYesNo | VORDlgNfyYesNoCancel)) return VORDlgNfyAnswerYes;
  if (style & VORDlgNfyAbortRetryIgnore) return VORDlgNfyAnswerAbort;
  return VORDlgNfyAnswerOK;
}

void Unload();
VORPlatformHook hook(60, "dialogs", nullptr, &Unload);

} // namespace

VORDlgNotify::VORDlgNotify(VORDlgWindow* parent, const VORString& name, std::uint64_t style)
    : VORDlgWindow(parent, name), _style(style) {
  State().alive.push_back(this);
}

VORDlgNotify::~VORDlgNotify() {
  std::erase(State().alive, this);
}

int VORDlgNotify::DisplayBlocked(const VORUnicodeString& text, const VORUnicodeString& title) {
  VORDialogRecord record;
  record.kind = "Notify";
  record.name = GetName();
  if (GetParent()) record.parentName = GetParent()->GetName();
  record.style = _style;
  record.title = title;
  record.text = text;
  record.answer = VORDialogAnswers::Next(GetName(), _style);
  VORDialogs::Record(record);
  return record.answer;
}

void VORDlgNotify::RequestDelayedDestruction() {
  _destructionRequested = true;
}

void VORDialogAnswers::Push(int answer) {
  State().queued.push_back(answer);
}

void VORDialogAnswers::SetForName(const VORString& dialogName, int answer) {
  State().byName[dialogName.str()] = answer;
}

void VORDialogAnswers::SetDefault(int answer) {
  State().hasDefault = true;
  State().defaultAnswer = answer;
}

void VORDialogAnswers::Clear() {
  DialogState& state = State();
  state.queued.clear();
  state.byName.clear();
  state.hasDefault = false;
  state.defaultAnswer = 0;
}

int VORDialogAnswers::Next(const VORString& dialogName, std::uint64_t style) {
  DialogState& state = State();
  if (!state.queued.empty()) {
    int answer = state.queued.front();
    state.queued.pop_front();
    return answer;
  }
  auto named = state.byName.find(dialogName.str());
  if (named != state.byName.end()) return named->second;
  if (state.hasDefault) return state.defaultAnswer;
  return DefaultButton(style);
}

const std::vector<VORDialogRecord>& VORDialogs::Recorded() {
  return State().recorded;
}

void VORDialogs::Record(const VORDialogRecord& record) {
  State().recorded.push_back(record);
}

void VORDialogs::ClearRecorded() {
  State().recorded.clear();
}

void VORDialogs::RunDelayedDestructions() {
  std::vector<VORDlgNotify*> doomed;
  for (VORDlgNotify* dialog : State().alive)
    if (dialog->_destructionRequested) doomed.push_back(dialog);
  for (VORDlgNotify* dialog : doomed)
    delete dialog;
}

int VORDialogs::PendingDestructions() {
  return static_cast<int>(std::count_if(State().alive.begin(), State().alive.end(),
                                        [](VORDlgNotify* d) { return d->_destructionRequested; }));
}

namespace {
void Unload() {
  // Whatever is left belongs to the host, which closes it with the session.
  for (VORDlgNotify* dialog : State().alive)
    dialog->RequestDelayedDestruction();
  VORDialogs::RunDelayedDestructions();
  State().recorded.clear();
  VORDialogAnswers::Clear();
}
} // namespace
