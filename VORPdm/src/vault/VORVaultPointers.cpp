/*
 * Turns the bytes of a stored document into a flat list of pointers to other files and, when
 * asked, a list of named field texts. VORVaultReadPointers filters out content of other formats,
 * then a Reader walks the parsed tree once and appends to the caller's vectors as it goes. Product
 * instances are expanded through nested components, with names and placements accumulated on the
 * way down. A malformed structure is thrown as an exception inside and becomes E_FAIL at the entry
 * point. The other two functions give placements and target paths one comparable text form.
 */
#include "VORVaultPointers.h"

#include "VORLinkType.h"
#include "VORPdiLinkBehavior.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <set>

namespace {

using json = nlohmann::json;
using Matrix = std::array<double, 12>;

// Layout of every Matrix here: entries 0 to 8 are the 3x3 part row by row, 9 to 11 the
// translation.
constexpr Matrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The document types whose files hold JSON; any other stored file (a
// picture, a PDF, a visualisation file) points at nothing.
bool IsJsonDocument(const json& root) {
  return root.is_object() && root.contains("format") && root.contains("type") &&
         root["type"].is_string();
}

// Numbers written as 34 or 34.0 are one value: integral ones become integers.
json Canonical(const json& value) {
  if (value.is_number_float()) {
    double number = value.get<double>();
    if (number == static_cast<double>(static_cast<long long>(number)) && number > -9e15 &&
        number < 9e15)
      return static_cast<long long>(number);
    return value;
  }
  // Recurses into containers, so [1.0, {"a": 2.5}] becomes [1, {"a": 2.5}] and dumps alike however
  // its numbers were written.
  if (value.is_array() || value.is_object()) {
    json copy = value;
    for (auto it = copy.begin(); it != copy.end(); ++it)
      *it = Canonical(*it);
    return copy;
  }
  return value;
}

// Strings come out without quotes, everything else as compact JSON. The number 7.0 and the string
// "7" therefore both give "7", which matters where names are compared.
std::string Text(const json& value) {
  return value.is_string() ? value.get<std::string>() : Canonical(value).dump();
}

// outer applied after inner: R = Ro Ri, t = Ro ti + to.
Matrix Compose(const Matrix& outer, const Matrix& inner) {
  // With an outer matrix of rows (0 -1 0), (1 0 0), (0 0 1) and translation (10, 0, 0), an inner
  // pure translation (1, 0, 0) ends at (10, 1, 0): it is turned first, then shifted. Swapping the
  // arguments gives another result.
  Matrix out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += outer[r * 3 + k] * inner[k * 3 + c];
      out[r * 3 + c] = sum;
    }
    double t = outer[9 + r];
    for (int k = 0; k < 3; ++k)
      t += outer[r * 3 + k] * inner[9 + k];
    out[9 + r] = t;
  }
  return out;
}

// Borrows both vectors, which must outlive it; a null fields vector means that only pointers are
// collected.
class Reader {
public:
  Reader(std::vector<VORVaultPointer>& pointers, std::vector<VORVaultDocumentField>* fields)
      : _pointers(pointers), _fields(fields) {}

