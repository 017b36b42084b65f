// The host's state commands: interactive commands written as a state chart.
//
// A command has states; each state waits on its agents (a path-element agent
// that takes what the user picks, dialog agents that take a dialog's
// notifications). When an agent of the current state gets a value, the
// state's transitions are tried in the order they were added: the first
// whose condition holds (no condition: always) runs its action and leads to
// its target state, or ends the command when it has none. A state without
// agents tries its transitions as soon as it is entered. A command in repeat
// mode starts again at its initial state when it ends; otherwise it is done.
//
// Nothing blocks: the user's picks and answers are what a test or the tool
// hands over (VORStateCommands::Pick, a dialog's notifications), and the
// command moves on at once. The host keeps the running command alive from
// VORStateCommands::Start until it is done.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORSetOfObjects.h"
#include "VORUnicodeString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VORStateCommand;

// Base of agents. An agent has an output once it was given a value, until
// it is reset. Agents are reference-counted; a command hands them back with
// RequestDelayedDestruction, and the host destroys them after the current
// event (VORStateCommands::RunDelayedDestructions, also at platform unload).
class VOR_EXPORT VORAgent : public VORBaseUnknown {
public:
  explicit VORAgent(const VORString& name);
  ~VORAgent() override;
  const char* IsA() const override { return "VORAgent"; }

  const VORString& GetName() const { return _name; }
  bool IsOutputSet() const { return _output; }
  // Clears the output (and the value).
  virtual void InitializeAcquisition();
  // Drops the command's reference once the current event is over.
  void RequestDelayedDestruction();
  bool IsDestructionRequested() const { return _destructionRequested; }

protected:
  // Sets the output and lets the command that waits on the agent move on.
  void Valuate();

private:
  friend class VORStateCommand;
  friend class VORCommandState;
  VORString _name;
  bool _output = false;
  bool _destructionRequested = false;
  VORStateCommand* _command = nullptr;
};

// Takes one picked path whose leaf offers an interface (by name).
class VOR_EXPORT VORPathElementAgent : public VORAgent {
public:
  explicit VORPathElementAgent(const VORString& name) : VORAgent(name) {}
  const char* IsA() const override { return "VORPathElementAgent"; }

  // The interface the picked object must offer (its name, "VORIAProduct").
  void SetOrderedElementType(const char* interfaceName) { _elementType = interfaceName; }
  const std::string& GetElementType() const { return _elementType; }
  // Behaviour flags, kept as the host's (their meaning is the host's UI).
  void SetBehavior(std::uint64_t flags) { _behavior = flags; }
  std::uint64_t GetBehavior() const { return _behavior; }
  // A client of the current set of objects: an accepted pick is also added
  // to the current editor's selection.
  void AddCSOClient() { _csoClient = true; }
  bool IsCSOClient() const { return _csoClient; }

  // What a click gives: E_FAIL (nothing changes) for a null path or a leaf
  // without the element type; else the agent takes the path.
  HRESULT Pick(VORPathElement* path);
  // The picked path and its leaf (no reference added), or null.
  VORPathElement* GetValue() const { return _value.get(); }
  VORBaseUnknown* GetElementValue() const { return _value ? _value->GetLeaf() : nullptr; }
  void InitializeAcquisition() override;

private:
  std::string _elementType;
  std::uint64_t _behavior = 0;
  bool _csoClient = false;
  VORPathElement_var _value;
};

class VORDialogAgent;

// What sends notifications to dialog agents: dialogs, choosers.
class VOR_EXPORT VORDialogNotifier {
public:
  virtual ~VORDialogNotifier();
  // Sends a notification ("OK", "Cancel", ...) to the agents that accept it.
  void SendNotification(const std::string& notification);

private:
  friend class VORDialogAgent;
  struct Listener {
    VORDialogAgent* agent;
    std::string notification;
  };
  std::vector<Listener> _listeners;
};

// Takes one notification of a dialog.
class VOR_EXPORT VORDialogAgent : public VORAgent {
public:
  explicit VORDialogAgent(const VORString& name) : VORAgent(name) {}
  ~VORDialogAgent() override;
  const char* IsA() const override { return "VORDialogAgent"; }
  // The agent gets a value when notifier sends that notification.
  void AcceptOnNotify(VORDialogNotifier* notifier, const std::string& notification);
  // The last notification taken, or empty.
  const std::string& GetNotification() const { return _notification; }
  void InitializeAcquisition() override;

private:
  friend class VORDialogNotifier;
  void Notified(const std::string& notification);
  std::vector<VORDialogNotifier*> _notifiers;
  std::string _notification;
};

