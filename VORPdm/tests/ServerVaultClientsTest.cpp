// What only a server vault shows: several clients at once (runs of vorpdi in
// workspaces of their own, as different users), a server restarted between
// two operations, and a login the server refuses; and, on both kinds of
// vault, clients killed in the middle of a check-in.
#include "VaultTestSupport.h"

#include "VORPgVault.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// libpq reads the process's own environment.
void SetProcessEnv(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

// One run of vorpdi, its output in files.
struct ToolRun {
  pid_t pid = -1;
  fs::path out, err;
  std::string Out() const { return VaultTest::Read(out.string()); }
  std::string Err() const { return VaultTest::Read(err.string()); }
};

ToolRun Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& folder, const std::string& name) {
  ToolRun run;
  run.out = folder / (name + ".out");
  run.err = folder / (name + ".err");
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    bool replaced = key == "VOR_VAULT_FAULT" || key == "VOR_VAULT_KILL";
    for (const std::string& given : env)
      replaced = replaced || given.compare(0, key.size() + 1, key + "=") == 0;
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> argv{const_cast<char*>(VORPDI_TOOL)};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string outPath = run.out.string(), errPath = run.err.string();
  run.pid = ::fork();
  if (run.pid == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
      ::_exit(126);
    ::execve(VORPDI_TOOL, argv.data(), envp.data());
    ::_exit(127);
  }
  return run;
}

