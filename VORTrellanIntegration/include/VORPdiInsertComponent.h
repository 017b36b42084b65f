// The insert-component command: the user picks a father product in the
// product tree, documents in the document chooser, and each picked document
// becomes a new component of each father. The insertion is also offered as
// two free functions, usable without the dialog.
#pragma once

#include "VORBaseUnknown.h"
#include "VORDocChooser.h"
#include "VORDocId.h"
#include "VORExport.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORStateCommand.h"
#include "VORUnicodeString.h"

// The command (a state command named "VORPdiInsertComponent"; its factory is
// registered under that name while the library is loaded). Its chart:
//
//   SelectComponents (the selection agent "SelDBItem" takes a product)
//     -> SelectComponentsTobeInserted  when the father is accepted; opens the chooser
//     -> end, with the warnings       otherwise
//   SelectComponentsTobeInserted (the chooser shown; agents "OKChooser", "CancelChooser")
//     -> CheckPartNumber               on OK: inserts the picked documents
//     -> end                           on Cancel
//   CheckPartNumber
//     -> end, with the warnings       when the root product has a part-number conflict
//     -> end                           otherwise
//
// A father is accepted when it is an active instance, does not place a part
// document and has a reference product. Status: 0 normal, -1 a father was
// refused ("InsertWarning"), 1 a part-number conflict was found
// ("InsertComponentNotifyDlg").
class VOR_EXPORT VORPdiInsertComponent : public VORStateCommand {
public:
  VORPdiInsertComponent();
  // Hands its three agents over for delayed destruction, releases the
  // chooser and empties the fathers.
  ~VORPdiInsertComponent() override;
  const char* IsA() const override { return "VORPdiInsertComponent"; }

  static const char* GetResourceFileName() { return "VORPdiInsertComponent"; }

  int GetStatus() const { return _status; }
  // The fathers selected so far (VORIProduct handles).
  const VORListValVORBaseUnknown_var& GetFathers() const { return _fathers; }
  VORIFmuDocChooser* GetChooser() const { return _chooser.get(); }

protected:
  void BuildGraph() override;
  void OnDone() override;

private:
  bool CheckFather();
  void OpenChooser();
  void InsertPickedDocuments();
  bool CheckPartNumber();
  void ShowWarnings();

  VORVar<VORPathElementAgent> _selectionAgent;
  VORVar<VORDialogAgent> _okAgent;
  VORVar<VORDialogAgent> _cancelAgent;
  VORIFmuDocChooser_var _chooser;
  VORListValVORBaseUnknown_var _fathers;
  int _status = 0;
};

// A new command object; the caller owns its first reference.
VOR_EXPORT VORStateCommand* fctCreateVORPdiInsertComponent();

// Inserts the documents at paths (identifiers of the "Fenwick" environment)
// under each father (VORIProduct handles). 0 for no path; E_FAIL without
// that environment; when an identifier cannot be made for a path, nothing is
// inserted and the answer is that failure; else as the function below.
VOR_EXPORT HRESULT VORPdiAddSelectedComponents(VORListValVORUnicodeString paths,
                                               const VORListValVORBaseUnknown_var& fathers,
                                               VORListValVORBaseUnknown_var* newComponents);

// Inserts each document under each father, in order, and appends the new
// instances (VORIAProduct handles) to newComponents when given. It takes over
// one reference of each identifier of the list (and releases it). A document
// of a type not accepted shows "ErrorInsertComponent" with the
// "InsertComponentError" texts; a document that cannot be placed under a
// father shows it with the "InsertComponentConflict" texts; both go on with
// the next one. E_FAIL when a dialog was shown, else the code of the last
// host call (0 on full success).
VOR_EXPORT HRESULT VORPdiAddSelectedComponentsFromDocIds(
    const VORListPtrVORIDocId& identifiers, const VORListValVORBaseUnknown_var& fathers,
    VORListValVORBaseUnknown_var* newComponents);

// The file types (lower-case extensions) that can be inserted: the host's
// own document types and the neutral and native CAD formats (41 entries).
VOR_EXPORT const VORListValVORUnicodeString& VORPdiInsertComponentFileTypes();
// True when type, in lower case, is one of them.
VOR_EXPORT bool VORPdiIsInsertableFileType(const VORUnicodeString& type);
