#include "VORStateCommand.h"

#include "VORFrmEditor.h"
#include "VORLoadHooks.h"

#include <algorithm>
#include <map>

namespace {

struct Host {
  std::map<std::string, VORCommandFactory> factories;
  std::vector<VORStateCommand_var> running;
  std::vector<VORBaseUnknown_var> doomed; // agents waiting for their destruction
};

Host& TheHost() {
  static Host host;
  return host;
}

void Unload() {
  // Commands first: their end may hand agents over for destruction.
  std::vector<VORStateCommand_var> running;
  std::swap(running, TheHost().running);
  for (VORStateCommand_var& command : running)
    if (!command->IsDone()) command->Cancel();
  running.clear();
  VORStateCommands::RunDelayedDestructions();
  VORStateCommands::RunDelayedDestructions();
  TheHost().factories.clear();
}
// Before the editors and the session go.
VORPlatformHook hook(88, "state commands", nullptr, &Unload);

} // namespace

// ---- Agents --------------------------------------------------------------------

VORAgent::VORAgent(const VORString& name) : _name(name) {}

VORAgent::~VORAgent() = default;

void VORAgent::InitializeAcquisition() {
  _output = false;
}

void VORAgent::RequestDelayedDestruction() {
  if (_destructionRequested) return;
  _destructionRequested = true;
  TheHost().doomed.emplace_back(this);
}

void VORAgent::Valuate() {
  _output = true;
  if (_command) _command->Process();
}

HRESULT VORPathElementAgent::Pick(VORPathElement* path) {
  VORBaseUnknown* leaf = path ? path->GetLeaf() : nullptr;
  if (!leaf) return E_FAIL;
  if (!_elementType.empty()) {
    void* out = nullptr;
    if (FAILED(leaf->QueryInterface(_elementType.c_str(), &out)) || !out) return E_FAIL;
    leaf->Release();
  }
  _value = path;
  if (_csoClient)
    if (VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor())
      if (VORCSO* cso = editor->GetCSO()) cso->AddElement(path);
  Valuate();
  return S_OK;
}

void VORPathElementAgent::InitializeAcquisition() {
  VORAgent::InitializeAcquisition();
  _value = nullptr;
}

VORDialogNotifier::~VORDialogNotifier() {
  for (Listener& listener : _listeners)
    std::erase(listener.agent->_notifiers, this);
}

void VORDialogNotifier::SendNotification(const std::string& notification) {
  // A copy: an agent that gets a value may change what listens.
  std::vector<VORBaseUnknown_var> held;
  std::vector<VORDialogAgent*> agents;
  for (const Listener& listener : _listeners)
    if (listener.notification == notification) {
      held.emplace_back(listener.agent);
      agents.push_back(listener.agent);
    }
  for (VORDialogAgent* agent : agents)
    agent->Notified(notification);
}

VORDialogAgent::~VORDialogAgent() {
  for (VORDialogNotifier* notifier : _notifiers)
    std::erase_if(notifier->_listeners,
                  [this](const VORDialogNotifier::Listener& l) { return l.agent == this; });
}

void VORDialogAgent::AcceptOnNotify(VORDialogNotifier* notifier, const std::string& notification) {
  if (!notifier) return;
  notifier->_listeners.push_back({this, notification});
  if (std::find(_notifiers.begin(), _notifiers.end(), notifier) == _notifiers.end())
    _notifiers.push_back(notifier);
}

void VORDialogAgent::InitializeAcquisition() {
  VORAgent::InitializeAcquisition();
  _notification.clear();
}

void VORDialogAgent::Notified(const std::string& notification) {
  _notification = notification;
  Valuate();
}

// ---- States and commands ---------------------------------------------------------

void VORCommandState::AddDialogAgent(VORAgent* agent) {
  if (!agent) return;
  _agents.push_back(agent);
  agent->_command = _command;
  _command->_agents.emplace_back(agent);
}

VORStateCommand::VORStateCommand(const VORString& name, bool repeatMode)
    : _name(name), _repeat(repeatMode) {}

VORStateCommand::~VORStateCommand() {
  for (VORBaseUnknown_var& agent : _agents)
    static_cast<VORAgent*>(agent.get())->_command = nullptr;
}

HRESULT VORStateCommand::Start() {
  if (_started) return E_FAIL;
  _started = true;
  BuildGraph();
  if (!GetInitialState()) {
    _done = true;
    return E_FAIL;
  }
  Enter(GetInitialState());
  return S_OK;
}