// The exit code, or 128 + the signal that ended the run; -1 when it was still
// running after the deadline (then it is killed).
int Wait(const ToolRun& run, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    pid_t done = ::waitpid(run.pid, &status, WNOHANG);
    if (done == run.pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(run.pid, SIGKILL);
      ::waitpid(run.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class ServerVaultClientsTest : public VaultTest {
public:
  void SetUp() override {
    VaultTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CopyExample();
    OpenVault();
  }
  // A second workspace: another user's copy of the example.
  std::string OtherWorkspace(const std::string& name) {
    fs::path ws = Root() / name;
    fs::copy(fs::path(VOR_SOURCE_DIR) / "examples" / "workspace", ws,
             fs::copy_options::recursive);
    return ws.string();
  }
  ToolRun Tool(const std::string& user, std::vector<std::string> args, const std::string& name,
           std::vector<std::string> env = {}) {
    env.push_back("VOR_USER=" + user);
    return Spawn(args, env, Root(), name);
  }
  int ToolWait(const std::string& user, std::vector<std::string> args, const std::string& name,
               std::string* err = nullptr) {
    ToolRun run = Tool(user, std::move(args), name);
    int code = Wait(run);
    if (err) *err = run.Err();
    return code;
  }
  // What the vault knows now, read afresh (another client wrote it).
  VORVaultItem Fresh(const std::string& partNumber) {
    VORVaultItem item;
    EXPECT_EQ(Vault().Index().FindItemByPartNumber(partNumber, item), S_OK) << partNumber;
    return item;
  }
  int Revisions(const std::string& partNumber) {
    std::vector<VORVaultRevision> revisions;
    Vault().Index().Revisions(Fresh(partNumber).id, revisions);
    return static_cast<int>(revisions.size());
  }

  // What must hold of a vault after any run, whole or killed: every row names
  // an item and a revision that exist, every named stored file is there and
  // reads back as its hash, and no stored file is left that nothing names.
  // A folder vault's check-in stores its files before the change that names
  // them: one killed in between leaves stored files nothing names, which gc
  // removes (leftOversAllowed).
  void ExpectSound(bool leftOversAllowed = false) {
    VORIVaultIndex& index = Vault().Index();
    std::vector<VORVaultItem> items;
    ASSERT_EQ(index.Items(items), S_OK) << index.LastError();
    std::set<std::string> named;
    for (const VORVaultItem& item : items) {
      EXPECT_GE(item.state, VORVaultStateNew);
      EXPECT_LE(item.state, VORVaultStateFrozen);
      std::vector<VORVaultRevision> revisions;
      ASSERT_EQ(index.Revisions(item.id, revisions), S_OK);
      for (std::size_t i = 0; i < revisions.size(); ++i) {
        EXPECT_EQ(revisions[i].number, static_cast<int>(i) + 1) << item.partNumber;
        named.insert(revisions[i].hash);
        std::vector<VORVaultPreview> previews;
        ASSERT_EQ(index.Previews(item.id, revisions[i].number, previews), S_OK);
        for (const VORVaultPreview& preview : previews)
          named.insert(preview.hash);
      }
      if (item.state != VORVaultStateNew) {
        EXPECT_FALSE(revisions.empty()) << item.partNumber;
      }
    }
    std::vector<VORVaultWorkspaceFile> files;
    ASSERT_EQ(index.WorkspaceFiles(files), S_OK);
    for (const VORVaultWorkspaceFile& file : files) {
      VORVaultItem item;
      ASSERT_EQ(index.FindItemById(file.itemId, item), S_OK) << file.path;
      std::vector<VORVaultRevision> revisions;
      index.Revisions(item.id, revisions);
      EXPECT_LE(file.revision, static_cast<int>(revisions.size())) << file.path;
    }
    for (const std::string& hash : named) {
      std::string bytes, error;
      EXPECT_EQ(Vault().Store().Get(hash, bytes, &error), S_OK) << error;
    }
    std::vector<std::string> stored;
    ASSERT_EQ(Vault().Store().Hashes(stored), S_OK);
    const std::set<std::string> inStore(stored.begin(), stored.end());
    if (leftOversAllowed) {
      EXPECT_TRUE(std::includes(inStore.begin(), inStore.end(), named.begin(), named.end()));
    } else {
      EXPECT_EQ(inStore, named);
    }
  }
};

const char* const kAssemblyParts[] = {"assembly", "crankshaft", "piston", "housing",
                                      "bolt",     "washer",     "pump",   "envelope"};

// Two users in two workspaces ask for the same item at the same moment, round
// after round: exactly one gets it, the other is told who holds it.
TEST_P(ServerVaultClientsTest, TwoClientsRacingForOneCheckOutExactlyOneWins) {
  const std::string bobWs = OtherWorkspace("ws-bob");
  ASSERT_EQ(ToolWait("alice", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                     "checkin"),
            0);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ToolRun alice = Tool("alice", {"checkout", "--vault", VaultLocation(), Ws("piston.vorpart")},
                     "alice" + std::to_string(round));
    ToolRun bob = Tool("bob", {"checkout", "--vault", VaultLocation(), bobWs + "/piston.vorpart"},
                   "bob" + std::to_string(round));
    int a = Wait(alice), b = Wait(bob);
    ASSERT_TRUE((a == 0 && b == 1) || (a == 1 && b == 0))
        << "alice " << a << ": " << alice.Err() << "\nbob " << b << ": " << bob.Err();
    const std::string winner = a == 0 ? "alice" : "bob";
    const ToolRun& loser = a == 0 ? bob : alice;
    EXPECT_NE(loser.Err().find("checked out by " + winner), std::string::npos) << loser.Err();
    VORVaultItem piston = Fresh("piston");
    EXPECT_EQ(piston.state, VORVaultStateCheckedOut);
    EXPECT_EQ(piston.checkedOutBy, winner);
    const std::string file = winner == "alice" ? Ws("piston.vorpart") : bobWs + "/piston.vorpart";
    std::string err;
    ASSERT_EQ(ToolWait(winner, {"undo-checkout", "--vault", VaultLocation(), file},
                       "undo" + std::to_string(round), &err),
              0)
        << err;
  }
  ExpectSound();
}

// Check-ins of different items at the same moment both land, each as its
// user's next revision.
TEST_P(ServerVaultClientsTest, CheckInsOfDifferentItemsAtOnceBothLand) {
  const std::string bobWs = OtherWorkspace("ws-bob");
  ASSERT_EQ(ToolWait("alice", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                     "checkin"),
            0);
  ASSERT_EQ(ToolWait("alice", {"checkout", "--vault", VaultLocation(), Ws("housing.vorpart")},
                     "co-alice"),
            0);
  ASSERT_EQ(ToolWait("bob", {"checkout", "--vault", VaultLocation(), bobWs + "/bolt.vorpart"},
                     "co-bob"),
            0);
  ToolRun alice = Tool("alice",
                   {"checkin", "--vault", VaultLocation(), "--modified", Ws("housing.vorpart"),
                    Ws("housing.vorpart")},
                   "ci-alice");
  ToolRun bob = Tool("bob",
                 {"checkin", "--vault", VaultLocation(), "--modified", bobWs + "/bolt.vorpart",
                  bobWs + "/bolt.vorpart"},
                 "ci-bob");
  ASSERT_EQ(Wait(alice), 0) << alice.Err();
  ASSERT_EQ(Wait(bob), 0) << bob.Err();
  EXPECT_EQ(Revisions("housing"), 2);
  EXPECT_EQ(Revisions("bolt"), 2);
  EXPECT_EQ(Fresh("housing").state, VORVaultStateCheckedIn);
  EXPECT_EQ(Fresh("bolt").state, VORVaultStateCheckedIn);
  std::vector<VORVaultRevision> revisions;
  Vault().Index().Revisions(Fresh("bolt").id, revisions);
  EXPECT_EQ(revisions.back().author, "bob");
  ExpectSound();
}

// While a check-in is under way (its change open, its rows written but not
// committed), another client reads the vault as it was, without waiting; a
// client that wants the same item waits for the change, then reads what it
// wrote.
TEST_P(ServerVaultClientsTest, AReaderSeesTheVaultAsItWasWhileACheckInIsUnderWay) {
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  VORIVaultIndex& index = Vault().Index();
  ASSERT_EQ(index.Begin(), S_OK) << index.LastError();
  VORVaultItem piston;
  ASSERT_EQ(index.FindItemByPartNumber("piston", piston), S_OK);
  std::vector<VORVaultRevision> revisions;
  ASSERT_EQ(index.Revisions(piston.id, revisions), S_OK);
  VORVaultRevision next = revisions.back();
  next.number = 2;
  next.author = "carol";
  ASSERT_EQ(index.AddRevision(next), S_OK) << index.LastError();
  piston.state = VORVaultStateCheckedOut;
  piston.checkedOutBy = "carol";
  ASSERT_EQ(index.SaveItem(piston), S_OK) << index.LastError();

  const std::string bobWs = OtherWorkspace("ws-bob");
  ToolRun log = Tool("bob", {"log", "--format", "json", "--vault", VaultLocation(), "piston"}, "log");
  ASSERT_EQ(Wait(log, 20), 0) << log.Err();
  nlohmann::json seen = nlohmann::json::parse(log.Out());
  EXPECT_EQ(seen["state"], VORVaultStateCheckedIn);
  EXPECT_EQ(seen["revisions"].size(), 1u);

  ToolRun checkout =
      Tool("bob", {"checkout", "--vault", VaultLocation(), bobWs + "/piston.vorpart"}, "co");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(::waitpid(checkout.pid, nullptr, WNOHANG), 0) << "the check-out did not wait";
  ASSERT_EQ(index.Commit(), S_OK) << index.LastError();
  EXPECT_EQ(Wait(checkout, 20), 1);
  EXPECT_NE(checkout.Err().find("checked out by carol"), std::string::npos) << checkout.Err();

  log = Tool("bob", {"log", "--format", "json", "--vault", VaultLocation(), "piston"}, "log2");
  ASSERT_EQ(Wait(log, 20), 0) << log.Err();
  seen = nlohmann::json::parse(log.Out());
  EXPECT_EQ(seen["state"], VORVaultStateCheckedOut);
  EXPECT_EQ(seen["revisions"].size(), 2u);
}

// Killed clients, on both kinds of vault.
class KilledClientTest : public ServerVaultClientsTest {
public:
  // The workspace's files other than previews, by name. A writer killed
  // before its rename leaves its temporary file (.vor-tmp-*) beside the file
  // it would have replaced, which it never touched: those are left out.
  std::map<std::string, std::string> Documents() {
    std::map<std::string, std::string> documents;
    for (const auto& entry : fs::directory_iterator(Root() / "ws")) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && entry.path().extension() != ".png" &&
          name.rfind(".vor-tmp-", 0) != 0)
        documents[name] = Read(entry.path().string());
    }
    return documents;
  }
  // What must hold after a killed run: the vault sound (a folder vault's once
  // gc has removed what the run stored unnamed), every document of the
  // workspace as before the run or as after it, file by file, and each
  // preview absent or whole.
  void ExpectWholeAfterAKill(const std::map<std::string, std::string>& before,
                             const std::map<std::string, std::string>& after) {
    const bool folder = Kind() == VaultKind::Folder;
    ExpectSound(folder);
    for (const auto& [name, bytes] : Documents()) {
      auto was = before.find(name), will = after.find(name);
      EXPECT_TRUE((was != before.end() && was->second == bytes) ||
                  (will != after.end() && will->second == bytes))
          << name << " is neither as before the run nor as after it";
    }
    for (const auto& entry : fs::directory_iterator(Root() / "ws")) {
      if (entry.path().extension() != ".png") continue;
      const std::string png = Read(entry.path().string());
      EXPECT_TRUE(png.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && png.size() > 12 &&
                  png.compare(png.size() - 8, 4, "IEND") == 0)
          << entry.path().filename() << " is cut short";
    }
    if (folder) {
      ToolRun gc = Tool("alice", {"vault", "gc", "--vault", VaultLocation()}, "gc");
      ASSERT_EQ(Wait(gc), 0) << gc.Out() << gc.Err();
      ExpectSound();
    }
    ToolRun verify = Tool("alice", {"vault", "verify", "--vault", VaultLocation()}, "verify");
    ASSERT_EQ(Wait(verify), 0) << verify.Out() << verify.Err();
    EXPECT_NE(verify.Out().find("all sound"), std::string::npos) << verify.Out();
  }
  // Every item's part number with its state, holder and number of revisions.
  std::map<std::string, std::string> Items() {
    std::vector<VORVaultItem> items;
    EXPECT_EQ(Vault().Index().Items(items), S_OK);
    std::map<std::string, std::string> shown;
    for (const VORVaultItem& item : items)
      shown[item.partNumber] = std::to_string(item.state) + " " + item.checkedOutBy + " " +
                               std::to_string(Revisions(item.partNumber));
    return shown;
  }
};

