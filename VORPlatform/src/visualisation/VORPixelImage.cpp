// The raster codecs are libraries: cairo for PNG, libjpeg-turbo for JPEG,
// libtiff for TIFF and stb's image writer and reader for BMP. Each encodes
// into memory, and the file is written with VORWriteFileAtomic, so a failed
// write never leaves half a file.
#include "VORPixelImage.h"

#include "VORRender.h"
#include "VORSystemServices.h"

#include "VORPictureMemo.h"
#include <algorithm>
#include <climits>
#include <new>

#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <set>
#include <tiffio.h>

#include <jpeglib.h>

#include <stb_image.h>
#include <stb_image_write.h>

VORPixelImage::VORPixelImage(int width, int height)
    : _width(std::max(width, 1)), _height(std::max(height, 1)),
      _pixels(std::size_t(_width) * std::size_t(_height) * 3, 0xff) {}

int VORPixelImage::CountColors() const {
  std::set<unsigned> colors;
  for (std::size_t i = 0; i + 2 < _pixels.size(); i += 3)
    colors.insert(unsigned(_pixels[i]) << 16 | unsigned(_pixels[i + 1]) << 8 | _pixels[i + 2]);
  return int(colors.size());
}

namespace {

// The largest side of an image read back, as for the pictures made: a file
// whose header claims more is refused before any pixel memory is taken.
constexpr std::uint32_t kMaxSide = 16384;

bool SidesFit(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// ---- PNG through cairo -----------------------------------------------------------

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

HRESULT EncodePng(const VORPixelImage& image, std::string& bytes) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.Width(), image.Height());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return E_FAIL;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* from = image.Pixels().data();
  for (int y = 0; y < image.Height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < image.Width(); ++x, from += 3)
      row[x] = 0xff000000u | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
  }
  cairo_surface_mark_dirty(surface);
  std::string out;
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, &AppendBytes, &out);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return E_FAIL;
  bytes = std::move(out);
  return S_OK;
}

struct ReadCursor {
  const std::string* bytes;
  std::size_t at = 0;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<ReadCursor*>(closure);
  if (cursor->bytes->size() - cursor->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->bytes->data() + cursor->at, length);
  cursor->at += length;
  return CAIRO_STATUS_SUCCESS;
}

VORPixelImage* DecodePng(const std::string& bytes) {
  // The sides are the first fields of the header chunk, after the signature,
  // the chunk's length and its type.
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return nullptr;
  auto field = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
      v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  if (!SidesFit(field(16), field(20))) return nullptr;
  ReadCursor cursor{&bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(&ReadBytes, &cursor);
  VORPixelImage* image = nullptr;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_A8)
    image = VORCopySurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

// ---- JPEG through libjpeg-turbo ---------------------------------------------------

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegQuiet(j_common_ptr, int) {}

HRESULT EncodeJpeg(const VORPixelImage& image, std::string& bytes) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = &JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return E_FAIL;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(image.Width());
  info.image_height = JDIMENSION(image.Height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  const unsigned char* pixels = image.Pixels().data();
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(pixels) +
                   std::size_t(info.next_scanline) * std::size_t(image.Width()) * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  bytes.assign(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return S_OK;
}

VORPixelImage* DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = &JpegFail;
  error.manager.emit_message = &JpegQuiet;
  VORPixelImage* volatile image = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    delete image;
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!SidesFit(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image = new VORPixelImage(int(info.output_width), int(info.output_height));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image->Data() + std::size_t(info.output_scanline) * info.output_width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// ---- TIFF through libtiff, on a memory buffer ------------------------------------

struct TiffMemory {
  std::string bytes;
  toff_t at = 0;
};

tsize_t TiffRead(thandle_t h, tdata_t data, tsize_t size) {
  auto* m = static_cast<TiffMemory*>(h);
  if (m->at >= m->bytes.size()) return 0;
  tsize_t n = std::min<tsize_t>(size, tsize_t(m->bytes.size() - m->at));
  std::memcpy(data, m->bytes.data() + m->at, std::size_t(n));
  m->at += toff_t(n);
  return n;
}
tsize_t TiffWrite(thandle_t h, tdata_t data, tsize_t size) {
  auto* m = static_cast<TiffMemory*>(h);
  if (m->bytes.size() < m->at + toff_t(size)) m->bytes.resize(m->at + toff_t(size));
  std::memcpy(m->bytes.data() + m->at, data, std::size_t(size));
  m->at += toff_t(size);
  return size;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? toff_t(m->bytes.size()) : 0;
  m->at = base + offset;
  return m->at;
}
int TiffClose(thandle_t) {
  return 0;
}
toff_t TiffSize(thandle_t h) {
  return toff_t(static_cast<TiffMemory*>(h)->bytes.size());
}
int TiffMap(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void TiffQuiet(const char*, const char*, va_list) {}

TIFF* TiffOpen(TiffMemory& memory, const char* mode) {
  TIFFSetErrorHandler(&TiffQuiet);
  TIFFSetWarningHandler(&TiffQuiet);
  return TIFFClientOpen("memory", mode, &memory, &TiffRead, &TiffWrite, &TiffSeek, &TiffClose,
                        &TiffSize, &TiffMap, &TiffUnmap);
}

HRESULT EncodeTiff(const VORPixelImage& image, std::string& bytes) {
  TiffMemory memory;
  TIFF* tiff = TiffOpen(memory, "w");
  if (!tiff) return E_FAIL;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.Width()));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.Height()));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  bool ok = true;
  std::vector<unsigned char> row(std::size_t(image.Width()) * 3);
  for (int y = 0; ok && y < image.Height(); ++y) {
    std::memcpy(row.data(), image.Pixels().data() + row.size() * std::size_t(y), row.size());
    ok = TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) >= 0;
  }
  TIFFClose(tiff);
  if (!ok) return E_FAIL;
  bytes = std::move(memory.bytes);
  return S_OK;
}

