/*
 * Reads document files into models and brings them into the session together with the files they
 * need. Opening stages a document and, depth first, its dependencies; then it looks for documents
 * placed inside themselves, and finally commits: the session takes the documents and instances are
 * bound to root products. Until the commit the staged documents belong to the loader, and an error
 * discards them all. Reader turns the JSON text of one file into one model and stops at the first
 * problem, naming its place. Shared path texts carry notes that point to staged files and must be
 * cleared before those go.
 */
#include "session/VORDocumentLoader.h"

#include "VORBindParameters.h"
#include "VORDocEnvManager.h"
#include "document/VORDocumentModel.h"
#include "session/VORSessionIndex.h"
#include "VORStorageManager.h"
#include "VORSystemServices.h"
#include "VORVersionManagement.h"
#include "files/VORJsonText.h"
#include "visualisation/VORGeometryJson.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

const char* JsonTypeName(const json& value) {
  switch (value.type()) {
  case json::value_t::null:
    return "null";
  case json::value_t::object:
    return "an object";
  case json::value_t::array:
    return "an array";
  case json::value_t::string:
    return "a string";
  case json::value_t::boolean:
    return "a boolean";
  case json::value_t::number_integer:
  case json::value_t::number_unsigned:
    return "an integer";
  case json::value_t::number_float:
    return "a number";
  default:
    return "a value";
  }
}

// A target text names a file: not empty, no control characters, no URL
// scheme, and a last component that is a name.
bool IsPathText(const std::string& text) {
  if (text.empty()) return false;
  if (VORHoldsControlCharacter(text)) return false;
  if (text.find("://") != std::string::npos) return false;
  char last = text.back();
  if (last == '/' || last == '\\') return false;
  std::size_t at = text.find_last_of("/\\");
  std::string name = at == std::string::npos ? text : text.substr(at + 1);
  // Only the last component is judged: "parts/.." is refused, while "../a" passes and is resolved
  // later by VORGetRealPath. Whether the file exists is not asked here.
  return name != "." && name != "..";
}

struct SheetFormat {
  const char* name;
  double width;
  double height;
};
// Width comes first, in millimetres: the formats lie on their long side except A4P, which is A4
// upright.
const SheetFormat kFormats[] = {{"A0", 1189, 841},        {"A1", 841, 594},       {"A2", 594, 420},
                                {"A3", 420, 297},         {"A4", 297, 210},       {"A4P", 210, 297},
                                {"Letter", 279.4, 215.9}, {"Legal", 355.6, 215.9}};

// The place of a value in its file ("product.instances[2].name"), spelled out
// only when a problem is reported.
class Field {
public:
  // Not explicit, so that a plain key can stand where a Field is expected, as in Fail("format",
  // ...). The key is kept as a pointer, so it has to outlive the field, as string literals do.
  Field(const char* key) : _key(key) {}
  Field(const Field& parent, const char* key) : _parent(&parent), _key(key) {}
  Field(const Field& parent, std::size_t index) : _parent(&parent), _index(index), _isIndex(true) {}
  // A field keeps its parent by reference: the parent must outlive it.
  Field(Field&&, const char*) = delete;
  Field(Field&&, std::size_t) = delete;
  // Builds the text from the outermost parent down, and an index joins its parent without a dot:
  // "product", then "product.instances", then "product.instances[2]".
  std::string str() const {
    std::string text = _parent ? _parent->str() : std::string();
    if (_isIndex) return text + "[" + std::to_string(_index) + "]";
    return text.empty() ? std::string(_key) : text + "." + _key;
  }

private:
  const Field* _parent = nullptr;
  const char* _key = "";
  std::size_t _index = 0;
  bool _isIndex = false;
};

// Walks what the starts lead to, depth first and without recursion (chains of
// thousands of documents or components are fine), and calls cycle(node) for
// a node reached again while it is still being walked. state(node) is the
// node's mark: 0 at first, 1 being walked, 2 done.
template <class Node, class Next, class Cycle, class State>
void WalkAcyclic(const std::vector<Node*>& starts, Next next, Cycle cycle, State state) {
  // One frame stands for one node on the current path; at is the next successor to visit. For A
  // leading to B and B back to A, both are marked 1 when A turns up again, so cycle(A) is called.
  // A node reached twice by separate branches is marked 2 by then and is skipped.
  struct Frame {
    Node* node;
    std::vector<Node*> next;
    std::size_t at;
  };
  std::vector<Frame> stack;
  for (Node* start : starts) {
    if (state(start) == 2) continue;
    state(start) = 1;
    stack.push_back(Frame{start, next(start), 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.at == top.next.size()) {
        state(top.node) = 2;
        stack.pop_back();
        continue;
      }
      Node* node = top.next[top.at++];
      int& s = state(node);
      if (s == 2) continue;
      // cycle has to throw, as those of both callers do: if it returned, the node would be pushed
      // again and the walk would go round without end.
      if (s == 1) cycle(node);
      s = 1;
      stack.push_back(Frame{node, next(node), 0});
    }
  }
}

} // namespace

// ---- Path tables ------------------------------------------------------------------

std::size_t VORPathTable::SlotOf(std::size_t hash, std::string_view text) const {
  // Probes slot after slot from the one the hash picks. The number of slots is a power of two, so
  // the mask does the work of a modulo: with 16 slots it is 15. The loop ends because Add leaves
  // at least half the slots free. The table must have slots before this is called, which Find
  // checks and Add provides.
  const std::size_t mask = _slots.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = _slots[at];
    // entry is the index in _entries plus one, so 0 marks a free slot.
    if (slot.entry == 0) return at;
    // The 32 bits of hash kept in the slot rule out most other texts without reading _entries; the
    // full hash and the text then decide.
    if (slot.hash == static_cast<std::uint32_t>(hash)) {
      const Entry& entry = _entries[slot.entry - 1];
      if (entry.hash == hash && TextOf(entry) == text) return at;
    }
  }
}

