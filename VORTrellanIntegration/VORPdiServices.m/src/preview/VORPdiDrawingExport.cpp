// Drawing exports to CGM and PDF through the host's printing framework.
#include "VORPdiPreviewServices.h"

#include "VORDrawing.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiEnvVariableServices.h"
#include "VORPdiPreviewSwitches.h"
#include "VORPdiReportWindowManager.h"
#include "VORPrinting.h"
#include "VORPublishSettings.h"
#include "VORSystemServices.h"

#include <initializer_list>
#include <map>
#include <set>

namespace {

constexpr int kPublishingRight = 128;

// The publishing right, checked before an export and given back after it.
class PublishingRight {
public:
  // Does nothing when DRM support is rolled back or DRM is inactive. Otherwise E_FAIL, or S_OK
  // without a grant, refuses the export; S_OK with a grant authorizes publishing and notes that it
  // must be reset; another result authorizes it with nothing to reset.
  explicit PublishingRight(const VORDocument* document) {
    if (VORPdiEnvVariableServices::RollBackDRMSupport() != 0 ||
        !VOROmbDRMAccessServices::IsDRMActive())
      return;
    int granted = 0;
    HRESULT hr =
        VOROmbDRMAccessServices::CheckDRMRightOnAssembly(document, kPublishingRight, granted);
    if (hr == E_FAIL || (hr == S_OK && !granted)) {
      _refused = true;
      return;
    }
    VORPrintDRMStatusManager::AuthorizePublishing();
    _reset = hr == S_OK && granted;
  }
  // Runs on every way out of an export, so the many early returns need no cleanup of their own.
  // Copying is deleted because a copy would reset twice.
  ~PublishingRight() {
    if (_reset) VORPrintDRMStatusManager::Reset();
  }
  PublishingRight(const PublishingRight&) = delete;
  PublishingRight& operator=(const PublishingRight&) = delete;
  bool Refused() const { return _refused; }

private:
  bool _refused = false;
  bool _reset = false;
};

// A missing services interface and a failed GetDrawing both give an empty handle, so the exports
// have one case to test.
VORIDrawing_var DrawingOf(const VORDocument* document) {
  VORIDftDocumentServices_var services(const_cast<VORDocument*>(document));
  VORIDrawing_var drawing;
  if (!services || FAILED(services->GetDrawing(drawing))) return {};
  return drawing;
}

// A PDF export that leaves a sheet out fails, and the report says which
// sheet and why; so does one that had no sheet to print.
void ReportExportError(const VORDocument* document, const char* key,
                       std::initializer_list<VORUnicodeString> more) {
  VORUnicodeString path;
  if (FAILED(VORPdjGetPhysicalPath(document, path))) path = document->StorageName();
  VORError_var error(new VORError(0, key, "VORTrellanIntegration"));
  error->SetNLSParameter(1, path);
  // Parameter 1 is the document's path, so the extra ones count from 2: {sheetName, path, reason}
  // become 2, 3 and 4.
  int k = 2;
  for (const VORUnicodeString& parameter : more)
    error->SetNLSParameter(k++, parameter);
  VORPdiReportWindowManager::AddMessage(document, error.get(), 1);
}

VORUnicodeString CgmOptions() {
  return VORGetEnv("CGMV1") ? "BRASK V4" : "V3";
}

} // namespace

// For "a/b.pdf" and the sheet "A.B" the name is cleaned to "A_B" and the result is "a/b_A_B.pdf".
// An empty path gives an empty result, which the PDF export reports as a sheet without a file
// name. Different sheet names can give the same file, so the caller has to look for collisions.
void VORPdiPreviewServices::GetFileNameForSheet(const VORUnicodeString& path,
                                                const VORUnicodeString& sheetName,
                                                VORUnicodeString& sheetPath) {
  sheetPath.Clear();
  if (path.IsEmpty()) return;
  VORUnicodeString name = sheetName.IsEmpty() ? VORUnicodeString("_") : sheetName;
  for (const char* bad : {".", " ", "<", ">", ":", "\"", "/", "\\", "|", "?", "*"})
    name.ReplaceAll(bad, "_");
  // Control characters (a line feed, a NUL) have no place in a file name either.
  std::string cleaned = name.str();
  for (char& c : cleaned)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  name = VORUnicodeString(cleaned);
  // The sheet's name goes before the extension of the file name (".pdf" as a
  // rule), or at its end when it has none, so that every sheet has a file of
  // its own whatever the requested path looks like.
  VORUnicodeString folder, fileName;
  VORSplitPath(path, folder, fileName);
  // The dot is looked for in the file name alone, so one in a folder name does not count. A file
  // name that begins with its only dot, such as ".pdf", is taken to have no extension.
  int dot = fileName.SearchLast(".");
  // Turns the dot's place in the file name into a place in the whole path: for "a/b.pdf" it is 7 -
  // (5 - 1) = 3, just after "a/b".
  int at = dot > 0 ? path.GetLength() - (fileName.GetLength() - dot) : path.GetLength();
  sheetPath = path.SubString(0, at) + "_" + name + path.SubString(at);
}