// A client killed (SIGKILL) at random points of a check-in, 30 times: at one
// of its steps, or after a random time. Each time the vault is sound, the
// check-in landed whole or not at all, and the next client checks in at once.
// What a killed run left in a folder vault's store, gc removes.
TEST_P(KilledClientTest, ClientsKilledInACheckInLeaveNoItemHalfChanged) {
  // How many steps a whole check-in passes, and how long it takes.
  VORVaultFaults::Disarm();
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  const int steps = VORVaultFaults::Passed();
  ASSERT_GT(steps, 20);
  StartCase("timing");
  CopyExample();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(ToolWait("alice", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                     "timing"),
            0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(20270102);
  int landed = 0, killed = 0;
  for (int round = 0; round < 30; ++round) {
    StartCase("kill" + std::to_string(round));
    CopyExample();
    OpenVault();
    const std::map<std::string, std::string> documents = Documents();
    std::vector<std::string> env;
    const bool atStep = round % 2 == 0;
    const int step = std::uniform_int_distribution<int>(1, steps)(random);
    if (atStep) env.push_back("VOR_VAULT_KILL=" + std::to_string(step));
    SCOPED_TRACE("round " + std::to_string(round) +
                 (atStep ? ", killed at step " + std::to_string(step) : ", killed after a time"));
    ToolRun run = Tool("alice", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                   "run", env);
    if (!atStep) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<long long>(0, whole.count())(random)));
      ::kill(run.pid, SIGKILL);
    }
    int code = Wait(run);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code << ": " << run.Err();
    if (atStep) {
      EXPECT_EQ(code, 128 + SIGKILL);
    }
    killed += code != 0;

    ExpectWholeAfterAKill(documents, documents);
    std::vector<VORVaultItem> items;
    ASSERT_EQ(Vault().Index().Items(items), S_OK);
    // Whole or nothing: the eight files as revision 1, or an empty vault.
    ASSERT_TRUE(items.empty() || items.size() == std::size(kAssemblyParts)) << items.size();
    for (const char* part : kAssemblyParts) {
      if (items.empty()) break;
      EXPECT_EQ(Revisions(part), 1) << part;
      EXPECT_EQ(Fresh(part).state, VORVaultStateCheckedIn) << part;
    }
    landed += !items.empty();
    std::string err;
    // Nothing of the dead client holds the vault: the next check-in runs.
    ASSERT_EQ(ToolWait("bob", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                       "after", &err),
              0)
        << err;
    ExpectSound();
  }
  EXPECT_GT(killed, 15);
  RecordProperty("landed", landed);
}

