// The file layer: what it refuses to read, and atomic writes that never lose
// the file they replace nor leave a temporary file behind.
#include "VORDocumentServices.h"
#include "VORHostTestFixture.h"
#include "VORPdiTrellanSettings.h"
#include "VORPdmVault.h"
#include "VORRegistry.h"
#include "VORSession.h"
#include "VORSystemServices.h"
#include "VORWorkspace.h"

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs guarded reads, single atomic writes and groups of writes against a real workspace folder,
// and judges them by what the disk holds afterwards. Most write tests follow one path: put an
// original in place, set faults with VORSetFileFaults, write, then compare the error text, the
// target's bytes and the folder's listing, where a leftover temporary file would show. Faults stay
// set across calls, so a test clears them with an empty VORFileFaults before a write that has to
// succeed. The fixture's helpers report failures without stopping the test.
class FileLayerTest : public VORHostTest {
protected:
  // The names of the workspace's entries, sorted.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Workspace()))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted to be comparable with
    // literal lists. It does not descend either: a subfolder counts as one name.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A plain open of a FIFO for reading waits until somebody opens it for writing. Nobody does
  // here, so a reader that does not check the kind of file first would hang the test.
  std::string Fifo(const std::string& name) {
    std::string path = (Workspace() / name).string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  // Goes through VORReadFile and so obeys VOR_MAX_FILE_SIZE like other readers. A failed read is
  // recorded but not fatal; the text then comes back empty, as a refused read leaves its output
  // alone.
  static std::string Read(const fs::path& path) {
    std::string content;
    EXPECT_EQ(VORReadFile(path.string(), content), S_OK) << path;
    return content;
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(FileLayerTest, ReadingRefusesWhatIsNotARegularFileOrTooLargeWithoutBlocking) {
  std::string fifo = Fifo("pipe.vorpart");
  std::string file = WriteFile("ten.txt", "0123456789").string();
  // One byte less than the ten bytes of ten.txt, so that file is just over the limit.
  VORSetEnv("VOR_MAX_FILE_SIZE", "9");
  struct Case {
    std::string path;
    std::string problem;
  };
  // /dev/zero never reports an end of file: reading it until the end would not finish, so it has
  // to be refused by its kind and not by the amount read.
  for (const Case& c : std::vector<Case>{
           {Workspace().string(), "is a folder"},
           {fifo, "is not a regular file"},
           {"/dev/zero", "is not a regular file"},
           {(Workspace() / "none").string(), "file not found"},
           {file, "is larger than the limit of 9 bytes (VOR_MAX_FILE_SIZE)"},
       }) {
    // The text is set beforehand to show that a refused read leaves the caller's string untouched.
    std::string content = "kept", error;
    EXPECT_EQ(VORReadFile(c.path, content, error), E_FAIL) << c.path;
    EXPECT_EQ(error, c.path + ": " + c.problem);
    EXPECT_EQ(content, "kept");
    std::FILE* stream = nullptr;
    EXPECT_EQ(VORFOpen(c.path, "r", stream), E_FAIL) << c.path;
    EXPECT_EQ(stream, nullptr);
  }
  // The limit is inclusive: ten bytes pass a limit of 10. The variable is looked up again after
  // each change, so no restart is needed.
  VORSetEnv("VOR_MAX_FILE_SIZE", "10");
  EXPECT_EQ(Read(file), "0123456789");
  // Suffixes count in powers of 1024 and may be lower case: "2K" is 2 * 1024 = 2048 and "3m" is 3
  // << 20 = 3145728. A negative number or an unknown suffix, as in "-5" and "12Q", gives the
  // default of 256 << 20 bytes instead of an error.
  for (const auto& [text, limit] : {std::pair{"", 256LL << 20},
                                    {"2K", 2048LL},
                                    {"3m", 3LL << 20},
                                    {"1G", 1LL << 30},
                                    {"-5", 256LL << 20},
                                    {"12Q", 256LL << 20},
                                    {"77", 77LL}}) {
    VORSetEnv("VOR_MAX_FILE_SIZE", text);
    EXPECT_EQ(VORMaxFileSize(), limit) << text;
  }
}

TEST_F(FileLayerTest, EveryReaderOfThePlatformRefusesAFifo) {
  std::string fifo = Fifo("pipe");
  std::string product = Fifo("pipe.vorproduct");
  VORWorkspace ws(Workspace());
  // The product places the FIFO as an instance, so the refusal is also tested for a file reached
  // through another document and not opened by name.
  ws.Product("top", {VORWorkspace::Instance("P.1", "pipe.vorproduct")});

  VORDocument* document = nullptr;
  EXPECT_EQ(VORDocumentServices::Open(product, document), E_FAIL);
  EXPECT_TRUE(Contains(VORDocumentServices::GetLastError().str(),
                       product + ": (file): is not a regular file"));
  EXPECT_EQ(ws.TryOpen("top.vorproduct", document), E_FAIL);
  EXPECT_TRUE(Contains(VORDocumentServices::GetLastError().str(), "is not a regular file"));
  // Neither failed open leaves a document behind, not even the top product, whose own file is
  // readable.
  EXPECT_EQ(VORSession::GetPtrSession()->GetListOfDocuments().Size(), 0);

  VORUnicodeString vaultError;
  EXPECT_EQ(VORPdmVault::LoadFile(fifo, &vaultError), E_FAIL);
  EXPECT_EQ(vaultError.str(), fifo + ": (file): is not a regular file");

  std::string registryError;
  EXPECT_EQ(VORRegistry::LoadFile(fifo, &registryError), E_FAIL);
  EXPECT_EQ(registryError, fifo + ": the registry file cannot be read: is not a regular file");

  // The settings reader takes its file from this variable, so pointing it at the FIFO is enough to
  // reach the same check.
  VORSetEnv("VOR_TRELLAN_SETTINGS_FILE", fifo.c_str());
  int value = 7;
  std::string settingsError;
  EXPECT_EQ(VORPdiTrellanSettings::Read("LoadContext", value, &settingsError), E_FAIL);
  EXPECT_EQ(settingsError, fifo + ": the settings file cannot be read: is not a regular file");
}

TEST_F(FileLayerTest, AnAtomicWriteKeepsTheModeAndIgnoresALinkPlantedAtTheOldTemporaryName) {
  fs::path target = WriteFile("secret.vorpart", "old");
  fs::path victim = WriteFile("victim.txt", "victim");
  // Stricter than the usual mode of new files. The write must carry it over to the new content, or
  // a private file would become readable to others by being saved.
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  // Earlier saves wrote "<target>.tmp.<pid>": a link planted there was followed.
  fs::path planted = target.string() + ".tmp." + std::to_string(::getpid());
  // The name holds this process's own id, so it is exactly the one the old scheme would have used
  // for this write.
  fs::create_symlink(victim, planted);

  std::string error;
  ASSERT_EQ(VORWriteFileAtomic(target.string(), "new content", error), S_OK) << error;
  EXPECT_EQ(Read(target), "new content");
  // Had the write gone through the link, this file would now hold "new content".
  EXPECT_EQ(Read(victim), "victim");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask keeps the permission, set-id and sticky bits and drops the file type, which st_mode
  // also holds.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Removes the link itself and not the file it points to, so victim.txt must still be listed
  // below.
  fs::remove(planted);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"secret.vorpart", "victim.txt"}));

