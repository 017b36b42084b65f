/*
 * Inserts the given files one after the other under a product's root or one of its named
 * components, then reports the new instances, the refusals and the dialogs as text or JSON.
 * RunInsert splits the target, opens a session on the product alone, finds the father object and
 * screens the file names before the first insertion. The loop fills three lists (inserted,
 * refused, dialogs), and the optional save and the printing work from them afterwards. Refusals
 * and a failed save reach the session last and decide the exit code.
 */
#include "Insert.h"
#include "Output.h"

#include "Session.h"

#include "VORApplicationFrame.h"
#include "VORDialogs.h"
#include "VORDocument.h"
#include "VORDocumentServices.h"
#include "VOREDBItemIntAdapter.h"
#include "VORPdiEngineManager.h"
#include "VORPdiInsertComponent.h"
#include "VORPrdInsertion.h"
#include "VORProduct.h"
#include "VORSession.h"
#include "VORSystemServices.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

// One entry per new instance, not per file: a file that yields two instances gives two entries
// with the same file. The names stay empty when the new object does not answer VORIAProduct.
struct Inserted {
  std::string file;
  std::string instance;
  std::string partNumber;
};

struct Refused {
  std::string file;
  std::string reason;
};

// PRODUCT_FILE[:COMPONENT]: the component part only when what is before the
// last ":" names a product document. True when a component part was given.
bool SplitInto(const std::string& into, std::string& file, std::string& component) {
  // The whole text is the answer until the checks below pass. "a.vorproduct:Crank.1" gives file
  // "a.vorproduct" and component "Crank.1"; "C:\a.vorproduct" has the head "C" and stays whole.
  file = into;
  component.clear();
  std::size_t colon = into.rfind(':');
  if (colon == std::string::npos) return false;
  std::string head = into.substr(0, colon);
  // 11 is the length of ".vorproduct". The size test has to come first, since head.size() - 11
  // would wrap around for a shorter head. The comparison minds upper and lower case.
  if (head.size() < 11 || head.compare(head.size() - 11, 11, ".vorproduct") != 0) return false;
  file = head;
  component = into.substr(colon + 1);
  return true;
}

// A dialog's text on one line: its line breaks become " / ".
std::string OneLine(std::string text) {
  // The search can resume at the place just replaced because " / " holds no line break itself.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
    text.replace(at, 1, " / ");
  return text;
}

} // namespace

