// The undo stack of an editor. Every recorded transaction keeps a reference on
// the objects it changed, so a stack that is not emptied keeps those objects,
// and their documents, alive after the document left the session.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <vector>

class VOR_EXPORT VORDiaNoEngine : public VORBaseUnknown {
public:
  VORDiaNoEngine() = default;
  VORDiaNoEngine(const VORDiaNoEngine&) = delete;
  VORDiaNoEngine& operator=(const VORDiaNoEngine&) = delete;
  ~VORDiaNoEngine() override;

  const char* IsA() const override { return "VORDiaNoEngine"; }

  // The undo stack of the current editor, or null without one.
  static VORDiaNoEngine* GetNoEngine();

  // Records one transaction that changed the objects (references taken).
  // S_FALSE and nothing recorded while transactions are locked; E_INVALIDARG
  // for an empty label.
  HRESULT Record(const VORUnicodeString& label, const VORListPtrVORBaseUnknown& objects);
  // Transactions that can be undone, newest last.
  int GetSize() const { return static_cast<int>(_transactions.size()); }
  const VORUnicodeString& GetLabel(int position) const;
  // True when a transaction refers to object (or an extension of it).
  bool Refers(const VORBaseUnknown* object) const;
  // Drops every transaction and the references they held.
  void Empty();

  // While locked, nothing is recorded. Locks nest: each LockTransactions needs
  // its UnlockTransactions. mode is kept for the host's signature.
  void LockTransactions(int mode = 0);
  // E_FAIL when transactions are not locked.
  HRESULT UnlockTransactions();
  bool AreTransactionsLocked() const { return _locks > 0; }

private:
  struct Transaction {
    VORUnicodeString label;
    VORListValVORBaseUnknown_var objects;
  };
  std::vector<Transaction> _transactions;
  int _locks = 0;
};
