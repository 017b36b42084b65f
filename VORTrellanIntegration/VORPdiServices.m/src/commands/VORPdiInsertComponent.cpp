/*
 * Inserts existing documents as components under a product chosen in the session, either through
 * an interactive command or through free functions that take paths or identifiers. The command
 * goes from picking the father to a file chooser and then to a part number check, with _fathers,
 * _chooser and _status carrying the results from step to step. Picked identifiers are first
 * resolved by the document locator; paths are first turned into identifiers. Both routes end in
 * VORPdiAddSelectedComponentsFromDocIds, which filters by type, obtains a product and adds it
 * under each father. That function takes over the references in its list, so a caller must not
 * release them afterwards.
 */
#include "VORPdiInsertComponent.h"

#include "VORApplicationFrame.h"
#include "VORDocEnvManager.h"
#include "VORDocument.h"
#include "VORFileMenuMethods.h"
#include "VORFmuServices.h"
#include "VORFrmEditor.h"
#include "VORPdiDlgService.h"
#include "VORPdiEditorServices.h"
#include "VORPdiEngineOperations.h"
#include "VORPdiReportWindowManager.h"
#include "VORPdiServicesLoad.h"
#include "VORPrdInsertion.h"
#include "VORProduct.h"
#include "VORReporter.h"

#include <iterator>

namespace {

// The file types that can be inserted, lower case: the host's own documents
// (parts, products, shapes, analyses, layouts, sessions, models,
// visualisation), neutral exchange formats and native formats of other CAD
// systems. docs/insert-component.md lists them too.
constexpr const char* kInsertableFileTypes[] = {
    // the host's own (8)
    "vorpart", "vorproduct", "vorshape", "voranalysis", "vorlayout", "vorsession", "model", "cgr",
    // neutral exchange formats (15)
    "step", "stp", "stpz", "igs", "iges", "stl", "3mf", "obj", "ply", "wrl", "vrml", "x3d", "jt",
    "vda", "ifc",
    // native formats of other CAD systems (18)
    "x_t", "x_b", "xmt_txt", "xmt_bin", "sat", "sab", "asat", "asab", "prt", "asm", "sldprt",
    "sldasm", "ipt", "iam", "par", "psm", "3dm", "neu"};
// 8 + 15 + 18 = 41: adding or removing a type stops the build until this number is changed too,
// which is the moment to update the group counts and the document named above.
static_assert(std::size(kInsertableFileTypes) == 41);

constexpr const char* kCatalog = "VORTrellanIntegration";

// Both error panels go through here, so they share panel name, flags and catalogue and differ only
// in their keys and fallback texts.
void ShowInsertError(const char* titleKey, const char* titleFallback, const char* textKey,
                     const char* textFallback) {
  VORPdiDisplayPanel("ErrorInsertComponent", 0xa100200, kCatalog, titleKey, titleFallback, textKey,
                     textFallback, nullptr, "", nullptr, 0);
}

// Raised once for each document whose type is not in the table, before a father is looked at.
void ShowTypeRefused() {
  ShowInsertError("InsertComponentError.Title", "Insert Component", "InsertComponentError.Text",
                  "The document is not valid for the \"Insert Component...\" command.\nYou "
                  "cannot apply the \"Insert Component...\" command to the selected component.");
}

// Raised for each pair of document and father that fails, so one document failing under two
// fathers shows it twice.
void ShowConflict() {
  ShowInsertError("InsertComponentConflict.Title", "Insert Component",
                  "InsertComponentConflict.Text",
                  "The command has failed to insert at least one document.");
}

// Places product under father through the father's automation collection,
// in the host's error frame: a host error counts as no component.
HRESULT AddUnder(const VORIAProducts_var& products, VORIProduct* product,
                 VORIAProduct_var& component) {
  // Cleared first so that the caller finds null, not an earlier component, when the test below
  // returns early.
  component = nullptr;
  VORIAProduct_var automation(product);
  if (!products || !automation) return E_FAIL;
  try {
    return products->AddComponent(automation.get(), component);
  } catch (const VORHostError&) {
    // The call may have set the component before it threw, so it is cleared again to keep failure
    // and null together.
    component = nullptr;
    return E_FAIL;
  }
}

VORStateCommand* CreateCommand() {
  return fctCreateVORPdiInsertComponent();
}

void RegisterFactory() {
  VORStateCommands::RegisterFactory("VORPdiInsertComponent", &CreateCommand);
}
void UnregisterFactory() {
  VORStateCommands::UnregisterFactory("VORPdiInsertComponent");
}
// The factory functions are handed to the services hook as a pair; whatever the first registers,
// the second must remove under the same name.
VORPdiServicesHook hook(12, "insert component command", &RegisterFactory, &UnregisterFactory);

} // namespace