void VORStateCommand::Cancel() {
  if (_done) return;
  if (_current && _current->_onLeave) _current->_onLeave();
  _current = nullptr;
  _done = true;
  OnDone();
}

std::vector<VORAgent*> VORStateCommand::ActiveAgents() const {
  return _current && !_done ? _current->_agents : std::vector<VORAgent*>();
}

VORTransitionCondition VORStateCommand::IsOutputSetCondition(VORAgent* agent) {
  return [agent] { return agent && agent->IsOutputSet(); };
}

VORCommandState* VORStateCommand::AddDialogState(const VORString& name) {
  _states.push_back(std::unique_ptr<VORCommandState>(new VORCommandState(this, name)));
  return _states.back().get();
}

void VORStateCommand::AddTransition(VORCommandState* from, VORCommandState* to,
                                    VORTransitionCondition condition, VORTransitionAction action) {
  _transitions.push_back({from, to, std::move(condition), std::move(action)});
}

void VORStateCommand::Enter(VORCommandState* state) {
  _current = state;
  _history.push_back(state->_name.str());
  if (state->_onEnter) state->_onEnter();
  if (state->_agents.empty()) Process();
}

void VORStateCommand::End() {
  _history.push_back("(end)");
  _current = nullptr;
  if (_repeat && GetInitialState()) {
    for (VORBaseUnknown_var& agent : _agents)
      static_cast<VORAgent*>(agent.get())->InitializeAcquisition();
    Enter(GetInitialState());
    return;
  }
  _done = true;
  OnDone();
}

void VORStateCommand::Process() {
  // A value given while a transition runs (a dialog answering as it opens)
  // is looked at once that transition is over.
  if (_processing) {
    _again = true;
    return;
  }
  VORStateCommand_var keep(this);
  _processing = true;
  do {
    _again = false;
    if (_done || !_current) break;
    for (const Transition& transition : _transitions) {
      if (transition.from != _current) continue;
      if (transition.condition && !transition.condition()) continue;
      if (transition.action) transition.action();
      if (_done) break; // the action cancelled the command
      if (_current->_onLeave) _current->_onLeave();
      if (transition.to)
        Enter(transition.to);
      else
        End(); // a state without agents entered there asks for another round
      break;
    }
  } while (_again);
  _processing = false;
}

// ---- Host --------------------------------------------------------------------------

void VORStateCommands::RegisterFactory(const VORString& name, VORCommandFactory factory) {
  if (factory) TheHost().factories[name.str()] = factory;
}

void VORStateCommands::UnregisterFactory(const VORString& name) {
  TheHost().factories.erase(name.str());
}

VORCommandFactory VORStateCommands::FindFactory(const VORString& name) {
  auto found = TheHost().factories.find(name.str());
  return found == TheHost().factories.end() ? nullptr : found->second;
}

VORStateCommand* VORStateCommands::Start(const VORString& name) {
  VORCommandFactory factory = FindFactory(name);
  if (!factory) return nullptr;
  // The factory's reference is ours to take over.
  VORStateCommand_var command = VORStateCommand_var::Adopt(factory());
  if (!command || FAILED(Start(command.get()))) return nullptr;
  return command.get();
}

HRESULT VORStateCommands::Start(VORStateCommand* command) {
  if (!command) return E_INVALIDARG;
  TheHost().running.emplace_back(command);
  return command->Start();
}

VORStateCommand* VORStateCommands::GetRunningCommand() {
  for (auto it = TheHost().running.rbegin(); it != TheHost().running.rend(); ++it)
    if (!(*it)->IsDone()) return it->get();
  return nullptr;
}

HRESULT VORStateCommands::Pick(VORPathElement* path) {
  VORStateCommand* command = GetRunningCommand();
  if (!command) return E_FAIL;
  VORStateCommand_var keep(command);
  for (VORAgent* agent : command->ActiveAgents())
    if (auto* pathAgent = dynamic_cast<VORPathElementAgent*>(agent))
      if (SUCCEEDED(pathAgent->Pick(path))) return S_OK;
  return E_FAIL;
}

void VORStateCommands::RunDelayedDestructions() {
  // What was handed over before this event ends now; commands let go of
  // now hand their agents over for the next one.
  std::vector<VORBaseUnknown_var> doomed;
  std::swap(doomed, TheHost().doomed);
  std::erase_if(TheHost().running, [](const VORStateCommand_var& c) { return c->IsDone(); });
}

int VORStateCommands::PendingDestructions() {
  return static_cast<int>(TheHost().doomed.size());
}
