// A whole PDM file operation on real files: its plan files, the operation
// from the unload to the saved re-routed documents, and its preview.
#include "VORApplicationFrame.h"
#include "VORDocumentServices.h"
#include "VORFrmEditor.h"
#include "VORPdiFileAttributesServices.h"
#include "VORPdiFileOperation.h"
#include "VORPdiUnloadDocuments.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORWorkspace.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so before and after comparisons see the exact bytes. A file that cannot be
// opened gives an empty string rather than an error, so tests that care whether a file is there
// ask fs::exists as well.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- plan files ------------------------------------------------------------------

struct PlanFileCase {
  const char* name;
  // The JSON text is written to plan.json inside the ws folder, so relative paths in it start from
  // there.
  std::string plan;
  std::string error; // empty: the plan is accepted
};

class PlanFileTest : public VORTest, public ::testing::WithParamInterface<PlanFileCase> {};

// One fixed folder serves the whole table: the setup creates every kind of file the cases name,
// and a case differs from the others just by its plan text. A new case that needs another file has
// to add it here, where the other cases will see it too.
TEST_P(PlanFileTest, RefusesWhatIsMalformedOrLeavesItsFolder) {
  const PlanFileCase& c = GetParam();
  VORWorkspace ws(Workspace() / "ws");
  ws.Part("p");
  ws.Part("r");
  ws.Part("h");
  ws.Part("rev/p2");
  // Gives p2.vorpart the same bytes as the revision rev/p2.vorpart. A destination that exists is
  // accepted when it already holds the revision, and the DestinationAlreadyHoldsTheRevision case
  // depends on this copy.
  fs::copy_file(ws.Path("rev/p2.vorpart"), ws.Path("p2.vorpart"));
  // Has to exist so that the RevisionOfAnotherType case is refused for its extension and not
  // because the file cannot be found.
  ws.WriteText("rev/p2.vorproduct", "{}");
  ws.Part("../outside");
  fs::create_symlink(Workspace() / "outside.vorpart", Workspace() / "ws" / "link.vorpart");
  // The target is relative and resolves from the link's own folder, so alias.vorpart is
  // ws/p.vorpart under a second name. Comparing path strings would take them for two files.
  fs::create_symlink("p.vorpart", Workspace() / "ws" / "alias.vorpart");
  // After this, h.vorpart and hard.vorpart are one file with a link count of 2. No link resolution
  // reveals that, so the duplicate check has to compare file identity. The same count is what the
  // access case reports.
  fs::create_hard_link(Workspace() / "ws" / "h.vorpart", Workspace() / "ws" / "hard.vorpart");
  fs::create_directory(Workspace() / "ws" / "dir.vorpart");
  // Nothing writes to this FIFO, so opening it for plain reading would block for good. The reader
  // has to find out the file type before it opens a path, or the test hangs instead of failing.
  ASSERT_EQ(::mkfifo((Workspace() / "ws" / "fifo.vorpart").c_str(), 0600), 0);
  std::string planPath = ws.WriteText("plan.json", c.plan);

  VORPdiFileOperationPlan plan;
  std::string error;
  HRESULT hr = VORPdiReadFileOperationPlan(planPath, plan, error);
  // An accepted plan ends here; the error text is printed just when the result is not S_OK. The
  // checks below are for refusals.
  if (c.error.empty()) {
    EXPECT_EQ(hr, S_OK) << error;
    return;
  }
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(error.substr(0, planPath.size() + 2 + c.error.size()), planPath + ": " + c.error);
  // A refused plan hands back no entries, not even those read before the bad one, so a caller
  // cannot run half a plan.
  EXPECT_TRUE(plan.entries.empty());
}

