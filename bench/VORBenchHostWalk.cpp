// The baseline: what a client of the host sees when it reads the product
// graph itself. It names file types and class behaviours from the host type
// with a small table, as such a client would.
#include "VORBenchWalks.h"

#include "VORDocument.h"
#include "VORLinkType.h"
#include "VORPdiTrellanSettings.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORUuid.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

// The definition stands at the end of this file, and the library's walk declares the same
// function, so texts read by either walk are digested alike and their sums can be compared.
std::uint64_t VORBenchDigest(std::string_view text);

namespace {

// One row per host type name that Entry recognises. The match is on the whole text of the type, so
// an entry of another type still counts as an entry but not as a typed one.
struct HostType {
  const char* type;
  const char* fileType;
  const char* behaviour;
};
const HostType kHostTypes[] = {{"VORPart", "VORPart", "Part"},
                               {"VORProduct", "VORProduct", "Product"}};

// Pairs a link class with the behaviour name it is reported under.
struct LinkName {
  const char* linkClass;
  const char* behaviour;
};
// Searched from the top with IsAKindOf, and the first hit wins. If a link type is a kind of two
// listed classes, the order of the rows decides its name.
const LinkName kLinkNames[] = {{"VORLinkTypeReference", "TDM_VOR_REF_LNK"},
                               {"VORLinkTypeProduct", "TDM_VOR_PRODUCT_LNK"},
                               {"VORLinkTypeIsComposedOf", "TDM_BRASK_COMPOSEDOF"},
                               {"VORLinkTypeDesign", "TDM_VOR_DESIGN_LNK"},
                               {"VORLinkTypeDesignTable", "TDM_VOR_DESIGNTABLE_LNK"},
                               {"VORLinkTypeRuleBase", "TDM_VOR_RULEBASE_LNK"},
                               {"VORLinkTypeDownstream", "TDM_VOR_DNSTR_LNK"},
                               {"VORLinkTypeContextual", "TDM_VOR_CONTXT_LNK"},
                               {"VORLinkTypeResult", "TDM_VOR_RESULT_LNK"}};

// Walks depth first: Document picks the way in, Product and Links report each target through Entry
// and then descend into it. No visited documents are remembered, so a document used in two places
// is walked and counted twice, as a structure tree shows it. The descent ends only because the
// structure has no loops.
class HostWalk {
public:
  HostWalk(VORSession* session, VORBenchFacts& facts) : _session(session), _facts(facts) {
    int activeOnly = 0;
    // When the setting cannot be read, _activeOnly stays false and every placed instance counts
    // with quantity 1.
    if (SUCCEEDED(
            VORPdiTrellanSettings::Read(VORPdiTrellanSettings::kQuantityIsActiveOnly, activeOnly)))
      _activeOnly = activeOnly != 0;
  }

  void Document(VORDocument* document) {
    // A document without a root product has only its links to follow. With a null product, Links
    // keeps just those that have no owner.
    if (VORIProduct_var root = PrdGiveDocRootProduct(document))
      Product(root, document);
    else
      Links(document, nullptr);
  }

private:
  // The links of document that belong to product (those of no product belong
  // to each), each target and link type once.
  void Links(VORDocument* document, VORPrdObject* product) {
    // Lives for one call, so duplicates are dropped per product and not per document. Two links of
    // one type to the same target give one entry; two links of different types give two.
    std::vector<std::pair<VORDocument*, const VORLinkType*>> seen;
    for (const VORDocLink& link : document->GetLinks()) {
      if (link.owner && link.owner != product) continue;
      VORDocument* target = _session->FindByStorageName(link.target);
      // Targets that the session does not find are skipped, and so is a link back to the document
      // itself, which would otherwise recurse without end.
      if (!target || target == document) continue;
      std::pair<VORDocument*, const VORLinkType*> key(target, link.type);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      // Plain links pass neither name nor position, so Entry leaves the instance sums alone and
      // the quantity of 1 is not added.
      Entry(VORIUuid_var(target), target->IsA(), link.type, nullptr, nullptr, 1);
      Document(target);
    }
  }

