// Check-in: the files of an item and what it points at become new revisions,
// with their previews, in one change of the vault.
#include "VORLumEngineOperations.h"
#include "VORLumEngineSupport.h"
#include "VORLumEngineWorkspaceUndo.h"

#include "VORDocumentServices.h"
#include "VORGeometry.h"
#include "VORPdiIsDirty.h"
#include "VORPdiPreviewServices.h"
#include "VORPdjDiscSaveManager.h"
#include "VORProgressTaskUI.h"
#include "VORSystemServices.h"
#include "VORxPDMInternalDescriptor.h"

#include "VORVaultPointers.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <unordered_map>

namespace fs = std::filesystem;

namespace VORLum {

namespace {

// The previews the vault keeps of a document: a picture of every document, a
// PDF of every sheet of a drawing. Files that are not documents have none.
std::vector<std::string> PreviewFormats(const Target& target) {
  if (target.type.rfind("VOR", 0) != 0) return {};
  if (target.type == "VORDrawing") return {"png", "pdf"};
  return {"png"};
}

// The files a preview of a format consists of: "<file>.<format>", and for the
// PDF of a drawing of several sheets "<file>_<sheet>.pdf", in name order.
std::vector<std::string> PreviewFiles(const Target& target, const std::string& format) {
  std::vector<std::string> files;
  std::error_code ec;
  std::string whole = target.path + "." + format;
  if (fs::is_regular_file(whole, ec)) files.push_back(whole);
  if (format != "pdf") return files;
  std::string prefix = FileName(target.path) + "_";
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(target.path).parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() + 4 && name.rfind(prefix, 0) == 0 &&
        name.compare(name.size() - 4, 4, ".pdf") == 0 && entry.is_regular_file())
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Up to date: every file of the preview exists and is not older than the
// document's file, and for a product, the session's timestamp check finds no
// component file below it newer than its preview.
bool PreviewUpToDate(const Target& target, const std::string& format,
                     const std::vector<std::string>& files) {
  if (files.empty()) return false;
  std::error_code ec;
  auto document = fs::last_write_time(target.path, ec);
  if (ec) return false;
  for (const std::string& file : files) {
    auto preview = fs::last_write_time(file, ec);
    if (ec || preview < document) return false;
  }
  if (!target.document || !target.document->IsAKindOf("VORProduct")) return true;
  VORListValVORUnicodeString extensions;
  extensions.Append(format);
  VORListValVORBaseUnknown_var outOfDate, upToDate;
  if (!VORPdiCheckPreviewTSDirtyBeforeSave(target.document, extensions, outOfDate, upToDate))
    return true;
  VORBaseUnknown_var self(VORIDBItemInt_var(target.document));
  return outOfDate.Locate(self) == 0;
}

HRESULT MakePreview(const Target& target, const std::string& format) {
  if (target.document) return VORPdiPreviewServices::CreateDocumentPreview(target.document, format);
  VORxPDMInternalDescriptor* raw = nullptr;
  if (FAILED(VORxPDMInternalDescriptor::CreateFileDescriptor(target.path, raw)) || !raw)
    return E_FAIL;
  VORIFileDescriptor_var descriptor(static_cast<VORIFileDescriptor*>(raw));
  raw->Release();
  if (SUCCEEDED(VORPdiPreviewServices::CreateDocumentPreview(descriptor, format))) return S_OK;
  // A picture of a product needs its components: a product reached only
  // through a link of another document (a part's contextual link) is not
  // loaded. It is opened, read-only, for its preview.
  VORDocument* opened = nullptr;
  if (FAILED(VORDocumentServices::Open(target.path, opened, 1)) || !opened) return E_FAIL;
  return VORPdiPreviewServices::CreateDocumentPreview(opened, format);
}

bool NeedsSave(const Target& target) {
  return target.document && (target.document->GetDirtyStatus() != VOROmbDocNotModified ||
                             target.document->IsModifiedInMemory());
}

// Why a document of the check-in must be saved, for a refusal: its own edits,
// a synchronisation, or only a file it points at that changed.
const char* WhySaved(const Target& target) {
  VORDocument* document = target.document;
  if (document->IsModifiedInMemory() || document->GetDirtyStatus() == VOROmbDocModified)
    return "it carries unsaved edits";
  if (document->GetDirtyStatus() == VOROmbDocModifiedBySynchro)
    return "it was changed by a synchronisation and must be saved";
  return "it must be saved because a file it points at changed";
}

// One file of the check-in: what it is and what becomes of it.
struct Plan {
  bool save = false;  // the session saves it first
  bool store = false; // a new revision
  bool touch = false; // its item changes (new revision or end of check-out)
  std::string hash;   // of the file as it will be stored; its bytes are read only to store them
  std::vector<VORVaultPreview> previews;
  std::vector<std::string> previewFiles; // beside each preview: the file it is read from
  std::string
      noPreview; // why a preview could not be made ("no png preview: ..."), kept with the revision
};

// Why a document's picture cannot be made within the picture's limits (too
// many shapes or instances, too deep, too far), as its scene tells it; empty
// when the scene could be shown (the failure was another: a full disc...).
std::string PastTheLimits(const Target& target) {
  if (target.type != "VORPart" && target.type != "VORProduct") return {};
  VORScene scene = target.document ? VORScene::Of(target.document) : VORScene::OfFile(target.path);
  return scene.Problem();
}

// Why a preview file beside the document cannot even be named: "<name>.<format>"
// longer than the file system takes in one name (the document's own name may
// be up to that limit). Empty when the name fits.
std::string PreviewNamePastTheLimit(const Target& target, const std::string& format) {
  const std::size_t length = FileName(target.path).size() + 1 + format.size();
  if (length <= NAME_MAX) return {};
  return "its file name would be " + std::to_string(length) + " bytes, past the " +
         std::to_string(NAME_MAX) + " a file name may have";
}

// One item has one file in a check-in. Two files with one UUID are the same
// item's only when the index knows both as its files (a file of an older
// revision beside the latest); otherwise the check-in is refused, naming both.
HRESULT CheckOneFilePerItem(const std::vector<Target>& targets, std::size_t last) {
  const Target& target = targets[last];
  if (target.uuid.empty()) return S_OK;
  for (std::size_t i = 0; i < last; ++i) {
    const Target& other = targets[i];
    if (other.uuid != target.uuid) continue;
    if (other.file.itemId != 0 && other.file.itemId == target.file.itemId) continue;
    std::string first = FileName(other.path), second = FileName(target.path);
    if (first == second) first = other.path, second = target.path;
    return Failure(first + " and " + second + " carry the same UUID " + target.uuid +
                   "; one item cannot have two files in one check-in: make the products "
                   "point at one of them, nothing was checked in");
  }
  return S_OK;
}

void Progress(VORIProgressTaskUI* progress, int value, const std::string& comment) {
  if (!progress) return;
  if (!comment.empty()) progress->SetComment(comment);
  progress->SetProgress(value);
}

} // namespace

HRESULT StoreRevisions(VORIDBItemInt_var& item, VORIProgressTaskUI* progress, bool keepCheckedOut) {
  StartReport(keepCheckedOut ? "save" : "check-in");
  VORVault* vault = TheVault();
  if (!vault) return E_FAIL;
  std::vector<Target> targets = Stack(item);
  if (targets.empty()) return Failure("the item has no file to check in");
  const int total = static_cast<int>(targets.size());
  std::string user = User();
  std::vector<Plan> plans(targets.size());
  // What the session saves and the previews it makes, put back if the
  // check-in fails.
  WorkspaceUndo undo;
  HRESULT hr = Change(*vault, [&]() -> HRESULT {
    // Everything is decided and checked before anything changes.
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      Plan& plan = plans[i];
      if (FAILED(Lookup(*vault, target))) return E_FAIL;
      if (FAILED(CheckOneFilePerItem(targets, i))) return E_FAIL;
      if (FAILED(VORSha256File(target.path, plan.hash)))
        return Failure(target.path + ": cannot be read");
      plan.save = NeedsSave(target);
      const VORVaultRevision* held = target.Held();
      plan.store = plan.save || !held || held->hash != plan.hash;
      plan.touch = plan.store || IsMine(target);
      if (!plan.touch) continue; // unchanged, and nobody works on it
      if (!Authorised(kCheckIn, target) || !HeldByMe(kCheckIn, target)) {
        if (plan.save && target.State() != VORVaultStateNew && !IsMine(target))
          Failure(VORLumEngineLastReport().error + "; " + WhySaved(target) +
                  ": check it out first");
        return E_FAIL;
      }
    }

    // The session saves what must be saved, in the order of their links.
    if (progress) progress->SetRange(0, total);
    int toSave = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
      if (targets[i].document) {
        VORPdjDiscSaveManager::AddDoc(targets[i].document, plans[i].save ? 1 : 0);
        toSave += plans[i].save ? 1 : 0;
        if (plans[i].save) {
          undo.Keep(targets[i].path);
          undo.Keep(targets[i].document);
        }
      }
    if (toSave > 0) {
      VORUnicodeString prefix = "Saving ";
      VORListPtrVORDocument saved, renamed, failed;
      HRESULT saveResult = VORPdjDiscSaveManager::DoSave(progress, prefix, saved, renamed, failed);
      for (VORDocument* document : saved)
        Line("saved", document->StorageName().str(), "");
      if (failed.Size() > 0)
        return Failure(failed[1]->StorageName().str() +
                       ": cannot be saved, nothing was checked in");
      if (FAILED(saveResult)) return Failure("the documents could not be saved");
      if (progress) progress->SetRange(0, total);
    } else {
      // Empties the manager's stack.
      VORUnicodeString prefix;
      VORListPtrVORDocument saved, renamed, failed;
      VORPdjDiscSaveManager::DoSave(nullptr, prefix, saved, renamed, failed);
    }

    // Files as saved, and the previews of the new revisions.
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      Plan& plan = plans[i];
      if (!plan.store) continue;
      if (plan.save && FAILED(VORSha256File(target.path, plan.hash)))
        return Failure(target.path + ": cannot be read");
      for (const std::string& format : PreviewFormats(target)) {
        std::vector<std::string> files = PreviewFiles(target, format);
        if (PreviewUpToDate(target, format, files)) {
          for (const std::string& file : files)
            Line("preview kept", file, "up to date");
        } else {
          for (const std::string& file : files)
            undo.Keep(file);
          undo.Keep(target.path + "." + format);
          HRESULT made = MakePreview(target, format);
          for (const std::string& file : PreviewFiles(target, format))
            undo.KeepAsNew(file);
          if (FAILED(made)) {
            std::string why = PastTheLimits(target);
            if (why.empty()) why = PreviewNamePastTheLimit(target, format);
            if (why.empty() || VORLumEngineRequirePreviews())
              return Failure(Name(target) + ": its " + format + " preview cannot be made" +
                             (why.empty() ? "" : " (" + why + ")") + ", nothing was checked in");
            // Past the picture's limits (or a name past the file system's):
            // the documents go in without it, the revision says why. An older preview beside the file shows
            // something else: not kept.
            plan.noPreview +=
                (plan.noPreview.empty() ? "" : "; ") + ("no " + format + " preview: " + why);
            Line("no preview", target.path, format + " preview: " + why);
            continue;
          }
          files = PreviewFiles(target, format);
          if (files.empty())
            return Failure(Name(target) + ": its " + format + " preview was not written");
          for (const std::string& file : files)
            Line("preview", file, "made");
        }
        int sheet = files.size() > 1 ? 1 : 0;
        for (const std::string& file : files) {
          VORVaultPreview preview;
          preview.format = format;
          preview.sheet = sheet ? sheet++ : 0;
          preview.fileName = FileName(file);
          plan.previews.push_back(preview);
          plan.previewFiles.push_back(file);
        }
      }
    }

    // The vault: stored files first, then the rows that name them. The
    // stored files are made durable together, before the rows commit.
    VORWriteGroup durable;
    long long now = Now();
    // The revision each file holds once checked in, for the pointers' rows.
    std::vector<int> held(targets.size(), 0);
    std::vector<VORVaultRevision> stored(targets.size());
    std::vector<std::vector<VORVaultPointer>> pointers(targets.size());
    std::vector<std::string> unreadable(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Target& target = targets[i];
      Plan& plan = plans[i];
      Progress(progress, static_cast<int>(i), "Checking in " + FileName(target.path));
      if (!plan.touch) {
        held[i] = target.Held() ? target.Held()->number : 0;
        Line("skipped", target.path, RevisionText(target, held[i]) + ", unchanged");
        continue;
      }
      if (!target.Known()) {
        target.item.uuid = target.uuid;
        target.item.fileType = target.type;
        if (FAILED(vault->NewPartNumber(FileName(target.path), target.item.partNumber)))
          return Failure(vault->Index().LastError());
      }
      target.item.state = keepCheckedOut ? VORVaultStateCheckedOut : VORVaultStateCheckedIn;
      target.item.checkedOutBy = keepCheckedOut ? user : std::string();
      target.item.checkedOutAt = keepCheckedOut ? now : 0;
      if (FAILED(vault->Index().SaveItem(target.item))) return Failure(vault->Index().LastError());
      int number = target.Latest();
      if (plan.store) {
        // One file's bytes in memory at a time, whatever the size of the check-in.
        std::string bytes;
        if (FAILED(VORReadFile(target.path, bytes)))
          return Failure(target.path + ": cannot be read");
        VORVaultRevision revision;
        if (FAILED(StoreBytes(*vault, target.path, bytes, revision.hash))) return E_FAIL;
        // Its pointers, for their rows once every file of the check-in has its revision.
        if (FAILED(VORVaultReadPointers(bytes, pointers[i], unreadable[i])) && unreadable[i].empty())
          unreadable[i] = "its pointers cannot be read";
        revision.itemId = target.item.id;
        revision.number = ++number;
        revision.fileName = FileName(target.path);
        revision.size = static_cast<long long>(bytes.size());
        revision.author = user;
        revision.createdAt = now;
        revision.comment = plan.noPreview;
        if (FAILED(vault->Index().AddRevision(revision)))
          return Failure(vault->Index().LastError());
        for (std::size_t p = 0; p < plan.previews.size(); ++p) {
          VORVaultPreview& preview = plan.previews[p];
          if (FAILED(VORReadFile(plan.previewFiles[p], bytes)))
            return Failure(plan.previewFiles[p] + ": cannot be read");
          if (FAILED(StoreBytes(*vault, preview.fileName, bytes, preview.hash))) return E_FAIL;
          preview.itemId = target.item.id;
          preview.revision = number;
          if (FAILED(vault->Index().AddPreview(preview)))
            return Failure(vault->Index().LastError());
        }
        stored[i] = revision;
        Line("stored", target.path, RevisionText(target, number));
      } else {
        Line("skipped", target.path, RevisionText(target, number) + ", unchanged, check-out ended");
      }
      held[i] = number;
      if (FAILED(LogOperation(*vault, keepCheckedOut ? "save" : "check-in", target, number,
                              plan.store ? "" : "unchanged, check-out ended")))
        return E_FAIL;
      if (FAILED(vault->Index().SaveWorkspaceFile({target.path, target.item.id, number})))
        return Failure(vault->Index().LastError());
    }
    // One row per pointer of each new revision, naming the revision of the
    // file it points at as this check-in leaves it.
    std::unordered_map<std::string, std::size_t> targetAt;
    for (std::size_t j = 0; j < targets.size(); ++j)
      targetAt.emplace(targets[j].path, j);
    auto resolve = [&](const std::string& path, long long& itemId, int& revision) {
      auto found = targetAt.find(path);
      if (found == targetAt.end()) return;
      itemId = targets[found->second].item.id;
      revision = held[found->second];
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (stored[i].number == 0) continue;
      // A file the pointers cannot be read from is stored all the same; the
      // index says its where-used answers miss it.
      if (!unreadable[i].empty()) {
        if (FAILED(NoteIncompleteLinks(*vault, RevisionText(targets[i], stored[i].number) + ": " +
                                                   unreadable[i])))
          return Failure(vault->Index().LastError());
        continue;
      }
      std::string why;
      if (FAILED(vault->RecordLinks(stored[i], pointers[i],
                                    fs::path(targets[i].path).parent_path().string(), resolve,
                                    why)))
        return Failure(why);
    }
    for (const VORWriteGroup::Failure& failure : durable.Commit())
      return Failure(failure.error);
    Progress(progress, total, "");
    return S_OK;
  });
  if (FAILED(hr)) {
    // Nothing was checked in: the workspace goes back to what it was.
    std::vector<std::string> left = undo.Restore();
    if (!left.empty()) {
      std::string why;
      for (const std::string& problem : left)
        why += (why.empty() ? "" : "; ") + problem;
      Failure(VORLumEngineLastReport().error + "; the workspace could not be put back: " + why);
    }
    return hr;
  }
  // Read-only bits on what was checked in; the others are left as they are.
  std::vector<Target> touched;
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (plans[i].touch) touched.push_back(targets[i]);
  ProtectFiles(touched);
  return hr;
}

} // namespace VORLum