  // The order of the sections decides the order of the pointers, and RecordLinks numbers links by
  // that order, so moving a section changes the stored ordinals.
  void Read(const json& root) {
    // IsJsonDocument has already ensured this key: operator[] on a const object must not be used
    // for a missing one.
    Field("type", root["type"]);
    for (const char* name : {"uuid", "minimalVersion", "layout2D"})
      if (root.contains(name)) Field(name, root[name]);
    const json* product = Member(root, "product");
    if (product) {
      if (product->contains("name")) Field("product.name", (*product)["name"]);
      if (product->contains("uuid")) Field("product.uuid", (*product)["uuid"]);
      if (const json* components = Member(*product, "components"))
        for (const json& component : Array(*components, "product.components"))
          if (component.is_object() && component.contains("name"))
            Field("component " + Text(component["name"]),
                  component.contains("uuid") ? Text(component["uuid"]) : std::string());
      // The product is passed twice: as the level to expand, and as the root in which component
      // names are looked up at every depth.
      Instances(*product, "", kIdentity, *product);
      Representations(*product, "");
      // Documents of a component are added here once, not per instance in Instances. The plain
      // loop relies on the array check made above for the same member.
      if (const json* components = Member(*product, "components"))
        for (const json& component : *components)
          if (component.is_object()) Representations(component, "");
    }
    if (const json* links = Member(root, "links"))
      for (const json& link : Array(*links, "links")) {
        // Stricter than the other lists, which skip unusable entries: one bad link fails the whole
        // read.
        if (!link.is_object() || !link.contains("target") || !link["target"].is_string())
          throw std::runtime_error("links: a link without a target");
        std::string type = link.contains("type") ? Text(link["type"]) : std::string();
        VORUnicodeString behaviour;
        VORPdiGetLinkBehaviorNameFromType(VORLinkTypeServices::GetByName(type), behaviour);
        Add(link["target"].get<std::string>(), behaviour.str(), "", "");
      }
    if (const json* drawing = Member(root, "drawing"))
      if (const json* sheets = Member(*drawing, "sheets"))
        for (const json& sheet : Array(*sheets, "drawing.sheets")) {
          if (!sheet.is_object()) continue;
          std::string sheetName = sheet.contains("name") ? Text(sheet["name"]) : std::string();
          std::string shown;
          // Members present are joined in this fixed order, for example "uuid=a1 size=A3
          // current=true".
          for (const char* name : {"uuid", "size", "current"})
            if (sheet.contains(name))
              shown += (shown.empty() ? "" : " ") + std::string(name) + "=" + Text(sheet[name]);
          Field("sheet " + sheetName, shown);
          if (const json* views = Member(sheet, "views"))
            for (const json& view : Array(*views, "drawing.sheets.views")) {
              if (!view.is_object()) continue;
              std::string viewName =
                  sheetName + "/" + (view.contains("name") ? Text(view["name"]) : std::string());
              if (const json* documents = Member(view, "documents"))
                for (const json& document : Array(*documents, "views.documents"))
                  if (document.is_string())
                    Add(document.get<std::string>(), "TDM_VOR_DNSTR_LNK", viewName, "");
              if (const json* embedded = Member(view, "embedded"))
                for (const json& file : Array(*embedded, "views.embedded"))
                  if (file.is_string()) Add(file.get<std::string>(), "TDM_VOR_REF_LNK", "", "");
            }
        }
    if (const json* embedded = Member(root, "embedded"))
      for (const json& file : Array(*embedded, "embedded"))
        if (file.is_string()) Add(file.get<std::string>(), "TDM_VOR_REF_LNK", "", "");
    if (root.contains("geometry")) Geometry(root["geometry"]);
  }

private:
  // Null means absent or not inside an object; a member holding JSON null is still returned. The
  // pointer leads into the parsed tree and lives as long as it does.
  static const json* Member(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
  }
  // Without this check a range loop would also accept an object or a single value and quietly walk
  // over that.
  static const json& Array(const json& value, const char* field) {
    if (!value.is_array()) throw std::runtime_error(std::string(field) + ": expected an array");
    return value;
  }

  void Field(const std::string& name, const json& value) {
    if (_fields) _fields->push_back({name, Text(value)});
  }

  // A part's shapes one field each ("geometry.shape 2"), beside its other
  // members ("geometry.color"), so that a change of one shape shows as that
  // shape's change.
  void Geometry(const json& geometry) {
    if (!geometry.is_object()) {
      Field("geometry", geometry);
      return;
    }
    for (const auto& [name, value] : geometry.items()) {
      if (name != "shapes" || !value.is_array()) {
        Field("geometry." + name, value);
        continue;
      }
      // Numbers are positions counted from 1, so a shape inserted in the middle also shows as a
      // change of those after it.
      for (std::size_t i = 0; i < value.size(); ++i)
        Field("geometry.shape " + std::to_string(i + 1), value[i]);
    }
  }

  // Nothing is merged: two instances of one target give two pointers. The quantity keeps the
  // default of the struct.
  void Add(const std::string& target, const std::string& kind, const std::string& instance,
           const std::string& position) {
    VORVaultPointer pointer;
    pointer.target = target;
    pointer.kind = kind;
    pointer.instanceName = instance;
    pointer.position = position;
    _pointers.push_back(std::move(pointer));
  }

  // Only an absent position means identity; a JSON null or a list of another length throws.
  static Matrix Position(const json& instance) {
    const json* position = Member(instance, "position");
    if (!position) return kIdentity;
    if (!position->is_array() || position->size() != 12)
      throw std::runtime_error("product.instances.position: expected 12 numbers");
    Matrix m{};
    for (std::size_t k = 0; k < 12; ++k) {
      if (!(*position)[k].is_number())
        throw std::runtime_error("product.instances.position: expected 12 numbers");
      m[k] = (*position)[k].get<double>();
    }
    return m;
  }