  // A new file gets the usual mode of new files; a FIFO in the way is refused.
  ASSERT_EQ(VORWriteFileAtomic((Workspace() / "fresh.vorpart").string(), "x"), S_OK);
  std::string fifo = Fifo("pipe.vorpart");
  EXPECT_EQ(VORWriteFileAtomic(fifo, "x", error), E_FAIL);
  EXPECT_EQ(error, fifo + ": is not a regular file");
  // Missing parent folders are not created: the write fails and names the problem.
  EXPECT_EQ(VORWriteFileAtomic((Workspace() / "no/dir/f").string(), "x", error), E_FAIL);
  EXPECT_TRUE(Contains(error, "does not exist")) << error;
  // The pipe is still listed, so the refused write did not replace it, and the failed ones added
  // no entry.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.vorpart", "pipe.vorpart", "secret.vorpart",
                                                 "victim.txt"}));
}

// Any name the file system takes can be written: the temporary file's name
// does not grow with the target's.
TEST_F(FileLayerTest, AnAtomicWriteTakesNamesUpToTheSystemsLongest) {
  // Common Linux file systems take names of up to 255 bytes. With the longest name there is no
  // room for a suffix, so a temporary name built by appending to the target's would fail.
  for (std::size_t length : {200u, 237u, 238u, 251u, 255u}) {
    // The extension is 8 characters long, so the whole name has exactly the wanted length: 200
    // gives 192 times 'n' plus 8.
    std::string name = std::string(length - 8, 'n') + ".vorpart";
    fs::path target = Workspace() / name;
    std::string error;
    ASSERT_EQ(VORWriteFileAtomic(target.string(), "first", error), S_OK) << length << ": " << error;
    // The first write creates the file and this one replaces it, so both ways are tried at each
    // length.
    ASSERT_EQ(VORWriteFileAtomic(target.string(), "second", error), S_OK)
        << length << ": " << error;
    EXPECT_EQ(Read(target), "second") << length;
    EXPECT_EQ(Entries(), std::vector<std::string>{name}) << length;
    fs::remove(target);
  }
}

