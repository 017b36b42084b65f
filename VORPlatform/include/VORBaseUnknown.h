// The host's object model: reference-counted objects, interfaces known by an
// identifier that carries their name, late types with inheritance, and
// extensions that the dictionary creates beside objects on demand.
#pragma once

#include "VORExport.h"

#include "VORResult.h"

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// An interface identifier. It holds the interface's name, so an interface can
// be asked for by name as well as by identifier.
class VOR_EXPORT VORIID {
public:
  explicit constexpr VORIID(const char* name) : _name(name) {}
  const char* Name() const { return _name; }
  bool operator==(const VORIID& other) const {
    return this == &other || std::strcmp(_name, other._name) == 0;
  }
  bool operator==(const char* name) const { return name && std::strcmp(_name, name) == 0; }

private:
  const char* _name;
};

// Gives an interface (or a concrete class that can be queried for) its
// identifier. Put it in the public part of the class.
#define VOR_DECLARE_IID(Name)                                                                      \
  static const VORIID& IID() {                                                                     \
    static const VORIID iid(#Name);                                                                \
    return iid;                                                                                    \
  }

class VORBaseUnknown;
struct VORExtensionSlot;

// Lists the interfaces that a class implements itself, most specific first:
//   void* QueryOwn(const VORIID& iid) override {
//     return VORInterfaces<VORIProduct, VORIMovable>::Find(this, iid, Base::QueryOwn(iid));
//   }
template <class... Interfaces> struct VORInterfaces {
  template <class Self> static void* Find(Self* self, const VORIID& iid, void* fallback) {
    void* found = nullptr;
    ((found == nullptr && iid == Interfaces::IID() ? (found = static_cast<Interfaces*>(self), 0)
                                                   : 0),
     ...);
    return found ? found : fallback;
  }
};

#define VOR_QUERY_OWN(Base, ...)                                                                   \
  void* QueryOwn(const VORIID& iid) override {                                                     \
    return VORInterfaces<__VA_ARGS__>::Find(this, iid, Base::QueryOwn(iid));                       \
  }

// The root of every host object: intrusive reference count, interface queries,
// late type, extension and null-object answers.
class VOR_EXPORT VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORBaseUnknown)

  VORBaseUnknown() = default;
  // A copy is a new object: it starts without references and without extensions.
  VORBaseUnknown(const VORBaseUnknown&) {}
  VORBaseUnknown& operator=(const VORBaseUnknown&) { return *this; }
  virtual ~VORBaseUnknown();

  virtual unsigned long AddRef();
  virtual unsigned long Release();
  unsigned long RefCount() const { return _refCount; }

  // 0 and a referenced interface pointer in *out, or a failure and null.
  HRESULT QueryInterface(const VORIID& iid, void** out);
  HRESULT QueryInterface(const char* interfaceName, void** out);

  // The late type name of the object.
  virtual const char* IsA() const { return "VORBaseUnknown"; }
  // True when the late type is typeName or inherits from it.
  bool IsAKindOf(const char* typeName) const;
  // For an extension, the object it extends; for any other object, itself.
  virtual VORBaseUnknown* GetImpl() { return this; }
  // True for host objects that were removed (an unloaded document).
  virtual bool IsNull() const { return false; }

  // Asks the object and its extensions to drop the references they keep only
  // as caches (children lists). The session calls it when a document leaves,
  // so cached structures do not keep each other alive.
  virtual void DropCachedReferences();

  // The extension of the given class that this object already has, or null.
  VORBaseUnknown* FindExistingExtension(const char* className) const;

protected:
  // The interfaces this class implements itself; null when it has none for iid.
  virtual void* QueryOwn(const VORIID& iid);
  // For an extension: the object it extends. Queries it cannot answer go there.
  virtual VORBaseUnknown* ExtendedObject() const { return nullptr; }
  // Destroys the extensions now (classes whose extensions must see the object
  // whole call it from their own destructor).
  void DestroyExtensions();

private:
  friend class VORDictionary;
  unsigned long _refCount = 0;
  std::vector<VORExtensionSlot>* _extensions = nullptr;
};

// Base of the extensions that the dictionary creates beside an object. An
// extension shares the reference count of its object and dies with it; a query
// it cannot answer itself is forwarded to the object.
class VOR_EXPORT VORExtension : public virtual VORBaseUnknown {
public:
  explicit VORExtension(VORBaseUnknown* object) : _object(object) {}
  unsigned long AddRef() override { return _object->AddRef(); }
  unsigned long Release() override { return _object->Release(); }
  VORBaseUnknown* GetImpl() override { return _object; }
  bool IsNull() const override { return _object->IsNull(); }

protected:
  VORBaseUnknown* ExtendedObject() const override { return _object; }
  VORBaseUnknown* Object() const { return _object; }

private:
  VORBaseUnknown* _object;
};

// The _var handles. A handle holds one reference; constructed from an object of
// another type it queries it, and is null when the object lacks the interface.
template <class I> class VORVar {
public:
  VORVar() = default;
  VORVar(std::nullptr_t) {}
  VORVar(I* p) : _p(p) {
    if (_p) _p->AddRef();
  }
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>> VORVar(J* p) { Assign(p); }
  VORVar(const VORVar& other) : VORVar(other._p) {}
  VORVar(VORVar&& other) noexcept : _p(std::exchange(other._p, nullptr)) {}
  template <class J, class = std::enable_if_t<!std::is_same_v<I, J>>>
  VORVar(const VORVar<J>& other) {
    Assign(other.get());
  }
  ~VORVar() { Reset(); }

  VORVar& operator=(const VORVar& other) {
    VORVar(other).Swap(*this);
    return *this;
  }
  VORVar& operator=(VORVar&& other) noexcept {
    VORVar(std::move(other)).Swap(*this);
    return *this;
  }
  VORVar& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Takes over a reference that the caller already owns (a query's result).
  static VORVar Adopt(I* p) {
    VORVar v;
    v._p = p;
    return v;
  }
  // Gives up the reference without releasing it.
  I* Detach() { return std::exchange(_p, nullptr); }

  void Reset() {
    if (_p) std::exchange(_p, nullptr)->Release();
  }
  void Swap(VORVar& other) noexcept { std::swap(_p, other._p); }

  I* operator->() const { return _p; }
  I& operator*() const { return *_p; }
  explicit operator bool() const { return _p != nullptr; }
  bool operator!() const { return _p == nullptr; }
  // The raw pointer, for calls that take one. Not from a temporary handle.
  I* get() const& { return _p; }
  I* get() && = delete;

  // The object behind the handle, for identity comparisons.
  const VORBaseUnknown* Identity() const {
    return _p ? static_cast<const VORBaseUnknown*>(_p) : nullptr;
  }

  template <class J> bool operator==(const VORVar<J>& other) const {
    return Identity() == other.Identity();
  }
  bool operator==(std::nullptr_t) const { return _p == nullptr; }

private:
  template <class J> void Assign(J* p) {
    if (!p) return;
    if constexpr (std::is_convertible_v<J*, I*>) {
      _p = p;
      _p->AddRef();
    } else {
      void* out = nullptr;
      if (SUCCEEDED(static_cast<VORBaseUnknown*>(p)->QueryInterface(I::IID(), &out)))
        _p = static_cast<I*>(out);
    }
  }

  I* _p = nullptr;
};

using VORBaseUnknown_var = VORVar<VORBaseUnknown>;

// Identity of the object behind any interface pointer.
inline const VORBaseUnknown* VORIdentity(const VORBaseUnknown* p) {
  return p;
}