  // The instances of a product; those placing a component of the document
  // are replaced by the component's own, named through the instance.
  void Instances(const json& product, const std::string& prefix, const Matrix& placement,
                 const json& root) {
    const json* instances = Member(product, "instances");
    if (!instances) return;
    for (const json& instance : Array(*instances, "product.instances")) {
      if (!instance.is_object()) continue;
      std::string name =
          prefix + (instance.contains("name") ? Text(instance["name"]) : std::string());
      // Computed before the instance is known to place anything, so a malformed position fails the
      // read even for an instance that is then skipped.
      Matrix position = Compose(placement, Position(instance));
      // A reference wins over a component when an instance has both.
      if (const json* reference = Member(instance, "reference")) {
        Add(Text(*reference), "TDM_VOR_PRODUCT_LNK", name, VORVaultPositionText(position.data()));
        continue;
      }
      const json* component = Member(instance, "component");
      if (!component) continue;
      const json* components = Member(root, "components");
      if (!components) continue;
      std::string componentName = Text(*component);
      // The set holds only the names on the current path down. Meeting one again means endless
      // recursion, while placing the same component twice side by side is allowed because the name
      // is erased after its expansion.
      if (!_placing.insert(componentName).second)
        throw std::runtime_error("product.components: " + componentName + " places itself");
      // An instance "A" shifted by (10, 0, 0) whose component holds "B" at (1, 2, 3) yields "A/B"
      // at "1 0 0 0 1 0 0 0 1 11 2 3".
      for (const json& candidate : *components)
        if (candidate.is_object() && candidate.contains("name") &&
            Text(candidate["name"]) == componentName)
          Instances(candidate, name + "/", position, root);
      _placing.erase(componentName);
    }
  }

  void Representations(const json& product, const std::string& prefix) {
    const json* representations = Member(product, "representations");
    if (!representations) return;
    for (const json& representation : Array(*representations, "product.representations")) {
      if (const json* documents = Member(representation, "documents"))
        for (const json& document : Array(*documents, "representations.documents"))
          if (document.is_string()) Add(document.get<std::string>(), "TDM_VOR_PRODUCT_LNK", prefix, "");
    }
  }

  std::vector<VORVaultPointer>& _pointers;
  std::vector<VORVaultDocumentField>* _fields;
  std::set<std::string> _placing; // components being expanded, against a loop
};

} // namespace

std::string VORVaultPositionText(const double* coefficients) {
  bool identity = true;
  for (int k = 0; k < 12; ++k)
    identity = identity && coefficients[k] == kIdentity[k];
  // Identity is written as empty text, the same as for pointers that have no placement. The
  // comparison is exact, so a tiny deviation is written out in full.
  if (identity) return {};
  std::string text;
  for (int k = 0; k < 12; ++k) {
    // The shortest text that reads back as the same number; no "-0".
    char number[32];
    double value = coefficients[k] == 0 ? 0.0 : coefficients[k];
    // The shortest form of a double fits well within 32 characters. No terminator is written, so
    // the string is built from the returned end.
    auto [end, ec] = std::to_chars(number, number + sizeof number, value);
    text += (k ? " " : "") + std::string(number, ec == std::errc() ? end : number);
  }
  return text;
}

// Works on the text alone, without touching the disk or following links: "../b/x.vorpart" in
// "/ws/a" gives "/ws/b/x.vorpart". UpgradeIndex looks the result up as a map key, so the spelling
// must match exactly. An absolute target ignores the folder.
std::string VORVaultResolvePointer(const std::string& folder, const std::string& target) {
  std::filesystem::path path(target);
  if (path.is_relative()) path = std::filesystem::path(folder) / path;
  return path.lexically_normal().string();
}

// S_FALSE means the content is not such a document and leaves both lists empty; it still counts as
// success for SUCCEEDED. The error text is set only with E_FAIL.
HRESULT VORVaultReadPointers(const std::string& bytes, std::vector<VORVaultPointer>& pointers,
                             std::string& error, std::vector<VORVaultDocumentField>* fields) {
  pointers.clear();
  if (fields) fields->clear();
  // Only a file that starts as a JSON object can be a document of this format.
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || bytes[first] != '{') return S_FALSE;
  // The last argument turns parse exceptions off, so broken JSON arrives as a discarded value and
  // is treated like a foreign file, not as a failure.
  json root = json::parse(bytes, nullptr, false);
  if (root.is_discarded() || !IsJsonDocument(root)) return S_FALSE;
  try {
    Reader(pointers, fields).Read(root);
  } catch (const std::exception& e) {
    // Drops the pointers gathered before the throw, so that a caller cannot take a partial list
    // for the whole.
    pointers.clear();
    error = e.what();
    return E_FAIL;
  }
  return S_OK;
}
