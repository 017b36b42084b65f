// Differences of two documents, each a file on disk or a stored revision:
// the components (instances by name), the quantity of each placed file,
// positions, the other links, and the document's own fields; level by level
// through the components both have.
#include "VORPdmQueries.h"

#include "VORSystemServices.h"

#include <filesystem>
#include <map>
#include <set>

namespace {

// One document of a side.
struct Node {
  // Differ also uses the label as the identity of the document when it records which pairs are
  // already compared.
  std::string label; // its file, or ITEM@REV
  std::vector<VORVaultDocumentField> fields;
  // Kept in stored order, because the index of a pointer here is the number that open takes.
  std::vector<VORVaultPointer> pointers;
  // Opens the document pointer i points at: S_FALSE when there is none.
  std::function<HRESULT(std::size_t, Node&, std::string&)> open;
};

// A missing file gives S_FALSE and an unreadable or damaged one E_FAIL, so a caller can skip the
// first and stop at the second. The label is set before either check.
HRESULT FileNode(const std::string& path, Node& node, std::string& error) {
  node = Node();
  node.label = path;
  std::string bytes;
  if (!VORFileExists(path)) {
    error = path + ": no such file";
    return S_FALSE;
  }
  if (FAILED(VORReadFile(path, bytes))) {
    error = path + ": cannot be read";
    return E_FAIL;
  }
  std::string why;
  if (FAILED(VORVaultReadPointers(bytes, node.pointers, why, &node.fields))) {
    error = path + ": " + why;
    return E_FAIL;
  }
  std::string folder = std::filesystem::path(path).parent_path().string();
  // The lambda captures copies of the folder and the pointers, so it stays valid when the Node is
  // copied or goes out of scope. Targets are resolved against the folder of this file, not the
  // working directory.
  std::vector<VORVaultPointer> pointers = node.pointers;
  node.open = [folder, pointers](std::size_t i, Node& child, std::string& why) {
    return FileNode(VORVaultResolvePointer(folder, pointers[i].target), child, why);
  };
  return S_OK;
}

// The counterpart of FileNode for a stored revision: the content comes from the store by the hash
// of the revision, while the children come from the link rows of the index. An absent item or
// revision gives S_FALSE, a failed read E_FAIL.
HRESULT RevisionNode(VORVault& vault, long long itemId, int number, Node& node,
                     std::string& error) {
  node = Node();
  VORVaultItem item;
  HRESULT hr = vault.Index().FindItemById(itemId, item);
  if (FAILED(hr)) {
    error = vault.Index().LastError();
    return E_FAIL;
  }
  // Revision 0 is refused here and does not mean the latest, unlike in VORPdmQueries::Revision. A
  // link row whose child revision is 0 therefore also ends here when it is opened.
  if (hr == S_FALSE || number == 0) {
    error = "item " + std::to_string(itemId) + " revision " + std::to_string(number) +
            ": not in the vault";
    return S_FALSE;
  }
  std::vector<VORVaultRevision> revisions;
  if (FAILED(vault.Index().Revisions(itemId, revisions))) {
    error = vault.Index().LastError();
    return E_FAIL;
  }
  // Points into the local vector, which must stay unchanged until the hash has been used.
  const VORVaultRevision* revision = nullptr;
  for (const VORVaultRevision& r : revisions)
    if (r.number == number) revision = &r;
  node.label = item.partNumber + "@" + std::to_string(number);
  if (!revision) {
    error = node.label + ": no such revision";
    return S_FALSE;
  }
  std::string bytes, why;
  if (FAILED(vault.Store().Get(revision->hash, bytes, &why))) {
    error = node.label + ": its stored file cannot be read (" + why + ")";
    return E_FAIL;
  }
  if (FAILED(VORVaultReadPointers(bytes, node.pointers, why, &node.fields))) {
    error = node.label + ": " + why;
    return E_FAIL;
  }
  // The stored bytes name only the targets; these rows tell which item revision each pointer led
  // to.
  std::vector<VORVaultLink> links;
  if (FAILED(vault.Index().LinksOf(itemId, number, links))) {
    error = vault.Index().LastError();
    return E_FAIL;
  }
  // The vault is captured by address and must outlive the node, while the rows are copied into the
  // lambda.
  VORVault* from = &vault;
  // The row belongs to pointer i when its ordinal equals i: pointer 3 is opened through the row
  // with ordinal 3, wherever that row stands in the list.
  node.open = [from, links](std::size_t i, Node& child, std::string& why) -> HRESULT {
    for (const VORVaultLink& link : links)
      if (link.ordinal == static_cast<int>(i)) {
        if (link.childItemId == 0) {
          why = link.childFile + ": not in the vault";
          return S_FALSE;
        }
        return RevisionNode(*from, link.childItemId, link.childRevision, child, why);
      }
    why = "no where-used row for pointer " + std::to_string(i);
    return S_FALSE;
  };
  return S_OK;
}

// A product link without an instance name has nothing to be matched by, so it is compared among
// the other links instead.
bool IsInstance(const VORVaultPointer& p) {
  return p.kind == "TDM_VOR_PRODUCT_LNK" && !p.instanceName.empty();
}

std::string Shown(const std::string& position) {
  return position.empty() ? "identity" : position;
}

class Differ {
public:
  Differ(VORPdmDiff& diff) : _diff(diff) {}

