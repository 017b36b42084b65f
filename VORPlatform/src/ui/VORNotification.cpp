/*
 * Provides run-time class information for notifications and a process-wide table of the registered
 * classes with the framework each came from. Registering also declares the class and its base name
 * to VORLateTypes. The load hook enters the two classes handled here under "System", and the
 * unload hook empties the table.
 */
#include "VORNotification.h"

#include "VORDictionary.h"
#include "VORLoadHooks.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Entry {
  const VORMetaObject* meta;
  std::string framework;
};

std::vector<Entry>& Classes() {
  static std::vector<Entry> classes;
  return classes;
}

void Load() {
  VORNotificationClasses::Register(VORNotification::MetaObject(), "System");
  VORNotificationClasses::Register(VORNameModificationNotification::MetaObject(), "System");
}
void Unload() {
  Classes().clear();
}
VORPlatformHook hook(10, "notifications", &Load, &Unload);

} // namespace

bool VORMetaObject::IsAKindOf(const char* className) const {
  if (!className) return false;
  // Follows the base chain from this class upwards and compares names, not addresses, so a class
  // is also a kind of itself.
  for (const VORMetaObject* meta = this; meta; meta = meta->_base)
    if (std::strcmp(meta->_className, className) == 0) return true;
  return false;
}

VORNotification::~VORNotification() = default;

const VORMetaObject* VORNotification::MetaObject() {
  static const VORMetaObject meta("VORNotification", nullptr);
  return &meta;
}

VORNameModificationNotification::~VORNameModificationNotification() = default;

void VORNotificationClasses::Register(const VORMetaObject* meta, const char* framework) {
  if (!meta || !meta->ClassName()) return;
  const VORMetaObject* base = meta->Base();
  VORLateTypes::Declare(meta->ClassName(), base ? base->ClassName() : nullptr);
  auto& classes = Classes();
  // Names are unique in the table: registering a known name replaces its meta object and framework
  // in place.
  for (Entry& entry : classes)
    if (std::strcmp(entry.meta->ClassName(), meta->ClassName()) == 0) {
      entry = Entry{meta, framework ? framework : ""};
      return;
    }
  classes.push_back(Entry{meta, framework ? framework : ""});
}

// Removes entries from this table; the declarations made to VORLateTypes are not touched here.
void VORNotificationClasses::UnregisterFramework(const char* framework) {
  if (!framework) return;
  std::erase_if(Classes(), [&](const Entry& entry) { return entry.framework == framework; });
}

const VORMetaObject* VORNotificationClasses::Find(const char* className) {
  if (!className) return nullptr;
  for (const Entry& entry : Classes())
    if (std::strcmp(entry.meta->ClassName(), className) == 0) return entry.meta;
  return nullptr;
}

// The pointer refers to the string inside the table entry. Use or copy it before the next
// registration or removal, which may move or destroy that string.
const char* VORNotificationClasses::FrameworkOf(const char* className) {
  if (!className) return nullptr;
  for (const Entry& entry : Classes())
    if (std::strcmp(entry.meta->ClassName(), className) == 0) return entry.framework.c_str();
  return nullptr;
}
