#include "VORFmuReporterDialogBox.h"

#include "VORDocument.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

namespace {

const char* TypeName(int type) {
  switch (type) {
  case VORError::Critical:
    return "Critical";
  case VORError::Warning:
    return "Warning";
  case VORError::Information:
    return "Information";
  default:
    return "Error";
  }
}

// The file a reporter entry is about: a document, or the document of an
// object that lives in one.
VORUnicodeString ConcernedFile(VORBaseUnknown* object) {
  if (!object) return {};
  VORDocument* document = dynamic_cast<VORDocument*>(object->GetImpl());
  if (!document)
    if (VORILinkableObject_var linkable{object}) document = linkable->GetDocument();
  return document ? VORGetFileName(document->DisplayName()) : VORUnicodeString();
}

} // namespace

VORFmuReporterDialogBox::VORFmuReporterDialogBox(VORDlgWindow* parent, const VORString& name,
                                                 const VORIReporter_var& reporter, VORDocument*,
                                                 std::uint64_t style)
    : VORDlgWindow(parent, name), _reporter(reporter), _style(style), _title(DefaultTitle()) {}

void VORFmuReporterDialogBox::SetVisibility(int visibility) {
  if (visibility != 2) return;
  VORIReporter_var reporter = _reporter ? _reporter : VORReporterServices::GetSessionReporter();
  VORDialogRecord record;
  record.kind = "Reporter";
  record.name = GetName();
  if (GetParent()) record.parentName = GetParent()->GetName();
  record.style = _style;
  record.title = _title;
  record.text = FormatMessages(reporter.get());
  VORDialogs::Record(record);
}

std::vector<VORUnicodeString> VORFmuReporterDialogBox::MessageLines(VORIReporter* reporter) {
  std::vector<VORUnicodeString> lines;
  VORListValVORBaseUnknown_var infos;
  if (!reporter || FAILED(reporter->GetInfoList(infos))) return lines;
  for (const VORBaseUnknown_var& unknown : infos) {
    VORIReporterInfo_var info(unknown);
    if (!info || !info->GetError()) continue;
    VORError* error = info->GetError();
    VORUnicodeString line = TypeName(error->GetInformationOnErrorType());
    line += ": ";
    VORUnicodeString file = ConcernedFile(info->GetObject());
    if (!file.IsEmpty()) line += file + ": ";
    line += error->GetNLSMessage();
    lines.push_back(std::move(line));
  }
  return lines;
}

VORUnicodeString VORFmuReporterDialogBox::FormatMessages(VORIReporter* reporter) {
  std::string text;
  for (const VORUnicodeString& line : MessageLines(reporter)) {
    for (char c : line.str()) {
      if (c == '\n')
        text += "\\n";
      else if (c == '\r')
        text += "\\r";
      else
        text += c;
    }
    text += '\n';
  }
  return VORUnicodeString(std::move(text));
}
