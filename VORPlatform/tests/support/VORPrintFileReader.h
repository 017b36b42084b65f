// Readers of written print files, for tests: the pages of a PDF and the
// elements of a binary CGM, decoded from the bytes.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// The page sizes (points) of a PDF, in the order its page objects come. Each
// page object carries its own media box (as cairo writes them).
inline std::vector<std::pair<double, double>> VORPdfPageSizes(const std::string& bytes) {
  std::vector<std::pair<double, double>> pages;
  if (bytes.compare(0, 5, "%PDF-") != 0) return pages;
  const std::string type = "/Type /Page";
  for (std::size_t at = bytes.find(type); at != std::string::npos; at = bytes.find(type, at + 1)) {
    std::size_t after = at + type.size();
    if (after < bytes.size() && bytes[after] == 's') continue;
    std::size_t box = bytes.find("/MediaBox", after);
    std::size_t open = box == std::string::npos ? box : bytes.find('[', box);
    if (open == std::string::npos) break;
    const char* p = bytes.c_str() + open + 1;
    char* end = nullptr;
    double v[4];
    for (double& x : v) {
      x = std::strtod(p, &end);
      p = end;
    }
    pages.emplace_back(v[2] - v[0], v[3] - v[1]);
  }
  return pages;
}

// One element of a binary CGM: class, id and parameter bytes.
struct VORCgmElement {
  int cls;
  int id;
  std::string params;
};

// The elements of a binary CGM; false when the bytes do not split into
// elements exactly.
inline bool VORReadCgm(const std::string& bytes, std::vector<VORCgmElement>& elements) {
  elements.clear();
  std::size_t at = 0;
  auto word = [&](std::size_t i) {
    return (unsigned(static_cast<unsigned char>(bytes[i])) << 8) |
           static_cast<unsigned char>(bytes[i + 1]);
  };
  while (at < bytes.size()) {
    if (at + 2 > bytes.size()) return false;
    unsigned header = word(at);
    at += 2;
    VORCgmElement element{int(header >> 12), int((header >> 5) & 0x7f), {}};
    std::size_t length = header & 0x1f;
    if (length < 31) {
      if (at + length > bytes.size()) return false;
      element.params = bytes.substr(at, length);
      at += length;
    } else {
      bool more = true;
      while (more) {
        if (at + 2 > bytes.size()) return false;
        unsigned partition = word(at);
        at += 2;
        more = (partition & 0x8000) != 0;
        std::size_t n = partition & 0x7fff;
        if (at + n > bytes.size()) return false;
        element.params += bytes.substr(at, n);
        at += n;
      }
      length = element.params.size();
    }
    if (length % 2) ++at;
    elements.push_back(std::move(element));
  }
  return at == bytes.size();
}
