// The index of a vault: what the PDM knows of each item (its UUID, part
// number, file type, state, who holds it checked out), its revisions with
// their stored files and previews, and which workspace file holds which
// revision. docs/vault.md describes the tables.
//
// The engine speaks to the index through this interface only, so that a
// server database can take the local one's place. Every change happens
// between Begin and Commit: Begin waits for other runs (up to the busy
// timeout) and then holds the index for writing until Commit or Rollback.
#pragma once

#include "VORExport.h"
#include "VORResult.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// PDM states of items; the operations allowed in each are those of the
// authorisation table.
enum VORVaultState : int {
  VORVaultStateNew = 0,        // known, never checked in
  VORVaultStateCheckedIn = 1,  // in the vault, nobody works on it
  VORVaultStateCheckedOut = 2, // someone works on it
  VORVaultStateReleased = 3,
  VORVaultStateFrozen = 4,
};
// "new", "checked in", ...; "state N" for another value.
VOR_EXPORT std::string VORVaultStateName(int state);

// What the vault knows of an item.
struct VORVaultItem {
  long long id = 0; // 0 until stored
  std::string uuid; // the document's UUID; empty when its file has none
  std::string partNumber;
  std::string fileType; // the document's type ("VORPart", ...) or the file's extension
  int state = VORVaultStateNew;
  std::string checkedOutBy; // empty when nobody holds it
  long long checkedOutAt = 0;
};

// One revision of an item and its stored file.
struct VORVaultRevision {
  long long itemId = 0;
  int number = 0;       // from 1
  std::string fileName; // the file's name when it was checked in
  std::string hash;     // its stored file
  long long size = 0;
  std::string author;
  long long createdAt = 0; // seconds since 1970
  std::string comment;
};

// A preview file kept with a revision.
struct VORVaultPreview {
  long long itemId = 0;
  int revision = 0;
  std::string format; // "png", "pdf", ...
  int sheet = 0;      // 0 for a whole document, else the sheet's position from 1
  std::string fileName;
  std::string hash;
};

// A file of a workspace and the revision of an item it holds.
struct VORVaultWorkspaceFile {
  std::string path; // real path
  long long itemId = 0;
  int revision = 0; // 0: not yet checked in
};

// One pointer of a stored revision at another file (an instance, a link, the
// document of a representation or a view, an embedded file), kept as one row
// when the revision is stored: where-used and baselines read these rows
// instead of the stored files.
struct VORVaultLink {
  long long parentItemId = 0;
  int parentRevision = 0;
  int ordinal = 0;           // its place among the revision's pointers, from 0
  long long childItemId = 0; // 0: the pointed file is no item of the vault (a missing file)
  int childRevision = 0;     // the child's revision the stored file pointed at; 0 unknown
  std::string childFile;     // the target as the stored file writes it
  std::string kind;          // link behaviour: TDM_VOR_PRODUCT_LNK, TDM_VOR_CONTXT_LNK, ...
  std::string instanceName;  // "Bolt.1", "CoverKit.1/Washer.1"; empty for links
  int quantity = 1;
  std::string position; // 12 numbers separated by one space; empty for none
};

// Which items to list, in which order, which page.
struct VORVaultItemQuery {
  int state = -1;           // -1: any
  std::string holder;       // who holds it checked out; empty: any
  std::string fileType;     // empty: any
  std::string match;        // a case-insensitive part of the part number or of the latest
                            // revision's file name; always a value, never SQL
  enum Sort { ByPartNumber, ById, ByLatestTime, ByState, ByFileType } sort = ByPartNumber;
  bool descending = false;  // ties go by id, ascending
  long long limit = -1;     // -1: no limit
  long long offset = 0;
};

// An item as a list shows it: with its latest revision.
struct VORVaultItemSummary {
  VORVaultItem item;
  int latestRevision = 0;   // 0: none yet
  long long latestTime = 0; // when it was made; 0: none
  std::string latestAuthor;
  std::string latestFile;
};

// One operation of the vault's log.
struct VORVaultOperation {
  long long id = 0;   // set by AddOperation
  long long time = 0; // seconds since 1970
  std::string user;
  // "check-in", "save", "check-out", "undo check-out", "release", "revise",
  // "replace revision"
  std::string operation;
  long long itemId = 0;
  int revision = 0; // the revision made, checked out or put in; 0: none
  std::string detail;
};

// Which operations of the log to read.
struct VORVaultOperationQuery {
  long long since = 0; // from this time on; 0: all
  std::string user;    // empty: everybody's
  long long limit = -1;
};

// The index of a vault: items, revisions, previews and workspace files, changed
// inside transactions.
class VOR_EXPORT VORIVaultIndex {
public:
  virtual ~VORIVaultIndex() = default;

  virtual HRESULT Begin() = 0;
  virtual HRESULT Commit() = 0;
  virtual void Rollback() = 0;
  // What the last failing call said.
  virtual const std::string& LastError() const = 0;

  // S_OK and the item, S_FALSE when there is none.
  virtual HRESULT FindItemById(long long id, VORVaultItem& item) = 0;
  virtual HRESULT FindItemByUuid(const std::string& uuid, VORVaultItem& item) = 0;
  virtual HRESULT FindItemByPartNumber(const std::string& partNumber, VORVaultItem& item) = 0;
  virtual HRESULT Items(std::vector<VORVaultItem>& items) = 0;
  // Inserts an item (id 0: the new id is set) or updates it.
  virtual HRESULT SaveItem(VORVaultItem& item) = 0;