// Takes one of three ways. Image mode 0 prints the current sheet alone for CGM, and each sheet to
// a file of its own for PDF; the other modes print the sheets as the pages of one job. The PDF
// loop alone carries on after a sheet fails.
HRESULT VORPdiPreviewServices::VORPdiDrawingSaveAsGraphicFormat(const VORDocument* document,
                                                                const VORUnicodeString& path,
                                                                const VORUnicodeString& format) {
  // Declared before the print device, so it is destroyed after it and the right is held for the
  // whole print.
  PublishingRight right(document);
  if (right.Refused()) return E_FAIL;
  if ((format != "pdf" && format != "cgm") || !document) return E_FAIL;
  VORIDrawing_var drawing = DrawingOf(document);
  if (!drawing) return E_FAIL;

  VORVar<VORIPublishSettingAtt> settings;
  {
    void* out = nullptr;
    if (FAILED(GetVORPublishSettingCtrl(IID_VORIPublishSettingAtt, &out)) || !out) return E_FAIL;
    settings = VORVar<VORIPublishSettingAtt>::Adopt(static_cast<VORIPublishSettingAtt*>(out));
  }
  int imageMode = 0, currentSheetFirst = 0;
  settings->GetImageMode(imageMode);
  settings->GetCurrentSheetFirst(currentSheetFirst);

  const bool pdf = format == "pdf";
  // A PDF in image mode 0 gets no file here, since the sheet loop gives the device a new stream
  // for each sheet.
  VORPrintFileDevice device;
  if (!pdf)
    device.SetFile(VORPrintStream(path, "CGM", CgmOptions()));
  else if (imageMode == 1)
    device.SetFile(VORPrintStream(path, "PDF"));
  if (HRESULT hr = device.SetApplicationPropertiesChoice(1); FAILED(hr)) return hr;

  VORPrintParameters parameters;
  if (imageMode != 0) {
    parameters.SetImageFormatUse(1);
    parameters.SetImageTitleUse(1);
  } else {
    parameters.SetScale(1.0f);
    parameters.SetMargins(0, 0, 0, 0);
    parameters.SetPosition(0, 0);
  }
  parameters.SetWhitePixel(0);
  if (pdf && VORGetEnv("PRINT_PDF_WITH_TEXT_BLANKING")) parameters.SetTextBlanking(1);

  VORListValVORBaseUnknown_var sheets;
  drawing->GetSheets(sheets);
  HRESULT result = S_OK;

  if (imageMode == 0 && !pdf) {
    VORISheet_var current;
    if (FAILED(drawing->GetCurrentSheet(current)) || !current) return E_FAIL;
    VORIDftSheetFormat_var sheetFormat(current.get());
    double width = 0, height = 0;
    if (!sheetFormat || FAILED(sheetFormat->GetSize(width, height))) return E_FAIL;
    // The form takes the size of the sheet, which goes with the scale of 1, the zero margins and
    // the zero position set above for this mode.
    parameters.GetCurrentForm().SetSize(width, height);
    return device.Print(current.get(), parameters) == 1 ? S_OK : E_FAIL;
  }

  if (imageMode == 0) {
    // Every sheet is printed to its file; one that cannot be leaves the export
    // failed, the others still written.
    std::map<VORUnicodeString, int> uses;
    // The paths already given to a sheet in this export; uses counts the sheet names as they were
    // before cleaning.
    std::set<VORUnicodeString> files;
    int printed = 0;
    for (const VORBaseUnknown_var& unknown : sheets) {
      VORISheet_var sheet(unknown.get());
      if (!sheet) continue;
      VORUnicodeString sheetName;
      sheet->GetName(sheetName);
      VORIDftSheetFormat_var sheetFormat(unknown.get());
      double width = 0, height = 0;
      if (!sheetFormat || FAILED(sheetFormat->GetSize(width, height))) {
        ReportExportError(document, "VORPdiDrawingExport.SheetNotExported",
                          {sheetName, path, "its size cannot be read"});
        result = E_FAIL;
        continue;
      }
      parameters.GetCurrentForm().SetSize(width, height);
      VORUnicodeString file = path;
      // A single sheet is written to the requested path itself, with no sheet name added.
      if (sheets.Size() > 1) {
        VORUnicodeString name = sheetName;
        // The first sheet named "A" gets 0 and keeps its name, the second becomes "A_1". If a
        // later sheet is really called "A_1", its file is taken by then and the loop below gives
        // it "A_1_1".
        int earlier = uses[name]++;
        if (earlier > 0) name += "_" + VORUnicodeString::FromInt(earlier);
        GetFileNameForSheet(path, name, file);
        // Two names that clean to the same file ("A.B", "A B") keep a file each.
        for (int k = 1; !file.IsEmpty() && files.count(file); ++k)
          GetFileNameForSheet(path, name + "_" + VORUnicodeString::FromInt(k), file);
      }
      if (file.IsEmpty()) {
        ReportExportError(document, "VORPdiDrawingExport.SheetNotExported",
                          {sheetName, path, "no file name can be made for it"});
        result = E_FAIL;
        continue;
      }
      // Recorded before printing, so a sheet that fails to print still keeps its file name from
      // the sheets after it.
      files.insert(file);
      VORPrintStream stream(file, "PDF");
      device.SetFile(stream);
      if (device.Print(sheet.get(), parameters) == 1) {
        ++printed;
      } else {
        ReportExportError(document, "VORPdiDrawingExport.SheetNotExported",
                          {sheetName, file, device.LastError()});
        result = E_FAIL;
      }
      // Closed after a failed print too, before the next sheet gives the device another stream.
      stream.Close();
    }
    // Reached with a good result only when no sheet was found, because each sheet that failed has
    // set E_FAIL and been reported already.
    if (printed == 0 && SUCCEEDED(result)) {
      ReportExportError(document, "VORPdiDrawingExport.NoSheet", {});
      result = E_FAIL;
    }
    return result;
  }

  VORVar<VORPrintMultiPageImage> pages(new VORPrintMultiPageImage);
  if (currentSheetFirst != 0) {
    // With sheets 1, 2, 3 and sheet 2 current, the pages come out as 2, 1, 3: the current sheet is
    // added first, then the others in list order.
    VORBaseUnknown* first = nullptr;
    for (const VORBaseUnknown_var& unknown : sheets) {
      VORISheet_var sheet(unknown.get());
      if (sheet && sheet->IsCurrent()) {
        first = unknown.get();
        break;
      }
    }
    if (first) pages->AddImage(first, parameters);
    for (const VORBaseUnknown_var& unknown : sheets) {
      VORISheet_var sheet(unknown.get());
      if (sheet && !sheet->IsCurrent()) pages->AddImage(unknown.get(), parameters);
    }
  } else {
    for (const VORBaseUnknown_var& unknown : sheets)
      pages->AddImage(unknown.get(), parameters);
  }
  return device.Print(pages.get(), parameters) == 1 ? S_OK : E_FAIL;
}

