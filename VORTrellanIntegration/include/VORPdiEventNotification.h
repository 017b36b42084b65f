// A notification that carries one document (not owned).
#pragma once

#include "VORExport.h"

#include "VORNotification.h"

class VORDocument;

// A notification of the library's own events, carrying a document.
class VOR_EXPORT VORPdiEventNotification : public VORNotification {
public:
  VOR_DECLARE_NOTIFICATION(VORPdiEventNotification, VORNotification)

  VORPdiEventNotification() = default;
  VORPdiEventNotification(const VORPdiEventNotification& other)
      : VORNotification(other), _document(other._document) {}
  VORPdiEventNotification& operator=(const VORPdiEventNotification& other) {
    VORNotification::operator=(other);
    _document = other._document;
    return *this;
  }
  ~VORPdiEventNotification() override;

  void StoreDocument(VORDocument* document) { _document = document; }
  VORDocument* GiveDocument() const { return _document; }

private:
  VORDocument* _document = nullptr;
};
