// The item property extension: VORIDBProperty beside documents, components,
// sheets, descriptors and unreachable items. The host makes it when one of
// those objects is asked for VORIDBProperty.
#pragma once

#include "VORExport.h"

#include "VORIDBProperty.h"
#include "VORNotification.h"

// The notification class whose name is the first-mapping-dirty event.
class VOR_EXPORT VOREPdiDBPropertyPDI_FirstMappingDirtyEvt : public VORNotification {
public:
  VOR_DECLARE_NOTIFICATION(VOREPdiDBPropertyPDI_FirstMappingDirtyEvt, VORNotification)
  ~VOREPdiDBPropertyPDI_FirstMappingDirtyEvt() override;
};

// The item property extension of an object that has an item.
class VOR_EXPORT VOREPdiDBProperty : public VORExtension, public VORIDBProperty {
public:
  explicit VOREPdiDBProperty(VORBaseUnknown* object);
  ~VOREPdiDBProperty() override;

  const char* IsA() const override { return "VOREPdiDBProperty"; }
  using VORExtension::AddRef;
  using VORExtension::Release;

  short GetMappingDirty() override;
  void SetMappingDirty() override;
  void ResetMappingDirty() override;
  const char* GetFirstMappingDirtyEventName() override;

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIDBProperty)

private:
  // The property of the item's document, for items that are not roots; null
  // when there is none (or it would be this one).
  VORIDBProperty_var DocumentProperty();
  bool IsRootItem();

  short _mappingDirty = 0;
};