TEST_F(FileLayerTest, AFailedWriteLeavesTheOriginalIntactAndNoTemporaryFile) {
  // The length is given because the text holds a zero byte: built from the literal alone, the
  // string would end after the 8 characters of "original". 8 + 1 + 5 + 1 = 15.
  const std::string original("original\0bytes\n", 15);
  // 196613 bytes: three full pieces of 65536 and a last one of 5. A fault at the third write
  // therefore strikes when part of the new content is already written.
  const std::string large(3 * 64 * 1024 + 5, 'x'); // four writes
  fs::path target = WriteFile("doc.vorpart", original);
  // The first number in faults is the write that fails, counted from 1, with 0 for none. The flags
  // after it stand for a full disk, a failing flush and a failing rename.
  struct Case {
    const char* name;
    VORFileFaults faults;
    const char* problem;
  };
  for (const Case& c : std::vector<Case>{
           {"first write", {1, false, false, false}, "Input/output error"},
           {"a write midway", {3, false, false, false}, "Input/output error"},
           {"disk full", {0, true, false, false}, "no space left on the device"},
           {"flush", {0, false, true, false}, "Input/output error"},
           {"rename", {0, false, false, true}, "Input/output error"},
       }) {
    VORSetFileFaults(c.faults);
    std::string error;
    EXPECT_EQ(VORWriteFileAtomic(target.string(), large, error), E_FAIL) << c.name;
    EXPECT_EQ(error, target.string() + ": cannot be written: " + c.problem) << c.name;
    EXPECT_EQ(Read(target), original) << c.name;
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vorpart"}) << c.name;
  }
  // Writes are counted from the call that set the faults.
  VORSetFileFaults({3, false, false, false});
  // Each short text takes one write, so "one" and "two" use up the first two and "three" meets the
  // fault. The target then keeps the last content that was written completely.
  EXPECT_EQ(VORWriteFileAtomic(target.string(), "one"), S_OK);
  EXPECT_EQ(VORWriteFileAtomic(target.string(), "two"), S_OK);
  EXPECT_EQ(VORWriteFileAtomic(target.string(), "three"), E_FAIL);
  EXPECT_EQ(Read(target), "two");
  VORSetFileFaults({});
  EXPECT_EQ(VORWriteFileAtomic(target.string(), large), S_OK);
  EXPECT_EQ(Read(target), large);
}