  // The instances of a reference product that lives in document, then the
  // document's links that belong to it.
  void Product(const VORIProduct_var& product, VORDocument* document) {
    VORList<VORIProduct_var> instances;
    if (FAILED(product->GetChildren(instances))) return;
    // Positions are asked for relative to this product, not to the root of the walk.
    VORIMovable_var frame(product);
    const VORLinkType* productLink = VORLinkTypeServices::GetProduct();
    for (int i = 1; i <= instances.Size(); ++i) {
      const VORIProduct_var& instance = instances[i];
      VORIProduct_var reference;
      if (FAILED(instance->GetReferenceProduct(reference)) || !reference) continue;
      VORILinkableObject_var linkable(reference);
      // The document that holds the reference decides below whether the walk moves to another
      // document or stays in this one.
      VORDocument* holder = linkable ? linkable->GetDocument() : nullptr;
      if (!holder) continue;
      VORUnicodeString name;
      bool named = SUCCEEDED(instance->GetPrdInstanceName(name));
      VORMathTransformation position;
      VORIMovable_var movable(instance);
      // Name and position go together: if either cannot be read, both are passed as null and the
      // entry counts without instance data.
      bool placed = named && movable && SUCCEEDED(movable->GetPosition(position, frame.get()));
      int quantity = 1;
      if (_activeOnly) {
        // Starts as active, so only a successful answer of 0 lowers the quantity. An inactive
        // instance is still an entry and is still descended into; it just adds 0 to the quantity.
        int active = 1;
        VORIPrdGhost_var ghost(instance);
        if (ghost && SUCCEEDED(ghost->IsActive(active)) && !active) quantity = 0;
      }
      if (holder != document) {
        Entry(VORIUuid_var(holder), holder->IsA(), productLink, placed ? &name : nullptr,
              placed ? &position : nullptr, quantity);
        Document(holder);
      } else {
        // A component defined inside this document.
        Entry(VORIUuid_var(reference), document->IsA(), productLink, placed ? &name : nullptr,
              placed ? &position : nullptr, quantity);
        // Descends with the component itself. Calling Document here would start again at the
        // document's root product and never end.
        Product(reference, document);
      }
    }
    // Link owners are compared as VORPrdObject pointers, hence the cast. If it gives null, only
    // the links without an owner are followed.
    Links(document, dynamic_cast<VORPrdObject*>(product.get()));
  }

  void Entry(const VORIUuid_var& identified, const char* hostType, const VORLinkType* linkType,
             const VORUnicodeString* name, const VORMathTransformation* position, int quantity) {
    // Counted before anything is read, so an entry whose uuid cannot be had still shows in the
    // total. The digests are added up, which makes the sums independent of the order of the
    // visits.
    ++_facts.entries;
    VORUuid uuid;
    if (identified && SUCCEEDED(identified->GetUuid(uuid)))
      _facts.uuids += VORBenchDigest(uuid.UUID_to_chaine().str());
    for (const HostType& type : kHostTypes) {
      if (std::string_view(type.type) != hostType) continue;
      VORUnicodeString fileType = type.fileType, itemType = fileType, behaviour = type.behaviour;
      if (!fileType.IsEmpty() && !itemType.IsEmpty() && !behaviour.IsEmpty()) ++_facts.typed;
      break;
    }
    // Stands when there is no link type or when no row matches.
    const char* behaviour = "TDM_VOR_REF_LNK";
    for (const LinkName& link : kLinkNames)
      if (linkType && linkType->IsAKindOf(link.linkClass)) {
        behaviour = link.behaviour;
        break;
      }
    _facts.behaviours += VORBenchDigest(behaviour);
    if (name && position) {
      ++_facts.instanceEntries;
      _facts.names += VORBenchDigest(name->str());
      // The library's walk sums the same three coefficients, so the two placement totals can be
      // compared.
      const auto& c = position->Coefficients();
      _facts.placement += c[9] + c[10] + c[11];
      _facts.quantity += quantity;
    }
  }

  VORSession* _session;
  VORBenchFacts& _facts;
  bool _activeOnly = false;
};

} // namespace

std::uint64_t VORBenchDigest(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull; // FNV-1a
  // Taking the bytes as unsigned keeps a byte of 0x80 or more from being sign-extended and
  // flipping the upper bits of h. The multiplication wraps modulo 2^64. Empty text gives the start
  // value, not 0.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string VORBenchFacts::Describe() const {
  char text[256];
  std::snprintf(text, sizeof text,
                "%ld entries, %ld with instance data, quantity %ld, %ld typed, names %016llx, "
                "uuids %016llx, links %016llx, placement %.0f",
                entries, instanceEntries, quantity, typed, static_cast<unsigned long long>(names),
                static_cast<unsigned long long>(uuids), static_cast<unsigned long long>(behaviours),
                placement);
  return text;
}

void VORBenchHostWalk(VORDocument* root, VORBenchFacts& facts) {
  // Cleared before the checks, so a null root or a document without a session leaves zeros and not
  // the figures of an earlier walk.
  facts = VORBenchFacts{};
  if (!root || !root->GetSession()) return;
  HostWalk(root->GetSession(), facts).Document(root);
}
