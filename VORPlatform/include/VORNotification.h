// The host's notifications: small objects a publisher hands to the callbacks
// of an event (VOREventSubscriber.h). Every notification class has a meta
// object naming the class and its base; the classes that frameworks register
// are known by name and their names are late types, so IsAKindOf follows the
// class chain.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VORUnicodeString.h"

// The description of a notification class.
class VOR_EXPORT VORMetaObject {
public:
  constexpr VORMetaObject(const char* className, const VORMetaObject* base)
      : _className(className), _base(base) {}
  const char* ClassName() const { return _className; }
  const VORMetaObject* Base() const { return _base; }
  // True when this class is className or derives from it.
  bool IsAKindOf(const char* className) const;

private:
  const char* _className;
  const VORMetaObject* _base;
};

// Gives a notification class its identification. Put it in the public part:
//   class MyNotification : public VORNotification {
//   public:
//     VOR_DECLARE_NOTIFICATION(MyNotification, VORNotification)
//   };
#define VOR_DECLARE_NOTIFICATION(Class, Base)                                                      \
  static const char* ClassId() {                                                                   \
    return #Class;                                                                                 \
  }                                                                                                \
  static const char* ClassName() {                                                                 \
    return #Class;                                                                                 \
  }                                                                                                \
  static const VORMetaObject* MetaObject() {                                                       \
    static const VORMetaObject meta(#Class, Base::MetaObject());                                   \
    return &meta;                                                                                  \
  }                                                                                                \
  const VORMetaObject* GetMetaObject() const override {                                            \
    return MetaObject();                                                                           \
  }                                                                                                \
  const char* IsA() const override {                                                               \
    return #Class;                                                                                 \
  }

// A notification passed to callbacks.
class VOR_EXPORT VORNotification : public VORBaseUnknown {
public:
  VORNotification() = default;
  VORNotification(const VORNotification& other) = default;
  VORNotification& operator=(const VORNotification& other) = default;
  ~VORNotification() override;

  static const char* ClassId() { return "VORNotification"; }
  static const char* ClassName() { return "VORNotification"; }
  static const VORMetaObject* MetaObject();
  virtual const VORMetaObject* GetMetaObject() const { return MetaObject(); }
  const char* IsA() const override { return "VORNotification"; }
};

// Announces that an object's name changed. The object is held by reference.
class VOR_EXPORT VORNameModificationNotification : public VORNotification {
public:
  VOR_DECLARE_NOTIFICATION(VORNameModificationNotification, VORNotification)

  VORNameModificationNotification() = default;
  VORNameModificationNotification(VORBaseUnknown* object, const VORUnicodeString& oldName,
                                  const VORUnicodeString& newName)
      : _object(object), _oldName(oldName), _newName(newName) {}
  VORNameModificationNotification(const VORNameModificationNotification& other) = default;
  VORNameModificationNotification&
  operator=(const VORNameModificationNotification& other) = default;
  ~VORNameModificationNotification() override;

  // The object whose name changed (no reference added), or null.
  VORBaseUnknown* GetObject() const { return _object.get(); }
  void SetObject(VORBaseUnknown* object) { _object = object; }
  const VORUnicodeString& GetOldName() const { return _oldName; }
  const VORUnicodeString& GetNewName() const { return _newName; }
  void SetNames(const VORUnicodeString& oldName, const VORUnicodeString& newName) {
    _oldName = oldName;
    _newName = newName;
  }

private:
  VORBaseUnknown_var _object;
  VORUnicodeString _oldName;
  VORUnicodeString _newName;
};

// The notification classes known by name. The platform registers its own at
// load; a framework registers its classes in its load hook and removes them at
// unload. Registering declares the class name as a late type under its base.
class VOR_EXPORT VORNotificationClasses {
public:
  static void Register(const VORMetaObject* meta, const char* framework);
  static void UnregisterFramework(const char* framework);
  // The meta object of a registered class, or null.
  static const VORMetaObject* Find(const char* className);
  // The framework a class was registered by, or null.
  static const char* FrameworkOf(const char* className);
};
