// What a PDM user asks of a vault: the items (filtered, sorted, paged), one
// item with its revisions, where an item is used, the differences of two
// revisions or files, the structure and bill of materials of a stored
// revision, and the log of operations. Everything is read through the index
// interface and the store, so it answers the same on any index behind them;
// the tool and the web client are thin layers over these calls.
//
// Results: S_OK; S_FALSE when the thing asked for does not exist (LastError
// names it); E_FAIL when the index or a stored file failed (LastError names
// it). Walks hand their entries over as they go, and say in a
// VORPdmWalkStatus whether the answer is whole.
#pragma once

#include "VORExport.h"
#include "VORResult.h"
#include "VORVault.h"
#include "VORVaultIndex.h"
#include "VORVaultPointers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A page of items and how many match the filters in all.
struct VORPdmItemPage {
  std::vector<VORVaultItemSummary> items;
  long long total = 0;
};

struct VORPdmRevisionDetail {
  VORVaultRevision revision;
  std::vector<VORVaultPreview> previews;
};

// One item with its workspace files and its revisions, newest first.
struct VORPdmItemDetail {
  VORVaultItem item;
  std::vector<VORVaultWorkspaceFile> files;
  std::vector<VORPdmRevisionDetail> revisions;
};

// Whether a walk's answer is whole; why not, when it is not.
struct VORPdmWalkStatus {
  bool complete = true;
  std::string why;
  void Cut(const std::string& reason) {
    complete = false;
    if (why.find(reason) == std::string::npos) why += (why.empty() ? "" : "; ") + reason;
  }
};

struct VORPdmWhereUsedQuery {
  long long itemId = 0;
  int depth = 1;             // levels upwards; -1: all
  bool allRevisions = false; // false: only the latest revision of each parent
};

// One use: a parent revision points at the child.
struct VORPdmUse {
  int level = 1;          // 1: points straight at the item asked about
  VORVaultLink link;      // the parent revision's pointer
  VORVaultItem parent;    // the item that points
  VORVaultItem child;     // what it points at
  bool cycle = false;     // the parent was met on this branch already: not walked further
};

// One entry of the structure of a stored revision, depth first.
struct VORPdmTreeEntry {
  int level = 0;             // 0: the revision asked for
  VORVaultLink link;         // how the parent points at it (level 0: empty)
  VORVaultItem item;         // id 0: a file that is no item of the vault
  int revision = 0;          // 0: unknown
  bool cycle = false;        // met on this branch already: not walked again
  bool depthLimited = false; // has pointers of its own that the depth cut off
  bool last = true;          // the last pointer of its parent
};

// The bill of materials of a stored revision: each distinct item revision
// placed below it once, the first the root; children as (position in
// components, quantity), in the order first placed.
struct VORPdmBaselineComponent {
  VORVaultItem item; // id 0: a file that is no item of the vault
  int revision = 0;
  std::string file;       // the revision's file name, or the pointed file
  std::string partNumber; // the part number the stored file gives its root product
  std::vector<std::pair<int, long long>> children;
};
struct VORPdmBaseline {
  std::vector<VORPdmBaselineComponent> components;
  VORPdmWalkStatus status;
};

// One side of a difference: a file on disk (file set), or a stored revision.
struct VORPdmDocumentRef {
  std::string file;
  long long itemId = 0;
  int revision = 0;
};

// One difference. path: the instance path of the compared documents below
// the two given ("" for them, "Crankshaft.1" one level down).
struct VORPdmChange {
  std::string path;
  // "added", "removed" (components), "target" (a component places another
  // file), "quantity" (of one placed file), "position", "link added", "link
  // removed", "field" (the document's own)
  std::string what;
  std::string name; // instance name, link kind, pointed file or field name
  std::string before, after;
};
struct VORPdmDiff {
  std::vector<VORPdmChange> changes;
  VORPdmWalkStatus status;
};

// One operation of the log, with its item's part number.
struct VORPdmLogEntry {
  VORVaultOperation operation;
  std::string partNumber;
};

class VOR_EXPORT VORPdmQueries {
public:
  explicit VORPdmQueries(VORVault& vault) : _vault(vault) {}

  // Why the last call failed or found nothing.
  const std::string& LastError() const { return _error; }

  HRESULT ListItems(const VORVaultItemQuery& query, VORPdmItemPage& page);
  // The item of a part number, a UUID or a workspace file.
  HRESULT FindItem(const std::string& key, VORVaultItem& item);
  HRESULT Item(const std::string& key, VORPdmItemDetail& detail);
  // A revision of an item; 0: the latest. S_FALSE (named) when it has none.
  HRESULT Revision(const VORVaultItem& item, int number, VORVaultRevision& revision);

  // The revisions that point at the item, level after level upwards,
  // depth first, from the rows kept when revisions are stored.
  HRESULT WhereUsed(const VORPdmWhereUsedQuery& query,
                    const std::function<HRESULT(const VORPdmUse&)>& visit,
                    VORPdmWalkStatus& status);

  // The structure of a stored revision, each pointed item at the revision
  // the stored file pointed at; depth -1: all levels.
  HRESULT Tree(long long itemId, int revision, int depth,
               const std::function<HRESULT(const VORPdmTreeEntry&)>& visit,
               VORPdmWalkStatus& status);
  // The bill of materials of a stored revision: product instances only.
  HRESULT Baseline(long long itemId, int revision, VORPdmBaseline& bom);

  // The differences of two documents, files or stored revisions; depth 1:
  // the two alone, N: also the components they both have, N-1 levels down.
  HRESULT Diff(const VORPdmDocumentRef& a, const VORPdmDocumentRef& b, int depth, VORPdmDiff& diff);

  // The operations, newest first.
  HRESULT Log(const VORVaultOperationQuery& query,
              const std::function<HRESULT(const VORPdmLogEntry&)>& visit,
              VORPdmWalkStatus& status);

  // What the index says of its where-used rows: whole, or why not.
  HRESULT LinksStatus(VORPdmWalkStatus& status);

private:
  // The item of an id and its revision (0: the latest); S_FALSE named.
  HRESULT ItemRevision(long long itemId, int number, VORVaultItem& item,
                       VORVaultRevision& revision);
  HRESULT Fail(const std::string& error);
  HRESULT NotFound(const std::string& error);
  VORVault& _vault;
  std::string _error;
};

// Differences of two files on disk, without a vault.
VOR_EXPORT HRESULT VORPdmDiffFiles(const std::string& a, const std::string& b, int depth,
                                   VORPdmDiff& diff, std::string& error);

// The uses of a file among files on disk: the files given and every file
// they point at, read from disk, level after level upwards (depth -1: all).
// visit gets each use with parent.partNumber the pointing file's path and
// link.childFile the pointed one's.
VOR_EXPORT HRESULT VORPdmWhereUsedInFiles(const std::string& file,
                                          const std::vector<std::string>& files, int depth,
                                          const std::function<HRESULT(const VORPdmUse&)>& visit,
                                          std::string& error);

// "piston@2": key "piston", revision 2; "piston": revision 0 (the latest).
// false and error for a revision that is not a number from 1 ("piston@x").
VOR_EXPORT bool VORPdmParseItemRevision(const std::string& text, std::string& key, int& revision,
                                        std::string& error);