// ---- The command -------------------------------------------------------------------

VORPdiInsertComponent::VORPdiInsertComponent()
    : VORStateCommand("VORPdiInsertComponent", false),
      _selectionAgent(new VORPathElementAgent("SelDBItem")),
      _okAgent(new VORDialogAgent("OKChooser")), _cancelAgent(new VORDialogAgent("CancelChooser")) {
  // The agent asks for the automation interface, while CheckFather and OpenChooser read the picked
  // element as a VORIProduct.
  _selectionAgent->SetOrderedElementType("VORIAProduct");
  _selectionAgent->SetBehavior(0x800800);
  _selectionAgent->AddCSOClient();
}

// The agents are asked for a delayed destruction instead of being deleted on the spot, while the
// references to the chooser and the fathers are dropped at once.
VORPdiInsertComponent::~VORPdiInsertComponent() {
  _selectionAgent->RequestDelayedDestruction();
  _okAgent->RequestDelayedDestruction();
  _cancelAgent->RequestDelayedDestruction();
  _chooser = nullptr;
  _fathers.RemoveAll();
}

// A valid father leads to the chooser, OK leads to the insertion and then the part number check,
// and Cancel leaves without inserting. Transitions with a null target lead out of the graph.
void VORPdiInsertComponent::BuildGraph() {
  VORCommandState* select = AddDialogState("SelectComponents");
  select->AddDialogAgent(_selectionAgent.get());
  VORCommandState* choose = AddDialogState("SelectComponentsTobeInserted");
  choose->AddDialogAgent(_okAgent.get());
  choose->AddDialogAgent(_cancelAgent.get());
  // The chooser is shown and hidden with the state. Both actions test _chooser because OpenChooser
  // leaves it null when there is no frame or the creation fails.
  choose->SetEnterAction([this] {
    if (_chooser) _chooser->SetVisibility(2);
  });
  choose->SetLeaveAction([this] {
    if (_chooser) _chooser->SetVisibility(4);
  });
  VORCommandState* check = AddDialogState("CheckPartNumber");

  AddTransition(
      select, choose, [this] { return CheckFather(); }, [this] { OpenChooser(); });
  // Fallback for a father that CheckFather refused: it has set _status to -1, which ShowWarnings
  // turns into the insert warning.
  AddTransition(select, nullptr, nullptr, [this] { ShowWarnings(); });
  AddTransition(choose, check, IsOutputSetCondition(_okAgent.get()),
                [this] { InsertPickedDocuments(); });
  AddTransition(choose, nullptr, IsOutputSetCondition(_cancelAgent.get()));
  // CheckPartNumber returns true only on a conflict and has then set _status to 1 for
  // ShowWarnings. The unconditional transition after it is the silent way out.
  AddTransition(
      check, nullptr, [this] { return CheckPartNumber(); }, [this] { ShowWarnings(); });
  AddTransition(check, nullptr, nullptr);
}

// OpenChooser creates a chooser only while _chooser is null, so dropping it here makes a later run
// start with a new one.
void VORPdiInsertComponent::OnDone() {
  _chooser = nullptr;
}

