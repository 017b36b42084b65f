// Pixel images of the host: what previews are rendered into, written to and
// read from the raster formats "PNG", "JPEG", "BMP" and "TIFF".
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <string>
#include <vector>

class VOR_EXPORT VORPixelImage : public VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORPixelImage)
  // A white image (the caller holds no reference yet; wrap it in a handle or
  // AddRef it).
  VORPixelImage(int width, int height);
  const char* IsA() const override { return "VORPixelImage"; }

  int Width() const { return _width; }
  int Height() const { return _height; }
  // Red, green, blue bytes, rows from the top.
  unsigned char* Data() { return _pixels.data(); }
  const std::vector<unsigned char>& Pixels() const { return _pixels; }
  // The number of different colours (tests and the tool tell blank images).
  int CountColors() const;
  // What the image shows, as the renderer that made it tells it (empty when
  // unknown): images that show the same thing share their encoded bytes.
  const std::string& DrawnKey() const { return _drawnKey; }
  void SetDrawnKey(std::string key) { _drawnKey = std::move(key); }

  // Writes the image to path in the named format ("PNG", "JPEG", "BMP",
  // "TIFF"). 0 when the file was written; E_INVALIDARG (nothing written) for
  // another format name; E_FAIL when the file could not be written.
  HRESULT WriteToFile(const VORString& format, const VORString& path) const;
  // The file's bytes in that format.
  HRESULT Encode(const VORString& format, std::string& bytes) const;
  // Reads a file in one of the four formats (told by its first bytes): 0 and
  // a new image with one reference for the caller, or E_FAIL and null.
  static HRESULT Load(const VORUnicodeString& path, VORPixelImage*& image);
  static HRESULT Decode(const std::string& bytes, VORPixelImage*& image);

private:
  HRESULT EncodeAs(const VORString& format, std::string& bytes) const;
  int _width;
  int _height;
  std::vector<unsigned char> _pixels;
  std::string _drawnKey;
};
using VORPixelImage_var = VORVar<VORPixelImage>;