// A check-out, its undoing and the check-in of a changed part, each of two
// files and killed at random steps or after a random time. The tool runs
// them file by file, each one change: every item is as before the run or as
// after it, never between, the workspace likewise file by file, and the run
// made again goes ahead.
TEST_P(KilledClientTest, ClientsKilledInOtherChangesLeaveTheVaultAsBeforeOrAfter) {
  const std::vector<std::string> checkedOut = {"piston.vorpart", "crankshaft.vorproduct"};
  struct Case {
    const char* name;
    bool checkOutFirst;
    std::vector<std::string> args; // the run, files of the workspace last
  } cases[] = {
      {"checkout", false, {"checkout"}},
      {"undo-checkout", true, {"undo-checkout"}},
      {"checkin", true, {"checkin", "--modified", "WS/piston.vorpart"}},
  };
  std::mt19937 random(20270103);
  int killed = 0, rounds = 0;
  for (const Case& c : cases)
    for (int round = 0; round < 8; ++round, ++rounds) {
      // Each round on a vault of its own: set up, then the run whole (to learn
      // what "after" is) or killed.
      auto setUp = [&](const std::string& name) {
        StartCase(std::string(c.name) + std::to_string(round) + name);
        CopyExample();
        OpenVault();
        ASSERT_EQ(
            ToolWait("alice", {"checkin", "--vault", VaultLocation(), Ws("assembly.vorproduct")},
                     "setup"),
            0);
        if (c.checkOutFirst) {
          std::vector<std::string> args = {"checkout", "--vault", VaultLocation()};
          for (const std::string& file : checkedOut)
            args.push_back(Ws(file));
          ASSERT_EQ(ToolWait("alice", args, "setup-checkout"), 0);
        }
      };
      auto run = [&](std::vector<std::string> env, const std::vector<std::string>& files) {
        std::vector<std::string> args(c.args.begin(), c.args.begin() + 1);
        args.insert(args.end(), {"--vault", VaultLocation()});
        for (auto arg = c.args.begin() + 1; arg != c.args.end(); ++arg)
          args.push_back(arg->rfind("WS/", 0) == 0 ? Ws(arg->substr(3)) : *arg);
        for (const std::string& file : files)
          args.push_back(Ws(file));
        return Tool("alice", args, "run", std::move(env));
      };
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      setUp("whole");
      if (HasFatalFailure()) return;
      const auto start = std::chrono::steady_clock::now();
      ToolRun whole = run({}, checkedOut);
      ASSERT_EQ(Wait(whole), 0) << whole.Err();
      const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
      const std::map<std::string, std::string> after = Items(), afterFiles = Documents();

      setUp("killed");
      if (HasFatalFailure()) return;
      const std::map<std::string, std::string> before = Items(), beforeFiles = Documents();
      ASSERT_NE(before, after);
      const bool atStep = round % 2 == 0;
      const int step = std::uniform_int_distribution<int>(1, 40)(random);
      ToolRun killedRun = run(atStep ? std::vector<std::string>{"VOR_VAULT_KILL=" +
                                                                std::to_string(step)}
                                     : std::vector<std::string>{},
                                checkedOut);
      if (!atStep) {
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, took.count())(random)));
        ::kill(killedRun.pid, SIGKILL);
      }
      const int code = Wait(killedRun);
      ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code << ": " << killedRun.Err();
      killed += code != 0;
      ExpectWholeAfterAKill(beforeFiles, afterFiles);
      const std::map<std::string, std::string> now = Items();
      ASSERT_EQ(now.size(), before.size());
      for (const auto& [part, state] : now)
        EXPECT_TRUE(state == before.at(part) || state == after.at(part))
            << part << " (killed with code " << code << "): " << state << ", before "
            << before.at(part) << ", after " << after.at(part);
      // Nothing of the dead run holds the vault: made again for the files it
      // did not get to, the run goes ahead and leaves what it leaves run once.
      std::vector<std::string> left;
      for (const std::string& file : checkedOut) {
        const std::string part = fs::path(file).stem().string();
        if (now.at(part) != after.at(part)) left.push_back(file);
      }
      if (!left.empty()) {
        ToolRun again = run({}, left);
        EXPECT_EQ(Wait(again), 0) << again.Err();
      }
      EXPECT_EQ(Items(), after);
      ExpectSound();
    }
  EXPECT_GT(killed, rounds / 3);
}