// Accepts a father that is active, does not come from a part and has a reference product; a
// failing call or a missing interface counts as a refusal.
bool VORPdiInsertComponent::CheckFather() {
  // Reset before the tests so that a warning left by an earlier pick is not shown again.
  _status = 0;
  VORIProduct_var product(_selectionAgent->GetElementValue());
  bool accepted = false;
  if (product) {
    VORIPrdGhost_var ghost(product);
    int active = 0;
    VORIProduct_var reference;
    accepted = ghost && SUCCEEDED(ghost->IsActive(active)) && active &&
               !VORPrdIsAProductFromVORPart(product.get()) &&
               SUCCEEDED(product->GetReferenceProduct(reference)) && reference;
  }
  if (accepted) return true;
  // Clears the refused pick from the agent, so that it cannot pass for a new selection.
  _selectionAgent->InitializeAcquisition();
  if (_status == 0) _status = -1;
  return false;
}

// Records the father for the insertion, then creates the chooser if there is none yet. The father
// has already passed CheckFather, the condition of the same transition.
void VORPdiInsertComponent::OpenChooser() {
  VORIProduct_var father(_selectionAgent->GetElementValue());
  if (father) _fathers.Append(VORBaseUnknown_var(father));
  if (_fathers.Size() > 0 && !_chooser) {
    VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
    VORIFmuDocChooser* chooser = nullptr;
    if (frame &&
        SUCCEEDED(VORFileMenuMethods::CreateDocChooser(frame->GetMainWindow(), "Insert_Component",
                                                       0, 0x3001200, nullptr, chooser)) &&
        chooser) {
      // Adopt takes over the reference handed out by CreateDocChooser, so no separate release is
      // needed.
      _chooser = VORIFmuDocChooser_var::Adopt(chooser);
      _chooser->SetFather(this);
      // These links turn the chooser's notifications into output of the two agents, which is what
      // the transitions out of the chooser state wait for.
      _okAgent->AcceptOnNotify(_chooser->GetNotifier(), VORIFmuDocChooser::GetOKNotification());
      _cancelAgent->AcceptOnNotify(_chooser->GetNotifier(),
                                   VORIFmuDocChooser::GetCancelNotification());
      // Every file can be picked here; unsuitable types are refused later by
      // VORPdiIsInsertableFileType.
      _chooser->AddFilter("*.*", "All files(*.*)");
      // The English text is set beforehand and stands if the catalogue lookup leaves it unchanged.
      VORUnicodeString title = "Insert Component";
      GetMessageInCatalog("VORPdiHeaderWithDocType", "VORPdiInsertComponent.Title", nullptr, title);
      _chooser->SetTitle(title);
    }
  }
  // Resets both agents so that an earlier OK or Cancel cannot satisfy a transition as soon as the
  // state is entered.
  _okAgent->InitializeAcquisition();
  _cancelAgent->InitializeAcquisition();
}

