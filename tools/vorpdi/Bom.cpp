#include "Bom.h"

#include "Output.h"
#include "Queries.h"
#include "Session.h"
#include "Walk.h"

#include "VORPdmQueries.h"
#include "VORVault.h"

#include "VORDocument.h"
#include "VOREDBItemIntAdapter.h"
#include "VORIDBChildrenInt.h"
#include "VORPdiItemResolution.h"
#include "VORPdiLinkBehavior.h"
#include "VORProduct.h"
#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One distinct document of the structure.
struct BomComponent {
  std::string ref; // the document's UUID; its file when it has none
  std::string partNumber;
  std::string file;     // relative to the working folder when below it
  std::string realPath; // absolute
  std::string type;
  std::string uuid;
  std::optional<int> pdmState;
  std::string pdmName;
  int revision = 0; // a stored revision's number; 0: a file of the workspace
  // The documents this one places, in the order first placed, with how many times.
  std::vector<std::pair<int, long long>> children;
};

class BillOfMaterials {
public:
  // Every document placed below the root, each walked once (shared
  // sub-assemblies are not walked again).
  void Build(const VORIDBItemInt_var& root) {
    // A stack of documents that are described but whose children are not yet read.
    std::vector<VORIDBItemInt_var> pending;
    Add(root, pending);
    while (!pending.empty()) {
      VORIDBItemInt_var item = pending.back();
      pending.pop_back();
      // The lookup cannot miss, because an item gets into pending only through Add, which also
      // indexes it.
      int parent = _index.at(item->GetRealFullName().str());
      VORIDBChildrenInt_var children;
      if (FAILED(item->GetChildren(children)) || !children) continue;
      // Add puts only newly met documents here. One placed again, even by a document below itself,
      // is counted but not walked again, so the walk ends.
      std::vector<VORIDBItemInt_var> placed;
      for (int i = 1; i <= children->Size(); ++i) {
        VORIDBItemInt_var child;
        if (!IsInstance(children, i) || FAILED(children->GetChild(i, child)) || !child) continue;
        auto [position, added] = Add(child, placed);
        AddQuantity(parent, position, children->GetQuantity(i));
      }
      // Depth first, children in their order.
      pending.insert(pending.end(), placed.rbegin(), placed.rend());
    }
  }

  // The leaves (documents that place nothing) below the root, each with its
  // quantity multiplied through the sub-assemblies that place it. False, and
  // the document named, when a total is past what a quantity can hold: it is
  // refused rather than printed wrapped.
  bool Flatten(std::string& error) { return FlattenComponents(_components, error); }

  static bool FlattenComponents(std::vector<BomComponent>& _components, std::string& error) {
    if (_components.empty()) return true;
    std::vector<long long> total(_components.size(), 0);
    std::vector<int> users(_components.size(), 0);
    for (const BomComponent& component : _components)
      for (auto [child, quantity] : component.children)
        ++users[child];
    // Parents before children: a document's total is complete once every
    // document that places it has passed it on.
    std::vector<int> ready{0};
    total[0] = 1;
    std::vector<std::pair<int, long long>> leaves;
    while (!ready.empty()) {
      int next = ready.back();
      ready.pop_back();
      if (_components[next].children.empty() && next != 0) leaves.emplace_back(next, total[next]);
      for (auto [child, quantity] : _components[next].children) {
        long long placed = 0;
        if (__builtin_mul_overflow(total[next], quantity, &placed) ||
            __builtin_add_overflow(total[child], placed, &total[child])) {
          error = _components[child].file + ": its total quantity is past " +
                  std::to_string(std::numeric_limits<long long>::max()) +
                  " (the quantities multiplied through the products that place it)";
          return false;
        }
        if (--users[child] == 0) ready.push_back(child);
      }
    }
    std::sort(leaves.begin(), leaves.end());
    std::vector<BomComponent> flat{_components[0]};
    flat[0].children.clear();
    for (auto [leaf, quantity] : leaves) {
      flat[0].children.emplace_back(static_cast<int>(flat.size()), quantity);
      flat.push_back(_components[leaf]);
      flat.back().children.clear();
    }
    _components = std::move(flat);
    return true;
  }