// Errors begin with the place of the fault: a field such as files[0].move, or (file) when the text
// as a whole is at fault. In a clash between two entries the message blames one and names the
// other: "./rev/../p.vorpart" in files[1] reduces to p.vorpart, so files[1].path is said to repeat
// files[0].path. The value 18446744073709551615 is 2^64 - 1, which would turn into -1 in a signed
// 64-bit integer, so the range 0 to 3 must be checked before narrowing. Move 1 requires a revision
// and the other moves refuse one; the destination may be left out.
const PlanFileCase kPlanFileCases[] = {
    {"Accepted",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 2,
         "revision": "rev/p2.vorpart"}]})",
     ""},
    {"NotJson", "{", "(file): not JSON: parse error at line 1, column 2"},
    {"AnotherFormat", R"({"format": 2, "files": []})", "format: must be 1"},
    {"UnknownField", R"({"format": 1, "files": [], "extra": 0})", "extra: unknown field"},
    {"FilesNotAnArray", R"({"format": 1, "files": {}})", "files: must be an array, not an object"},
    {"MissingPath", R"({"format": 1, "files": [{"uuid": "", "move": 0, "access": 0}]})",
     "files[0].path: missing"},
    {"MoveOutOfRange",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 5, "access": 0}]})",
     "files[0].move: 5 is not between 0 and 3"},
    {"MovePastEveryIntegerType",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 18446744073709551615,
         "access": 0}]})",
     "files[0].move: 18446744073709551615 is not between 0 and 3"},
    {"FieldGivenTwice",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": 0,
         "move": 1}]})",
     "files[0].move: duplicate field"},
    {"AccessNotAnInteger",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": "1"}]})",
     "files[0].access: must be an integer, not a string"},
    {"ReplacedWithoutRevision",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0}]})",
     "files[0].revision: missing"},
    {"RevisionWithoutReplacement",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": 0,
         "revision": "rev/p2.vorpart"}]})",
     "files[0].revision: only for move 1"},
    {"RevisionOfAnotherType",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
         "revision": "rev/p2.vorproduct"}]})",
     "files[0].revision: a .vorpart file cannot be replaced by a .vorproduct file"},
    {"UnknownEntryField",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": 0,
         "mode": 1}]})",
     "files[0].mode: unknown field"},
    {"SamePathTwice",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": 1},
                              {"path": "./rev/../p.vorpart", "uuid": "", "move": 0, "access": 2}]})",
     "files[1].path: names the file of files[0].path again"},
    {"SameFileThroughASymbolicLink",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 0, "access": 1},
                              {"path": "alias.vorpart", "uuid": "", "move": 0, "access": 2}]})",
     "files[1].path: names the file of files[0].path again"},
    {"SameFileThroughAHardLink",
     R"({"format": 1, "files": [{"path": "h.vorpart", "uuid": "", "move": 2, "access": 0},
                              {"path": "hard.vorpart", "uuid": "", "move": 2, "access": 0}]})",
     "files[1].path: names the file of files[0].path again"},
    {"DestinationIsAnotherEntrysFile",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "q.vorpart"},
                              {"path": "q.vorpart", "uuid": "", "move": 2, "access": 0}]})",
     "files[1].path: names the file of files[0].destination again"},
    {"TwoRevisionsToOneDestination",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "q.vorpart"},
                              {"path": "r.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "./q.vorpart"}]})",
     "files[1].destination: names the file of files[0].destination again"},
    // The copies are made one after the other: a revision that another copy
    // or a removal changes would give what depends on their order.
    {"RevisionIsAFileThePlanChanges",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "r.vorpart"},
                              {"path": "r.vorpart", "uuid": "", "move": 2, "access": 0}]})",
     "files[0].revision: names the file of files[1].path; a revision is a file the plan leaves "
     "alone"},
    {"RevisionIsItsOwnPath",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "./p.vorpart"}]})",
     "files[0].revision: names the file of files[0].path; a revision is a file the plan leaves "
     "alone"},
    // Another file than the replaced one would lose what it holds.
    {"DestinationIsAnotherExistingFile",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "r.vorpart"}]})",
     "files[0].destination: \"r.vorpart\" already exists and differs from the revision"},
    {"DestinationAlreadyHoldsTheRevision",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "p2.vorpart"}]})",
     ""},
    {"DestinationInAMissingFolder",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "new/p2.vorpart"}]})",
     "files[0].destination: \"new/p2.vorpart\": its folder does not exist"},
    {"PathIsAFolder",
     R"({"format": 1, "files": [{"path": "dir.vorpart", "uuid": "", "move": 2, "access": 0}]})",
     "files[0].path: \"dir.vorpart\" is a folder"},
    {"PathIsAFifo",
     R"({"format": 1, "files": [{"path": "fifo.vorpart", "uuid": "", "move": 0, "access": 1}]})",
     "files[0].path: \"fifo.vorpart\" is not a regular file"},
    {"DestinationIsAFolder",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "rev/p2.vorpart", "destination": "dir.vorpart"}]})",
     "files[0].destination: \"dir.vorpart\" is a folder"},
    {"RevisionIsAFifo",
     R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1, "access": 0,
                                 "revision": "fifo.vorpart"}]})",
     "files[0].revision: \"fifo.vorpart\" is not a regular file"},
    // Its mode is the mode of every other name of the file, wherever it is.
    {"AccessOfAHardLinkedFile",
     R"({"format": 1, "files": [{"path": "hard.vorpart", "uuid": "", "move": 0, "access": 1}]})",
     "files[0].access: \"hard.vorpart\" has 2 hard links"},
    {"DeepNesting",
     "{\"format\": 1, \"files\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
     "(file): nested deeper than 64 levels"},
};

// GoogleTest builds the full test name from this, so case names must be unique and hold just
// letters, digits and underscores.
std::string PlanFileCaseName(const ::testing::TestParamInfo<PlanFileCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Plans, PlanFileTest, ::testing::ValuesIn(kPlanFileCases),
                         PlanFileCaseName);