const VORSharedText* VORPathTable::Find(std::string_view text) const {
  if (_slots.empty()) return nullptr;
  const Slot& slot = _slots[SlotOf(std::hash<std::string_view>()(text), text)];
  return slot.entry == 0 ? nullptr : &_entries[slot.entry - 1].real;
}

void VORPathTable::Add(std::string_view text, const VORSharedText& real) {
  // Keeps the table at most half full: 16 slots take 8 entries, and the ninth (9 * 2 > 16) doubles
  // them to 32. The first Add finds no slots and makes 16.
  if ((_entries.size() + 1) * 2 > _slots.size()) {
    // Twice as many slots, every entry placed again by its kept hash.
    std::vector<Slot> slots(std::max<std::size_t>(16, _slots.size() * 2));
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = 0; k < _entries.size(); ++k) {
      std::size_t at = _entries[k].hash & mask;
      while (slots[at].entry != 0)
        at = (at + 1) & mask;
      slots[at] = {static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>(_entries[k].hash)};
    }
    _slots = std::move(slots);
  }
  std::size_t hash = std::hash<std::string_view>()(text);
  // Looked up after any growth, since the mask decides the slot. The caller must have found the
  // text absent, as Path does: otherwise the slot of the existing entry would be redirected to the
  // new one.
  std::size_t at = SlotOf(hash, text);
  const std::size_t offset = _texts.size();
  _texts.append(text);
  _entries.push_back({offset, text.size(), hash, real});
  _slots[at] = {static_cast<std::uint32_t>(_entries.size()), static_cast<std::uint32_t>(hash)};
}

class VORDocumentLoader::Reader {
public:
  Reader(VORDocument* document, VORDocumentModel& model, const VORUnicodeString& path,
         VORPathCache* cache)
      : _document(document), _model(model), _path(path) {
    VORUnicodeString fileName;
    VORSplitPath(path, _folder, fileName);
    // The same relative text names different files from different folders, so the shared cache has
    // one table per folder. Documents of one folder opened together profit from each other's
    // lookups; without a shared cache the reader uses its own table.
    _cache = cache ? &(*cache)[_folder] : &_ownCache;
    int dot = fileName.SearchLast(".");
    // A dot at the very start does not begin an extension: ".abc" stays whole, while "arm.v2.x"
    // gives "arm.v2". The stem names the root product until the file gives a name.
    _stem = dot > 0 ? fileName.SubString(0, dot) : fileName;
  }

  [[noreturn]] void Fail(const Field& field, const std::string& problem) const {
    throw VORReadError{_path.str() + ": " + field.str() + ": " + problem};
  }

  void ReadDocument(const json& root, const char* type);

  const VORUnicodeString& Stem() const { return _stem; }

private:
  // Refuses keys outside the allowed list, so that a misspelt optional field is reported instead
  // of being silently left at its default.
  void CheckKeys(const json& object, const Field& field,
                 std::initializer_list<const char*> allowed) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool known = false;
      for (const char* name : allowed)
        if (it.key() == name) known = true;
      if (!known) {
        std::string parent = field.str();
        throw VORReadError{_path.str() + ": " +
                           (parent.empty() ? it.key() : parent + "." + it.key()) +
                           ": unknown field"};
      }
    }
  }
  const json& Object(const json& value, const Field& field) const {
    if (!value.is_object())
      Fail(field, std::string("expected an object, found ") + JsonTypeName(value));
    return value;
  }
  const json& Array(const json& value, const Field& field) const {
    if (!value.is_array())
      Fail(field, std::string("expected an array, found ") + JsonTypeName(value));
    return value;
  }
  std::string String(const json& value, const Field& field) const {
    if (!value.is_string())
      Fail(field, std::string("expected a string, found ") + JsonTypeName(value));
    return value.get<std::string>();
  }
  std::string Name(const json& value, const Field& field) const {
    std::string text = String(value, field);
    if (text.empty()) Fail(field, "must not be empty");
    return text;
  }
  bool Bool(const json& value, const Field& field) const {
    if (!value.is_boolean())
      Fail(field, std::string("expected a boolean, found ") + JsonTypeName(value));
    return value.get<bool>();
  }
  double Number(const json& value, const Field& field) const {
    if (!value.is_number())
      Fail(field, std::string("expected a number, found ") + JsonTypeName(value));
    return value.get<double>();
  }
  VORUuid Uuid(const json& value, const Field& field) const {
    std::string text = String(value, field);
    VORUuid uuid;
    // A nil UUID stands for none in the model (GetUuid fails on it), so a file may not state one.
    if (FAILED(VORUuid::Parse(text, uuid)) || uuid.IsNil())
      Fail(field, "\"" + text + "\" is not a UUID");
    return uuid;
  }
  // A file target: relative texts are resolved against the document's folder.
  VORSharedText Path(const json& value, const Field& field) {
    if (!value.is_string())
      Fail(field, std::string("expected a string, found ") + JsonTypeName(value));
    // A text met before is answered from the cache without a copy of it.
    const std::string& known = value.get_ref<const std::string&>();
    // Only texts that passed the checks below enter the cache, so a hit skips them. The result
    // shares its text with other instances of the same target, which is what lets one note on it
    // serve them all.
    if (const VORSharedText* found = _cache->Find(known)) return *found;
    std::string text = known;
    if (!IsPathText(text)) Fail(field, "\"" + text + "\" is not a file path");
    // A leading slash or backslash makes the text absolute; otherwise it hangs on the folder:
    // "sub/b" in a document of "/a" becomes "/a/sub/b" before the real path is taken.
    bool absolute = text[0] == '/' || text[0] == '\\';
    VORUnicodeString joined = absolute ? VORUnicodeString(text) : _folder + "/" + text;
    VORUnicodeString real;
    if (FAILED(VORGetRealPath(joined, real)) || real.IsEmpty())
      Fail(field, "\"" + text + "\" has no real path");
    VORSharedText shared(real);
    _cache->Add(text, shared);
    return shared;
  }
  VORListValVORUnicodeString Paths(const json& value, const Field& field) {
    VORListValVORUnicodeString paths;
    const json& list = Array(value, field);
    for (std::size_t i = 0; i < list.size(); ++i)
      paths.Append(Path(list[i], Field(field, i)).Text());
    return paths;
  }
  const json* Member(const json& object, const char* key) const {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
  }

  VORPrdObject* NewReference(const VORUnicodeString& name) {
    auto* product = new VORPrdObject(_document, VORPrdObject::Role::Reference);
    product->_name = name;
    return product;
  }
  void ReadProduct(const json& value, const Field& field, VORPrdObject* product,
                   bool allowInstances);
  void ReadInstances(const json& value, const Field& field, VORPrdObject* father);
  void ReadRepresentations(const json& value, const Field& field, VORPrdObject* product);
  void ReadLinks(const json& value);
  void ReadDrawing(const json& value);
  void ResolveComponents();
  VORPrdObject* ProductNamed(const VORUnicodeString& name) const {
    if (_model._root && _model._root->_name == name) return _model._root;
    return ComponentNamed(name);
  }
  VORPrdObject* ComponentNamed(const VORUnicodeString& name) const {
    auto found = _componentsByName.find(name);
    return found == _componentsByName.end() ? nullptr : found->second;
  }

  VORDocument* _document;
  VORDocumentModel& _model;
  VORUnicodeString _path;
  VORUnicodeString _folder;
  VORUnicodeString _stem;
  VORPathTable* _cache;
  VORPathTable _ownCache;
  std::unordered_map<VORUnicodeString, VORPrdObject*> _componentsByName;
  // Instances of components, with the field that names the component.
  std::vector<std::pair<VORPrdObject*, std::string>> _componentInstances;
};

