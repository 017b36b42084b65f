// Where-used, the structure and the bill of materials of stored revisions:
// all read from the rows kept for the pointers of each stored revision.
#include "VORPdmQueries.h"

#include "VORSystemServices.h"

#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// The counterpart for stored rows of the test on pointers: a product link that names its instance
// is a component.
bool IsInstance(const VORVaultLink& link) {
  return link.kind == "TDM_VOR_PRODUCT_LNK" && !link.instanceName.empty();
}

// The part number a file that is no item would get: its name without extension.
std::string StemOf(const std::string& file) {
  std::string name = std::filesystem::path(file).filename().string();
  // Only the last extension goes, so "a.b.prt" gives "a.b". A name that begins with its only dot
  // is kept whole, as it would otherwise become empty.
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// Number 0 gives the latest revision, and callers read the real number from the revision returned.
// S_FALSE stands for a missing item as well as a missing revision.
HRESULT VORPdmQueries::ItemRevision(long long itemId, int number, VORVaultItem& item,
                                    VORVaultRevision& revision) {
  HRESULT hr = _vault.Index().FindItemById(itemId, item);
  if (FAILED(hr)) return Fail("");
  if (hr == S_FALSE) return NotFound("no item " + std::to_string(itemId) + " in the vault");
  return Revision(item, number, revision);
}

// Walks upwards from the item and calls visit for each row that points at it, before going on to
// the parent of that row. Rows whose parent is missing from the vault cut the status and are
// passed over.
HRESULT VORPdmQueries::WhereUsed(const VORPdmWhereUsedQuery& query,
                                 const std::function<HRESULT(const VORPdmUse&)>& visit,
                                 VORPdmWalkStatus& status) {
  if (FAILED(LinksStatus(status))) return E_FAIL;
  VORVaultItem asked;
  HRESULT found = _vault.Index().FindItemById(query.itemId, asked);
  if (FAILED(found)) return Fail("");
  if (found == S_FALSE) return NotFound("no item " + std::to_string(query.itemId) + " in the vault");
  // Starts with the item asked for and grows with each parent found, so an item met on many
  // branches is read from the index once.
  std::unordered_map<long long, VORVaultItem> items{{asked.id, asked}};
  auto itemOf = [&](long long id, VORVaultItem& item) -> HRESULT {
    auto it = items.find(id);
    if (it != items.end()) {
      item = it->second;
      return S_OK;
    }
    HRESULT hr = _vault.Index().FindItemById(id, item);
    if (hr == S_OK) items.emplace(id, item);
    return hr;
  };
  // Depth first: the uses of an item, each followed by the uses of its parent.
  std::vector<long long> branch{asked.id};
  std::function<HRESULT(const VORVaultItem&, int)> walk = [&](const VORVaultItem& child,
                                                              int level) -> HRESULT {
    // The rows of one level are read whole before going up, so that no two
    // reads of the index are open at once.
    std::vector<VORVaultLink> links;
    if (FAILED(_vault.Index().EachLinkTo(child.id, !query.allRevisions,
                                         [&](const VORVaultLink& link) {
                                           links.push_back(link);
                                           return S_OK;
                                         })))
      return Fail("");
    for (const VORVaultLink& link : links) {
      VORPdmUse use;
      use.level = level;
      use.link = link;
      use.child = child;
      HRESULT hr = itemOf(link.parentItemId, use.parent);
      if (FAILED(hr)) return Fail("");
      if (hr == S_FALSE) {
        status.Cut("a where-used row names item " + std::to_string(link.parentItemId) +
                   ", which the vault does not hold");
        continue;
      }
      // The branch holds the items from the one asked for up to the current child. Items are
      // compared without their revisions, so another revision of an item already on the branch
      // counts as a cycle too.
      for (long long id : branch)
        use.cycle = use.cycle || id == use.parent.id;
      // The use that closes a cycle, or stands at the depth limit, is still reported; only the way
      // further up is cut.
      if (FAILED(visit(use))) return E_FAIL;
      // Level 1 is the direct use. With depth 2, levels 1 and 2 are visited and nothing above
      // them; a negative depth sets no limit.
      if (use.cycle || (query.depth >= 0 && level >= query.depth)) continue;
      // A parent met through several of its pointers is walked up once.
      bool walkedAlready = false;
      for (const VORVaultLink& earlier : links) {
        // Compares addresses, which works because link refers into the same vector. Only rows
        // before this one are searched, so the first row of a parent revision is walked and its
        // repeats are just visited.
        if (&earlier == &link) break;
        walkedAlready = walkedAlready || (earlier.parentItemId == link.parentItemId &&
                                          earlier.parentRevision == link.parentRevision);
      }
      if (walkedAlready) continue;
      // The parent is on the branch only while its own uses are walked. It is taken off before the
      // result is tested, so the branch is right for the next row.
      branch.push_back(use.parent.id);
      hr = walk(use.parent, level + 1);
      branch.pop_back();
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  };
  return walk(asked, 1);
}

// Walks downwards from one revision and visits an entry before its children, in the order of the
// rows. The level, cycle and last flags let the visitor lay out the tree without knowing what
// follows.
HRESULT VORPdmQueries::Tree(long long itemId, int revision, int depth,
                            const std::function<HRESULT(const VORPdmTreeEntry&)>& visit,
                            VORPdmWalkStatus& status) {
  if (FAILED(LinksStatus(status))) return E_FAIL;
  VORPdmTreeEntry root;
  VORVaultRevision stored;
  if (HRESULT hr = ItemRevision(itemId, revision, root.item, stored); hr != S_OK) return hr;
  root.revision = stored.number;
  std::vector<std::pair<long long, int>> branch;
  std::function<HRESULT(VORPdmTreeEntry&)> walk = [&](VORPdmTreeEntry& entry) -> HRESULT {
    std::vector<VORVaultLink> links;
    // A file that is no item, an unknown revision and an entry that closes a cycle get no rows, so
    // they are visited as leaves. This is what ends the recursion on a loop.
    if (entry.item.id != 0 && entry.revision != 0 && !entry.cycle &&
        FAILED(_vault.Index().LinksOf(entry.item.id, entry.revision, links)))
      return Fail("");
    // The rows are read even at the limit, so that depthLimited marks just the entries that have
    // something below them. With depth 1 the root is expanded, and a child at level 1 is marked
    // only if it has rows.
    if (!links.empty() && depth >= 0 && entry.level >= depth) {
      entry.depthLimited = true;
      links.clear();
    }
    if (FAILED(visit(entry))) return E_FAIL;
    if (links.empty()) return S_OK;
    branch.emplace_back(entry.item.id, entry.revision);
    for (const VORVaultLink& link : links) {
      VORPdmTreeEntry child;
      // Compares addresses, so the loop must go over references into links and not over copies.
      child.last = &link == &links.back();
      child.level = entry.level + 1;
      child.link = link;
      child.revision = link.childRevision;
      if (link.childItemId != 0) {
        HRESULT found = _vault.Index().FindItemById(link.childItemId, child.item);
        if (FAILED(found)) return Fail("");
        if (found == S_FALSE) status.Cut("a row names item " + std::to_string(link.childItemId) +
                                         ", which the vault does not hold");
      }
      // Covers a row without an item and a row whose item was not found: the entry is then
      // described by its file name. With id 0 it gets no rows of its own.
      if (child.item.id == 0) {
        child.item = VORVaultItem();
        child.item.partNumber = StemOf(link.childFile);
        child.item.fileType = VORGetFileExtension(link.childFile).str();
      }
      // Ancestors are compared by item whatever their revision. Id 0 is left out, or unrelated
      // files that are no items would count as the same one.
      for (const auto& [id, number] : branch)
        child.cycle = child.cycle || (child.item.id != 0 && id == child.item.id);
      if (HRESULT hr = walk(child); FAILED(hr)) return hr;
    }
    branch.pop_back();
    return S_OK;
  };
  return walk(root);
}

// Builds a flat list in which each component holds the positions and quantities of its children,
// with the root at 0. A first pass follows the rows and a second reads part numbers from the
// stored files. Doubtful parts cut the status and stay in the list.
HRESULT VORPdmQueries::Baseline(long long itemId, int revision, VORPdmBaseline& bom) {
  bom = VORPdmBaseline();
  if (FAILED(LinksStatus(bom.status))) return E_FAIL;
  VORPdmBaselineComponent root;
  VORVaultRevision stored;
  if (HRESULT hr = ItemRevision(itemId, revision, root.item, stored); hr != S_OK) return hr;
  root.revision = stored.number;
  root.file = stored.fileName;
  // Each item revision once (a file that is no item: once per file name).
  std::map<std::pair<long long, std::string>, int> index;
  // Revision 2 of item 7 has the key (7, "2"), so two revisions of an item are two components. A
  // file that is no item has id 0 and its file name.
  auto keyOf = [](const VORPdmBaselineComponent& c) {
    return std::make_pair(c.item.id, c.item.id ? std::to_string(c.revision) : c.file);
  };
  index[keyOf(root)] = 0;
  bom.components.push_back(root);
  // A stack of positions in components whose rows are still to be read.
  std::vector<int> pending{0};
  std::set<std::pair<long long, int>> walking; // against a loop of stored rows
  while (!pending.empty()) {
    int parent = pending.back();
    pending.pop_back();
    // A copy, because push_back below can move the vector and leave a reference to the parent
    // dangling.
    const VORPdmBaselineComponent current = bom.components[parent];
    if (current.item.id == 0 || current.revision == 0) continue;
    std::vector<VORVaultLink> links;
    if (FAILED(_vault.Index().LinksOf(current.item.id, current.revision, links))) return Fail("");
    std::vector<int> placed;
    for (const VORVaultLink& link : links) {
      if (!IsInstance(link)) continue;
      VORPdmBaselineComponent child;
      child.revision = link.childRevision;
      child.file = link.childFile;
      if (link.childItemId != 0 && _vault.Index().FindItemById(link.childItemId, child.item) != S_OK)
        child.item = VORVaultItem();
      if (child.item.id == 0) {
        child.item.partNumber = StemOf(link.childFile);
        child.item.fileType = VORGetFileExtension(link.childFile).str();
        // Together with id 0 this keeps the component from being expanded when its turn comes.
        child.revision = 0;
      } else if (link.childRevision == 0) {
        // The component is still listed, with revision 0, but nothing below it can be followed.
        bom.status.Cut(child.item.partNumber + ": the revision " + current.item.partNumber + "@" +
                       std::to_string(current.revision) + " points at is not known");
      } else {
        VORVaultRevision childRevision;
        // When the revision is found, its own file name replaces the one from the row; otherwise
        // that of the row stays.
        if (Revision(child.item, link.childRevision, childRevision) == S_OK)
          child.file = childRevision.fileName;
      }
      // The position is the size before the push, so a new component must be appended at once for
      // the index to match. For a known key, it points at the existing entry.
      auto [it, added] = index.emplace(keyOf(child), static_cast<int>(bom.components.size()));
      if (added) {
        bom.components.push_back(child);
        // Only new components are queued, so each is expanded once even if many parents place it,
        // and a loop of rows comes to an end.
        placed.push_back(it->second);
      }
      // Taken after the push_back above, which could have moved the components.
      auto& children = bom.components[parent].children;
      bool counted = false;
      // Rows of one parent that place the same component are merged: quantities 2 and 3 become a
      // single child with 5.
      for (auto& [position, quantity] : children)
        if (position == it->second) {
          quantity += link.quantity;
          counted = true;
        }
      if (!counted) children.emplace_back(it->second, link.quantity);
    }
    // Depth first, children in their order.
    pending.insert(pending.end(), placed.rbegin(), placed.rend());
  }
  // The part numbers the stored files give (a root product's name), read
  // from the files themselves; a damaged one is named.
  for (VORPdmBaselineComponent& c : bom.components) {
    // The name from the file stands as a fallback and remains when the stored file cannot be read
    // or gives no product name.
    c.partNumber = StemOf(c.file);
    if (c.item.id == 0 || c.revision == 0) continue;
    VORVaultRevision stored;
    if (Revision(c.item, c.revision, stored) != S_OK) continue;
    std::string bytes, why;
    if (FAILED(_vault.Store().Get(stored.hash, bytes, &why))) {
      bom.status.Cut(c.item.partNumber + "@" + std::to_string(c.revision) +
                     ": its stored file cannot be read (" + why + ")");
      continue;
    }
    std::vector<VORVaultPointer> pointers;
    std::vector<VORVaultDocumentField> fields;
    if (FAILED(VORVaultReadPointers(bytes, pointers, why, &fields))) {
      bom.status.Cut(c.item.partNumber + "@" + std::to_string(c.revision) + ": " + why);
      continue;
    }
    for (const VORVaultDocumentField& field : fields)
      if (field.name == "product.name" && !field.value.empty()) c.partNumber = field.value;
  }
  return S_OK;
}

// Where-used without a vault. Files hold pointers downwards only, so everything reachable is read
// first and turned into a map from pointed file to its uses, and then that map is walked upwards.
HRESULT VORPdmWhereUsedInFiles(const std::string& file, const std::vector<std::string>& files,
                               int depth, const std::function<HRESULT(const VORPdmUse&)>& visit,
                               std::string& error) {
  // Every file reachable from those given, with its pointers resolved.
  struct Pointing {
    std::string parent;
    VORVaultPointer pointer;
  };
  std::multimap<std::string, Pointing> usesOf; // pointed file -> its uses
  std::set<std::string> seen;
  std::vector<std::string> queue(files.begin(), files.end());
  while (!queue.empty()) {
    std::string path = queue.back();
    queue.pop_back();
    // A file reached by several pointers is read once, which also ends the loop when files point
    // at each other.
    if (!seen.insert(path).second) continue;
    std::string bytes;
    // A file that is missing or cannot be read adds no pointers and is passed over, while one
    // whose pointers cannot be parsed ends the search with an error. The uses that point at a
    // missing file are recorded all the same.
    if (!VORFileExists(path) || FAILED(VORReadFile(path, bytes))) continue;
    std::vector<VORVaultPointer> pointers;
    std::string why;
    if (FAILED(VORVaultReadPointers(bytes, pointers, why))) {
      error = path + ": " + why;
      return E_FAIL;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    for (const VORVaultPointer& pointer : pointers) {
      // The resolved path is the key of the map and is compared as plain text, so the file asked
      // for must be spelled the way the resolver gives it.
      std::string target = VORVaultResolvePointer(folder, pointer.target);
      usesOf.emplace(target, Pointing{path, pointer});
      queue.push_back(target);
    }
  }
  std::vector<std::string> branch{file};
  std::function<HRESULT(const std::string&, int)> walk = [&](const std::string& child,
                                                             int level) -> HRESULT {
    // The range stays valid through the recursion because the map is no longer changed once the
    // walk begins.
    auto [from, to] = usesOf.equal_range(child);
    std::set<std::string> walked;
    for (auto it = from; it != to; ++it) {
      VORPdmUse use;
      use.level = level;
      // There are no items here, so the part number fields of parent and child carry the file
      // paths.
      use.parent.partNumber = it->second.parent;
      use.child.partNumber = child;
      use.link.childFile = child;
      use.link.kind = it->second.pointer.kind;
      use.link.instanceName = it->second.pointer.instanceName;
      use.link.quantity = it->second.pointer.quantity;
      use.link.position = it->second.pointer.position;
      for (const std::string& b : branch)
        use.cycle = use.cycle || b == use.parent.partNumber;
      if (FAILED(visit(use))) return E_FAIL;
      if (use.cycle || (depth >= 0 && level >= depth)) continue;
      // A parent with several pointers to the child is reported for each of them but walked up
      // once. The set belongs to this call, so the same parent can be walked again on another
      // branch.
      if (!walked.insert(use.parent.partNumber).second) continue;
      branch.push_back(use.parent.partNumber);
      HRESULT hr = walk(use.parent.partNumber, level + 1);
      branch.pop_back();
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  };
  return walk(file, 1);
}
