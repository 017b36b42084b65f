// The host's printing framework: a file device prints images (drawing
// sheets, or several gathered in a multi-page image) with print parameters
// to a print stream, whose format is "PDF" (through cairo) or "CGM" (the
// host's own binary writer, docs/print-formats.md). Files are written
// atomically when the print ends.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <string>
#include <vector>

// A paper form, in millimetres.
class VOR_EXPORT VORPrintForm {
public:
  void SetSize(double width, double height) {
    _width = width;
    _height = height;
  }
  void SetWidth(float width) { _width = width; }
  void SetHeight(float height) { _height = height; }
  double Width() const { return _width; }
  double Height() const { return _height; }

private:
  double _width = 297;
  double _height = 210;
};

// How images are printed: paper form, scale, margins, position, options.
class VOR_EXPORT VORPrintParameters {
public:
  // 1: each image is printed on paper of its own format (a sheet's size).
  void SetImageFormatUse(int use) { _imageFormat = use; }
  // 1: each image's title is printed with it (the sheet's name as the page's label).
  void SetImageTitleUse(int use) { _imageTitle = use; }
  void SetScale(float scale) { _scale = scale; }
  void SetMargins(float left, float right, float bottom, float top) {
    _margins[0] = left;
    _margins[1] = right;
    _margins[2] = bottom;
    _margins[3] = top;
  }
  void SetPosition(float x, float y) {
    _position[0] = x;
    _position[1] = y;
  }
  void SetWhitePixel(int white) { _whitePixel = white; }
  void SetTextBlanking(int blanking) { _textBlanking = blanking; }
  void SetColorMode(int mode) { _colorMode = mode; }
  void SetMapToPaper(int map) { _mapToPaper = map; }
  void SetLineTypeSpecMode(int mode) { _lineTypeMode = mode; }
  VORPrintForm& GetCurrentForm() { return _form; }
  const VORPrintForm& CurrentForm() const { return _form; }

  int ImageFormatUse() const { return _imageFormat; }
  int ImageTitleUse() const { return _imageTitle; }
  float Scale() const { return _scale; }
  const float* Margins() const { return _margins; }
  const float* Position() const { return _position; }
  int WhitePixel() const { return _whitePixel; }
  int TextBlanking() const { return _textBlanking; }
  int ColorMode() const { return _colorMode; }

private:
  int _imageFormat = 0;
  int _imageTitle = 0;
  float _scale = 1;
  float _margins[4] = {0, 0, 0, 0};
  float _position[2] = {0, 0};
  int _whitePixel = 1;
  int _textBlanking = 0;
  int _colorMode = 1;
  int _mapToPaper = 1;
  int _lineTypeMode = 1;
  VORPrintForm _form;
};

// Where a print goes: a file, a format name and the format's options ("V3",
// "BRASK V4" for CGM).
class VOR_EXPORT VORPrintStream {
public:
  VORPrintStream(const VORUnicodeString& path, const VORUnicodeString& format,
                 const VORUnicodeString& options = "")
      : _path(path), _format(format), _options(options) {}
  const VORUnicodeString& Path() const { return _path; }
  const VORUnicodeString& Format() const { return _format; }
  const VORUnicodeString& Options() const { return _options; }
  // Nothing stays open between prints; kept for the host's signature.
  void Close() {}

private:
  VORUnicodeString _path;
  VORUnicodeString _format;
  VORUnicodeString _options;
};

// Several images printed as one (one page each).
class VOR_EXPORT VORPrintMultiPageImage : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORPrintMultiPageImage)
  const char* IsA() const override { return "VORPrintMultiPageImage"; }
  // An image (a drawing sheet) and the parameters it is printed with.
  void AddImage(VORBaseUnknown* image, const VORPrintParameters& parameters);
  int Count() const { return int(_images.size()); }

private:
  friend class VORPrintFileDevice;
  std::vector<VORBaseUnknown_var> _images;
  std::vector<VORPrintParameters> _parameters;
};

class VORDrwSheet;
// Why a drawing sheet cannot be drawn, printed or exported ("more than 20000
// shapes to show": its views together show at most as many shapes as a
// scene); empty when it can.
VOR_EXPORT std::string VORSheetPictureProblem(VORDrwSheet* sheet);

// A device that prints images to the file of its stream.
class VOR_EXPORT VORPrintFileDevice {
public:
  VORPrintFileDevice() = default;
  // A device that prints to path in a format ("CGM", "PDF").
  VORPrintFileDevice(const VORUnicodeString& path, const VORUnicodeString& format);
  VORPrintFileDevice(const VORPrintFileDevice&) = delete;
  VORPrintFileDevice& operator=(const VORPrintFileDevice&) = delete;
  // The stream prints go to (the device keeps a copy).
  void SetFile(const VORPrintStream& stream);
  // 1: the application's print properties are used. 0, or E_FAIL for another value.
  HRESULT SetApplicationPropertiesChoice(int choice);
  // Prints a drawing sheet or a multi-page image and writes the stream's
  // file: 1 on success, 0 on failure (no stream, an unknown format, nothing to
  // print, publishing not authorised while rights management is active, or
  // the file could not be written).
  int Print(VORBaseUnknown* image, const VORPrintParameters& parameters);
  // The reason of the last failed print.
  const VORUnicodeString& LastError() const { return _error; }

private:
  bool _hasStream = false;
  VORPrintStream _stream{"", ""};
  int _properties = 0;
  VORUnicodeString _error;
};

// The host's printers.
class VOR_EXPORT VORPrinterManager {
public:
  // Starts the printer manager with a folder of printer descriptions (may be
  // empty). 0.
  static HRESULT Begin(const VORUnicodeString& printersFolder);
  static bool IsStarted();
  static const VORUnicodeString& PrintersFolder();
};