  // Records the changes of this level first, then opens the components both sides have and calls
  // itself on them. A depth of 3 passes 2 and then 1, which stops before any child is opened; a
  // negative depth is passed on unchanged and sets no limit.
  HRESULT Compare(const Node& a, const Node& b, const std::string& path, int depth,
                  std::string& error) {
    // A pair of documents is compared once, so its changes appear under the path where it was
    // first met. This also ends the recursion when documents point at each other in a loop.
    if (!_compared.insert({a.label, b.label}).second) return S_OK;
    Fields(a, b, path);
    // Components by instance name, in the order of each side.
    std::map<std::string, std::size_t> inA, inB;
    // emplace keeps the first index of a repeated name, so that one pointer stands for the name on
    // its side.
    for (std::size_t i = 0; i < a.pointers.size(); ++i)
      if (IsInstance(a.pointers[i])) inA.emplace(a.pointers[i].instanceName, i);
    for (std::size_t i = 0; i < b.pointers.size(); ++i)
      if (IsInstance(b.pointers[i])) inB.emplace(b.pointers[i].instanceName, i);
    std::vector<std::pair<std::size_t, std::size_t>> both;
    for (std::size_t i = 0; i < a.pointers.size(); ++i) {
      const VORVaultPointer& p = a.pointers[i];
      // Skips later pointers with the same name: with "bolt" at 0 and 2, inA holds 0 and pointer 2
      // is passed over.
      if (!IsInstance(p) || inA[p.instanceName] != i) continue;
      auto other = inB.find(p.instanceName);
      if (other == inB.end()) {
        Add(path, "removed", p.instanceName, p.target, "");
        continue;
      }
      // A component is the same one when its name is the same, even if it now points at another
      // file. Such a pair still goes into both, so the old and the new file are compared further
      // down.
      const VORVaultPointer& q = b.pointers[other->second];
      if (p.target != q.target) Add(path, "target", p.instanceName, p.target, q.target);
      if (p.position != q.position)
        Add(path, "position", p.instanceName, Shown(p.position), Shown(q.position));
      both.emplace_back(i, other->second);
    }
    for (std::size_t i = 0; i < b.pointers.size(); ++i) {
      const VORVaultPointer& q = b.pointers[i];
      if (IsInstance(q) && inB[q.instanceName] == i && !inA.count(q.instanceName))
        Add(path, "added", q.instanceName, "", q.target);
    }
    Quantities(a, b, path);
    Links(a, b, path);
    // Stops before any child is opened, so a comparison of one level needs no other file or
    // revision.
    if (depth == 1) return S_OK;
    for (auto [i, j] : both) {
      Node childA, childB;
      std::string why;
      HRESULT ha = a.open(i, childA, why);
      if (FAILED(ha)) {
        error = why;
        return ha;
      }
      // The second side is opened only if the first one was, so why still holds the message of the
      // side that was missing.
      HRESULT hb = ha == S_OK ? b.open(j, childB, why) : S_FALSE;
      if (FAILED(hb)) {
        error = why;
        return hb;
      }
      // A child that cannot be found makes the answer incomplete but does not end it: the reason
      // goes into the status and the next component follows. Failed reads have already returned
      // above.
      if (ha != S_OK || hb != S_OK) {
        _diff.status.Cut(why);
        continue;
      }
      // Instance names joined from the top: "axle" at the first level, then "axle/bolt" for a
      // component inside it.
      std::string below = (path.empty() ? "" : path + "/") + a.pointers[i].instanceName;
      if (HRESULT hr = Compare(childA, childB, below, depth < 0 ? depth : depth - 1, error);
          FAILED(hr))
        return hr;
    }
    return S_OK;
  }

private:
  void Add(const std::string& path, const char* what, const std::string& name,
           const std::string& before, const std::string& after) {
    _diff.changes.push_back({path, what, name, before, after});
  }

