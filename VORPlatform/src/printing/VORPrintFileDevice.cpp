#include "VORPrinting.h"

#include "VORDrawing.h"
#include "VORLoadHooks.h"
#include "VORPrintWriters.h"
#include "VORPublishSettings.h"
#include "VORSystemServices.h"

namespace {

struct PrinterState {
  bool started = false;
  VORUnicodeString folder;
};
PrinterState& Printers() {
  static PrinterState state;
  return state;
}
void Unload() {
  Printers() = PrinterState();
}
VORPlatformHook hook(76, "printing", nullptr, &Unload);

VORDrwSheet* SheetOf(VORBaseUnknown* image) {
  return image ? dynamic_cast<VORDrwSheet*>(image) : nullptr;
}

// The picture of a sheet on the paper the parameters give: the sheet's own
// size when image formats are used, else the current form.
VORSheetPicture Page(VORDrwSheet* sheet, const VORPrintParameters& parameters) {
  VORSheetPicture picture = VORMakeSheetPicture(sheet);
  if (!parameters.ImageFormatUse()) {
    picture.width = parameters.CurrentForm().Width();
    picture.height = parameters.CurrentForm().Height();
  }
  return picture;
}

} // namespace

void VORPrintMultiPageImage::AddImage(VORBaseUnknown* image, const VORPrintParameters& parameters) {
  if (!image) return;
  _images.push_back(image);
  _parameters.push_back(parameters);
}

VORPrintFileDevice::VORPrintFileDevice(const VORUnicodeString& path,
                                       const VORUnicodeString& format) {
  SetFile(VORPrintStream(path, format));
}

void VORPrintFileDevice::SetFile(const VORPrintStream& stream) {
  _stream = stream;
  _hasStream = true;
}

HRESULT VORPrintFileDevice::SetApplicationPropertiesChoice(int choice) {
  if (choice != 0 && choice != 1) return E_FAIL;
  _properties = choice;
  return S_OK;
}

int VORPrintFileDevice::Print(VORBaseUnknown* image, const VORPrintParameters& parameters) {
  _error.Clear();
  auto fail = [&](const std::string& why) {
    _error = why;
    return 0;
  };
  if (!_hasStream || _stream.Path().IsEmpty()) return fail("no stream to print to");
  if (VOROmbDRMAccessServices::IsDRMActive() && !VORPrintDRMStatusManager::IsPublishingAuthorized())
    return fail("publishing is not authorised");
  std::vector<VORSheetPicture> pages;
  bool titles = parameters.ImageTitleUse() != 0;
  if (auto* multi = dynamic_cast<VORPrintMultiPageImage*>(image)) {
    for (std::size_t k = 0; k < multi->_images.size(); ++k)
      if (VORDrwSheet* sheet = SheetOf(multi->_images[k].get()))
        pages.push_back(Page(sheet, multi->_parameters[k]));
    titles = titles || (!multi->_parameters.empty() && multi->_parameters.front().ImageTitleUse());
  } else if (VORDrwSheet* sheet = SheetOf(image)) {
    pages.push_back(Page(sheet, parameters));
  }
  if (pages.empty()) return fail("nothing to print");
  std::string bytes;
  HRESULT hr = E_FAIL;
  if (_stream.Format() == "PDF")
    hr = VOREncodePdf(pages, titles, bytes);
  else if (_stream.Format() == "CGM")
    hr = VOREncodeCgm(pages.front(), _stream.Options(), bytes); // one picture: the first
  else
    return fail("unknown print format \"" + _stream.Format().str() + "\"");
  if (FAILED(hr)) return fail("the " + _stream.Format().str() + " file cannot be made");
  if (FAILED(VORWriteFileAtomic(_stream.Path(), bytes)))
    return fail(_stream.Path().str() + ": cannot be written");
  return 1;
}

HRESULT VORPrinterManager::Begin(const VORUnicodeString& printersFolder) {
  Printers().started = true;
  Printers().folder = printersFolder;
  return S_OK;
}
bool VORPrinterManager::IsStarted() {
  return Printers().started;
}
const VORUnicodeString& VORPrinterManager::PrintersFolder() {
  return Printers().folder;
}