  const std::vector<BomComponent>& Components() const { return _components; }

private:
  // A child entry that places a document: an instance of a product link.
  static bool IsInstance(const VORIDBChildrenInt_var& children, int i) {
    // Both conditions must hold: links of another behavior are passed over, and so are entries
    // without an instance name.
    VORUnicodeString behavior;
    return SUCCEEDED(VORPdiGetLinkBehaviorNameFromType(children->GetLinkType(i), behavior)) &&
           behavior == "TDM_VOR_PRODUCT_LNK" && !children->GetInstanceName(i).IsEmpty();
  }

  // The position of the item's document, described and queued for walking the
  // first time it is met.
  std::pair<int, bool> Add(const VORIDBItemInt_var& item, std::vector<VORIDBItemInt_var>& walk) {
    std::string key = item->GetRealFullName().str();
    auto [it, added] = _index.emplace(key, static_cast<int>(_components.size()));
    if (!added) return {it->second, false};
    TreeNode node;
    StructureWalker::Describe(item, node);
    BomComponent component;
    component.file = node.fullPath;
    component.realPath = node.realPath;
    component.type = node.fileType;
    component.uuid = node.uuid;
    component.pdmState = node.pdmState;
    component.pdmName = node.pdmName;
    component.partNumber = PartNumber(item);
    component.ref = component.uuid.empty() || !_refs.insert(component.uuid).second
                        ? "file:" + component.file
                        : component.uuid;
    _components.push_back(std::move(component));
    walk.push_back(item);
    return {it->second, true};
  }

  void AddQuantity(int parent, int child, int quantity) {
    for (auto& [placed, total] : _components[parent].children)
      if (placed == child) {
        if (__builtin_add_overflow(total, quantity, &total))
          total = std::numeric_limits<long long>::max();
        return;
      }
    _components[parent].children.emplace_back(child, quantity);
  }

