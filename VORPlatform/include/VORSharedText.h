// A text that many objects hold at once: the real path that every instance
// placing one file keeps is one allocation for all of them. Copies share the
// text; assigning another text to one holder leaves the others alone. The
// holders are counted without atomics: the host's objects live on one thread.
#pragma once

#include "VORUnicodeString.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>

class VORSharedText {
public:
  VORSharedText() = default;
  explicit VORSharedText(const VORUnicodeString& text)
      : _node(text.IsEmpty() ? nullptr : new Node{text, 1, nullptr}) {}
  VORSharedText(const VORSharedText& other) : _node(other._node) {
    if (_node) ++_node->holders;
  }
  VORSharedText(VORSharedText&& other) noexcept : _node(std::exchange(other._node, nullptr)) {}
  VORSharedText& operator=(const VORSharedText& other) {
    VORSharedText copy(other);
    std::swap(_node, copy._node);
    return *this;
  }
  VORSharedText& operator=(VORSharedText&& other) noexcept {
    std::swap(_node, other._node);
    return *this;
  }
  VORSharedText& operator=(const VORUnicodeString& text) { return *this = VORSharedText(text); }
  ~VORSharedText() {
    if (_node && --_node->holders == 0) delete _node;
  }

  const VORUnicodeString& Text() const { return _node ? _node->text : Empty(); }
  // A note that the one handing the text out may keep with it for a while,
  // seen by every holder (the loader notes the document it staged for a path
  // until the opening ends). Null when none, or for an empty text.
  void* Note() const { return _node ? _node->note : nullptr; }
  void SetNote(void* note) const {
    if (_node) _node->note = note;
  }
  bool IsEmpty() const { return !_node; }
  bool operator==(const VORUnicodeString& other) const { return Text() == other; }

private:
  struct Node {
    VORUnicodeString text;
    unsigned long holders;
    void* note = nullptr;
  };
  static const VORUnicodeString& Empty() {
    static const VORUnicodeString empty;
    return empty;
  }
  Node* _node = nullptr;
};

// Hashing and comparing for hashed containers keyed by shared texts: a lookup
// may give the text itself, without making a shared one. The hash is that of
// the text, as for VORUnicodeString keys.
struct VORSharedTextHash {
  using is_transparent = void;
  std::size_t operator()(const VORSharedText& text) const { return Of(text.Text().str()); }
  std::size_t operator()(const VORUnicodeString& text) const { return Of(text.str()); }

private:
  static std::size_t Of(std::string_view text) { return std::hash<std::string_view>()(text); }
};
// Equality of shared texts and plain texts alike, by their characters.
struct VORSharedTextEqual {
  using is_transparent = void;
  static std::string_view View(const VORSharedText& text) { return text.Text().str(); }
  static std::string_view View(const VORUnicodeString& text) { return text.str(); }
  template <class A, class B> bool operator()(const A& a, const B& b) const {
    return View(a) == View(b);
  }
};