VORPixelImage* DecodeTiff(const std::string& bytes) {
  TiffMemory memory{bytes};
  TIFF* tiff = TiffOpen(memory, "r");
  if (!tiff) return nullptr;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  VORPixelImage* image = nullptr;
  if (SidesFit(width, height)) {
    std::vector<std::uint32_t> raster(std::size_t(width) * height);
    if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
      image = new VORPixelImage(int(width), int(height));
      unsigned char* to = image->Data();
      for (std::uint32_t p : raster) {
        *to++ = TIFFGetR(p);
        *to++ = TIFFGetG(p);
        *to++ = TIFFGetB(p);
      }
    }
  }
  TIFFClose(tiff);
  return image;
}

// ---- BMP through stb -------------------------------------------------------------

void AppendStb(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

HRESULT EncodeBmp(const VORPixelImage& image, std::string& bytes) {
  std::string out;
  if (!stbi_write_bmp_to_func(&AppendStb, &out, image.Width(), image.Height(), 3,
                              image.Pixels().data()))
    return E_FAIL;
  bytes = std::move(out);
  return S_OK;
}

VORPixelImage* DecodeBmp(const std::string& bytes) {
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                             int(bytes.size()), &width, &height, &channels) ||
      !SidesFit(std::uint64_t(width), std::uint64_t(height)))
    return nullptr;
  unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              int(bytes.size()), &width, &height, &channels, 3);
  if (!data) return nullptr;
  auto* image = new VORPixelImage(width, height);
  std::memcpy(image->Data(), data, std::size_t(width) * std::size_t(height) * 3);
  stbi_image_free(data);
  return image;
}

} // namespace

HRESULT VORPixelImage::Encode(const VORString& format, std::string& bytes) const {
  // A picture of a scene met before is encoded once.
  if (!_drawnKey.empty() && VORRecallEncoded(_drawnKey, format.str(), _pixels, bytes)) return S_OK;
  HRESULT hr = EncodeAs(format, bytes);
  if (hr == S_OK && !_drawnKey.empty()) VORRememberEncoded(_drawnKey, format.str(), _pixels, bytes);
  return hr;
}

HRESULT VORPixelImage::EncodeAs(const VORString& format, std::string& bytes) const {
  if (format == "PNG") return EncodePng(*this, bytes);
  if (format == "JPEG") return EncodeJpeg(*this, bytes);
  if (format == "TIFF") return EncodeTiff(*this, bytes);
  if (format == "BMP") return EncodeBmp(*this, bytes);
  return E_INVALIDARG;
}

HRESULT VORPixelImage::WriteToFile(const VORString& format, const VORString& path) const {
  std::string bytes;
  HRESULT hr = Encode(format, bytes);
  if (FAILED(hr)) return hr;
  return SUCCEEDED(VORWriteFileAtomic(path.ToUnicode(), bytes)) ? S_OK : E_FAIL;
}

HRESULT VORPixelImage::Decode(const std::string& bytes, VORPixelImage*& image) {
  image = nullptr;
  auto starts = [&](const char* magic, std::size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
  };
  try {
    if (starts("\x89PNG", 4))
      image = DecodePng(bytes);
    else if (starts("\xff\xd8\xff", 3))
      image = DecodeJpeg(bytes);
    else if (starts("II*\0", 4) || starts("MM\0*", 4))
      image = DecodeTiff(bytes);
    else if (starts("BM", 2) && bytes.size() <= std::size_t(INT_MAX))
      image = DecodeBmp(bytes);
  } catch (const std::bad_alloc&) {
    image = nullptr; // memory ran out: no image
  }
  if (!image) return E_FAIL;
  image->AddRef();
  return S_OK;
}

HRESULT VORPixelImage::Load(const VORUnicodeString& path, VORPixelImage*& image) {
  image = nullptr;
  std::string bytes;
  if (FAILED(VORReadFile(path, bytes))) return E_FAIL;
  return Decode(bytes, image);
}