int RunInsert(const Options& options) {
  std::string productFile, componentName;
  bool componentGiven = SplitInto(options.into, productFile, componentName);
  // The session opens the product only; the files are loaded by inserting them.
  Options sessionOptions = options;
  sessionOptions.files = {productFile};
  ToolSession session;
  if (!session.Start(sessionOptions)) return kExitFailed;
  VORDocument* product = session.Documents().front();
  VORPrdObject* father = product->GetRootProduct();
  if (!father || product->GetType() != "VORProduct") {
    session.Fail(productFile + ": not a product document");
    return kExitFailed;
  }
  // "x.vorproduct:" names a component but leaves it empty. Without this check the lookup below
  // would run with an empty name.
  if (componentGiven && componentName.empty()) {
    session.Fail(productFile + ": no component name after \":\"");
    return kExitFailed;
  }
  if (componentGiven) {
    father = product->FindComponent(componentName);
    if (!father) {
      session.Fail(productFile + ": no component \"" + componentName + "\"");
      return kExitFailed;
    }
  }
  // The dialogs an insertion shows need the user interface, and a PDM engine
  // that uses it.
  VORApplicationFrame::CreateFrame();
  // Without a manager the engine stays as it is and the insertion goes on.
  if (VORIPdiEngineManager_var manager = VORIPdiEngineManager_var(VORPdiGetSession()))
    manager->SetCurrentEngine("LUMEngine");
  VORListValVORBaseUnknown_var fathers;
  fathers.Append(VORBaseUnknown_var(static_cast<VORIProduct*>(father)));

  // The product would name such a file and could not be read again: refused
  // before anything is inserted.
  for (const std::string& file : options.files)
    if (VORHoldsControlCharacter(file)) {
      session.Fail(file + ": holds a control character");
      return kExitFailed;
    }

  std::vector<Inserted> inserted;
  std::vector<Refused> refused;
  std::vector<VORDialogRecord> dialogs;
  for (const std::string& file : options.files) {
    if (!VORFileExists(file)) {
      refused.push_back({file, "no such file"});
      continue;
    }
    // A type that cannot be inserted is said once, plainly; the command's
    // dialog would only say that the selection does not fit.
    std::string name = VORGetFileName(file).str();
    std::size_t dot = name.rfind('.');
    // "gear.old.stp" has the type "stp". A name with no dot, or with its only dot in front, has no
    // type; it skips the type check and is left to the insertion itself.
    std::string type = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    if (!type.empty() && !VORPdiIsInsertableFileType(type)) {
      refused.push_back({file, "." + type +
                                   " is not a type that can be inserted (the accepted types: "
                                   "docs/insert-component.md)"});
      continue;
    }
    VORUnicodeString realPath;
    VORGetRealPath(file, realPath);
    VORListValVORUnicodeString paths;
    paths.Append(realPath);
    VORListValVORBaseUnknown_var added;
    // Dialogs are recorded in one growing list, so the entries from this index on belong to this
    // file. The host's last error is cleared for the same reason: an earlier file's error would
    // otherwise end up in this one's reason.
    std::size_t shown = VORDialogs::Recorded().size();
    VORHostError::ClearLast();
    HRESULT hr = VORPdiAddSelectedComponents(paths, fathers, &added);
    std::string reason;
    for (std::size_t i = shown; i < VORDialogs::Recorded().size(); ++i) {
      dialogs.push_back(VORDialogs::Recorded()[i]);
      if (reason.empty()) reason = OneLine(VORDialogs::Recorded()[i].text.str());
    }
    for (const VORBaseUnknown_var& unknown : added) {
      VORIAProduct_var instance(unknown);
      VORUnicodeString name, partNumber;
      if (instance) {
        instance->get_Name(name);
        instance->get_PartNumber(partNumber);
      }
      inserted.push_back({file, name.str(), partNumber.str()});
    }
    // The dialog's text says that the insertion failed; what the host refused
    // says why.
    if (!VORHostError::Last().empty())
      reason += (reason.empty() ? "" : " (") + VORHostError::Last() + (reason.empty() ? "" : ")");
    // The reason is used only on failure. With the dialog text "Cannot insert" and the host error
    // "locked" it reads "Cannot insert (locked)"; with no dialog it is just "locked". Instances
    // added before a failure are still listed as inserted.
    if (FAILED(hr))
      refused.push_back({file, reason.empty() ? "no document identifier for this path" : reason});
  }

  bool saved = false;
  std::string saveError;
  // One accepted file is enough for a save: with two files inserted and one refused the product is
  // written, and the exit code still tells of the refusal.
  if (options.save && !inserted.empty()) {
    if (SUCCEEDED(VORDocumentServices::SaveAs(product, product->StorageName(), "", 0))) {
      product->ResetDirty();
      saved = true;
    } else {
      saveError = VORDocumentServices::GetLastError().str();
    }
  }

  VORUnicodeString fatherName = father->GetName();
  if (options.format == OutputFormat::Json) {
    nlohmann::ordered_json json;
    json["format"] = 1;
    json["into"] = productFile;
    json["father"] = fatherName.str();
    json["inserted"] = nlohmann::ordered_json::array();
    for (const Inserted& i : inserted) {
      VORUnicodeString realPath;
      VORGetRealPath(i.file, realPath);
      json["inserted"].push_back({{"file", i.file},
                                  {"path", realPath.str()},
                                  {"instance", i.instance},
                                  {"partNumber", i.partNumber}});
    }
    json["refused"] = nlohmann::ordered_json::array();
    for (const Refused& r : refused)
      json["refused"].push_back({{"file", r.file}, {"reason", r.reason}});
    json["dialogs"] = nlohmann::ordered_json::array();
    for (const VORDialogRecord& d : dialogs)
      json["dialogs"].push_back(
          {{"name", d.name.str()}, {"title", d.title.str()}, {"text", d.text.str()}});
    json["saved"] = saved;
    WriteJson(std::cout, json);
  } else {
    std::cout << "insert into " << EscapeControl(productFile) << " under "
              << EscapeControl(fatherName.str()) << "\n";
    for (const Inserted& i : inserted)
      std::cout << "  " << EscapeControl(i.file) << " -> " << EscapeControl(i.instance) << " ("
                << EscapeControl(i.partNumber) << ")\n";
    if (!dialogs.empty()) std::cout << "dialogs\n";
    for (const VORDialogRecord& d : dialogs)
      std::cout << "  " << EscapeControl(d.name.str()) << "  \"" << EscapeControl(d.title.str())
                << "\"  " << EscapeControl(OneLine(d.text.str())) << "\n";
    if (saved) std::cout << "saved " << EscapeControl(productFile) << "\n";
  }
  bool ok = true;
  for (const Refused& r : refused) {
    session.Fail(r.file + ": " + r.reason);
    ok = false;
  }
  if (!saveError.empty()) {
    session.Fail(saveError);
    ok = false;
  }
  // Finish stands on the left of && so that it runs even when ok is already false.
  return session.Finish() && ok ? kExitOk : kExitFailed;
}
