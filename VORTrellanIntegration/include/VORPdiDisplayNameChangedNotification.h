// Announces that the name under which an item is displayed has changed. The
// integration's modules create and send it; the library only defines it.
#pragma once

#include "VORExport.h"

#include "VORNotification.h"

class VOR_EXPORT VORPdiDisplayNameChangedNotification : public VORNameModificationNotification {
public:
  VOR_DECLARE_NOTIFICATION(VORPdiDisplayNameChangedNotification, VORNameModificationNotification)

  VORPdiDisplayNameChangedNotification();
  VORPdiDisplayNameChangedNotification(const VORPdiDisplayNameChangedNotification& other);
  VORPdiDisplayNameChangedNotification(VORPdiDisplayNameChangedNotification&& other);
  VORPdiDisplayNameChangedNotification&
  operator=(const VORPdiDisplayNameChangedNotification& other);
  ~VORPdiDisplayNameChangedNotification() override;
};