// Each non-null identifier returned by the chooser is either released here or moved to kept, whose
// references the insertion takes over. A new exit from this method has to respect that split.
void VORPdiInsertComponent::InsertPickedDocuments() {
  if (!_chooser || _chooser->GetNbSelectedDocuments() <= 0) return;
  VORListPtrVORIDocId picked;
  _chooser->GetSelectedDocIds(picked);
  VORListPtrVORIDocId kept;
  VORIDBItemInt_var current;
  // The current document supplies the context in which the locator resolves the picked
  // identifiers.
  VORPdiGetCurrentDocAsItem(current);
  VORDocument* document = current ? current->GetDocument() : nullptr;
  VORIDocId* context = document ? document->GetDocId() : nullptr;
  VORDocLocatorManager* locator = VORDocLocatorManager::GetDocLocatorManager();
  if (!context || !locator) {
    // Without a context or a locator nothing can be resolved, so the references are given back
    // before leaving.
    for (VORIDocId* identifier : picked)
      if (identifier) identifier->Release();
    return;
  }
  for (VORIDocId* identifier : picked) {
    if (!identifier) continue;
    VORIDocDescriptor* found = nullptr;
    if (FAILED(locator->Retrieve(identifier, context, nullptr, found)) || !found) {
      identifier->Release(); // cannot be found: dropped
      continue;
    }
    VORIDocDescriptor_var descriptor = VORIDocDescriptor_var::Adopt(found);
    VORIDocId* own = descriptor->GetDocId();
    // A non-zero result means that the descriptor found carries another identifier than the picked
    // one. The document is then reported with both texts and left out, while the loop goes on with
    // the others.
    if (VORDocIdServices::Compare(own, identifier) != 0) {
      // The document is there already under another identity.
      VORUnicodeString pickedText, ownText;
      identifier->GetIdentifier(pickedText);
      if (own) own->GetIdentifier(ownText);
      VORError_var error(new VORError(344880, "ProductERR_344880", "VORProductErrorCatalog"));
      error->SetErrorType(3);
      error->SetNLSParameter(1, pickedText); // the diagnostic
      error->SetNLSParameter(2, ownText);    // the advice
      VORPrdPrivateServices::ReportError(error.get(), nullptr);
      identifier->Release();
      continue;
    }
    kept.Append(identifier);
  }
  // Stands outside the test on kept, so it also runs when every picked document was dropped with
  // an error.
  DisplayReporter("");
  if (kept.Size() > 0) {
    // The result is not needed here, because the function shows a panel itself for each failure.
    // The undo stack is emptied afterwards in either case.
    VORPdiAddSelectedComponentsFromDocIds(kept, _fathers, nullptr);
    VORPdiEmptyUndo();
  }
}

// Looks for a conflict from the root product of the current editor's document. Returns true only
// for a conflict that was actually found.
bool VORPdiInsertComponent::CheckPartNumber() {
  VORIProduct_var root;
  if (VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor())
    root = PrdGiveDocRootProduct(editor->GetDocument());
  // Without a root from the editor, the document holding the reference of the picked product
  // supplies it.
  if (!root) {
    VORIProduct_var picked(_selectionAgent->GetElementValue());
    VORIProduct_var reference;
    if (picked && SUCCEEDED(picked->GetReferenceProduct(reference)) && reference)
      if (VORILinkableObject_var linkable = VORILinkableObject_var(reference))
        root = PrdGiveDocRootProduct(linkable->GetDocument());
  }
  VORINameServerAccess_var access(root);
  VORIPartNumberServer_var server;
  int conflict = 0;
  // A missing interface or a failed check counts as no conflict, so the command then ends without
  // a warning.
  if (!access || FAILED(access->GetPartNumberServer(server)) || !server ||
      FAILED(server->Check(conflict)) || !conflict)
    return false;
  _status = 1;
  return true;
}

// A _status of 1 stands for a part number conflict and -1 for a refused father; with 0 nothing is
// shown.
void VORPdiInsertComponent::ShowWarnings() {
  if (_status == 1)
    VORPdiDisplayPanel("InsertComponentNotifyDlg", 0x100000, kCatalog,
                       "InsertPNConfictWarning.Title", "Warning on Insert Component",
                       "InsertPNConfictWarning.Text", "Part Number Conflict detected", nullptr, "",
                       nullptr, 0);
  else if (_status == -1)
    VORPdiDisplayPanel("InsertWarning", 0x10000200, kCatalog, "InsertWarning.Title",
                       "Warning on Insert", "InsertWarning.Text", "Warning on Insert", nullptr, "",
                       nullptr, 0);
}

VORStateCommand* fctCreateVORPdiInsertComponent() {
  auto* command = new VORPdiInsertComponent;
  // The returned command carries a reference added for the caller.
  command->AddRef();
  return command;
}

// ---- Free functions --------------------------------------------------------------------