// The order of the steps counts. The type is checked before the fields that depend on it, the
// product structure is read before the links because a link's owner is looked up among its
// products, and ResolveComponents waits for the whole product since an instance may name a
// component listed further on.
void VORDocumentLoader::Reader::ReadDocument(const json& root, const char* type) {
  Object(root, "(document)");
  CheckKeys(root, "",
            {"format", "type", "uuid", "minimalVersion", "layout2D", "product", "links", "embedded",
             "drawing", "geometry"});
  const json* format = Member(root, "format");
  if (!format) Fail("format", "missing (this host reads format 1)");
  if (!format->is_number_integer() && !format->is_number_unsigned())
    Fail("format", std::string("expected an integer, found ") + JsonTypeName(*format));
  long long number = 0;
  if (!VORJsonInteger(*format, 1, 1, number))
    Fail("format",
         "unsupported format " + VORJsonNumberText(*format) + " (this host reads format 1)");
  const json* typeField = Member(root, "type");
  if (!typeField) Fail("type", "missing");
  std::string declared = String(*typeField, "type");
  if (declared != type)
    Fail("type", "\"" + declared + "\" does not match the extension, which holds a " + type);
  if (const json* uuid = Member(root, "uuid")) _document->_uuid = Uuid(*uuid, "uuid");
  // A file without minimalVersion is given the first version. The field's text is stored before it
  // is checked, so the message can quote it; on a bad one Fail throws and Read drops the document.
  _document->_minimalVersion = VersionManagement::GetFirstVersion();
  if (const json* version = Member(root, "minimalVersion")) {
    _document->_minimalVersion = String(*version, "minimalVersion");
    if (!VersionManagement::IsInternalVersion(_document->_minimalVersion))
      Fail("minimalVersion", "expected a version such as \"BRASKV5R21\", found \"" +
                                 _document->_minimalVersion.str() + "\"");
  }

  std::string kind = type;
  bool isPart = kind == "VORPart", isProduct = kind == "VORProduct";
  if (const json* layout = Member(root, "layout2D")) {
    if (!isProduct) Fail("layout2D", "only products can be 2D layouts");
    _model._layout2D = Bool(*layout, "layout2D");
  }
  if (const json* geometry = Member(root, "geometry")) {
    if (!isPart) Fail("geometry", "only parts have shapes");
    VORReadPartGeometry(*geometry, _path.str(), _model._geometry);
  }
  if (isPart || isProduct) {
    // A part or product gets a root even when the file has no "product" field. It is set before
    // ReadProduct runs, which tells the root from a component by comparing with it.
    _model._root = NewReference(_stem);
    if (const json* product = Member(root, "product"))
      ReadProduct(*product, "product", _model._root, isProduct);
    ResolveComponents();
  } else if (Member(root, "product")) {
    Fail("product", "only parts and products have a product structure");
  }
  if (isPart) _model._mechanicalPart = new VORMechanicalPart(_document);
  if (const json* links = Member(root, "links")) ReadLinks(*links);
  if (const json* embedded = Member(root, "embedded"))
    _model._embedded = Paths(*embedded, "embedded");
  if (kind == "VORDrawing") {
    _model._drawing = new VORDrwDrawing(_document);
    if (const json* drawing = Member(root, "drawing")) ReadDrawing(*drawing);
  } else if (Member(root, "drawing")) {
    Fail("drawing", "only drawings have sheets");
  }
}