TEST_F(FileLayerTest, TheFileSizeLimitOfTheProcessStopsTheWriteCleanly) {
  const std::string original = "kept as it was";
  fs::path target = WriteFile("doc.vorpart", original);
  // The limit is lowered in a child process: it holds for a whole process, and a lowered hard
  // limit cannot be raised again without privilege, so it would disturb later tests.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, the write
    // fails with an error instead, which is what the code under test has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {
      4096, 4096
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    // One MiB is 256 times the limit of 4096 bytes. The child answers by its exit code, since the
    // parent cannot see its variables, and leaves with _exit so that it does not run the exit
    // handlers it inherited.
    HRESULT hr = VORWriteFileAtomic(target.string(), std::string(1 << 20, 'y'), error);
    ::_exit(hr == E_FAIL && error.find("too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended by itself. A child killed by a signal,
  // such as SIGXFSZ, stops the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(target), original);
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vorpart"});
}

TEST_F(FileLayerTest, AFailedSaveOfADocumentNamesTheProblemAndKeepsTheFile) {
  VORWorkspace ws(Workspace());
  ws.Part("bracket");
  std::string path = ws.Path("bracket.vorpart");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::string original = Read(path);
  VORDocument* part = ws.Open("bracket.vorpart");
  ASSERT_TRUE(part);
  part->SetDirty();
  VORSetFileFaults({0, true, false, false});
  EXPECT_EQ(VORDocumentServices::SaveAs(part, path, "VORPart", 0), E_FAIL);
  EXPECT_TRUE(Contains(VORDocumentServices::GetLastError().str(),
                       path + ": (file): cannot be written: no space left on the device"));
  EXPECT_EQ(Read(path), original);
  VORSetFileFaults({});
  // The same document saves once the fault is gone, so the failed attempt did not make it
  // unusable. The mode set above has to survive this save too.
  ASSERT_EQ(VORDocumentServices::SaveAs(part, path, "VORPart", 0), S_OK);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"bracket.vorpart"});
}