HRESULT VORPdiAddSelectedComponents(VORListValVORUnicodeString paths,
                                    const VORListValVORBaseUnknown_var& fathers,
                                    VORListValVORBaseUnknown_var* newComponents) {
  // All or nothing as far as identifiers go: one path without an identifier stops the whole
  // insertion. The loop still visits every path, and the last failure is the one returned.
  if (paths.Size() == 0) return S_OK;
  VORIDocEnvironment_var environment = VORDocEnvManager::GetEnvironment("Fenwick");
  if (!environment) return E_FAIL;
  VORListPtrVORIDocId identifiers;
  HRESULT failure = S_OK;
  for (const VORUnicodeString& path : paths) {
    VORIDocId* identifier = nullptr;
    HRESULT hr = environment->CreateDocId(path, GetFileExtensionName(path), identifier);
    // A call that succeeds but yields no identifier is treated as E_FAIL, so the list holds no
    // null entries.
    if (SUCCEEDED(hr) && identifier)
      identifiers.Append(identifier);
    else
      failure = FAILED(hr) ? hr : E_FAIL;
  }
  if (FAILED(failure)) {
    // Nothing is inserted when a path gave no identifier.
    for (VORIDocId* identifier : identifiers)
      identifier->Release();
    return failure;
  }
  // From here on the references belong to the called function, which releases each one after use.
  return VORPdiAddSelectedComponentsFromDocIds(identifiers, fathers, newComponents);
}

// Tries every document under every father and goes on after a failure. For example, with one
// father and the types stp, txt and jt, txt is refused, the other two are still attempted, and the
// result is E_FAIL even if both succeed. New components are appended to newComponents, which is
// not cleared first and may be null.
HRESULT VORPdiAddSelectedComponentsFromDocIds(const VORListPtrVORIDocId& identifiers,
                                              const VORListValVORBaseUnknown_var& fathers,
                                              VORListValVORBaseUnknown_var* newComponents) {
  if (identifiers.Size() == 0) return S_OK;
  bool dialogShown = false;
  HRESULT last = S_OK;
  for (VORIDocId* identifier : identifiers) {
    if (!identifier) continue;
    VORIDocId_var held = VORIDocId_var::Adopt(identifier); // released after use
    VORUnicodeString type;
    identifier->GetType(type);
    if (!VORPdiIsInsertableFileType(type)) {
      ShowTypeRefused();
      dialogShown = true;
      continue;
    }
    for (const VORBaseUnknown_var& unknown : fathers) {
      VORIProduct_var father(unknown);
      VORIAProduct_var automation(father);
      VORIAProducts_var products;
      // The result is not tested, because AddUnder answers a null collection with E_FAIL.
      if (automation) automation->get_Products(products);
      VORISpecObject_var spec(father);
      VORIContainer_var container(spec);
      VORIProduct_var product;
      last = ExtractProductFromDocId(identifier, type, container.get(), father.get(), product);
      // When no product can be extracted from the document, a local reference linked to it is
      // created instead and placed the same way.
      if (FAILED(last) || !product)
        last = VORPrdServices::CreateLocalRefLinkedToDocId(identifier, father.get(), product);
      VORIAProduct_var component;
      if (SUCCEEDED(last) && product) last = AddUnder(products, product.get(), component);
      // Gives up on this father only; the same document is still tried under the next one.
      if (FAILED(last) || !component) {
        ShowConflict();
        dialogShown = true;
        continue;
      }
      if (newComponents) newComponents->Append(VORBaseUnknown_var(component));
    }
  }
  // A later success overwrites last, so dialogShown is what keeps an earlier failure visible to
  // the caller.
  return dialogShown ? E_FAIL : last;
}

const VORListValVORUnicodeString& VORPdiInsertComponentFileTypes() {
  // Built on the first call and kept, so the returned reference stays valid for later use.
  static const VORListValVORUnicodeString types = [] {
    VORListValVORUnicodeString list;
    for (const char* type : kInsertableFileTypes)
      list.Append(type);
    return list;
  }();
  return types;
}

// Only the incoming type is lowered, so entries in the table must be lower case. "STEP" is
// accepted through "step"; the whole text has to match, so "stepx" is refused.
bool VORPdiIsInsertableFileType(const VORUnicodeString& type) {
  VORUnicodeString lower = type.ToLower();
  for (const char* accepted : kInsertableFileTypes)
    if (lower == accepted) return true;
  return false;
}