// Reads the root and, through one level of recursion, its components: the key "components" is
// allowed on the root alone, so a component cannot hold others. For a part, allowInstances is
// false and both instances and components are refused.
void VORDocumentLoader::Reader::ReadProduct(const json& value, const Field& field,
                                            VORPrdObject* product, bool allowInstances) {
  Object(value, field);
  bool isRoot = product == _model._root;
  if (isRoot)
    CheckKeys(value, field, {"name", "uuid", "instances", "representations", "components"});
  else
    CheckKeys(value, field, {"name", "uuid", "instances", "representations"});
  if (const json* name = Member(value, "name")) product->_name = Name(*name, Field(field, "name"));
  if (const json* uuid = Member(value, "uuid")) product->_uuid = Uuid(*uuid, Field(field, "uuid"));
  if (const json* instances = Member(value, "instances")) {
    if (!allowInstances) Fail(Field(field, "instances"), "a part has no instances");
    ReadInstances(*instances, Field(field, "instances"), product);
  }
  if (const json* representations = Member(value, "representations"))
    ReadRepresentations(*representations, Field(field, "representations"), product);
  if (!isRoot) return;
  if (const json* components = Member(value, "components")) {
    Field listField(field, "components");
    if (!allowInstances) Fail(listField, "a part has no components");
    const json& list = Array(*components, listField);
    _componentsByName.reserve(list.size());
    _model._components.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      Field itemField(listField, i);
      const json& item = Object(list[i], itemField);
      const json* name = Member(item, "name");
      if (!name) Fail(Field(itemField, "name"), "missing");
      VORUnicodeString componentName = Name(*name, Field(itemField, "name"));
      // One lookup both refuses a name taken and keeps the new one.
      auto [slot, added] = _componentsByName.try_emplace(componentName, nullptr);
      if (!added || (_model._root && _model._root->_name == componentName))
        Fail(Field(itemField, "name"),
             "a product named \"" + componentName.str() + "\" exists already");
      VORPrdObject* component = NewReference(componentName);
      _model._components.push_back(component);
      slot->second = component;
      ReadProduct(item, itemField, component, true);
    }
  }
}

// Creates the instances without following them. An instance of another file is filed under its
// real path in _instancesByPath, from which staging and binding work; an instance of a component
// is queued, because the component may not have been read yet.
void VORDocumentLoader::Reader::ReadInstances(const json& value, const Field& field,
                                              VORPrdObject* father) {
  const json& list = Array(value, field);
  father->_instances.reserve(list.size());
  _model.ReserveInstances(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    Field itemField(field, i);
    const json& item = Object(list[i], itemField);
    CheckKeys(item, itemField,
              {"name", "reference", "component", "position", "active", "unloaded"});
    VORPrdObject* instance = _model.NewInstance(father);
    if (const json* name = Member(item, "name"))
      instance->_name = String(*name, Field(itemField, "name"));
    else
      instance->_hasName = false;
    const json* reference = Member(item, "reference");
    const json* component = Member(item, "component");
    if (reference && component)
      Fail(itemField, "an instance has a reference or a component, not both");
    if (!reference && !component) Fail(itemField, "an instance needs a reference or a component");
    if (reference) {
      Field refField(itemField, "reference");
      instance->_referencePath = Path(*reference, refField);
      // The extension of the resolved path decides; the file itself is not opened here, so a
      // missing one shows up later, in StageOne.
      const VORDocKind* kind = VORFindDocKind(instance->GetReferencePath());
      if (!kind ||
          (std::string(kind->type) != "VORPart" && std::string(kind->type) != "VORProduct"))
        Fail(refField,
             "\"" + String(*reference, refField) + "\" is not a part or product document");
      // Instances of one file are grouped, so binding looks up a path once however many times it
      // is placed.
      _model._instancesByPath[instance->_referencePath].push_back(instance);
      // Until it is bound, an instance stands for an unloaded document.
      instance->_unloadedForm = 1;
    } else {
      instance->_componentName = Name(*component, Field(itemField, "component"));
      // The field is kept as text because the Field objects are gone when ResolveComponents
      // reports a missing component.
      _componentInstances.emplace_back(instance, Field(itemField, "component").str());
    }
    // Form 1 ("product") still answers with a placeholder product, form 2 ("path") leaves only the
    // path, as GetReferenceProduct shows. _keepUnloaded then makes Dependencies and BindInstances
    // pass the instance by, so binding does not change the form set here.
    if (const json* unloaded = Member(item, "unloaded")) {
      Field unloadedField(itemField, "unloaded");
      if (!reference) Fail(unloadedField, "only an instance of another document can stay unloaded");
      std::string form = String(*unloaded, unloadedField);
      if (form == "product")
        instance->_unloadedForm = 1;
      else if (form == "path")
        instance->_unloadedForm = 2;
      else
        Fail(unloadedField, "\"" + form + "\" is neither \"product\" nor \"path\"");
      instance->_keepUnloaded = true;
    }
    if (const json* position = Member(item, "position")) {
      Field positionField(itemField, "position");
      const json& coefficients = Array(*position, positionField);
      if (coefficients.size() != 12)
        Fail(positionField,
             "expected 12 coefficients, found " + std::to_string(coefficients.size()));
      std::array<double, 12> c{};
      for (std::size_t k = 0; k < 12; ++k)
        c[k] = Number(coefficients[k], Field(positionField, k));
      instance->_position = VORMathTransformation(c);
    }
    if (const json* active = Member(item, "active"))
      instance->_active = Bool(*active, Field(itemField, "active"));
  }
}

void VORDocumentLoader::Reader::ReadRepresentations(const json& value, const Field& field,
                                                    VORPrdObject* product) {
  const json& list = Array(value, field);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Field itemField(field, i);
    const json& item = Object(list[i], itemField);
    CheckKeys(item, itemField, {"name", "documents"});
    VORPrdRepresentationData representation;
    const json* name = Member(item, "name");
    if (!name) Fail(Field(itemField, "name"), "missing");
    representation.name = Name(*name, Field(itemField, "name"));
    if (const json* documents = Member(item, "documents"))
      representation.documents = Paths(*documents, Field(itemField, "documents"));
    product->_representations.push_back(std::move(representation));
  }
}

