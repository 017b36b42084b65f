/*
 * Defines a notification that adds no behaviour of its own to VORNameModificationNotification, and
 * registers its class while the library is loaded.
 */
#include "VORPdiDisplayNameChangedNotification.h"

#include "VORPdiServicesLoad.h"

namespace {
void Register() {
  VORNotificationClasses::Register(VORPdiDisplayNameChangedNotification::MetaObject(),
                                   "VORTrellanIntegration");
}
void Unregister() {
  // Withdrawal goes by the framework name, not by the class, so this name must match the one used
  // in Register.
  VORNotificationClasses::UnregisterFramework("VORTrellanIntegration");
}
VORPdiServicesHook hook(10, "VORPdiDisplayNameChangedNotification", &Register, &Unregister);
} // namespace

VORPdiDisplayNameChangedNotification::VORPdiDisplayNameChangedNotification()
    : VORNameModificationNotification() {}

VORPdiDisplayNameChangedNotification::VORPdiDisplayNameChangedNotification(
    const VORPdiDisplayNameChangedNotification& other)
    : VORNameModificationNotification(other) {}

VORPdiDisplayNameChangedNotification::VORPdiDisplayNameChangedNotification(
    VORPdiDisplayNameChangedNotification&& other)
    : VORNameModificationNotification(other) {}

VORPdiDisplayNameChangedNotification&
VORPdiDisplayNameChangedNotification::operator=(const VORPdiDisplayNameChangedNotification& other) {
  VORNameModificationNotification::operator=(other);
  return *this;
}

VORPdiDisplayNameChangedNotification::~VORPdiDisplayNameChangedNotification() = default;