// Every way out of the plan's folder is refused before anything happens.
TEST_F(VORTest, PlanPathsStayInsideThePlansFolder) {
  // The plan's folder is a subfolder of the test workspace, which leaves room beside it for a real
  // file outside the plan's folder.
  VORWorkspace ws(Workspace() / "ws");
  ws.Part("p");
  ws.Part("../outside");
  fs::create_symlink(Workspace() / "outside.vorpart", Workspace() / "ws" / "link.vorpart");
  // A link to the parent folder: up/outside.vorpart has no ".." and looks as if it lies inside,
  // yet it resolves to the file beside ws. Checking the text of a path is therefore not enough.
  fs::create_symlink(Workspace(), Workspace() / "ws" / "up");
  const std::string outside = (Workspace() / "outside.vorpart").string();
  // Six ways out: a parent step, an absolute path, a link to a file, a link to a folder, a parent
  // step hidden behind a subfolder, and the root. This test creates no folder named sub, so that
  // path has to be judged although one of its parts does not exist.
  for (const std::string& path : {std::string("../outside.vorpart"), outside,
                                  std::string("link.vorpart"), std::string("up/outside.vorpart"),
                                  std::string("sub/../../outside.vorpart"), std::string("/")}) {
    SCOPED_TRACE(path);
    // The extra pair of braces makes files an array holding one object. With one pair less,
    // nlohmann::json would build an object, and the plan would be refused for its shape before its
    // path was looked at.
    nlohmann::json plan = {{"format", 1},
                           {"files", {{{"path", path}, {"uuid", ""}, {"move", 2}, {"access", 0}}}}};
    std::string planPath = ws.WriteText("plan.json", plan.dump());
    VORPdiFileOperationPlan read;
    std::string error;
    EXPECT_EQ(VORPdiReadFileOperationPlan(planPath, read, error), E_FAIL);
    // The message quotes the path as the plan spells it, not as it resolves, so the user can find
    // it in the plan file.
    EXPECT_NE(error.find("files[0].path: \"" + path + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("leads out of the plan's folder"), std::string::npos) << error;
  }
  // The folder itself is no way out, and no file either.
  for (const std::string& path : {std::string("."), std::string("sub/..")}) {
    SCOPED_TRACE(path);
    nlohmann::json plan = {{"format", 1},
                           {"files", {{{"path", path}, {"uuid", ""}, {"move", 2}, {"access", 0}}}}};
    std::string planPath = ws.WriteText("plan.json", plan.dump());
    VORPdiFileOperationPlan read;
    std::string error;
    EXPECT_EQ(VORPdiReadFileOperationPlan(planPath, read, error), E_FAIL);
    EXPECT_NE(error.find("files[0].path: \"" + path + "\" is the plan's folder, not a file"),
              std::string::npos)
        << error;
  }
  // The same file named from inside and by its absolute path is accepted.
  nlohmann::json plan = {
      {"format", 1},
      {"files", {{{"path", ws.Path("p.vorpart")}, {"uuid", ""}, {"move", 0}, {"access", 1}}}}};
  std::string planPath = ws.WriteText("plan.json", plan.dump());
  VORPdiFileOperationPlan read;
  std::string error;
  ASSERT_EQ(VORPdiReadFileOperationPlan(planPath, read, error), S_OK) << error;
  // An entry that was accepted comes back with its absolute path. The at() call throws on an empty
  // list, where an index would be undefined behaviour.
  EXPECT_EQ(read.entries.at(0).path, ws.Path("p.vorpart"));
}

// ---- the whole operation -------------------------------------------------------------

// A product that places a part twice and a drawing of the part; the part's
// new revision waits in rev/ and goes beside it as p-b.vorpart.
class FileOperationTest : public VORTest {
protected:
  // Opening the product and the drawing also brings p.vorpart into the session: the tests look
  // that part up with GetDocumentInSession without opening it. The files are written before the
  // documents are opened, since the references have to resolve at that moment.
  void SetUp() override {
    VORTest::SetUp();
    ws = std::make_unique<VORWorkspace>(Workspace());
    ws->Part("p");
    ws->Product("top",
                {VORWorkspace::Instance("P.1", "p.vorpart"),
                 VORWorkspace::Instance("P.2", "p.vorpart", VORWorkspace::Translation(10, 0, 0))});
    ws->Drawing("p", {VORWorkspace::Sheet("S", {VORWorkspace::View("V", {"p.vorpart"})})});
    ws->Part("rev/p-b");
    top = ws->Open("top.vorproduct");
    drawing = ws->Open("p.vordrawing");
    // The entry is filled in memory with absolute paths and does not pass through
    // VORPdiReadFileOperationPlan, so none of the reader's checks apply to these plans. Tests that
    // depend on the plan's folder write a plan file and read it instead.
    entry.path = ws->Path("p.vorpart");
    entry.move = 1;
    entry.revision = ws->Path("rev/p-b.vorpart");
    entry.destination = ws->Path("p-b.vorpart");
    // The plan takes a copy of the entry. A test that wants another destination must change
    // plan.entries[0]; entry then still gives the paths of this setup for comparison.
    plan.entries = {entry};
  }

  // The references a saved document file holds, in order.
  std::vector<std::string> References(const std::string& file) {
    // Parses the file on disk and not the loaded document, so it shows what was saved. Duplicates
    // are kept: top.vorproduct places the part twice and gives two references. A file that is not
    // valid JSON makes the parser throw, which fails the test.
    nlohmann::json doc = nlohmann::json::parse(ReadText(Workspace() / file));
    std::vector<std::string> references;
    if (doc.contains("product"))
      for (const auto& instance : doc["product"]["instances"])
        references.push_back(instance["reference"]);
    // Goes through sheets, then views, then the documents of a view, in file order. A file without
    // a product or drawing section adds nothing for it.
    if (doc.contains("drawing"))
      for (const auto& sheet : doc["drawing"]["sheets"])
        for (const auto& view : sheet["views"])
          for (const auto& document : view["documents"])
            references.push_back(document);
    return references;
  }

  std::unique_ptr<VORWorkspace> ws;
  VORDocument* top = nullptr;
  VORDocument* drawing = nullptr;
  VORPdiFileOperationEntry entry;
  VORPdiFileOperationPlan plan;
};

TEST_F(FileOperationTest, TheFilesOnDiskPointAtTheNewRevision) {
  VORApplicationFrame::CreateFrame();
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(entry.path, part), S_OK);
  // Opens an editor on the part that is about to be unloaded. Without it the lists of closed and
  // reopened editors, checked at the end, would have nothing to report.
  VORFrmLayout::GetCurrentLayout()->OpenEditor(part);

  VORPdiFileOperationReport report;
  ASSERT_EQ(VORPdiRunFileOperation(plan, VORPdiFileOperationOptions(), report), S_OK);

  // The revision is read again after the run, which shows it is copied to the destination and
  // stays in rev/.
  EXPECT_EQ(ReadText(Workspace() / "p-b.vorpart"), ReadText(Workspace() / "rev/p-b.vorpart"));
  EXPECT_EQ(References("top.vorproduct"), (std::vector<std::string>{"p-b.vorpart", "p-b.vorpart"}));
  EXPECT_EQ(References("p.vordrawing"), (std::vector<std::string>{"p-b.vorpart"}));
  // The unloaded document is reported under its old path. The new revision has another one, the
  // destination.
  EXPECT_EQ(report.unloaded, (std::vector<VORUnicodeString>{entry.path}));
  // Counts documents, not references: the product holds two references to the part and the drawing
  // one, which makes three references but two re-routed documents.
  ASSERT_EQ(report.rerouted.size(), 2u);
  for (const VORPdiReroutedDocument& rerouted : report.rerouted) {
    EXPECT_TRUE(rerouted.rerouted) << rerouted.document.str();
    EXPECT_TRUE(rerouted.saved) << rerouted.document.str();
    // Re-routing changes a document in memory, but it must not leave a mark the user did not make:
    // the modified state is the same after as before.
    EXPECT_EQ(rerouted.dirtyAfter, rerouted.dirtyBefore) << rerouted.document.str();
  }
  // The editor is closed under the old path and opened again under the destination, so the user
  // goes on with the new revision.
  EXPECT_EQ(report.editorsClosed, (std::vector<VORUnicodeString>{entry.path}));
  EXPECT_EQ(report.editorsReopened, (std::vector<VORUnicodeString>{entry.destination}));
  EXPECT_EQ(top->GetDirtyStatus(), VOROmbDocNotModified) << "saved";
}

