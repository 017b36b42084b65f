// A binary CGM writer (ISO 8632-3 encoding). Every element is a 16-bit
// header (class in bits 15-12, id in bits 11-5, parameter length in bits 4-0,
// 31 meaning a long form whose next word holds the length) followed by its
// parameters, padded to an even length. Integers and VDCs are 16-bit signed
// (the default precisions), colours direct 8-bit RGB, reals 32-bit fixed
// point. One VDC unit is 0.1 mm (metric scaling).
#include "VORPrintWriters.h"

#include <algorithm>
#include <cmath>

namespace {

class Cgm {
public:
  void Element(int cls, int id, const std::string& params) {
    std::size_t n = params.size();
    if (n < 31) {
      Word((cls << 12) | (id << 5) | int(n));
      _out += params;
    } else {
      // Long form, in partitions of at most 32766 bytes; bit 15 of a
      // partition's length says that another one follows.
      Word((cls << 12) | (id << 5) | 31);
      std::size_t at = 0;
      do {
        std::size_t chunk = std::min<std::size_t>(n - at, 32766);
        bool more = at + chunk < n;
        Word((more ? 0x8000 : 0) | int(chunk));
        _out.append(params, at, chunk);
        at += chunk;
      } while (at < n);
    }
    if (n % 2) _out += '\0';
  }
  const std::string& Bytes() const { return _out; }

  static void Int(std::string& p, int value) {
    value = std::clamp(value, -32768, 32767);
    p += char((value >> 8) & 0xff);
    p += char(value & 0xff);
  }
  static void Vdc(std::string& p, double mm) { Int(p, int(std::lround(mm * 10))); }
  static void String(std::string& p, const std::string& text) {
    std::string t = text.substr(0, 254);
    p += char(t.size());
    p += t;
  }
  static void Fixed(std::string& p, double value) {
    double whole = std::floor(value);
    Int(p, int(whole));
    unsigned fraction = unsigned(std::lround((value - whole) * 65536)) & 0xffff;
    p += char((fraction >> 8) & 0xff);
    p += char(fraction & 0xff);
  }
  static void Color(std::string& p, const VORColor& c) {
    p += char(c.r);
    p += char(c.g);
    p += char(c.b);
  }

private:
  void Word(int w) {
    _out += char((w >> 8) & 0xff);
    _out += char(w & 0xff);
  }
  std::string _out;
};

} // namespace

HRESULT VOREncodeCgm(const VORSheetPicture& picture, const VORUnicodeString& options,
                     std::string& bytes) {
  // A side of at least 1 mm (ten units) and at most what 16-bit units reach.
  if (!(picture.width >= 1) || !(picture.height >= 1) || picture.width > 3000 ||
      picture.height > 3000 || !picture.problem.empty())
    return E_FAIL;
  Cgm cgm;
  std::string p;
  Cgm::String(p, picture.name.str());
  cgm.Element(0, 1, p); // BEGIN METAFILE
  p.clear();
  Cgm::Int(p, options == "BRASK V4" ? 4 : 3);
  cgm.Element(1, 1, p); // METAFILE VERSION
  p.clear();
  Cgm::String(p, "VORPlatform print; options " + options.str());
  cgm.Element(1, 2, p); // METAFILE DESCRIPTION
  p.clear();
  Cgm::Int(p, 0);
  cgm.Element(1, 3, p); // VDC TYPE: integer
  p.clear();
  Cgm::Int(p, 1);
  Cgm::Int(p, -1);
  Cgm::Int(p, 0);
  cgm.Element(1, 11, p); // METAFILE ELEMENT LIST: the drawing set
  p.clear();
  Cgm::String(p, "Helvetica");
  cgm.Element(1, 13, p); // FONT LIST

  p.clear();
  Cgm::String(p, picture.name.str());
  cgm.Element(0, 3, p); // BEGIN PICTURE
  p.clear();
  Cgm::Int(p, 1);
  Cgm::Fixed(p, 0.1);
  cgm.Element(2, 1, p); // SCALING MODE: metric, 0.1 mm per VDC
  p.clear();
  Cgm::Int(p, 1);
  cgm.Element(2, 2, p); // COLOUR SELECTION MODE: direct
  p.clear();
  Cgm::Int(p, 0);
  cgm.Element(2, 3, p); // LINE WIDTH SPECIFICATION MODE: absolute
  p.clear();
  Cgm::Vdc(p, 0);
  Cgm::Vdc(p, 0);
  Cgm::Vdc(p, picture.width);
  Cgm::Vdc(p, picture.height);
  cgm.Element(2, 6, p); // VDC EXTENT
  p.clear();
  Cgm::Color(p, VORColor{255, 255, 255});
  cgm.Element(2, 7, p);  // BACKGROUND COLOUR
  cgm.Element(0, 4, ""); // BEGIN PICTURE BODY

  for (const auto& line : picture.lines) {
    if (line.points.size() < 2) continue;
    p.clear();
    Cgm::Vdc(p, line.width);
    cgm.Element(5, 3, p); // LINE WIDTH
    p.clear();
    Cgm::Color(p, line.color);
    cgm.Element(5, 4, p); // LINE COLOUR
    p.clear();
    for (const auto& point : line.points) {
      Cgm::Vdc(p, point[0]);
      Cgm::Vdc(p, point[1]);
    }
    if (line.closed) {
      Cgm::Vdc(p, line.points.front()[0]);
      Cgm::Vdc(p, line.points.front()[1]);
    }
    cgm.Element(4, 1, p); // POLYLINE
  }
  p.clear();
  Cgm::Color(p, VORColor{0, 0, 0});
  cgm.Element(5, 14, p); // TEXT COLOUR
  for (const auto& text : picture.texts) {
    p.clear();
    Cgm::Vdc(p, text.height);
    cgm.Element(5, 15, p); // CHARACTER HEIGHT
    p.clear();
    Cgm::Vdc(p, text.at[0]);
    Cgm::Vdc(p, text.at[1]);
    Cgm::Int(p, 1); // final
    Cgm::String(p, text.text);
    cgm.Element(4, 4, p); // TEXT
  }
  cgm.Element(0, 5, ""); // END PICTURE
  cgm.Element(0, 2, ""); // END METAFILE
  bytes = cgm.Bytes();
  return S_OK;
}