// Prints the current sheet alone, through a device that is given the path and the format directly
// instead of a print stream.
HRESULT VORPdiPreviewServices::VORPdiDrawingSaveAsCGMOld(const VORDocument* document,
                                                         const VORUnicodeString& path) {
  if (!document) return E_FAIL;
  PublishingRight right(document);
  if (right.Refused()) return E_FAIL;
  VORIDrawing_var drawing = DrawingOf(document);
  VORISheet_var sheet;
  if (!drawing || FAILED(drawing->GetCurrentSheet(sheet)) || !sheet) return E_FAIL;

  VORPrinterManager::Begin(VORPdiPreviewSwitches::PrintersPath());
  static const VORUnicodeString cgm = "CGM";
  VORPrintFileDevice device(path, cgm);
  VORPrintParameters parameters;
  parameters.SetColorMode(0);
  parameters.SetMapToPaper(0);
  parameters.SetScale(1.0f);
  parameters.SetMargins(0, 0, 0, 0);
  parameters.SetPosition(0, 0);
  parameters.SetLineTypeSpecMode(0);
  if (VORIDftSheetFormat_var sheetFormat{sheet.get()}) {
    if (VORIDftFormat_var paper{sheetFormat.get()}) {
      // The form is changed only when both the width and the height can be read; otherwise the
      // print goes ahead with the form as it was.
      double width = 0, height = 0;
      if (SUCCEEDED(paper->GetWidth(width)) && SUCCEEDED(paper->GetHeight(height))) {
        parameters.GetCurrentForm().SetWidth(float(width));
        parameters.GetCurrentForm().SetHeight(float(height));
      }
    }
  }
  return device.Print(sheet.get(), parameters) == 1 ? S_OK : E_FAIL;
}
