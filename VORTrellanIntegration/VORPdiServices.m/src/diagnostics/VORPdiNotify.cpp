/*
 * Shows notification dialogs whose title and text come from a message catalog, under the entries
 * key.Title and key.Text. The DisplayNotify overloads that take parameters build the message here,
 * and one of them can hand it back without showing it. The short overload goes through
 * VORPdiDisplayPanel, which also asks VORPdiUseUI first. A missing entry gives a visible
 * placeholder instead of an empty dialog.
 */
#include "VORPdiDlgService.h"

#include "VORApplicationFrame.h"
#include "VORMsgCatalog.h"
#include "VORPdiEngineOperations.h"

namespace {

VORString DialogName(const VORString& suffix) {
  return VORString("VORPdiNotifyDialog") + suffix;
}

VORUnicodeString TitleFallback(const VORString& key) {
  return VORUnicodeString("<") + key.ToUnicode() + ".Title>";
}

// Names both the key and the catalog, so that the missing entry can be found from the dialog
// itself: key "A" in catalog "B" gives "<A.Text>" and, on the next line, "ERROR: not found in
// B.VORNls".
VORUnicodeString TextFallback(const VORString& key, const VORString& catalog) {
  return VORUnicodeString("<") + key.ToUnicode() + ".Text> \n ERROR: not found in " +
         catalog.ToUnicode() + ".VORNls";
}

} // namespace

HRESULT GetMessageInCatalog(const VORString& catalog, const VORString& key,
                            VORUnicodeString* parameters, VORUnicodeString& message,
                            int nbParameters) {
  VORMsgCatalog reader;
  if (FAILED(reader.LoadMsgCatalog(catalog))) return E_FAIL;
  VORMsg found = reader.GetCatalogMsg(key);
  if (found.IsEmpty()) return E_FAIL;
  // A negative nbParameters means as many as the message itself declares. Without a parameters
  // array the count is 0 whatever was asked for, so nothing is read through the null pointer.
  int count = parameters ? (nbParameters < 0 ? found.GetParameterCount() : nbParameters) : 0;
  found.BuildMessage(message, parameters, count);
  return S_OK;
}

int VORPdiDlgService::DisplayNotify(const VORString& key, VORUnicodeString* parameters,
                                    std::uint64_t style, const VORString& catalog, const int& show,
                                    VORUnicodeString& text, VORString suffix, int nbParameters) {
  VORString name = DialogName(suffix);
  VORUnicodeString message;
  if (FAILED(GetMessageInCatalog(catalog, key + ".Text", parameters, message, nbParameters)))
    message = TextFallback(key, catalog);
  VORUnicodeString title =
      VORMsgCatalog::BuildMessage(catalog, key + ".Title", nullptr, 0, TitleFallback(key));

  // Stays -1 when no dialog is shown, because show is 0 or there is no frame. The caller still
  // gets the message through text.
  int result = -1;
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  if (show && frame) {
    auto* dialog = new VORDlgNotify(frame->GetMainWindow(), name, style);
    result = dialog->DisplayBlocked(message, title);
    // The result is fetched first, since the dialog must not be used once its destruction has been
    // requested.
    dialog->RequestDelayedDestruction();
  }
  text = message;
  return result;
}

int VORPdiDlgService::DisplayNotify(const VORString& key, VORUnicodeString* parameters,
                                    std::uint64_t style, const VORString& catalog, VORString suffix,
                                    int nbParameters) {
  VORUnicodeString text;
  return DisplayNotify(key, parameters, style, catalog, 1, text, std::move(suffix), nbParameters);
}

int VORPdiDlgService::DisplayNotify(const VORString& key, std::uint64_t style,
                                    const VORString& catalog, VORString suffix) {
  return VORPdiDisplayPanel(DialogName(suffix), style, catalog, key + ".Title", TitleFallback(key),
                            key + ".Text", TextFallback(key, catalog), nullptr, "", nullptr, 0);
}

int VORPdiDisplayPanel(const VORString& dialogName, std::uint64_t style, const VORString& catalog,
                       const VORString& titleKey, const VORUnicodeString& titleFallback,
                       const VORString& textKey, const VORUnicodeString& textFallback,
                       VORDlgWindow* parent, const VORUnicodeString& extraText,
                       VORUnicodeString* parameters, int nbParameters) {
  VORApplicationFrame* frame = VORApplicationFrame::GetFrame();
  // With no frame or with the UI off the answer is 1, not the -1 that DisplayNotify gives, and the
  // catalog is not read.
  if (!frame || VORPdiUseUI() == 0) return 1;
  if (!parent) parent = frame->GetMainWindow();
  auto* dialog = new VORDlgNotify(parent, dialogName, style);
  VORUnicodeString title =
      VORMsgCatalog::BuildMessage(catalog, titleKey, parameters, nbParameters, titleFallback);
  VORUnicodeString text =
      VORMsgCatalog::BuildMessage(catalog, textKey, parameters, nbParameters, textFallback);
  // Joined on after the parameters have been filled in, so extraText takes no part in that step.
  if (!extraText.IsEmpty()) text += extraText;
  int result = dialog->DisplayBlocked(text, title);
  dialog->RequestDelayedDestruction();
  return result;
}