  // Matches fields by name and takes the first value where a name is repeated on a side.
  void Fields(const Node& a, const Node& b, const std::string& path) {
    std::map<std::string, std::string> inB;
    for (const VORVaultDocumentField& f : b.fields)
      inB.emplace(f.name, f.value);
    // Shared by both loops: after the first it holds every name of a, so the second reports just
    // the names that b alone has.
    std::set<std::string> seen;
    for (const VORVaultDocumentField& f : a.fields) {
      if (!seen.insert(f.name).second) continue;
      auto other = inB.find(f.name);
      std::string after = other == inB.end() ? "" : other->second;
      // Absence is tested apart from the value, so a field that is empty in a and missing in b is
      // still reported.
      if (other == inB.end() || other->second != f.value) Add(path, "field", f.name, f.value, after);
    }
    for (const VORVaultDocumentField& f : b.fields)
      if (seen.insert(f.name).second) Add(path, "field", f.name, "", f.value);
  }

  // The quantity of each file placed on both sides.
  void Quantities(const Node& a, const Node& b, const std::string& path) {
    // Sums over all instances of a file: two instances with quantities 2 and 3 count as 5, and
    // against 4 in b this gives one change from 5 to 4. Files placed on one side only are left out
    // here, as the comparison by instance name covers them.
    std::map<std::string, long long> countA, countB;
    std::vector<std::string> order;
    for (const VORVaultPointer& p : a.pointers) {
      if (!IsInstance(p)) continue;
      // Must come before the addition, because operator[] creates the entry and the target would
      // then never enter the order.
      if (!countA.count(p.target)) order.push_back(p.target);
      countA[p.target] += p.quantity;
    }
    for (const VORVaultPointer& p : b.pointers)
      if (IsInstance(p)) countB[p.target] += p.quantity;
    for (const std::string& target : order) {
      auto other = countB.find(target);
      if (other != countB.end() && other->second != countA[target])
        Add(path, "quantity", target, std::to_string(countA[target]),
            std::to_string(other->second));
    }
  }

  // The pointers that are not components, as a multiset of kind and target.
  void Links(const Node& a, const Node& b, const std::string& path) {
    // Each link of a uses up one equal link of b. If a has a link twice and b three times, two are
    // matched and the third stays here to be reported as added.
    std::multiset<std::pair<std::string, std::string>> inB;
    for (const VORVaultPointer& p : b.pointers)
      if (!IsInstance(p)) inB.insert({p.kind, p.target});
    for (const VORVaultPointer& p : a.pointers) {
      if (IsInstance(p)) continue;
      auto it = inB.find({p.kind, p.target});
      // Erasing by iterator takes out a single entry; erasing by value would drop all equal ones
      // and lose the count.
      if (it != inB.end())
        inB.erase(it);
      else
        Add(path, "link removed", p.kind, p.target, "");
    }
    // What is left in the multiset is new in b. Going through the pointers of b, and not the
    // multiset, keeps the order of the document.
    for (const VORVaultPointer& q : b.pointers) {
      if (IsInstance(q)) continue;
      auto it = inB.find({q.kind, q.target});
      if (it == inB.end()) continue;
      inB.erase(it);
      Add(path, "link added", q.kind, "", q.target);
    }
  }

  VORPdmDiff& _diff;
  std::set<std::pair<std::string, std::string>> _compared;
};

} // namespace

// Each side is chosen on its own, so a file on disk can be compared with a stored revision. A side
// that does not exist gives S_FALSE with the reason kept by NotFound.
HRESULT VORPdmQueries::Diff(const VORPdmDocumentRef& a, const VORPdmDocumentRef& b, int depth,
                            VORPdmDiff& diff) {
  diff = VORPdmDiff();
  Node sides[2];
  const VORPdmDocumentRef* refs[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    std::string why;
    // A file name takes precedence; the item and revision are read only when it is empty.
    HRESULT hr = refs[k]->file.empty()
                     ? RevisionNode(_vault, refs[k]->itemId, refs[k]->revision, sides[k], why)
                     : FileNode(refs[k]->file, sides[k], why);
    if (hr == S_FALSE) return NotFound(why);
    if (FAILED(hr)) return Fail(why);
  }
  // Link rows are needed only to go below the first level of a stored revision, so their state is
  // checked just for that case. LinksStatus has already kept the error when it fails.
  if (depth != 1 && (a.file.empty() || b.file.empty()) && FAILED(LinksStatus(diff.status)))
    return E_FAIL;
  std::string why;
  Differ differ(diff);
  if (FAILED(differ.Compare(sides[0], sides[1], "", depth, why))) return Fail(why);
  return S_OK;
}

// The same comparison without a vault: both sides are files, and the message goes to the caller's
// string. A missing file comes back as S_FALSE, so the result must be tested against S_OK.
HRESULT VORPdmDiffFiles(const std::string& a, const std::string& b, int depth, VORPdmDiff& diff,
                        std::string& error) {
  diff = VORPdmDiff();
  Node sides[2];
  const std::string* files[2] = {&a, &b};
  for (int k = 0; k < 2; ++k) {
    HRESULT hr = FileNode(*files[k], sides[k], error);
    if (hr != S_OK) return hr;
  }
  Differ differ(diff);
  return differ.Compare(sides[0], sides[1], "", depth, error);
}