void VORDocumentLoader::Reader::ReadLinks(const json& value) {
  const Field linksField("links");
  const json& list = Array(value, linksField);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Field itemField(linksField, i);
    const json& item = Object(list[i], itemField);
    CheckKeys(item, itemField, {"name", "type", "target", "owner", "deferred"});
    VORDocLink link;
    const json* name = Member(item, "name");
    if (!name) Fail(Field(itemField, "name"), "missing");
    link.name = Name(*name, Field(itemField, "name"));
    const json* type = Member(item, "type");
    if (!type) Fail(Field(itemField, "type"), "missing");
    std::string typeName = String(*type, Field(itemField, "type"));
    link.type = VORLinkTypeServices::GetByName(typeName);
    if (!link.type) Fail(Field(itemField, "type"), "unknown link type \"" + typeName + "\"");
    const json* target = Member(item, "target");
    if (!target) Fail(Field(itemField, "target"), "missing");
    link.target = Path(*target, Field(itemField, "target")).Text();
    if (const json* owner = Member(item, "owner")) {
      VORUnicodeString ownerName = Name(*owner, Field(itemField, "owner"));
      // Root and components are both known by now. A drawing has neither, so there a link that
      // states an owner is refused.
      link.owner = ProductNamed(ownerName);
      if (!link.owner)
        Fail(Field(itemField, "owner"),
             "no product named \"" + ownerName.str() + "\" in this document");
    }
    if (const json* deferred = Member(item, "deferred"))
      link.deferred = Bool(*deferred, Field(itemField, "deferred"));
    _model._links.push_back(std::move(link));
  }
}

void VORDocumentLoader::Reader::ReadDrawing(const json& value) {
  Object(value, "drawing");
  CheckKeys(value, "drawing", {"sheets"});
  const json* sheets = Member(value, "sheets");
  if (!sheets) return;
  const Field drawingField("drawing");
  const Field sheetsField(drawingField, "sheets");
  const json& list = Array(*sheets, sheetsField);
  bool current = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Field itemField(sheetsField, i);
    const json& item = Object(list[i], itemField);
    CheckKeys(item, itemField, {"name", "uuid", "size", "current", "views"});
    auto* sheet = new VORDrwSheet(_document);
    // Given to the drawing before its fields are read, so that it has a holder when one of them
    // fails; the views below are treated alike.
    _model._drawing->_sheets.push_back(sheet);
    const json* name = Member(item, "name");
    if (!name) Fail(Field(itemField, "name"), "missing");
    sheet->_name = Name(*name, Field(itemField, "name"));
    if (const json* uuid = Member(item, "uuid"))
      sheet->_uuid = Uuid(*uuid, Field(itemField, "uuid"));
    sheet->_formatName = "A4";
    sheet->_width = 297;
    sheet->_height = 210;
    if (const json* size = Member(item, "size")) {
      Field sizeField(itemField, "size");
      if (size->is_string()) {
        std::string format = size->get<std::string>();
        const SheetFormat* known = nullptr;
        for (const SheetFormat& f : kFormats)
          if (format == f.name) known = &f;
        if (!known) Fail(sizeField, "unknown sheet format \"" + format + "\"");
        sheet->_formatName = known->name;
        sheet->_width = known->width;
        sheet->_height = known->height;
      } else if (size->is_array()) {
        if (size->size() != 2) Fail(sizeField, "expected [width, height]");
        // A plain 0 would fit both Field constructors, as an index and as a null key pointer, and
        // the call would be ambiguous.
        sheet->_width = Number((*size)[0], Field(sizeField, std::size_t{0}));
        sheet->_height = Number((*size)[1], Field(sizeField, std::size_t{1}));
        if (!(sheet->_width > 0) || !(sheet->_height > 0))
          Fail(sizeField, "sizes must be positive");
        sheet->_formatName = "";
      } else {
        Fail(sizeField, std::string("expected a format name or [width, height], found ") +
                            JsonTypeName(*size));
      }
    }
    if (const json* isCurrent = Member(item, "current")) {
      sheet->_current = Bool(*isCurrent, Field(itemField, "current"));
      if (sheet->_current && current)
        Fail(Field(itemField, "current"), "another sheet is current already");
      current = current || sheet->_current;
    }
    if (const json* views = Member(item, "views")) {
      Field viewsField(itemField, "views");
      const json& viewList = Array(*views, viewsField);
      for (std::size_t v = 0; v < viewList.size(); ++v) {
        Field viewField(viewsField, v);
        const json& viewItem = Object(viewList[v], viewField);
        CheckKeys(viewItem, viewField, {"name", "documents", "embedded"});
        auto* view = new VORDrwView(_document, sheet);
        sheet->_views.push_back(view);
        const json* viewName = Member(viewItem, "name");
        if (!viewName) Fail(Field(viewField, "name"), "missing");
        view->_name = Name(*viewName, Field(viewField, "name"));
        if (const json* documents = Member(viewItem, "documents"))
          view->_documents = Paths(*documents, Field(viewField, "documents"));
        if (const json* embedded = Member(viewItem, "embedded"))
          view->_embedded = Paths(*embedded, Field(viewField, "embedded"));
      }
    }
  }
}

void VORDocumentLoader::Reader::ResolveComponents() {
  // An instance of a component lies in the document itself, so it carries the document's own path.
  // It is not filed in _instancesByPath, and binding by path therefore leaves its _reference
  // alone.
  const VORSharedText own(_path);
  for (auto& [instance, field] : _componentInstances) {
    VORPrdObject* component = ComponentNamed(instance->_componentName);
    if (!component)
      throw VORReadError{_path.str() + ": " + field + ": no component named \"" +
                         instance->_componentName.str() + "\""};
    instance->_reference = component;
    instance->_referencePath = own;
  }
  // A component may not place itself, directly or not.
  std::vector<VORPrdObject*> starts;
  // Components the root does not place are starts as well, so a cycle among them is found too.
  if (_model._root) starts.push_back(_model._root);
  starts.insert(starts.end(), _model._components.begin(), _model._components.end());
  std::unordered_map<const VORPrdObject*, int> state;
  WalkAcyclic(
      starts,
      [](VORPrdObject* product) {
        std::vector<VORPrdObject*> placed;
        // Only component instances are followed: references to other files are not bound yet, and
        // CheckCycles looks at those.
        for (VORPrdObject* instance : product->_instances)
          if (!instance->_componentName.IsEmpty()) placed.push_back(instance->_reference);
        return placed;
      },
      [this](VORPrdObject* product) {
        Fail("product.components", "component \"" + product->_name.str() + "\" places itself");
      },
      [&state](VORPrdObject* product) -> int& { return state[product]; });
}

