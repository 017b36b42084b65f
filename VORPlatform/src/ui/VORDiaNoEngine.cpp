#include "VORDiaNoEngine.h"

#include "VORFrmEditor.h"

VORDiaNoEngine::~VORDiaNoEngine() = default;

VORDiaNoEngine* VORDiaNoEngine::GetNoEngine() {
  VORFrmEditor* editor = VORFrmEditor::GetCurrentEditor();
  return editor ? editor->GetNoEngine() : nullptr;
}

HRESULT VORDiaNoEngine::Record(const VORUnicodeString& label,
                               const VORListPtrVORBaseUnknown& objects) {
  if (label.IsEmpty()) return E_INVALIDARG;
  if (_locks > 0) return S_FALSE;
  Transaction transaction;
  transaction.label = label;
  for (VORBaseUnknown* object : objects)
    if (object) transaction.objects.Append(VORBaseUnknown_var(object));
  _transactions.push_back(std::move(transaction));
  return S_OK;
}

const VORUnicodeString& VORDiaNoEngine::GetLabel(int position) const {
  static const VORUnicodeString none;
  if (position < 1 || position > GetSize()) return none;
  return _transactions[position - 1].label;
}

bool VORDiaNoEngine::Refers(const VORBaseUnknown* object) const {
  if (!object) return false;
  VORBaseUnknown* target = const_cast<VORBaseUnknown*>(object)->GetImpl();
  for (const Transaction& transaction : _transactions)
    for (const VORBaseUnknown_var& held : transaction.objects)
      if (held.get() == object || held->GetImpl() == target) return true;
  return false;
}

void VORDiaNoEngine::Empty() {
  std::vector<Transaction> dropped;
  dropped.swap(_transactions);
}

void VORDiaNoEngine::LockTransactions(int) {
  ++_locks;
}

HRESULT VORDiaNoEngine::UnlockTransactions() {
  if (_locks == 0) return E_FAIL;
  --_locks;
  return S_OK;
}