// With the bunch option the replaced documents are unloaded together or not at all. Here
// other.vorproduct holds the part and has edits of its own, and it is not in the plan, so the part
// cannot go and the run stops before its file step.
TEST_F(FileOperationTest, AModifiedUserOutsideThePlanBlocksTheBunchAndNoFileChanges) {
  ws->Product("other", {VORWorkspace::Instance("P.1", "p.vorpart")});
  VORDocument* other = ws->Open("other.vorproduct");
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(entry.path, part), S_OK);
  part->SetDirty(); // the user edited the part in the context of other
  other->SetDirty();
  // Taken before the run: top.vorproduct would be re-routed and saved if the operation went on, so
  // unchanged bytes show it stopped early.
  const std::string before = ReadText(Workspace() / "top.vorproduct");

  VORPdiFileOperationOptions options;
  options.bunch = 1;
  VORPdiFileOperationReport report;
  EXPECT_EQ(VORPdiRunFileOperation(plan, options, report), E_FAIL);

  EXPECT_EQ(report.storeResult, E_FAIL);
  EXPECT_FALSE(report.filesChanged);
  EXPECT_TRUE(report.unloaded.empty());
  EXPECT_FALSE(fs::exists(Workspace() / "p-b.vorpart"));
  EXPECT_EQ(ReadText(Workspace() / "top.vorproduct"), before);
  // The part's document is queried after the refused run, so this also checks that the refusal did
  // not take it out of the session.
  EXPECT_FALSE(part->IsNull());
  // The replaced part and the modified product that blocks it are listed. top.vorproduct and the
  // drawing use the part too, but they are unmodified and do not appear.
  ASSERT_EQ(report.bunchDocuments.size(), 2u);
  EXPECT_EQ(report.bunchDocuments[0], entry.path);
  // The two lists are offset by one: the status of bunchDocuments[0] is in bunchStatuses[1], and
  // that of bunchDocuments[1] in bunchStatuses[2]. Statuses are bit flags: the part is both
  // modified and not unloadable, while the blocking product is just modified.
  EXPECT_EQ(report.bunchStatuses[1],
            VORPdiUnloadDocuments::StatusNotUnloadable | VORPdiUnloadDocuments::StatusModified);
  EXPECT_EQ(report.bunchDocuments[1], other->StorageName());
  EXPECT_EQ(report.bunchStatuses[2], VORPdiUnloadDocuments::StatusModified);
  EXPECT_EQ(report.errorPaths, (VORListValVORUnicodeString{entry.path}));
  EXPECT_EQ(report.errorReasons, (VORRawCollint{1}));
  EXPECT_EQ(report.errorCases, (VORRawCollint{2}));
}