// One state of a command's chart.
class VOR_EXPORT VORCommandState {
public:
  const VORString& GetName() const { return _name; }
  // The state waits on this agent (the command takes a reference).
  void AddDialogAgent(VORAgent* agent);
  const std::vector<VORAgent*>& GetAgents() const { return _agents; }
  // Run when the state is entered and when it is left.
  void SetEnterAction(std::function<void()> action) { _onEnter = std::move(action); }
  void SetLeaveAction(std::function<void()> action) { _onLeave = std::move(action); }

private:
  friend class VORStateCommand;
  VORCommandState(VORStateCommand* command, const VORString& name)
      : _command(command), _name(name) {}
  VORStateCommand* _command;
  VORString _name;
  std::vector<VORAgent*> _agents;
  std::function<void()> _onEnter;
  std::function<void()> _onLeave;
};

using VORTransitionCondition = std::function<bool()>;
using VORTransitionAction = std::function<void()>;

// An interactive command written as a state chart.
class VOR_EXPORT VORStateCommand : public VORBaseUnknown {
public:
  VORStateCommand(const VORString& name, bool repeatMode = false);
  ~VORStateCommand() override;
  const char* IsA() const override { return "VORStateCommand"; }

  const VORString& GetName() const { return _name; }
  bool IsRepeatMode() const { return _repeat; }
  void SetRepeatMode(bool repeat) { _repeat = repeat; }

  // Builds the chart (BuildGraph) and enters the initial state.
  HRESULT Start();
  bool IsDone() const { return _done; }
  // The current state, or null before Start and once done.
  VORCommandState* GetCurrentState() const { return _current; }
  // The names of the states entered so far, and "(end)" for each end.
  const std::vector<std::string>& GetHistory() const { return _history; }
  // Ends the command at once (the host cancels it).
  void Cancel();

  // Agents of this command a user interaction can reach now.
  std::vector<VORAgent*> ActiveAgents() const;

  // A condition that holds once the agent has an output.
  static VORTransitionCondition IsOutputSetCondition(VORAgent* agent);

protected:
  // Builds the states and transitions. The first state made is the initial one.
  virtual void BuildGraph() = 0;
  // Called once when the command is done (not on a repeat).
  virtual void OnDone() {}

  VORCommandState* AddDialogState(const VORString& name);
  VORCommandState* GetInitialState() const { return _states.empty() ? nullptr : _states[0].get(); }
  // A transition from a state to another, or to the end of the command (to null).
  void AddTransition(VORCommandState* from, VORCommandState* to, VORTransitionCondition condition,
                     VORTransitionAction action = nullptr);

private:
  friend class VORAgent;
  friend class VORCommandState;
  struct Transition {
    VORCommandState* from;
    VORCommandState* to;
    VORTransitionCondition condition;
    VORTransitionAction action;
  };
  void Enter(VORCommandState* state);
  void Process();
  void End();

  VORString _name;
  bool _repeat;
  bool _started = false;
  bool _done = false;
  bool _processing = false;
  bool _again = false;
  VORCommandState* _current = nullptr;
  std::vector<std::unique_ptr<VORCommandState>> _states;
  std::vector<Transition> _transitions;
  std::vector<VORBaseUnknown_var> _agents; // every agent added to a state
  std::vector<std::string> _history;
};

using VORStateCommand_var = VORVar<VORStateCommand>;

// Makes a command object; the caller owns the first reference.
using VORCommandFactory = VORStateCommand* (*)();

// The host's side of state commands: factories by name, the running
// commands, the user's picks and the agents waiting for their destruction.
class VOR_EXPORT VORStateCommands {
public:
  static void RegisterFactory(const VORString& name, VORCommandFactory factory);
  static void UnregisterFactory(const VORString& name);
  static VORCommandFactory FindFactory(const VORString& name);

  // Makes the command of that name and starts it. The host holds it until it
  // is done (no reference for the caller). Null for an unknown name.
  static VORStateCommand* Start(const VORString& name);
  // Starts a command made by the caller (the host takes a reference).
  static HRESULT Start(VORStateCommand* command);
  // The last started command that is not done, or null.
  static VORStateCommand* GetRunningCommand();

  // A user's click on a path: the first path-element agent of the running
  // command's current state that takes it. E_FAIL when none does.
  static HRESULT Pick(VORPathElement* path);

  // Destroys the agents whose destruction was requested, and lets go of the
  // commands that are done.
  static void RunDelayedDestructions();
  static int PendingDestructions();
};
