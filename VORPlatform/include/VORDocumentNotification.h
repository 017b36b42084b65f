// The notification that the session's document life events carry: the
// document that was created (opened) or is being removed.
#pragma once

#include "VORExport.h"

#include "VORNotification.h"

class VORDocument;

// A notification about one document (the document life events carry it).
class VOR_EXPORT VORDocumentNotification : public VORNotification {
public:
  VOR_DECLARE_NOTIFICATION(VORDocumentNotification, VORNotification)

  VORDocumentNotification() = default;
  explicit VORDocumentNotification(VORDocument* document) : _document(document) {}
  VORDocumentNotification(const VORDocumentNotification& other)
      : VORNotification(other), _document(other._document) {}
  VORDocumentNotification& operator=(const VORDocumentNotification& other) {
    VORNotification::operator=(other);
    _document = other._document;
    return *this;
  }
  ~VORDocumentNotification() override;

  // The document (no reference added).
  VORDocument* GiveDocument() const { return _document; }

private:
  VORDocument* _document = nullptr;
};

// The notification of a first modification: the document that went from clean
// to modified in some respect, given with FeedDocument. Made with new and held
// by reference like any host object.
class VOR_EXPORT VORFirstModificationNotification : public VORNotification {
public:
  VOR_DECLARE_NOTIFICATION(VORFirstModificationNotification, VORNotification)

  VORFirstModificationNotification() = default;
  ~VORFirstModificationNotification() override;

  void FeedDocument(VORDocument* document) { _document = document; }
  // The document (no reference added), or null before it was fed.
  VORDocument* GetDocument() const { return _document; }

private:
  VORDocument* _document = nullptr;
};