// The part and the product are both modified, so a real bunch unload would be blocked. The preview
// has to describe that, together with the re-routes and file changes it would make, without
// touching anything.
TEST_F(FileOperationTest, ThePreviewChangesNeitherTheSessionNorTheDisk) {
  VORDocument* part = nullptr;
  ASSERT_EQ(VORDocumentServices::GetDocumentInSession(entry.path, part), S_OK);
  part->SetDirty();
  top->SetDirty();
  const int documents = VORSession::GetPtrSession()->GetDocumentCount();
  const std::string before = ReadText(Workspace() / "top.vorproduct");
  // A copy, so the fixture's plan keeps its single entry. The added entry asks for an access
  // change on the same product that the replacement would re-route.
  VORPdiFileOperationPlan withAccess = plan;
  VORPdiFileOperationEntry readOnly;
  readOnly.path = ws->Path("top.vorproduct");
  readOnly.access = 1;
  withAccess.entries.push_back(readOnly);

  VORPdiFileOperationOptions options;
  options.bunch = 1;
  VORPdiFileOperationPreview preview;
  // S_OK means that the preview could be worked out, not that the operation would succeed:
  // bunchUnloadable is false right below.
  ASSERT_EQ(VORPdiPreviewFileOperation(withAccess, options, preview), S_OK);

  EXPECT_FALSE(preview.bunchUnloadable) << "the modified product holds the part";
  ASSERT_EQ(preview.replaced.size(), 1u);
  EXPECT_EQ(preview.replaced[0].status,
            VORPdiUnloadDocuments::StatusNotUnloadable | VORPdiUnloadDocuments::StatusModified);
  ASSERT_EQ(preview.holders.size(), 1u);
  EXPECT_EQ(preview.holders[0].document, ws->Path("top.vorproduct"));
  EXPECT_EQ(preview.reroutes.size(), 2u);
  ASSERT_EQ(preview.accessRights.size(), 1u);
  // One file change for each of the two entries, the copy of the revision and the access change.
  // The access change is listed in accessRights as well.
  EXPECT_EQ(preview.fileChanges.size(), 2u);
  EXPECT_EQ(VORSession::GetPtrSession()->GetDocumentCount(), documents);
  // Still modified: the preview neither saved the product nor reset its state.
  EXPECT_EQ(top->GetDirtyStatus(), VOROmbDocModified);
  EXPECT_EQ(ReadText(Workspace() / "top.vorproduct"), before);
  EXPECT_FALSE(fs::exists(Workspace() / "p-b.vorpart"));
  EXPECT_EQ(VORPdiFileAttributesServices::IsReadOnly(ws->Path("top.vorproduct")), 0);
}

// A failed file change leaves that file as it was; the others are made.
TEST_F(FileOperationTest, AFileChangeIsMadeCompletelyOrNotAtAll) {
  VORPdiFileOperationEntry leaving;
  // This plan is built in memory, so the bad path is first met when the file change is tried,
  // after the other entry has had its turn.
  leaving.path = ws->Path("gone.vorpart"); // never existed
  leaving.move = 2;
  plan.entries.push_back(leaving);
  VORPdiFileOperationReport report;
  EXPECT_EQ(VORPdiRunFileOperation(plan, VORPdiFileOperationOptions(), report), E_FAIL);
  // The results follow the order of the plan's entries, so index 0 is the copied revision and
  // index 1 the removal that fails. The run as a whole answers E_FAIL although one change was
  // made.
  ASSERT_EQ(report.fileChanges.size(), 2u);
  EXPECT_TRUE(report.fileChanges[0].done);
  EXPECT_FALSE(report.fileChanges[1].done);
  EXPECT_NE(report.fileChanges[1].error.find("does not exist"), std::string::npos);
  // The failed removal does not undo the replacement: the product is saved with both references
  // pointing at the new revision.
  EXPECT_EQ(References("top.vorproduct"), (std::vector<std::string>{"p-b.vorpart", "p-b.vorpart"}));
}

} // namespace

namespace {

// ---- what the session and the disk forbid ----------------------------------------------

// A new revision cannot go over the file of another loaded document: its
// edits would be lost and the session would disagree with the disk. Refused
// before anything happens, by the preview too.
TEST_F(FileOperationTest, ADestinationLoadedAsAnotherDocumentIsRefusedBeforeAnythingHappens) {
  ws->Part("q");
  VORDocument* q = ws->Open("q.vorpart");
  ASSERT_NE(q, nullptr);
  // Edits that exist only in memory: the state checked after the run shows they were neither saved
  // nor dropped.
  q->SetDirty();
  // Points the plan at the loaded file. The fixture's entry keeps its own destination, and
  // entry.path is still used below to look up the part.
  plan.entries[0].destination = ws->Path("q.vorpart");
  const std::string qBefore = ReadText(Workspace() / "q.vorpart");
  const std::string topBefore = ReadText(Workspace() / "top.vorproduct");

  VORPdiFileOperationPreview preview;
  EXPECT_EQ(VORPdiPreviewFileOperation(plan, VORPdiFileOperationOptions(), preview), E_FAIL);
  EXPECT_NE(preview.refused.find("q.vorpart"), std::string::npos) << preview.refused;

  VORPdiFileOperationReport report;
  EXPECT_EQ(VORPdiRunFileOperation(plan, VORPdiFileOperationOptions(), report), E_FAIL);
  EXPECT_EQ(report.refused, "destination " + ws->Path("q.vorpart") +
                                ": is the file of a loaded document; the new revision cannot "
                                "go over it");
  EXPECT_TRUE(report.unloaded.empty());
  EXPECT_FALSE(report.filesChanged);
  EXPECT_EQ(q->GetDirtyStatus(), VOROmbDocModified);
  VORDocument* part = nullptr;
  // The replaced part is still in the session too, so the refusal came before the unload and not
  // between the steps.
  EXPECT_EQ(VORDocumentServices::GetDocumentInSession(entry.path, part), S_OK);
  EXPECT_EQ(ReadText(Workspace() / "q.vorpart"), qBefore);
  EXPECT_EQ(ReadText(Workspace() / "top.vorproduct"), topBefore);
}

// Step 4 saves the documents that point at a replaced file: one that lies
// outside the plan's folder is not the plan's to write.
TEST_F(VORTest, ADocumentToSaveOutsideThePlansFolderIsRefusedBeforeAnythingHappens) {
  VORWorkspace ws(Workspace() / "ws");
  ws.Part("p");
  ws.Part("rev/p-b");
  // The reference is relative to the product's own folder, one level above ws, hence
  // "ws/p.vorpart". The product points into the plan's folder while lying outside it.
  ws.Product("../outside", {VORWorkspace::Instance("P.1", "ws/p.vorpart")});
  std::string planPath = ws.WriteText(
      "plan.json", R"({"format": 1, "files": [{"path": "p.vorpart", "uuid": "", "move": 1,
                       "access": 0, "revision": "rev/p-b.vorpart", "destination": "p-b.vorpart"}]})");
  // Read from a file, because the operation needs to know the plan's folder to compare the
  // product's place with it. Every path in this plan lies inside, so reading succeeds; the refusal
  // comes later, from a document in the session.
  VORPdiFileOperationPlan plan;
  std::string error;
  ASSERT_EQ(VORPdiReadFileOperationPlan(planPath, plan, error), S_OK) << error;
  ASSERT_NE(ws.Open("../outside.vorproduct"), nullptr);
  const std::string before = ReadText(Workspace() / "outside.vorproduct");

  VORPdiFileOperationReport report;
  EXPECT_EQ(VORPdiRunFileOperation(plan, VORPdiFileOperationOptions(), report), E_FAIL);
  EXPECT_EQ(report.refused, (Workspace() / "outside.vorproduct").string() + ": points at " +
                                ws.Path("p.vorpart") +
                                " and would be saved, but lies outside the plan's folder");
  EXPECT_FALSE(report.filesChanged);
  EXPECT_FALSE(fs::exists(ws.Path("p-b.vorpart")));
  EXPECT_EQ(ReadText(Workspace() / "outside.vorproduct"), before);
}