// ---- Reading ------------------------------------------------------------------

VORDocument* VORDocumentLoader::Read(const VORUnicodeString& realPath, VORPathCache* pathCache) {
  // The extension alone picks the type and tells whether the content is JSON. ReadDocument later
  // compares it with the type the file states.
  const VORDocKind* kind = VORFindDocKind(realPath);
  if (!kind) throw VORReadError{realPath.str() + ": (file): the extension names no document type"};
  // Read before anything is built: a folder, a FIFO or a device is refused
  // here, without blocking.
  std::string text;
  std::string error;
  if (FAILED(VORReadFile(realPath, text, error)))
    throw VORReadError{realPath.str() + ": (file): " + VORFileProblem(realPath, error)};
  auto* document = new VORDocument(kind->type);
  document->_storageName = realPath;
  document->_fileSnapshot = VORFileSnapshot::Of(realPath, text);
  try {
    VORDocumentModel& model = *document->_model;
    model._specRoot = new VORSpecRoot(document, realPath, kind->type);
    if (kind->json) {
      json root;
      std::string problem;
      if (!VORParseJsonText(text, root, problem))
        throw VORReadError{realPath.str() + ": " + problem};
      Reader reader(document, model, realPath, pathCache);
      reader.ReadDocument(root, kind->type);
    }
    model.ComputePointedFiles();
  } catch (...) {
    delete document;
    throw;
  }
  return document;
}

// Gets the UUID without building a document. The whole text is still parsed, but format and type
// are not checked. Any failure, an absent or nil UUID included, gives false and leaves uuid
// unchanged.
bool VORDocumentLoader::ReadUuid(const VORUnicodeString& realPath, VORUuid& uuid) {
  const VORDocKind* kind = VORFindDocKind(realPath);
  if (!kind || !kind->json) return false;
  std::string text;
  if (FAILED(VORReadFile(realPath, text))) return false;
  json root;
  std::string problem;
  if (!VORParseJsonText(text, root, problem) || !root.is_object()) return false;
  auto found = root.find("uuid");
  if (found == root.end() || !found->is_string()) return false;
  VORUuid parsed;
  if (FAILED(VORUuid::Parse(found->get<std::string>(), parsed)) || parsed.IsNil()) return false;
  uuid = parsed;
  return true;
}

// Gives a new document the parts that Read would create for a file of its type: a root for parts
// and products, a mechanical part for parts, a drawing for drawings. Expects a model without them,
// since the pointers are overwritten, not freed.
void VORDocumentLoader::InitialiseNew(VORDocument* document, const VORUnicodeString& name) {
  VORDocumentModel& model = *document->_model;
  std::string type = document->_type;
  model._specRoot = new VORSpecRoot(document, "", type);
  if (type == "VORPart" || type == "VORProduct") {
    model._root = new VORPrdObject(document, VORPrdObject::Role::Reference);
    model._root->_name = name;
  }
  if (type == "VORPart") model._mechanicalPart = new VORMechanicalPart(document);
  if (type == "VORDrawing") model._drawing = new VORDrwDrawing(document);
}

// ---- Opening --------------------------------------------------------------------

VORDocumentLoader::VORDocumentLoader(VORSession* session)
    : _session(session), _prohibit(VORBindParameters::IsLoadProhibited()),
      _loadMode(VORStorageManager::GetLoadMode()) {}

VORDocumentLoader::~VORDocumentLoader() {
  Discard();
}

// Drops whatever has not reached the session. Documents in _order still belong to the loader;
// Commit empties that list when it hands them over, so after a successful opening nothing is
// deleted here.
void VORDocumentLoader::Discard() {
  for (VORDocument* document : _order)
    delete document;
  _order.clear();
  _staged.clear();
  // Must come before _files is cleared, as the notes point into it. It works after the documents
  // are deleted because _noted holds its own copies of the shared texts.
  ClearNotes();
  _files.clear();
  _loadedFiles.clear();
}

// Looks at the note on the instance's path text first and at _staged only without one; a hit is
// noted, so later calls for the same text need no lookup. Null means the path is not staged, and
// such misses are not remembered.
VORDocumentLoader::File* VORDocumentLoader::StagedFor(const VORPrdObject* instance) {
  if (void* noted = instance->_referencePath.Note()) return static_cast<File*>(noted);
  auto found = _staged.find(instance->GetReferencePath());
  if (found == _staged.end()) return nullptr;
  Note(instance, found->second);
  return found->second;
}

void VORDocumentLoader::Note(const VORPrdObject* instance, File* staged) {
  if (instance->_referencePath.IsEmpty()) return;
  _noted.push_back(instance->_referencePath);
  instance->_referencePath.SetNote(staged);
}

// Texts of documents already in the session outlive the loader. A note left on one would point to
// a File that is gone, and the next opening would take it for a staged document.
void VORDocumentLoader::ClearNotes() {
  for (const VORSharedText& text : _noted)
    text.SetNote(nullptr);
  _noted.clear();
}

// Answers from the session or from what is staged before it reads anything, so one path does not
// get two documents. from is put in front of an error message, as there is no dependency to name.
VORDocument* VORDocumentLoader::Stage(const VORUnicodeString& realPath, const std::string& from) {
  if (VORDocument* loaded = _session->FindByStorageName(realPath)) return loaded;
  auto found = _staged.find(realPath);
  if (found != _staged.end()) return found->second->document;
  VORDocument* document = StageOne(realPath, nullptr, &from);
  StageDependencies(document);
  return document;
}