// The server restarted between two operations of one session: the second
// runs on a new connection; a change that the restart cut off is rolled
// back whole.
TEST_P(ServerVaultClientsTest, ServerRestartedBetweenTwoOperations) {
  // A server of this test's own: the shared one stays up for the others. Its
  // folder is in the system's temporary folder, which the server's user
  // (another than root's) can reach.
  std::string pattern = (fs::temp_directory_path() / "vorpdi-server-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string script = std::string(VOR_SOURCE_DIR) + "/scripts/start-postgres.sh";
  // Stopped and removed however the test ends.
  struct Stop {
    std::string command;
    ~Stop() { std::system(command.c_str()); }
  } stop{"bash '" + script + "' --stop '" + dir.string() + "' 2>/dev/null; rmdir '" +
         dir.string() + "' 2>/dev/null"};
  std::string command = "bash '" + script + "' '" + dir.string() + "' > '" +
                        (Root() / "server.txt").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read((Root() / "server.txt").string());
  std::string printed = Read((Root() / "server.txt").string());
  const std::string uri = printed.substr(0, printed.find('\n'));
  const std::string ownPass = (dir / "pgpass").string();
  // One password file for both servers.
  const char* shared = std::getenv("PGPASSFILE");
  const std::string both = (Root() / "pgpass").string();
  {
    std::ofstream out(both);
    out << (shared ? Read(shared) : std::string()) << Read(ownPass);
  }
  ::chmod(both.c_str(), 0600);
  const std::string oldPass = shared ? shared : "";
  SetProcessEnv("PGPASSFILE", both.c_str());

  std::unique_ptr<VORVault> vault;
  std::string error;
  ASSERT_EQ(VORVault::Open(uri, vault, error), S_OK) << error;
  VORVault::SetCurrent(std::move(vault));
  ASSERT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  command = "bash '" + script + "' --restart '" + dir.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(Fresh("piston").checkedOutBy, "alice");

  // Cut off in the middle of a change: refused, and nothing of it stays.
  VORIVaultIndex& index = Vault().Index();
  ASSERT_EQ(index.Begin(), S_OK);
  VORVaultItem bolt = Fresh("bolt");
  bolt.state = VORVaultStateReleased;
  ASSERT_EQ(index.SaveItem(bolt), S_OK);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(index.Commit(), E_FAIL);
  EXPECT_NE(index.LastError().find("connection to the server was lost"), std::string::npos)
      << index.LastError();
  index.Rollback();
  EXPECT_EQ(Fresh("bolt").state, VORVaultStateCheckedIn);
  ExpectSound();

  VORVault::SetCurrent(nullptr);
  SetProcessEnv("PGPASSFILE", oldPass.empty() ? nullptr : oldPass.c_str());
}

// A login the server refuses, a server nobody answers at, a password given
// in the address: each refused with the reason and "nothing was changed",
// and a password never shown.
TEST_P(ServerVaultClientsTest, RefusedLoginsAndPasswordsInTheAddressAreRefusedClearly) {
  const std::string good = VaultLocation();
  const std::string host = good.substr(0, good.rfind('/'));
  const std::string port = host.substr(host.rfind(':') + 1);
  std::string noPassword = (Root() / "empty-pgpass").string();
  { std::ofstream(noPassword).flush(); }
  struct Case {
    const char* name;
    std::string address;
    const char* passfile; // null: the shared one
    const char* password; // PGPASSWORD
    const char* expected;
  };
  const Case cases[] = {
      {"no password", good, noPassword.c_str(), nullptr, "the server refused the login"},
      {"wrong password", good, noPassword.c_str(), "not-the-password-7731",
       "the server refused the login"},
      {"unknown role", "postgresql://nobody_here@127.0.0.1:" + port + "/vorpdi", nullptr, nullptr,
       "the server refused the login"},
      {"nobody listening", "postgresql://vorpdi@127.0.0.1:1/vorpdi", nullptr, nullptr,
       "the server cannot be reached"},
      {"password in the address",
       "postgresql://vorpdi:not-the-password-7731@127.0.0.1:" + port + "/vorpdi", nullptr,
       nullptr, "a password in the vault's address is refused"},
      {"password as a parameter", good + "?password=not-the-password-7731", nullptr, nullptr,
       "a password in the vault's address is refused"},
  };
  const char* sharedPass = std::getenv("PGPASSFILE");
  const std::string shared = sharedPass ? sharedPass : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProcessEnv("PGPASSFILE", c.passfile ? c.passfile : shared.c_str());
    SetProcessEnv("PGPASSWORD", c.password);
    std::unique_ptr<VORVault> vault;
    std::string error;
    EXPECT_EQ(FAILED(VORVault::Open(c.address, vault, error)), true);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_NE(error.find("; nothing was changed"), std::string::npos) << error;
    EXPECT_EQ(error.find("not-the-password-7731"), std::string::npos) << error;
    // The tool says the same and exits 1.
    std::vector<std::string> env{"PGPASSFILE=" + std::string(c.passfile ? c.passfile : shared)};
    if (c.password) env.push_back(std::string("PGPASSWORD=") + c.password);
    ToolRun run = Tool("alice", {"checkin", "--vault", c.address, Ws("bolt.vorpart")}, "login", env);
    EXPECT_EQ(Wait(run), 1);
    EXPECT_NE(run.Err().find(c.expected), std::string::npos) << run.Err();
    EXPECT_EQ(run.Err().find("not-the-password-7731"), std::string::npos) << run.Err();
  }
  SetProcessEnv("PGPASSFILE", shared.empty() ? nullptr : shared.c_str());
  SetProcessEnv("PGPASSWORD", nullptr);
  std::vector<VORVaultItem> items;
  ASSERT_EQ(Vault().Index().Items(items), S_OK);
  EXPECT_TRUE(items.empty());
}