// Links planted after the plan was read do not lead the file changes out of
// the plan's folder: each change is refused and the file outside is intact.
struct PlantedCase {
  const char* name;
  const char* entry; // the plan's one entry
  // Called with the plan's folder and the outside folder once the plan has been read and accepted.
  // Its work therefore cannot be noticed by the reader, just by the file change itself.
  std::function<void(const fs::path& ws, const fs::path& outside)> plant;
  // Part of the error text to look for, enough to tell which check refused the change.
  const char* problem;
};

class PlantedLinkTest : public VORTest, public ::testing::WithParamInterface<PlantedCase> {};

// Checks the gap between reading a plan and carrying it out. Paths found valid at reading time may
// name something else later, so the file changes have to look at them again.
TEST_P(PlantedLinkTest, AFileChangeDoesNotFollowIt) {
  const PlantedCase& c = GetParam();
  VORWorkspace ws(Workspace() / "ws");
  ws.Part("p");
  ws.Part("sub/q");
  ws.Part("rev/p-b");
  VORWorkspace out(Workspace() / "out");
  out.Part("victim");
  // Has the same file name as sub/q.vorpart. When the folder sub is swapped for a link to this
  // one, sub/q.vorpart still resolves, so the swap does not show by a file that vanished.
  out.Part("q");
  // Sets an exact mode, whatever the umask is, so a read-only change that followed a link to this
  // file would show in the permissions compared below.
  fs::permissions(out.Path("victim.vorpart"), fs::perms::owner_read | fs::perms::owner_write);
  std::string planPath =
      ws.WriteText("plan.json", std::string(R"({"format": 1, "files": [)") + c.entry + "]}");
  VORPdiFileOperationPlan plan;
  std::string error;
  ASSERT_EQ(VORPdiReadFileOperationPlan(planPath, plan, error), S_OK) << error;
  const std::string victim = ReadText(out.Path("victim.vorpart"));
  const std::string q = ReadText(out.Path("q.vorpart"));

  // The order matters: planted before the plan is read, these links would be refused by the reader
  // and the file changes would not be tested.
  c.plant(ws.Root(), out.Root());
  VORPdiFileOperationReport report;
  // Runs the file changes alone, without the session steps before and after, so no document has to
  // be loaded.
  VORPdiChangeFilesOfOperation(plan, report);

  ASSERT_EQ(report.fileChanges.size(), 1u);
  EXPECT_FALSE(report.fileChanges[0].done);
  EXPECT_NE(report.fileChanges[0].error.find(c.problem), std::string::npos)
      << report.fileChanges[0].error;
  EXPECT_EQ(ReadText(out.Path("victim.vorpart")), victim);
  EXPECT_EQ(ReadText(out.Path("q.vorpart")), q);
  EXPECT_EQ(fs::status(out.Path("victim.vorpart")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // Still two entries, victim and q. A stray copy of the revision or a leftover temporary file
  // would raise the count even with both files intact.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.Root()), fs::directory_iterator()), 2);
}

// Takes away whatever is at the path, then puts a link there, since creating a link over an
// existing name fails. remove_all accepts a path that does not exist, such as sub/new.vorpart, and
// also removes a folder with its content, such as sub.
void Replace(const fs::path& file, const fs::path& by) {
  fs::remove_all(file);
  fs::create_symlink(by, file);
}

// In the folder case the destination's last part is not a link: with sub leading to the outside
// folder, sub/new.vorpart would become a new file there. Looking at the last part alone would miss
// it, so the folder is compared with the place the plan found, and the message differs from that
// of a plain link.
const PlantedCase kPlantedCases[] = {
    {"DestinationBecomesALink",
     R"({"path": "p.vorpart", "uuid": "", "move": 1, "access": 0, "revision": "rev/p-b.vorpart",
         "destination": "sub/new.vorpart"})",
     [](const fs::path& ws, const fs::path& out) {
       Replace(ws / "sub/new.vorpart", out / "victim.vorpart");
     },
     "is a symbolic link"},
    {"FolderOfTheDestinationBecomesALink",
     R"({"path": "p.vorpart", "uuid": "", "move": 1, "access": 0, "revision": "rev/p-b.vorpart",
         "destination": "sub/new.vorpart"})",
     [](const fs::path& ws, const fs::path& out) { Replace(ws / "sub", out); },
     "is no longer where the plan found it"},
    {"AFileMadeReadOnlyBecomesALink",
     R"({"path": "p.vorpart", "uuid": "", "move": 0, "access": 1})",
     [](const fs::path& ws, const fs::path& out) {
       Replace(ws / "p.vorpart", out / "victim.vorpart");
     },
     "is a symbolic link"},
    {"ALeavingFileBecomesAFolder", R"({"path": "p.vorpart", "uuid": "", "move": 2, "access": 0})",
     [](const fs::path& ws, const fs::path&) {
       // The file goes first because a folder cannot be created under a name that is taken. The
       // outside folder is not involved; the point is that removing a file must not turn into
       // removing a folder.
       fs::remove(ws / "p.vorpart");
       fs::create_directory(ws / "p.vorpart");
     },
     "is a folder"},
};

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLinkTest, ::testing::ValuesIn(kPlantedCases),
                         [](const ::testing::TestParamInfo<PlantedCase>& info) {
                           return std::string(info.param.name);
                         });