// Reads one file and registers it as staged. Its callers give exactly one of needed and from: the
// dependency that asked, or the text to name in an error.
VORDocument* VORDocumentLoader::StageOne(const VORUnicodeString& realPath, const Dependency* needed,
                                         const std::string* from) {
  if (!VORFileExists(realPath))
    throw VORReadError{(needed ? From(*needed) : *from) + ": file not found: " + realPath.str()};
  VORDocument* document = nullptr;
  try {
    document = Read(realPath, &_pathCache);
  } catch (VORReadError& error) {
    // A file that is there but cannot be read (a folder, an empty file) is
    // named with the document that points at it.
    if (needed || from) error.message = (needed ? From(*needed) : *from) + ": " + error.message;
    throw;
  }
  _order.push_back(document);
  // _staged and the notes keep a pointer to this File, so _files must not move its elements as it
  // grows. The 0 is the walk mark of CheckCycles.
  File& file = _files.emplace_back(File{document, document->GetRootProduct(), 0});
  _staged.emplace(realPath, &file);
  if (needed && needed->instance) Note(needed->instance, &file);
  return document;
}

void VORDocumentLoader::StageDependencies(VORDocument* document) {
  // Depth first, in the order of each file, without recursion: a chain of
  // thousands of products each placing the next loads like a short one.
  struct Frame {
    std::vector<Dependency> dependencies;
    std::size_t at;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{Dependencies(document), 0});
  while (!stack.empty()) {
    // If A places B and C, and B places C too, the staging order is A, B, C: back in A, C is found
    // staged and skipped.
    Frame& top = stack.back();
    if (top.at == top.dependencies.size()) {
      stack.pop_back();
      continue;
    }
    // Refers into the top frame, so it may not be used after the push below. at moves on first, so
    // that the frame resumes with the following dependency.
    const Dependency& next = top.dependencies[top.at++];
    // Dependencies() left out what the session holds, and staging adds nothing
    // to the session: what is left to ask is whether it was staged since.
    if (next.instance ? StagedFor(next.instance) != nullptr : _staged.count(*next.path) > 0)
      continue;
    VORDocument* staged = StageOne(*next.path, &next, nullptr);
    stack.push_back(Frame{Dependencies(staged), 0});
  }
}

namespace {
// The field of an instance in its file ("product.components[1].instances[0]").
std::string InstanceField(const VORDocumentModel& model, const VORPrdObject* instance) {
  const VORPrdObject* father = instance->GetFather();
  std::string field = "product";
  if (father != model._root)
    for (std::size_t k = 0; k < model._components.size(); ++k)
      if (model._components[k] == father) field += ".components[" + std::to_string(k) + "]";
  const auto& siblings = father->GetInstances();
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == instance) return field + ".instances[" + std::to_string(i) + "]";
  return field + ".instances";
}
} // namespace

std::string VORDocumentLoader::From(const Dependency& dependency) {
  std::string from = dependency.document->_storageName.str() + ": ";
  if (!dependency.instance) return from + "target";
  return from + InstanceField(*dependency.document->_model, dependency.instance) + ".reference";
}

// Lists what a document needs and the session does not hold. The entries point to path texts
// inside the document, so they are good only while it lives. Files already staged are still
// listed; StageDependencies passes them over.
std::vector<VORDocumentLoader::Dependency>
VORDocumentLoader::Dependencies(VORDocument* document) const {
  std::vector<Dependency> dependencies;
  VORDocumentModel& model = *document->_model;
  if (!_prohibit) {
    // Views of the instances' own paths: no copy of a path per instance.
    std::unordered_set<std::string_view> seen;
    for (VORPrdObject* instance : model._instances) {
      if (!instance->_componentName.IsEmpty() || instance->_keepUnloaded || instance->_reference)
        continue;
      const VORUnicodeString& path = instance->GetReferencePath();
      // The first instance of a path stands for the others and is the one an error names. Later
      // ones stop at the set and cost no session lookup.
      if (!seen.insert(path.str()).second || _session->FindByStorageName(path)) continue;
      dependencies.push_back({&path, document, instance});
    }
  }
  if (_prohibit || _loadMode != 1) return dependencies;
  // Load mode 1: every other document it points at, when its file is there.
  // Instance references were handled above: a component the product keeps
  // unloaded stays unloaded.
  for (const VORSharedText& shared : model._targets) {
    const VORUnicodeString& target = shared.Text();
    // A loaded target has nothing to stage (and its file need not be looked at).
    if (_session->FindByStorageName(target)) continue;
    if (model._instancesByPath.count(target)) continue;
    const VORDocKind* kind = VORFindDocKind(target);
    // A target that is missing or of an unknown type is left out in silence, whereas a missing
    // reference file reaches StageOne and makes the opening fail.
    if (!kind || !VORFileExists(target)) continue;
    dependencies.push_back({&target, document, nullptr});
  }
  return dependencies;
}

// Treats files as nodes and placements as edges, and throws before anything has reached the
// session. With nothing staged there are no starts and it passes at once.
void VORDocumentLoader::CheckCycles() {
  // Instance edges after binding: staged documents place the documents of their
  // references; loaded documents will place staged ones when rebound.
  auto placed = [&](File* file) {
    const VORDocument* document = file->document;
    std::vector<File*> next;
    for (auto& [path, instances] : document->_model->_instancesByPath) {
      // A path whose instances are all kept unloaded will not be bound, so it makes no edge.
      bool bindable = false;
      for (VORPrdObject* instance : instances)
        if (!instance->_keepUnloaded) {
          bindable = true;
          break;
        }
      if (!bindable) continue;
      // One instance is enough to ask, as all in the group have the same path.
      if (File* staged = StagedFor(instances.front())) {
        next.push_back(staged);
        continue;
      }
      for (VORPrdObject* instance : instances)
        if (instance->_reference && instance->_reference->_document != document) {
          // A loaded document: never one that is staged.
          VORDocument* loaded = instance->_reference->_document;
          next.push_back(&_loadedFiles.try_emplace(loaded, File{loaded, nullptr, 0}).first->second);
          break;
        }
    }
    return next;
  };
  // Marks left by an earlier walk would make nodes look done, so loaded files start anew and
  // staged ones are reset below.
  _loadedFiles.clear();
  std::vector<File*> starts;
  starts.reserve(_files.size());
  for (File& file : _files) {
    file.walk = 0;
    starts.push_back(&file);
  }
  WalkAcyclic(
      starts, placed,
      [](File* file) {
        throw VORReadError{
            file->document->_storageName.str() +
            ": product.instances: the product structure places this document inside itself"};
      },
      [](File* file) -> int& { return file->walk; });
}

