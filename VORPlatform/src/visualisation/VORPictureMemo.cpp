/*
 * Keeps the last few rendered pictures in memory, with their encoded forms, so that the same scene
 * need not be drawn or encoded twice. VORSceneKey makes the key; pixels are remembered under it
 * first, and encoded bytes can then be attached to that entry. All access goes through one mutex,
 * and the unload hook empties the store.
 */
#include "VORPictureMemo.h"

#include "VORLoadHooks.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace {

// A few pictures are kept: the last ones made, which is where alike
// documents of one operation meet.
constexpr std::size_t kKept = 8;

struct Picture {
  std::string key;
  std::vector<unsigned char> pixels;
  std::map<std::string, std::string> encoded; // format -> bytes
};

struct Memo {
  std::mutex lock;
  std::deque<Picture> pictures;
};

Memo& TheMemo() {
  static Memo memo;
  return memo;
}

// The caller must hold the lock, and may use the pointer only while holding it.
Picture* Find(Memo& memo, const std::string& key) {
  for (Picture& picture : memo.pictures)
    if (picture.key == key) return &picture;
  return nullptr;
}

void Forget() {
  std::lock_guard<std::mutex> guard(TheMemo().lock);
  TheMemo().pictures.clear();
}
VORPlatformHook hook(72, "pictures", nullptr, &Forget);

template <class T> void Append(std::string& key, const T& value) {
  // Raw bytes of fixed width need no separators and compare exactly, but the key is binary and
  // fits only the running program.
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

std::string VORSceneKey(const VORScene& scene, int width, int height, int viewMode) {
  std::string key;
  key.reserve(32 + scene.Shapes().size() * 160);
  Append(key, width);
  Append(key, height);
  Append(key, viewMode);
  for (const VORPlacedShape& placed : scene.Shapes()) {
    const VORShape& shape = placed.shape;
    Append(key, static_cast<int>(shape.kind));
    for (double c : shape.size)
      Append(key, c);
    for (double c : shape.at)
      Append(key, c);
    Append(key, shape.axis);
    for (double c : placed.placement.Coefficients())
      Append(key, c);
    key += static_cast<char>(placed.color.r);
    key += static_cast<char>(placed.color.g);
    key += static_cast<char>(placed.color.b);
  }
  return key;
}

bool VORRecallPixels(const std::string& key, std::vector<unsigned char>& pixels) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> guard(memo.lock);
  Picture* picture = Find(memo, key);
  if (!picture) return false;
  pixels = picture->pixels;
  return true;
}

void VORRememberPixels(const std::string& key, const std::vector<unsigned char>& pixels) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> guard(memo.lock);
  if (Picture* picture = Find(memo, key)) {
    picture->pixels = pixels;
    // The encoded forms came from the old pixels and would no longer match.
    picture->encoded.clear();
    return;
  }
  // The entry added first goes first; recalling a picture does not renew its place.
  if (memo.pictures.size() >= kKept) memo.pictures.pop_front();
  memo.pictures.push_back({key, pixels, {}});
}

bool VORRecallEncoded(const std::string& key, const std::string& format,
                      const std::vector<unsigned char>& pixels, std::string& bytes) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> guard(memo.lock);
  Picture* picture = Find(memo, key);
  // The pixels are compared as well as the key, so bytes encoded from a different picture are not
  // returned.
  if (!picture || picture->pixels != pixels) return false;
  auto found = picture->encoded.find(format);
  if (found == picture->encoded.end()) return false;
  bytes = found->second;
  return true;
}

void VORRememberEncoded(const std::string& key, const std::string& format,
                        const std::vector<unsigned char>& pixels, const std::string& bytes) {
  Memo& memo = TheMemo();
  std::lock_guard<std::mutex> guard(memo.lock);
  Picture* picture = Find(memo, key);
  // Does nothing when the picture has been dropped or replaced in the meantime.
  if (picture && picture->pixels == pixels) picture->encoded[format] = bytes;
}
