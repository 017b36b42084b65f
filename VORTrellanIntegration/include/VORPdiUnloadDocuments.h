// Unloading documents as a bunch: the set of documents an operation wants to
// replace by other revisions. A bunch can go as a whole even when some of its
// members could not go one by one, provided that the documents that hold it
// from outside (that point at a member, directly or not) carry no
// modifications.
#pragma once

#include "VORExport.h"

#include <string>
#include <vector>

#include "VORList.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

class VORDocument;
class VORFrmEditor;

// Bunch unloading: analyses documents together and unloads them when they can go.
class VOR_EXPORT VORPdiUnloadDocuments {
public:
  virtual ~VORPdiUnloadDocuments();

  // Status bits recorded for the documents that stand in the way.
  static constexpr int StatusNotUnloadable = 2;      // not unloadable by itself
  static constexpr int StatusLocked = 4;             // always with StatusNotUnloadable
  static constexpr int StatusModified = 8;           // dirty status 3
  static constexpr int StatusModifiedBySynchro = 16; // dirty status 1
  static constexpr int StatusDirtyThroughLinks = 32; // dirty status 2; never shown

  // The bits set in a status in words, in bit order: "not unloadable",
  // "locked", "modified", "modified by synchronisation", "dirty through links".
  static std::vector<std::string> StatusNames(int status);

  // Decides whether the bunch can be unloaded as a whole. statuses and
  // documents are parallel lists of the documents that received a status, in
  // order of first status. An empty bunch answers 0 and leaves every output
  // alone. 0, or E_FAIL (no statuses) when the bunch could not be built.
  // Not reentrant.
  static HRESULT IsBunchUnloadable(VORListPtrVORDocument& bunch, unsigned char& unloadable,
                                   VORRawCollint& statuses, VORListPtrVORDocument& documents);

  // Closes the editors of the documents, empties the undo stacks and unloads
  // them (catalog documents stay loaded). editorClosed gets one flag per
  // document, appended. A null entry stops everything with E_FAIL before any
  // unload. 0, E_FAIL, or the host unloader's failure code.
  static HRESULT UnloadDocuments(VORListPtrVORDocument& documents, VORRawCollint& editorClosed);

  // One line per document with a status: its name followed by the texts of its
  // status. Nothing changes when the lists are empty or differ in size.
  static void ConstructErrorMsgForAllDocs(VORRawCollint statuses,
                                          const VORListPtrVORDocument& documents,
                                          VORListValVORUnicodeString& messages);

  // Shows the critical message (when the PDM side uses the user interface):
  // the errors, then the document names, framed by the texts of the catalog
  // keys prefix + ".Intro.Text", ".Connect.Text" and ".Msg.Text".
  static void DisplayCriticalMessage(VORListValVORUnicodeString& documentNames,
                                     VORListValVORUnicodeString& errors, VORString& prefix);

private:
  VORPdiUnloadDocuments() = default;

  static HRESULT CreateBunch(VORListPtrVORDocument& bunch);
  static HRESULT CreateBunchExtension(VORDocument* document, VORListPtrVORDocument& list);
  static HRESULT GetListOfPointedDocs(VORDocument* document, VORListPtrVORDocument& list);
  static HRESULT GetListOfPointingDocs(VORDocument* document, VORListPtrVORDocument& list);
  static HRESULT GetDocsOutsideExtendedBunch(VORListPtrVORDocument& list);
  static void CheckForModifiedDocs(const VORListPtrVORDocument& list, unsigned char& found);
  static void CheckExtendedBunchForModification(unsigned char& found);
  static void CheckDocsOutsideBunchForModification(unsigned char& found);
  static void CheckUnloadableStatus(unsigned char& all);
  static void AddStatus(VORDocument* document, int bits);
  static void ConstructErrorMsg(int status, VORUnicodeString& text);
  static VORUnicodeString GetNLSStatus(int number);
  static void ClearAllLists();
  static void InitializeLists();
  // The editor of a document, found through the windows of the current layout.
  static HRESULT VORPdiDocEditor(VORDocument* document, VORFrmEditor*& editor);

  friend struct VORPdiUnloadDocumentsLists; // load and unload of the lists

  static VORListPtrVORDocument* _listDocsInitialBunchToUnload;
  static VORListPtrVORDocument* _listDocsBunchExtension;
  static VORListPtrVORDocument* _listDocsOutsideExtendedBunch;
  static VORListPtrVORDocument* _listDocsModifiedUnloadable;
  static VORListPtrVORDocument* _listDoc;
  static VORRawCollint* _listDocStatus;
};