// A file that leaves the disk while its document holds unsaved edits (in an
// editor, for move 3) would take the edits with it: refused before anything
// happens unless forced.
TEST_F(FileOperationTest, ALeavingFileWithUnsavedEditsIsRefusedUnlessForced) {
  VORApplicationFrame::CreateFrame();
  for (int move : {2, 3}) {
    for (int force : {0, 1}) {
      SCOPED_TRACE("move " + std::to_string(move) + ", force " + std::to_string(force));
      // Written again in each round, since a forced round before it has deleted the file.
      ws->Part("gone");
      VORVar<VORDocument> gone(ws->Open("gone.vorpart"));
      ASSERT_TRUE(gone);
      // Move 3 counts unsaved edits of a document in an editor, so one is opened for both moves.
      // The plan below holds just this file, not the fixture's replacement.
      VORFrmLayout::GetCurrentLayout()->OpenEditor(gone.get());
      gone->SetDirty();
      VORPdiFileOperationEntry leaving;
      leaving.path = ws->Path("gone.vorpart");
      leaving.move = move;
      VORPdiFileOperationPlan leavingPlan;
      leavingPlan.entries = {leaving};
      VORPdiFileOperationOptions options;
      options.force = force;

      VORPdiFileOperationReport report;
      HRESULT hr = VORPdiRunFileOperation(leavingPlan, options, report);
      // Forced, the file goes together with the edits. The round ends here, as the checks below
      // describe a refusal.
      if (force) {
        EXPECT_EQ(hr, S_OK);
        EXPECT_FALSE(fs::exists(leaving.path.str()));
        continue;
      }
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(report.refused, leaving.path.str() +
                                    ": its document holds unsaved edits that would be lost "
                                    "with the file (save them, or force)");
      EXPECT_FALSE(report.filesChanged);
      EXPECT_TRUE(fs::exists(leaving.path.str()));
      // After a refusal the document is still loaded and still modified, so the user can save it
      // and run the plan again.
      EXPECT_FALSE(gone->IsNull());
      EXPECT_EQ(gone->GetDirtyStatus(), VOROmbDocModified);
    }
  }
}

// The dry run leaves every byte, mode and document as it was.
TEST_F(FileOperationTest, ADryRunLeavesDiskAndSessionExactlyAsTheyWere) {
  VORApplicationFrame::CreateFrame();
  ws->Part("gone");
  VORDocument* gone = ws->Open("gone.vorpart");
  VORFrmLayout::GetCurrentLayout()->OpenEditor(gone);
  top->SetDirty();
  VORPdiFileOperationEntry leaving;
  leaving.path = ws->Path("gone.vorpart");
  leaving.move = 3;
  VORPdiFileOperationEntry readOnly;
  readOnly.path = ws->Path("top.vorproduct");
  readOnly.access = 1;
  plan.entries.push_back(leaving);
  plan.entries.push_back(readOnly);
  // Maps each path to its content and mode. Files that appear or vanish show as different keys,
  // and the sorted map makes the comparison independent of the order in which folders are listed.
  // Folders have empty content but their mode counts, and symlink_status gives the mode of a link
  // itself.
  auto disk = [&] {
    std::map<std::string, std::pair<std::string, fs::perms>> files;
    for (const auto& item : fs::recursive_directory_iterator(Workspace()))
      files[item.path().string()] = {item.is_regular_file() ? ReadText(item.path()) : "",
                                     item.symlink_status().permissions()};
    return files;
  };
  // Keeps the order of the documents, so a document that was closed and loaded again at another
  // position would show. Editors are counted without null and closed ones, since the list may hold
  // both.
  auto session = [] {
    std::vector<std::pair<std::string, int>> documents;
    for (VORDocument* document : VORSession::GetPtrSession()->GetListOfDocuments())
      documents.emplace_back(document->StorageName().str(), document->GetDirtyStatus());
    int editors = 0;
    for (VORFrmEditor* editor : VORFrmEditor::GetAllEditors())
      editors += editor && !editor->IsClosed();
    return std::make_pair(documents, editors);
  };
  const auto diskBefore = disk();
  const auto sessionBefore = session();
  // Both unload modes are previewed in a row and compared with a single snapshot, so a trace left
  // by either one is found.
  for (int bunch : {0, 1}) {
    VORPdiFileOperationOptions options;
    options.bunch = bunch;
    VORPdiFileOperationPreview preview;
    ASSERT_EQ(VORPdiPreviewFileOperation(plan, options, preview), S_OK);
  }
  EXPECT_EQ(disk(), diskBefore);
  EXPECT_EQ(session(), sessionBefore);
}

} // namespace