  // The part number of the document's root product; for a file that is not
  // loaded, its name without extension (the default of a root product).
  static std::string PartNumber(const VORIDBItemInt_var& item) {
    VORUnicodeString partNumber;
    if (VORDocument* document = item->GetDocument())
      if (VORIProduct_var product = PrdGiveDocRootProduct(document);
          product && SUCCEEDED(product->GetPartNumber(partNumber)) && !partNumber.IsEmpty())
        return partNumber.str();
    std::string name = VORGetFileName(item->GetRealFullName()).str();
    std::size_t dot = name.rfind('.');
    // Only the last extension is cut, so "bolt.a.vorpart" gives "bolt.a". A name whose only dot
    // comes first is kept whole, as cutting it would leave nothing.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  }

  std::vector<BomComponent> _components;
  std::unordered_map<std::string, int> _index;
  std::unordered_set<std::string> _refs;
};

nlohmann::ordered_json Property(const std::string& name, const std::string& value) {
  return {{"name", name}, {"value", value}};
}

nlohmann::ordered_json CycloneDxComponent(const BomComponent& component,
                                          const std::vector<BomComponent>& all) {
  nlohmann::ordered_json json;
  json["type"] = "device";
  json["bom-ref"] = component.ref;
  json["name"] = component.partNumber;
  if (component.revision) json["version"] = std::to_string(component.revision);
  if (!component.pdmName.empty()) json["description"] = component.pdmName;
  nlohmann::ordered_json properties = nlohmann::ordered_json::array();
  properties.push_back(Property("vorpdi:file", component.file));
  properties.push_back(Property("vorpdi:fileType", component.type));
  if (!component.uuid.empty()) properties.push_back(Property("vorpdi:uuid", component.uuid));
  if (component.pdmState)
    properties.push_back(Property("vorpdi:pdmState", std::to_string(*component.pdmState)));
  for (auto [child, quantity] : component.children)
    properties.push_back(Property("vorpdi:quantity:" + all[child].ref, std::to_string(quantity)));
  json["properties"] = std::move(properties);
  return json;
}

// Streamed a component at a time: a bill of a million instances is never
// held whole as JSON.
void WriteCycloneDx(const std::vector<BomComponent>& components, std::ostream& out) {
  JsonObjectStream bom(out);
  bom.Member("bomFormat", "CycloneDX");
  bom.Member("specVersion", "1.5");
  bom.Member("version", 1);
  nlohmann::ordered_json metadata;
  metadata["tools"]["components"] = nlohmann::ordered_json::array(
      {{{"type", "application"}, {"name", "vorpdi"}, {"version", VORPDI_VERSION}}});
  metadata["component"] = CycloneDxComponent(components.front(), components);
  bom.Member("metadata", metadata);
  bom.BeginArray("components");
  for (std::size_t i = 1; i < components.size(); ++i)
    bom.Element(CycloneDxComponent(components[i], components));
  bom.EndArray();
  bom.BeginArray("dependencies");
  for (const BomComponent& component : components) {
    nlohmann::ordered_json dependsOn = nlohmann::ordered_json::array();
    for (auto [child, quantity] : component.children)
      dependsOn.push_back(components[child].ref);
    bom.Element({{"ref", component.ref}, {"dependsOn", std::move(dependsOn)}});
  }
  bom.EndArray();
  bom.End();
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes
// doubled. spreadsheetSafe: a field a spreadsheet would run as a formula
// (starting with =, +, - or @) gets a ' before it.
std::string CsvField(const std::string& text, bool spreadsheetSafe) {
  std::string field = spreadsheetSafe && !text.empty() &&
                              std::string_view("=+-@").find(text.front()) != std::string_view::npos
                          ? "'" + text
                          : text;
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// withRevision: a stored revision's bill of materials, with the revision of
// each child in a last column.
void WriteCsv(const std::vector<BomComponent>& components, bool safe, std::ostream& out,
              bool withRevision) {
  out << "parent_part_number,parent_file,child_part_number,child_file,child_type,child_uuid,"
         "child_pdm_state,quantity"
      << (withRevision ? ",child_revision" : "") << "\r\n";
  for (const BomComponent& parent : components)
    for (auto [position, quantity] : parent.children) {
      const BomComponent& child = components[position];
      out << CsvField(parent.partNumber, safe) << ',' << CsvField(parent.file, safe) << ','
          << CsvField(child.partNumber, safe) << ',' << CsvField(child.file, safe) << ','
          << CsvField(child.type, safe) << ',' << CsvField(child.uuid, safe) << ','
          << (child.pdmState ? std::to_string(*child.pdmState) : std::string()) << ',' << quantity;
      if (withRevision) out << ',' << (child.revision ? std::to_string(child.revision) : "");
      out << "\r\n";
    }
}

// The indented bill of materials: every placement, depth first from the
// root (level 0), as CAD tools export it.
void ForEachLevel(const std::vector<BomComponent>& components,
                  const std::function<void(int level, const BomComponent&, long long)>& row) {
  std::function<void(int, int, long long)> walk = [&](int index, int level, long long quantity) {
    row(level, components[index], quantity);
    // A product cannot place itself, so the structure has no loop; a forged
    // one stops at a depth no real structure reaches.
    if (level > 10000) return;
    for (auto [child, count] : components[index].children)
      walk(child, level + 1, count);
  };
  if (!components.empty()) walk(0, 0, 1);
}

void WriteLevelsCsv(const std::vector<BomComponent>& components, bool safe, std::ostream& out,
                    bool withRevision) {
  out << "level,part_number,file,type,uuid,pdm_state,quantity" << (withRevision ? ",revision" : "")
      << "\r\n";
  ForEachLevel(components, [&](int level, const BomComponent& c, long long quantity) {
    out << level << ',' << CsvField(c.partNumber, safe) << ',' << CsvField(c.file, safe) << ','
        << CsvField(c.type, safe) << ',' << CsvField(c.uuid, safe) << ','
        << (c.pdmState ? std::to_string(*c.pdmState) : std::string()) << ',' << quantity;
    if (withRevision) out << ',' << (c.revision ? std::to_string(c.revision) : "");
    out << "\r\n";
  });
}

// vorpdi's own JSON of the bill of materials: the components, quantities and
// dependencies of the CycloneDX output, the root first.
void WriteJsonBom(const std::vector<BomComponent>& components, const std::string& given,
                  std::ostream& out) {
  nlohmann::ordered_json bom = JsonEnvelope();
  bom["command"] = "bom";
  bom["components"] = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < components.size(); ++i) {
    const BomComponent& component = components[i];
    nlohmann::ordered_json json;
    json["ref"] = component.ref;
    json["partNumber"] = component.partNumber;
    json["file"] = i == 0 ? given : component.file;
    json["path"] = component.realPath;
    json["fileType"] = component.type;
    if (!component.uuid.empty()) json["uuid"] = component.uuid;
    if (component.pdmState) json["pdmState"] = *component.pdmState;
    if (!component.pdmName.empty()) json["pdmName"] = component.pdmName;
    if (component.revision) json["revision"] = component.revision;
    json["children"] = nlohmann::ordered_json::array();
    for (auto [child, quantity] : component.children)
      json["children"].push_back({{"ref", components[child].ref}, {"quantity", quantity}});
    bom["components"].push_back(std::move(json));
  }
  WriteJson(out, bom);
}

std::string TextLine(const BomComponent& component) {
  std::string line = EscapeControl(component.partNumber) + "  " + EscapeControl(component.file) +
                     "  " + EscapeControl(component.type);
  if (component.pdmState) line += "  pdm:" + std::to_string(*component.pdmState);
  if (component.revision) line += "  revision " + std::to_string(component.revision);
  return line;
}

void WriteText(const std::vector<BomComponent>& components, std::ostream& out) {
  bool first = true;
  for (const BomComponent& parent : components) {
    // A document without children already appears in the lines of its parents and gets no block of
    // its own. A root that is the whole list has no such line and is printed here.
    if (parent.children.empty() && !(first && components.size() == 1)) continue;
    if (!first) out << "\n";
    first = false;
    out << TextLine(parent) << "\n";
    for (auto [child, quantity] : parent.children) {
      // Counts are aligned right in six columns: 12 gets four spaces in front. The length is
      // compared first because the subtraction is unsigned and would wrap for a longer count.
      std::string count = std::to_string(quantity);
      out << std::string(count.size() < 6 ? 6 - count.size() : 0, ' ') << count << "  "
          << TextLine(components[child]) << "\n";
    }
  }
}

void WriteLevelsText(const std::vector<BomComponent>& components, std::ostream& out) {
  out << "level  quantity  part number  file  type\n";
  ForEachLevel(components, [&](int level, const BomComponent& c, long long quantity) {
    std::string l = std::to_string(level), q = std::to_string(quantity);
    out << std::string(l.size() < 5 ? 5 - l.size() : 0, ' ') << l << "  "
        << std::string(q.size() < 8 ? 8 - q.size() : 0, ' ') << q << "  "
        << std::string(static_cast<std::size_t>(level) * 2, ' ') << TextLine(c) << "\n";
  });
}

// stored: the bill of materials of a stored revision.
void Write(const Options& options, const std::vector<BomComponent>& components,
           const std::string& given, bool stored, std::ostream& out = std::cout) {
  switch (options.format) {
  case OutputFormat::CycloneDx:
    WriteCycloneDx(components, out);
    break;
  case OutputFormat::Csv:
    if (options.levels)
      WriteLevelsCsv(components, options.spreadsheetSafe, out, stored);
    else
      WriteCsv(components, options.spreadsheetSafe, out, stored);
    break;
  case OutputFormat::Json:
    WriteJsonBom(components, given, out);
    break;
  default:
    if (options.levels)
      WriteLevelsText(components, out);
    else
      WriteText(components, out);
    break;
  }
}

// The components of a stored revision's bill of materials, as the writers take them.
std::vector<BomComponent> StoredComponents(const VORPdmBaseline& baseline) {
  std::vector<BomComponent> components;
  std::unordered_set<std::string> refs;
  for (const VORPdmBaselineComponent& b : baseline.components) {
    BomComponent c;
    c.partNumber = b.partNumber.empty() ? b.item.partNumber : b.partNumber;
    c.file = b.file;
    c.type = b.item.fileType;
    c.uuid = b.item.uuid;
    if (b.item.id) {
      c.pdmState = b.item.state;
      c.pdmName = b.item.partNumber;
    }
    c.revision = b.revision;
    std::string named =
        b.item.id ? b.item.partNumber + "@" + std::to_string(b.revision) : "file:" + b.file;
    c.ref = !c.uuid.empty() && refs.insert(c.uuid).second ? c.uuid : named;
    c.children = b.children;
    components.push_back(std::move(c));
  }
  return components;
}

// The bill of materials of a stored revision, from the vault's rows.
int RunStoredBom(const Options& options) {
  // The session reads its options until it ends.
  Options opening;
  ToolSession session;
  VORVaultItem item;
  VORVaultRevision revision;
  if (int code = OpenStoredRevision(options, opening, session, item, revision)) return code;
  VORPdmQueries queries(*VORVault::Current());
  VORPdmBaseline baseline;
  if (queries.Baseline(item.id, revision.number, baseline) != S_OK) {
    session.Fail(queries.LastError());
    return kExitFailed;
  }
  std::vector<BomComponent> components = StoredComponents(baseline);
  std::string error;
  if (options.flatten && !BillOfMaterials::FlattenComponents(components, error)) {
    session.Fail(error);
    return kExitFailed;
  }
  Write(options, components, options.files.front(), true);
  if (!baseline.status.complete) session.Fail("the answer is incomplete: " + baseline.status.why);
  return session.Finish() ? kExitOk : kExitFailed;
}

} // namespace

bool WriteStoredBom(const VORPdmBaseline& baseline, const std::string& format,
                    const std::string& name, std::string& bytes, std::string& error) {
  Options options;
  if (format == "csv")
    options.format = OutputFormat::Csv;
  else if (format == "cyclonedx")
    options.format = OutputFormat::CycloneDx;
  else if (format == "json")
    options.format = OutputFormat::Json;
  else {
    error = "no bill of materials in the format '" + format + "'";
    return false;
  }
  // A download from the browser is mostly opened in a spreadsheet: cells
  // that would start a formula are kept as text.
  options.spreadsheetSafe = true;
  std::ostringstream out;
  Write(options, StoredComponents(baseline), name, true, out);
  bytes = out.str();
  return true;
}

int RunBom(const Options& options) {
  if (NamesStoredRevision(options)) return RunStoredBom(options);
  ToolSession session;
  // A bill of materials lists documents: components defined inside a document
  // are folded into it.
  Options documentsOnly = options;
  documentsOnly.components = false;
  if (!session.Start(documentsOnly)) return kExitFailed;
  // Only a product places anything: the bill of anything else would be the
  // document alone.
  if (VORDocument* document = session.Documents().front(); !document->IsAKindOf("VORProduct")) {
    session.Fail(options.files.front() + ": a " + document->GetType().str() +
                 " is not a product; a bill of materials lists what a product places");
    return kExitFailed;
  }
  BillOfMaterials bom;
  {
    VOREDBItemIntAdapter::SetChildrenLoadMode(1);
    VORIDBItemInt_var root;
    if (FAILED(VORPdiDBItemFromFullPath(session.Paths().front(), root, 1)) || !root) {
      VOREDBItemIntAdapter::SetChildrenLoadMode(0);
      session.Fail(options.files.front() + ": no PDM item for this file");
      return kExitFailed;
    }
    bom.Build(root);
    VOREDBItemIntAdapter::SetChildrenLoadMode(0);
  }
  std::string error;
  if (options.flatten && !bom.Flatten(error)) {
    session.Fail(error);
    return kExitFailed;
  }
  Write(options, bom.Components(), options.files.front(), false);
  return session.Finish() ? kExitOk : kExitFailed;
}