// A group of writes, with a fault in each of its phases: what each target
// holds, what is left in the folder, which writes the commit reports failed
// and which undo actions ran.
TEST_F(FileLayerTest, AGroupOfWritesPutsEachFileInPlaceOrLeavesItAsItWas) {
  struct Case {
    const char* name;
    VORFileFaults faults;
    std::vector<int> failed; // the writes (1, 2, 3) that fail at commit
    int writeFails = 0;      // the write that fails at once (0: none)
  };
  // The last two numbers in faults pick one file of the group: {..., 2, 0} fails the second flush
  // and {..., 0, 3} the third rename. A failing write shows at the call itself, so its row has
  // writeFails = 2 and an empty failed list.
  const std::vector<Case> cases = {
      {"no fault", {}, {}},
      {"the second write", {2, false, false, false}, {}, 2},
      {"every flush", {0, false, true, false}, {1, 2, 3}},
      {"the flush of the second file", {0, false, false, false, 2, 0}, {2}},
      {"every rename", {0, false, false, true}, {1, 2, 3}},
      {"putting the third file in place", {0, false, false, false, 0, 3}, {3}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder, so that leftovers of one cannot pass for results of
    // the next.
    fs::remove_all(Workspace());
    fs::create_directories(Workspace() / "sub");
    const std::vector<fs::path> targets = {WriteFile("a.vorpart", "old a"),
                                           WriteFile("sub/b.vorpart", "old b"),
                                           Workspace() / "c.vorpart"}; // new
    ASSERT_EQ(::chmod(targets[0].c_str(), 0640), 0);
    std::vector<int> undone;
    std::vector<VORWriteGroup::Failure> failures;
    {
      VORWriteGroup group;
      EXPECT_TRUE(VORWriteGroup::IsOpen());
      // Writes are counted from this call, so "the second write" means the second one of the loop
      // below.
      VORSetFileFaults(c.faults);
      for (int i = 0; i < 3; ++i) {
        const std::string path = targets[static_cast<std::size_t>(i)].string();
        HRESULT hr = VORWriteFileAtomic(path, "new " + std::to_string(i + 1));
        EXPECT_EQ(hr, i + 1 == c.writeFails ? E_FAIL : S_OK) << c.name << " " << i;
        // A write that failed at once has nothing waiting, so no undo action is registered for it
        // and Commit does not report it.
        if (FAILED(hr)) continue;
        // Waiting: the target is still as it was, the temporary file beside it.
        EXPECT_FALSE(VORWriteGroup::Pending(path).IsEmpty());
        // The index is captured by value because the action runs after the loop has ended. The
        // list is captured by reference, so it is declared outside the block and outlives the
        // group.
        VORWriteGroup::OnFailure(path, [&undone, i] { undone.push_back(i + 1); });
      }
      EXPECT_EQ(Read(targets[0]), "old a") << c.name;
      failures = group.Commit();
      VORSetFileFaults({});
    }
    EXPECT_FALSE(VORWriteGroup::IsOpen());
    std::vector<int> failedAtCommit;
    for (const auto& failure : failures) {
      for (int i = 0; i < 3; ++i)
        if (failure.path == targets[static_cast<std::size_t>(i)].string()) {
          failedAtCommit.push_back(i + 1);
          EXPECT_EQ(failure.error,
                    failure.path.str() + ": cannot be written: Input/output error");
        }
    }
    // Compared as sequences: the commit has to report failures in the order of the writes, and the
    // undo actions have to run in that order too.
    EXPECT_EQ(failedAtCommit, c.failed) << c.name;
    EXPECT_EQ(undone, c.failed) << c.name;
    // The null stands for c.vorpart, which did not exist before: if its write fails, it must still
    // not exist.
    const char* old[] = {"old a", "old b", nullptr};
    for (int i = 0; i < 3; ++i) {
      const fs::path& target = targets[static_cast<std::size_t>(i)];
      bool failed = i + 1 == c.writeFails ||
                    std::find(c.failed.begin(), c.failed.end(), i + 1) != c.failed.end();
      if (!failed)
        EXPECT_EQ(Read(target), "new " + std::to_string(i + 1)) << c.name << " " << target;
      else if (old[i])
        EXPECT_EQ(Read(target), old[i]) << c.name << " " << target;
      else
        EXPECT_FALSE(fs::exists(target)) << c.name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(targets[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << c.name;
    std::vector<std::string> expected = {"a.vorpart", "sub"};
    // The new file is expected only if it was put in place, at its sorted position between
    // "a.vorpart" and "sub".
    if (fs::exists(targets[2])) expected.insert(expected.begin() + 1, "c.vorpart");
    EXPECT_EQ(Entries(), expected) << c.name;
    // Entries does not look into subfolders, and the temporary file of b.vorpart would lie beside
    // its target, so this folder is listed separately.
    std::vector<std::string> inSub;
    for (const auto& entry : fs::directory_iterator(Workspace() / "sub"))
      inSub.push_back(entry.path().filename().string());
    EXPECT_EQ(inSub, std::vector<std::string>{"b.vorpart"}) << c.name;
  }
}

TEST_F(FileLayerTest, AGroupPutsAFileWrittenTwiceInPlaceOnceAndAbandonsWhatItDoesNotCommit) {
  fs::path target = WriteFile("doc.vorpart", "old");
  int undone = 0;
  {
    VORWriteGroup group;
    ASSERT_EQ(VORWriteFileAtomic(target.string(), "first"), S_OK);
    // Registered for the first write. The second one to the same path takes its place, so this
    // action must not run, neither then nor at commit.
    VORWriteGroup::OnFailure(target.string(), [&undone] { ++undone; });
    ASSERT_EQ(VORWriteFileAtomic(target.string(), "second"), S_OK);
    // A group opened inside joins the open one.
    {
      VORWriteGroup inner;
      // The inner commit reports nothing and puts nothing in place: the target still reads "old"
      // below. Only the outer group's commit does the work.
      EXPECT_TRUE(inner.Commit().empty());
    }
    EXPECT_EQ(Read(target), "old");
    EXPECT_TRUE(group.Commit().empty());
  }
  EXPECT_EQ(Read(target), "second");
  EXPECT_EQ(undone, 0); // the first write was replaced, not failed
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vorpart"});

  // A group closed without a commit leaves every target as it was.
  {
    // No Commit follows: leaving the block closes the group, which drops both waiting writes and
    // runs the registered undo action, taking the counter from 0 to 1.
    VORWriteGroup group;
    ASSERT_EQ(VORWriteFileAtomic(target.string(), "third"), S_OK);
    VORWriteGroup::OnFailure(target.string(), [&undone] { ++undone; });
    ASSERT_EQ(VORWriteFileAtomic((Workspace() / "new.vorpart").string(), "x"), S_OK);
  }
  EXPECT_EQ(Read(target), "second");
  EXPECT_EQ(undone, 1);
  EXPECT_EQ(Entries(), std::vector<std::string>{"doc.vorpart"});
}

} // namespace