namespace {

// The copy of a new revision fails midway: its destination is as it was (here:
// absent), no temporary file is left, and no document is saved pointing at a
// file that was never written.
TEST_F(FileOperationTest, ACopyThatFailsMidwayLeavesNoTraceAndNoDocumentPointsAtIt) {
  const std::string topBefore = ReadText(Workspace() / "top.vorproduct");
  const std::string drawingBefore = ReadText(Workspace() / "p.vordrawing");
  // The fault setting is shared state outside this test. It is put back to the default straight
  // after the run and before the assertions, because a failed ASSERT leaves the test at once and
  // later tests would inherit the fault.
  VORFileFaults faults;
  faults.failWrite = 1;
  VORSetFileFaults(faults);
  VORPdiFileOperationReport report;
  HRESULT hr = VORPdiRunFileOperation(plan, VORPdiFileOperationOptions(), report);
  VORSetFileFaults(VORFileFaults());

  EXPECT_EQ(hr, E_FAIL);
  ASSERT_EQ(report.fileChanges.size(), 1u);
  EXPECT_FALSE(report.fileChanges[0].done);
  EXPECT_FALSE(fs::exists(Workspace() / "p-b.vorpart"));
  // The destination lies directly in the workspace folder, so looking there without going into
  // subfolders finds a temporary file left beside it.
  for (const auto& item : fs::directory_iterator(Workspace()))
    EXPECT_EQ(item.path().filename().string().find(".tmp"), std::string::npos) << item.path();
  EXPECT_EQ(ReadText(Workspace() / "top.vorproduct"), topBefore);
  EXPECT_EQ(ReadText(Workspace() / "p.vordrawing"), drawingBefore);
  // Holds whether or not the report lists the documents: those it lists must not be marked as
  // saved, in agreement with the unchanged files above.
  for (const VORPdiReroutedDocument& rerouted : report.rerouted)
    EXPECT_FALSE(rerouted.saved) << rerouted.document.str();
}

} // namespace

namespace {

// A plan or a revision file that is not a regular file of a readable size is
// refused with the reason, without blocking or reading it whole.
TEST_F(FileOperationTest, APlanOrRevisionTooLargeOrNotAFileIsRefusedWithTheReason) {
  VORWorkspace planWs(Workspace() / "plans");
  // As no process writes to the FIFO, a reader that opened it as an ordinary file would wait
  // without end.
  ASSERT_EQ(::mkfifo(planWs.Path("fifo.json").c_str(), 0600), 0);
  VORPdiFileOperationPlan read;
  std::string error;
  EXPECT_EQ(VORPdiReadFileOperationPlan(planWs.Path("fifo.json"), read, error), E_FAIL);
  EXPECT_EQ(error, planWs.Path("fifo.json") + ": (file): is not a regular file") << error;

  // Lowers the size limit to 16 for the calls up to the reset. The plan text written next has 26
  // characters, so it is refused for its size although it is valid JSON.
  VORSetEnv("VOR_MAX_FILE_SIZE", "16");
  std::string planPath = planWs.WriteText("big.json", R"({"format": 1, "files": []})");
  EXPECT_EQ(VORPdiReadFileOperationPlan(planPath, read, error), E_FAIL);
  EXPECT_NE(error.find(planPath + ": (file): "), std::string::npos) << error;
  EXPECT_NE(error.find("16"), std::string::npos) << error;
  VORPdiFileOperationReport report;
  // Still under the lowered limit, the fixture's own plan is carried out, and this time the
  // revision file is the one that is too large.
  VORPdiChangeFilesOfOperation(plan, report);
  // Reset before the ASSERT that follows, which could leave the test early and pass the limit on
  // to later tests.
  VORResetEnv("VOR_MAX_FILE_SIZE");
  ASSERT_EQ(report.fileChanges.size(), 1u);
  EXPECT_FALSE(report.fileChanges[0].done);
  // The error names the revision, the file that was too large, and not the destination. The limit
  // itself is in the text too, so the user learns what was exceeded.
  EXPECT_NE(report.fileChanges[0].error.find(entry.revision.str() + ": "), std::string::npos);
  EXPECT_NE(report.fileChanges[0].error.find("16"), std::string::npos)
      << report.fileChanges[0].error;
  EXPECT_FALSE(fs::exists(Workspace() / "p-b.vorpart"));
}

} // namespace