// Hands the staged documents to the session in a fixed order: complete their state, add them all,
// bind, drop the staging tables, announce. opened is null when a loaded document is being
// completed; then identifier and readOnly apply to none.
void VORDocumentLoader::Commit(VORDocument* opened, VORIDocId* identifier, bool readOnly) {
  VORIDocEnvironment_var fileEnvironment = VORDocEnvManager::GetEnvironment("File");
  for (VORDocument* document : _order) {
    document->_saved = true;
    bool fileReadOnly = VORIsFileReadOnly(document->_storageName) == 1;
    // readOnly concerns the document asked for; its dependencies follow the state of their own
    // files.
    document->_readOnly = fileReadOnly || (document == opened && readOnly);
    if (document == opened && identifier) {
      document->_docId = identifier;
    } else if (fileEnvironment) {
      VORIDocId* id = nullptr;
      if (SUCCEEDED(fileEnvironment->CreateDocId(document->_storageName, document->_type, id)))
        document->_docId = VORIDocId_var::Adopt(id);
    }
  }
  // With _order empty, a later Discard deletes none of them: ownership has passed on to the
  // session.
  std::vector<VORDocument*> added = std::move(_order);
  _order.clear();
  for (VORDocument* document : added)
    _session->AddDocument(document);
  // Bind the new documents, then the loaded ones that were waiting for them.
  std::unordered_set<VORDocument*> toBind(added.begin(), added.end());
  for (VORDocument* document : added)
    for (VORDocument* pointing : document->IsPointedBy(1))
      toBind.insert(pointing);
  // The session's list gives a repeatable order, which the hash set of pointers does not.
  for (VORDocument* document : _session->GetListOfDocuments())
    if (toBind.count(document)) BindCommitted(document);
  // BindCommitted reads the notes and _staged, so they last until here.
  _staged.clear();
  ClearNotes();
  _files.clear();
  _loadedFiles.clear();
  // Announced last, when the documents are all in the session and bound, so that a listener does
  // not meet a half-built structure.
  for (VORDocument* document : added)
    _session->DispatchCreated(document);
}

// document is null unless the call succeeds; on failure error holds one message and what was
// staged is discarded.
HRESULT VORDocumentLoader::Open(const VORUnicodeString& realPath, VORIDocId* identifier,
                                bool readOnly, VORDocument*& document, std::string& error) {
  document = nullptr;
  if (VORDocument* loaded = _session->FindByStorageName(realPath)) {
    // Already open: it is completed, not read again, and identifier and readOnly are not applied
    // to it.
    HRESULT hr = Complete(loaded, error);
    if (SUCCEEDED(hr)) document = loaded;
    return hr;
  }
  try {
    VORDocument* opened = Stage(realPath, realPath.str() + ": (file)");
    CheckCycles();
    Commit(opened, identifier, readOnly);
    document = opened;
    return S_OK;
  } catch (const VORReadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = realPath.str() + ": (file): " + e.what();
  }
  Discard();
  return E_FAIL;
}

// Loads what an open document still lacks, for example after an opening with loading prohibited.
// If nothing had to be staged, a plain Bind still picks up documents opened since; otherwise
// Commit rebinds whatever points at the new ones.
HRESULT VORDocumentLoader::Complete(VORDocument* document, std::string& error) {
  try {
    StageDependencies(document);
    CheckCycles();
    if (_order.empty()) {
      Bind(_session, document);
      return S_OK;
    }
    Commit(nullptr, nullptr, false);
    return S_OK;
  } catch (const VORReadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = document->_storageName.str() + ": (file): " + e.what();
  }
  Discard();
  return E_FAIL;
}

// find is asked once per path, and its root goes to the instances of the group. A null root
// unbinds them and sets form 1, so they answer with a placeholder again. Instances kept unloaded
// retain their form.
template <class Find> void VORDocumentLoader::BindInstances(VORDocument* document, Find find) {
  for (auto& [path, instances] : document->_model->_instancesByPath) {
    VORPrdObject* root = find(path.Text(), instances);
    for (VORPrdObject* instance : instances) {
      if (instance->_keepUnloaded) continue;
      instance->_reference = root;
      instance->_unloadedForm = root ? 0 : 1;
    }
  }
}
void VORDocumentLoader::Bind(VORSession* session, VORDocument* document) {
  BindInstances(document, [session](const VORUnicodeString& path, const auto&) {
    VORDocument* target = session->FindByStorageName(path);
    return target ? target->GetRootProduct() : nullptr;
  });
}

void VORDocumentLoader::BindCommitted(VORDocument* document) {
  // A file staged by this opening is the session's document of its path now:
  // the note on the instances' shared text gives its root product without a
  // lookup of the path.
  BindInstances(document, [this](const VORUnicodeString& path, const auto& instances) {
    if (!instances.empty())
      if (File* staged = StagedFor(instances.front())) return staged->root;
    // Not staged this time: the document may have been in the session before, or the path is not
    // loaded and null unbinds its instances.
    VORDocument* target = _session->FindByStorageName(path);
    return target ? target->GetRootProduct() : nullptr;
  });
}