  // Oldest first.
  virtual HRESULT Revisions(long long itemId, std::vector<VORVaultRevision>& revisions) = 0;
  // Each revision of an item, newest first, handed to visit as it is read, so
  // that a history of any length is shown in bounded memory. Stops at the
  // first failure of visit and answers it.
  virtual HRESULT EachRevision(long long itemId,
                               const std::function<HRESULT(const VORVaultRevision&)>& visit) = 0;
  virtual HRESULT AddRevision(const VORVaultRevision& revision) = 0;
  virtual HRESULT Previews(long long itemId, int revision,
                           std::vector<VORVaultPreview>& previews) = 0;
  virtual HRESULT AddPreview(const VORVaultPreview& preview) = 0;

  virtual HRESULT FindWorkspaceFile(const std::string& path, VORVaultWorkspaceFile& file) = 0;
  // Every workspace file, by path.
  virtual HRESULT WorkspaceFiles(std::vector<VORVaultWorkspaceFile>& files) = 0;
  virtual HRESULT SaveWorkspaceFile(const VORVaultWorkspaceFile& file) = 0;
  // The workspace files of one item, by path. The default reads them all; an
  // index with a lookup by item does better.
  virtual HRESULT WorkspaceFilesOfItem(long long itemId, std::vector<VORVaultWorkspaceFile>& files);

  // Every stored file a row names (revisions and previews), each once or
  // more, handed to visit as it is read; stops at the first failure of visit.
  // The default walks items, revisions and previews.
  virtual HRESULT EachNamedHash(const std::function<HRESULT(const std::string& hash)>& visit);

  // Items filtered, sorted and paged; total (when given): how many match
  // the filters, whatever the page.
  virtual HRESULT ListItems(const VORVaultItemQuery& query, std::vector<VORVaultItemSummary>& items,
                            long long* total) = 0;

  // The pointers of stored revisions. AddLink writes one row (inside a
  // change); LinksOf answers a revision's rows in their order; EachLinkTo
  // hands over, ordered by parent and revision, the rows that point at an
  // item (only those of each parent's latest revision when asked), reading
  // no more rows than it hands over.
  virtual HRESULT AddLink(const VORVaultLink& link) = 0;
  virtual HRESULT LinksOf(long long parentItemId, int parentRevision,
                          std::vector<VORVaultLink>& links) = 0;
  virtual HRESULT EachLinkTo(long long childItemId, bool latestParentRevisionsOnly,
                             const std::function<HRESULT(const VORVaultLink&)>& visit) = 0;

  // The log of operations: AddOperation writes one (inside a change; sets
  // its id); EachOperation hands them over newest first, as they are read.
  virtual HRESULT AddOperation(VORVaultOperation& operation) = 0;
  virtual HRESULT EachOperation(const VORVaultOperationQuery& query,
                                const std::function<HRESULT(const VORVaultOperation&)>& visit) = 0;

  // Settings of the vault itself (schema version, imports done).
  virtual HRESULT GetMeta(const std::string& key, std::string& value) = 0;
  virtual HRESULT SetMeta(const std::string& key, const std::string& value) = 0;
  // Every key of the settings, in order; E_NOTIMPL from an index that cannot list them.
  virtual HRESULT MetaKeys(std::vector<std::string>& keys);

  // Whether the index is whole: damage found here, before a change begins,
  // never gets a change written into it. E_FAIL and LastError naming the
  // index. The default finds nothing to check.
  virtual HRESULT CheckHealth();
};

// The LIKE pattern (with \ as escape) of items whose text holds text: its
// %, _ and \ stand for themselves. Empty for an empty text (no filter).
VOR_EXPORT std::string VORVaultLikePattern(const std::string& text);

// Whether a search for text can be looked up in an index of trigrams: three
// characters or more of UTF-8 without a NUL. A shorter text (or another) is
// searched by reading every item.
VOR_EXPORT bool VORVaultTextHasTrigrams(const std::string& text);

// Opens (creating when missing) the SQLite index in a file. busyTimeoutMs:
// how long Begin waits for another run before it gives up.
VOR_EXPORT HRESULT VOROpenSqliteVaultIndex(const std::string& file, int busyTimeoutMs,
                                           std::unique_ptr<VORIVaultIndex>& index,
                                           std::string& error);

// Opens an existing SQLite index for reading only: nothing is made or
// changed, neither the index nor files beside it. immutable: the folder
// cannot be written (a read-only mount, an archive copy), so the journal's
// files beside the index cannot be made; the file is then read as it stands.
VOR_EXPORT HRESULT VOROpenSqliteVaultIndexForReading(const std::string& file, bool immutable,
                                                     std::unique_ptr<VORIVaultIndex>& index,
                                                     std::string& error);

// How many whole checks of an index (CheckHealth reading every page) this
// process has made; a check skipped for an index unchanged since it was
// found sound is not counted.
VOR_EXPORT int VORSqliteVaultIndexChecksMade();

// The statements of the SQLite index that operations run on one item, one
// file or one setting: each finds its rows through an index of the tables,
// never by reading a whole table (a test reads their query plans).
VOR_EXPORT std::vector<std::string> VORSqliteVaultIndexLookups();

// The statements of the SQLite index that answer a page of the item list
// from its own indexes: a search of three characters or more (in every
// order, and its count), and the order by the latest revision's time in both
// directions (a test reads their query plans).
VOR_EXPORT std::vector<std::string> VORSqliteVaultIndexListLookups();

// For comparing answers: on, the item list of every index kind is answered
// by reading every item, as an index without the item list's tables is.
VOR_EXPORT void VORVaultListItemsByScan(bool on);
VOR_EXPORT bool VORVaultListItemsByScan();
