// The host's document chooser and document locator.
//
// The chooser is the dialog in which the user picks documents (from the PDM
// or from disk). Nothing blocks: when the chooser is shown, it takes the
// next answer scripted with VORDocChooserScript (the files picked and OK, or
// Cancel) and sends its "OK" or "Cancel" notification; without a scripted
// answer it stays open, waiting. Each showing is recorded in the dialog
// record (kind "DocChooser", its name and title, and as text the files
// picked, one a line, or "(cancelled)").
#pragma once

#include "VORBaseUnknown.h"
#include "VORDialogs.h"
#include "VORDocId.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORStateCommand.h"
#include "VORUnicodeString.h"

#include <cstdint>
#include <vector>

class VOR_EXPORT VORIFmuDocChooser : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIFmuDocChooser)
  // The chooser's dialog (no reference added) and what sends its notifications.
  virtual VORDlgWindow* GetDialog() = 0;
  virtual VORDialogNotifier* GetNotifier() = 0;
  // The names of the notifications sent when the user presses OK or Cancel.
  static const char* GetOKNotification() { return "OK"; }
  static const char* GetCancelNotification() { return "Cancel"; }
  // The object (a command) the dialog belongs to; null: the parent window.
  virtual HRESULT SetFather(VORBaseUnknown* father) = 0;
  virtual HRESULT AddFilter(const VORUnicodeString& filter,
                            const VORUnicodeString& description) = 0;
  virtual HRESULT SetTitle(const VORUnicodeString& title) = 0;
  // 2 shows the chooser, 4 hides it.
  virtual HRESULT SetVisibility(int visibility) = 0;
  virtual int GetVisibility() = 0;
  // The documents picked at the last OK.
  virtual int GetNbSelectedDocuments() = 0;
  // Appends the identifiers picked; each carries one reference for the caller.
  virtual HRESULT GetSelectedDocIds(VORListPtrVORIDocId& identifiers) = 0;
};

using VORIFmuDocChooser_var = VORVar<VORIFmuDocChooser>;

// The answers the user gives to the next choosers, in order.
class VOR_EXPORT VORDocChooserScript {
public:
  // Picks these files (paths) and presses OK.
  static void PushPicks(const std::vector<VORUnicodeString>& paths);
  static void PushCancel();
  static int Pending();
  static void Clear();
};

// One document the locator found.
class VOR_EXPORT VORIDocDescriptor : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIDocDescriptor)
  // The descriptor's own identifier (no reference added).
  virtual VORIDocId* GetDocId() = 0;
};

using VORIDocDescriptor_var = VORVar<VORIDocDescriptor>;

// Finds the documents that identifiers designate.
class VOR_EXPORT VORDocLocatorManager {
public:
  // The session's locator manager; null without session.
  static VORDocLocatorManager* GetDocLocatorManager();

  // The descriptor of the document an identifier designates, as seen from a
  // context document: 0 and a new descriptor (one reference, for the
  // caller), or E_FAIL and null when the file is not there. When a loaded
  // document is the same document (same file name and UUID) kept in another
  // file, the descriptor carries that document's identifier. list, when
  // given, receives the identifiers looked at.
  HRESULT Retrieve(VORIDocId* identifier, VORIDocId* context, VORListPtrVORIDocId* list,
                   VORIDocDescriptor*& descriptor);
};

// Comparisons of document identifiers.
class VOR_EXPORT VORDocIdServices {
public:
  // 0 when both designate the same document (VORIDocId::IsSameDocId), else 1
  // (also when one is null).
  static int Compare(VORIDocId* first, VORIDocId* second);
};
