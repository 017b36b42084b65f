#include "VORCallbackManager.h"

#include "VORDocument.h"

VORCallbackManager::~VORCallbackManager() {
  VORRemoveCallbacksOfPublisher(this);
}

VORCallback VORCallbackManager::AddCallback(VOREventSubscriber* subscriber, VORCallbackEvent event,
                                            VORCallbackFunction function, VORSubscriberData data) {
  return VORAddCallbackFunction(subscriber, this, event, std::move(function), data);
}

int VORCallbackManager::RemoveCallbacks(VOREventSubscriber* subscriber, VORCallbackEvent event,
                                        VORSubscriberData data) {
  return RemoveCallbacksOn(subscriber, this, event, data);
}

int VORCallbackManager::DispatchCallbacks(VORCallbackEvent event, VORNotification* notification,
                                          VORBaseUnknown* sender) {
  // Keeps the manager alive while callbacks run: one of them may unload the
  // document that owns it. A manager nobody counts (one on the stack) is
  // owned by its maker and is not held: holding it would delete it.
  VORCallbackManager_var self(RefCount() > 0 ? this : nullptr);
  // Callbacks get the sender as the object itself (a document's callbacks read
  // it as the VORDocument), not as its VORBaseUnknown part.
  void* publisher = sender ? dynamic_cast<void*>(sender) : dynamic_cast<void*>(this);
  return VORDispatchCallbacksAs(this, publisher, event, notification);
}

int VORCallbackManager::CountCallbacks(VORCallbackEvent event) const {
  return VORCountCallbacksOn(this, event);
}

VORCallbackManager* GetDefaultCallbackManager(VORBaseUnknown* object) {
  if (!object) return nullptr;
  VORDocument* document = dynamic_cast<VORDocument*>(object->GetImpl());
  if (!document || document->IsNull()) return nullptr;
  return document->GetDefaultCallbackManager();
}