// The tool's role with exactly the rights docs/team-vault.md grants: it checks
// in and out, and can neither make nor change tables, nor make a vault.
TEST_P(ServerVaultClientsTest, TheDocumentedRoleOfTheToolSufficesAndNoMore) {
  std::string docs = Read(std::string(VOR_SOURCE_DIR) + "/docs/team-vault.md");
  const std::string start = "-- grants for the tool's role\n";
  std::size_t at = docs.find(start);
  ASSERT_NE(at, std::string::npos);
  std::string grants = docs.substr(at, docs.find("```", at) - at);
  const std::string suffix = std::to_string(::getpid());
  const std::string team = "vorpdi_team_" + suffix, user = "vorpdi_user_" + suffix;
  const std::string database = VaultLocation().substr(VaultLocation().rfind('/') + 1);
  auto replaceAll = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
      text.replace(pos, from.size(), to);
    return text;
  };
  grants = replaceAll(replaceAll(grants, "vorpdi_team", team), "teamvault", database);
  // Dropped however the test ends.
  struct Roles {
    std::string database, team, user;
    ~Roles() {
      VORVault::SetCurrent(nullptr);
      VORPgTest::Exec(VORPgTest::UriOf(database),
                      "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + team +
                          "; REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM " + team +
                          "; REVOKE ALL ON SCHEMA public FROM " + team +
                          "; REVOKE ALL ON DATABASE " + database + " FROM " + team);
      VORPgTest::Exec(VORPgTest::AdminUri(), "DROP ROLE IF EXISTS " + user + ", " + team);
    }
  } roles{database, team, user};
  std::string error;
  ASSERT_TRUE(VORPgTest::Exec(VaultLocation(), grants, &error)) << error;
  const std::string password = "pw-" + suffix;
  ASSERT_TRUE(VORPgTest::Exec(VORPgTest::AdminUri(), "CREATE ROLE " + user +
                                                         " LOGIN PASSWORD '" + password +
                                                         "' IN ROLE " + team,
                              &error))
      << error;
  const std::string uri = VaultLocation();
  const std::string asUser =
      uri.substr(0, uri.find("://") + 3) + user + uri.substr(uri.find('@'));
  // The tool reads the user's password where libpq looks (PGPASSWORD); the
  // test's own statements as the user give it in their address.
  auto openAs = [&](const std::string& address, std::unique_ptr<VORVault>& vault) {
    SetProcessEnv("PGPASSWORD", password.c_str());
    HRESULT hr = VORVault::Open(address, vault, error);
    SetProcessEnv("PGPASSWORD", nullptr);
    return hr;
  };
  std::unique_ptr<VORVault> vault;
  ASSERT_EQ(openAs(asUser, vault), S_OK) << error;
  VORVault::SetCurrent(std::move(vault));
  EXPECT_EQ(CheckIn("assembly.vorproduct"), S_OK) << VORLumEngineLastReport().error;
  EXPECT_EQ(CheckOut("piston.vorpart"), S_OK) << VORLumEngineLastReport().error;
  for (const char* forbidden :
       {"CREATE TABLE mine (a integer)", "UPDATE vault_schema SET version = 2",
        "DROP TABLE stored_chunks", "ALTER TABLE items ADD COLUMN x integer"}) {
    SCOPED_TRACE(forbidden);
    EXPECT_FALSE(VORPgTest::Exec(asUser + "?password=" + password, forbidden, &error));
    EXPECT_TRUE(error.find("permission denied") != std::string::npos ||
                error.find("must be owner") != std::string::npos)
        << error;
  }
  // A vault of before the item list's table (taken away here by the owner):
  // the tool's role cannot make it and answers by reading every item. Once
  // the owner has opened the vault, the role checks in without a right on
  // the table (the triggers write it with the owner's) and reads it once the
  // grants are run again.
  auto listed = [&](const char* step) {
    SCOPED_TRACE(step);
    VORVaultItemQuery query;
    query.match = "pisto";
    std::vector<VORVaultItemSummary> items;
    long long total = 0;
    ASSERT_EQ(Vault().Index().ListItems(query, items, &total), S_OK) << Vault().Index().LastError();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item.partNumber, "piston");
    query = VORVaultItemQuery();
    query.sort = VORVaultItemQuery::ByLatestTime;
    query.descending = true;
    ASSERT_EQ(Vault().Index().ListItems(query, items, &total), S_OK) << Vault().Index().LastError();
    EXPECT_EQ(static_cast<long long>(items.size()), total);
    for (std::size_t i = 1; i < items.size(); ++i)
      EXPECT_GE(items[i - 1].latestTime, items[i].latestTime);
  };
  VORVault::SetCurrent(nullptr);
  ASSERT_TRUE(VORPgTest::Exec(VaultLocation(),
                              "DROP TRIGGER items_listed ON items; "
                              "DROP TRIGGER items_relisted ON items; "
                              "DROP TRIGGER revisions_listed ON revisions; "
                              "DROP FUNCTION vault_item_relisted(); "
                              "DROP FUNCTION vault_revision_relisted(); "
                              "DROP FUNCTION vault_relist(bigint); DROP TABLE latest_revisions",
                              &error))
      << error;
  ASSERT_EQ(openAs(asUser, vault), S_OK) << error;
  VORVault::SetCurrent(std::move(vault));
  listed("not made by the tool's role");
  std::string rows;
  ASSERT_TRUE(VORPgTest::Exec(VaultLocation(), "SELECT to_regclass('latest_revisions')", &rows));
  EXPECT_EQ(rows, "NULL|\n");
  VORVault::SetCurrent(nullptr);
  OpenVault(); // the owner
  VORVault::SetCurrent(nullptr);
  ASSERT_EQ(openAs(asUser, vault), S_OK) << error;
  VORVault::SetCurrent(std::move(vault));
  listed("made by the owner, not granted");
  Open("assembly.vordrawing");
  EXPECT_EQ(CheckIn("assembly.vordrawing"), S_OK) << VORLumEngineLastReport().error;
  ASSERT_TRUE(VORPgTest::Exec(VaultLocation(),
                              "SELECT count(*) FROM items i JOIN latest_revisions l ON "
                              "l.item_id = i.id WHERE l.file_name = 'assembly.vordrawing'",
                              &rows));
  EXPECT_EQ(rows, "1|\n");
  VORVault::SetCurrent(nullptr);
  ASSERT_TRUE(VORPgTest::Exec(VaultLocation(), grants.substr(grants.find("GRANT ")), &error))
      << error;
  ASSERT_EQ(openAs(asUser, vault), S_OK) << error;
  VORVault::SetCurrent(std::move(vault));
  listed("granted");

  // A database without a vault: the role may not make one.
  VORPgTest::Database empty;
  ASSERT_TRUE(empty.Make());
  ASSERT_TRUE(VORPgTest::Exec(empty.Uri(),
                              "GRANT CONNECT ON DATABASE " + empty.Name() + " TO " + team +
                                  "; REVOKE CREATE ON SCHEMA public FROM PUBLIC; "
                                  "GRANT USAGE ON SCHEMA public TO " + team,
                              &error))
      << error;
  const std::string emptyAsUser =
      asUser.substr(0, asUser.rfind('/') + 1) + empty.Name();
  EXPECT_EQ(openAs(emptyAsUser, vault), E_FAIL);
  EXPECT_NE(error.find("lacks a right"), std::string::npos) << error;
  EXPECT_NE(error.find("nothing was changed"), std::string::npos) << error;
  empty.Drop();
}

INSTANTIATE_TEST_SUITE_P(Server, ServerVaultClientsTest, ::testing::Values(VaultKind::Server),
                         VaultKindName);
INSTANTIATE_TEST_SUITE_P(Indexes, KilledClientTest, VaultKinds(), VaultKindName);

} // namespace
