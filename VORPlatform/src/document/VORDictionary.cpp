#include "VORDictionary.h"

#include "VORTextHash.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Names are looked up as views: a lookup builds no string.
template <class Value> using NameMap = VORTextMap<Value>;

struct LateType {
  std::string parent;
  // What Parent() answers, found on first use: the parent's own node name
  // when the parent is declared, else this node's copy.
  const char* parentName = nullptr;
};

struct LateTypeTable {
  // Names are kept in nodes so that Parent() can hand out stable pointers.
  NameMap<LateType> parents;
};

LateTypeTable& Types() {
  static LateTypeTable table;
  return table;
}

struct ClassEntry {
  std::string className;
  int kind;
  std::string lateType;
  std::string interfaceName;
  std::string framework;
  VORExtensionFactory factory;
  VORPrecondition precondition;
  const void* classKey; // ClassKey(className)
};

struct Dictionary {
  std::vector<std::unique_ptr<ClassEntry>> entries;
  // (late type + '\n' + interface) -> kind 2 candidates, most specific type first.
  NameMap<std::vector<const ClassEntry*>> resolved;
};

Dictionary& Dict() {
  static Dictionary dictionary;
  return dictionary;
}

// One key per class name, so that every interface of a class shares one
// extension per object.
const void* ClassKey(const std::string& className) {
  static std::unordered_map<std::string, std::unique_ptr<char>> keys;
  auto& key = keys[className];
  if (!key) key = std::make_unique<char>();
  return key.get();
}

const std::vector<const ClassEntry*>& Candidates(const char* lateType, const VORIID& iid) {
  Dictionary& dict = Dict();
  // Every query of an interface that an object lacks comes here: the key is
  // built in a buffer that keeps its capacity.
  static std::string key;
  key.assign(lateType).append(1, '\n').append(iid.Name());
  auto found = dict.resolved.find(std::string_view(key));
  if (found != dict.resolved.end()) return found->second;
  std::vector<const ClassEntry*> list;
  for (const char* type = lateType; type; type = VORLateTypes::Parent(type)) {
    for (const auto& entry : dict.entries)
      if (entry->kind == 2 && entry->lateType == type && iid == entry->interfaceName.c_str())
        list.push_back(entry.get());
  }
  return dict.resolved.emplace(key, std::move(list)).first->second;
}

// Answers of IsAKindOf by the texts of both names, until the next
// declaration: every object of a structure asks the same few questions, and
// walking the parents hashes each name on the way. A slot is chosen from the
// lengths and end characters of the names and checked against both texts.
struct KindAnswer {
  std::string type;
  std::string ancestor;
  unsigned generation = 0;
  bool answer = false;
};

struct KindAnswers {
  std::array<KindAnswer, 128> slots;
  unsigned generation = 1;
};

KindAnswers& Answers() {
  static KindAnswers answers;
  return answers;
}

std::size_t KindSlot(std::string_view type, std::string_view ancestor) {
  std::size_t h = type.size() * 131 + ancestor.size() * 17;
  if (!type.empty())
    h += static_cast<unsigned char>(type.front()) + 7u * static_cast<unsigned char>(type.back());
  if (!ancestor.empty())
    h += 5u * static_cast<unsigned char>(ancestor.front()) +
         3u * static_cast<unsigned char>(ancestor.back());
  return h % std::tuple_size_v<decltype(KindAnswers::slots)>;
}

} // namespace

void VORLateTypes::Declare(const char* typeName, const char* parentName) {
  if (!typeName || !*typeName) return;
  auto& parents = Types().parents;
  parents[typeName].parent = parentName ? parentName : "";
  // A new type may be the parent of others: find every parent again.
  for (auto& [name, type] : parents)
    type.parentName = nullptr;
  ++Answers().generation;
  Dict().resolved.clear();
}

const char* VORLateTypes::Parent(const char* typeName) {
  if (!typeName) return nullptr;
  auto& parents = Types().parents;
  auto found = parents.find(std::string_view(typeName));
  if (found == parents.end() || found->second.parent.empty()) return nullptr;
  LateType& type = found->second;
  if (!type.parentName) {
    // The parent's own node holds a stable copy of its name.
    auto parent = parents.find(std::string_view(type.parent));
    type.parentName = parent == parents.end() ? type.parent.c_str() : parent->first.c_str();
  }
  return type.parentName;
}

bool VORLateTypes::IsAKindOf(const char* typeName, const char* ancestorName) {
  if (!typeName || !ancestorName) return false;
  std::string_view type(typeName), ancestor(ancestorName);
  KindAnswers& answers = Answers();
  KindAnswer& slot = answers.slots[KindSlot(type, ancestor)];
  if (slot.generation == answers.generation && slot.type == type && slot.ancestor == ancestor)
    return slot.answer;
  bool answer = false;
  for (const char* name = typeName; name && !answer; name = Parent(name))
    answer = std::strcmp(name, ancestorName) == 0;
  slot.type = type;
  slot.ancestor = ancestor;
  slot.generation = answers.generation;
  slot.answer = answer;
  return answer;
}

void VORLateTypes::Clear() {
  Answers() = KindAnswers();
  Types().parents.clear();
  Dict().resolved.clear();
}

void VORDictionary::Register(const char* className, int kind, const char* lateType,
                             const VORIID& iid, VORExtensionFactory factory,
                             VORPrecondition precondition, const char* framework) {
  if (!className || !lateType || !factory) return;
  Dictionary& dict = Dict();
  dict.entries.push_back(std::make_unique<ClassEntry>(
      ClassEntry{className, kind, lateType, iid.Name(), framework ? framework : "", factory,
                 precondition, ClassKey(className)}));
  dict.resolved.clear();
}

void VORDictionary::UnregisterFramework(const char* framework) {
  Dictionary& dict = Dict();
  std::erase_if(dict.entries, [&](const auto& e) { return e->framework == framework; });
  dict.resolved.clear();
}

void VORDictionary::Clear() {
  Dict().entries.clear();
  Dict().resolved.clear();
}

int VORDictionary::Count() {
  return static_cast<int>(Dict().entries.size());
}

HRESULT VORDictionary::CreateInstance(const char* className, const VORIID& iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!className) return E_INVALIDARG;
  for (const auto& entry : Dict().entries) {
    if (entry->kind != 1 || entry->className != className) continue;
    VORBaseUnknown_var object(entry->factory(nullptr));
    if (!object) return E_FAIL;
    return object->QueryInterface(iid, out);
  }
  return E_FAIL;
}

VORBaseUnknown* VORDictionary::FindExtension(VORBaseUnknown* object, const VORIID& iid) {
  for (const ClassEntry* entry : Candidates(object->IsA(), iid)) {
    if (entry->precondition && !entry->precondition(object)) continue;
    const void* key = entry->classKey;
    if (!object->_extensions) object->_extensions = new std::vector<VORExtensionSlot>;
    for (const VORExtensionSlot& slot : *object->_extensions)
      if (slot.classKey == key) return slot.extension;
    VORBaseUnknown* extension = entry->factory(object);
    if (!extension) continue;
    object->_extensions->push_back({key, extension});
    return extension;
  }
  return nullptr;
}
