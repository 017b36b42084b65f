// The performance report: whole texts built from fixed clocks, the trace copy,
// the report file and the document counters.
#include "VORIDBItemInt.h"
#include "VORPdiPerfoManager.h"
#include "VORPdiTraces.h"
#include "VORSystemInfo.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"
#include "VORTestItem.h"
#include "VORTiming.h"

#include <fstream>
#include <sstream>
#include <string>

// Reaches the manager's document handlers, which only the session calls.
class VORPdiPerfoManagerTestPeer {
public:
  // Takes the document itself, so a test can count an event without building a session
  // notification. The phase text becomes the row title and also the bracketed suffix of the
  // per-file rows.
  static void CountDocumentEvent(const char* phase, VORBaseUnknown* document) {
    VORPdiPerfoManager::CountDocumentEvent(phase, document);
  }
  // The handlers get null for their pointer arguments other than the notification, which is enough
  // to test what a missing notification does without a session.
  static void OnInitialize(VORNotification* notification) {
    VORPdiPerfoManager::GetInstance()->OnInitializeEvent("Init", nullptr, notification, nullptr, 0);
  }
  static void OnRemove(VORNotification* notification) {
    VORPdiPerfoManager::GetInstance()->OnRemoveEvent("Remove", nullptr, notification, nullptr, 0);
  }
};

namespace {

using Peer = VORPdiPerfoManagerTestPeer;

// A document's item: only its path matters to the counters.
class FakeItem : public VORTestItem {
public:
  // The tests pass full paths, but the report rows show just the last component: /w/sub/b.vorpart
  // is printed as b.vorpart. An empty path makes an item that has no file to name.
  explicit FakeItem(const char* path) : _path(path) {}
  VORUnicodeString GetRealFullName() override { return _path; }

private:
  VORUnicodeString _path;
};

// Opened in binary mode so that the bytes compare exactly, with no newline translation. A file
// that does not exist reads as an empty string, so comparing it with a report fails instead of
// stopping the test.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pins what a report takes from its surroundings: clocks, local time, host and user. This is what
// lets the tests compare whole texts character by character, so a report line drawn from a new
// source needs a fixed value here too.
class PerfoReportTest : public VORTest {
protected:
  void SetUp() override {
    VORTest::SetUp();
    VORTestClock::Enable();
    // std::tm counts months from 0 and years from 1900, so month 4 is May and year 124 is 2024.
    // The single-digit hour, minute, second and day also check the zero padding: 09:05:07 and
    // 03/May/2024.
    std::tm local{};
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_mday = 3;
    local.tm_mon = 4;
    local.tm_year = 124;
    VORTestClock::SetLocalTime(local);
    FixHost();
  }
  void TearDown() override {
    // Tests hand the trace the address of a string local to their body. Detaching it here keeps
    // the base tear-down and later tests from tracing into a string that no longer exists.
    VORTrace::SetCaptureSink(nullptr);
    VORTest::TearDown();
  }

  // Besides the set-up, the test that hides one host answer at a time calls this in its loop:
  // fixing the values again undoes the previous hiding.
  static void FixHost() {
    VORLevelInfo level;
    // Version 5 and release 21 are printed joined, as V5R21.
    level.version = 5;
    level.release = 21;
    std::snprintf(level.buildLevel, sizeof(level.buildLevel), "SP3");
    VORFixLevelInfo(level);
    VORSystemInfoData system;
    std::snprintf(system.hostName, sizeof(system.hostName), "host1");
    std::snprintf(system.osName, sizeof(system.osName), "Linux");
    std::snprintf(system.osVersion, sizeof(system.osVersion), "6.1");
    VORFixSystemInfo(system);
    VORFixLoginName("alice");
  }

  // Relative: each call adds to both clocks. MemoryKo below is absolute and replaces the amount in
  // use, so a fall in memory is written as a smaller number, not as a negative step.
  static void Tick(unsigned long cpu, unsigned long ela) { VORTestClock::Advance(cpu, ela); }
  static void MemoryKo(long long ko) { VORTestClock::SetMemoryBytes(ko * 1024); }

  // A measured run over four categories, with document events and one
  // failed timer request: 100 ms CPU and 250 ms elapsed in all.
  static void MeasuredRun() {
    // Set before Start, because the total timer measures growth from the moment it starts. The run
    // ends at 10050, which gives the total its +50.
    MemoryKo(10000);
    ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
    // This time passes outside the scoped timers, so it reaches the total but no category. The CPU
    // rows therefore add up to 90 of the 100 ms.
    Tick(10, 20);
    {
      // A scoped timer stops when its block closes, so the clock and memory changes must come
      // before the brace. The next block uses the same pair and adds to the same timer: CPU 30 +
      // 20 = 50, elapsed 40 + 10 = 50, memory +100 - 50 = +50, two calls.
      VORPdiPerfoInstance t("Items", "GetUUID");
      Tick(30, 40);
      MemoryKo(10100);
    }
    {
      VORPdiPerfoInstance t("Items", "GetUUID");
      Tick(20, 10);
      MemoryKo(10050);
    }
    {
      VORPdiPerfoInstance t("Items", "GetFileType");
      Tick(15, 25);
    }
    {
      // The leading '>' sorts before letters, which puts this row first in its category. The name
      // in the next block has three parts split by '|'. The report drops the first and prints the
      // other two as an indented row, "a.vorpart [Create]".
      VORPdiPerfoInstance t("Structure", ">SeekInCache");
      Tick(5, 5);
    }
    { VORPdiPerfoInstance t("Structure", "GetFileDescriptor|a.vorpart|Create"); }
    {
      // This category supplies the second ratio at the end of the report: its 100 ms elapsed out
      // of 250 is 40.0%. The first ratio is total CPU over total elapsed, 100 out of 250, and
      // happens to give the same figure.
      VORPdiPerfoInstance t("ITrlCADInterface", "CheckIn");
      Tick(20, 100);
    }
    // Two opens of a and one of b make Init 3, split into 2 and 1 in the file rows; the single
    // removal makes Remove 1. Counting is active because the run has not been stopped yet.
    VORBaseUnknown_var a(new FakeItem("/w/a.vorpart"));
    VORBaseUnknown_var b(new FakeItem("/w/sub/b.vorpart"));
    Peer::CountDocumentEvent("Init", a.get());
    Peer::CountDocumentEvent("Init", b.get());
    Peer::CountDocumentEvent("Init", a.get());
    Peer::CountDocumentEvent("Remove", a.get());
    // A null category yields no timer and adds one to the error count, which the full report
    // prints below its tables. The name "lost" appears nowhere.
    VORPdiPerfoManager::GetPerfoTimer(nullptr, "lost");
    // Elapsed time without CPU, outside the categories. It brings the elapsed total to 20 + 40 +
    // 10 + 25 + 5 + 100 + 50 = 250.
    Tick(0, 50);
    // Stopping ends the total timer but keeps the registry, so the callers can still display the
    // run.
    ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  }
};

// Both totals non-zero: times, percentages, memory, system block and ratios.
TEST_F(PerfoReportTest, FullReportOfAMeasuredRun) {
  MeasuredRun();
  // The arguments are the report file path, then switches for the trace copy, the report file and
  // the full layout. With the first two switches off, the text is only built and kept for
  // GetResultText.
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 1);
  // Categories come newest first, so TOTAL, which Start creates, closes the table, while rows
  // inside a category are sorted by name. The document counters are held back for a table of their
  // own, with a count column alone even in the full layout. Percentages are taken from the total
  // row: GetUUID has 50 of 100 ms CPU, 50.0%, and 50 of 250 ms elapsed, 20.0%.
  const char* expected =
      "RESULTS OF PERFORMANCE MEASURES :\n"
      "Time: 09:05:07\n"
      "Date: 03/May/2024\n"
      "\n"
      "[Environment]\n"
      "BRASK Version     : V5R21\n"
      "BRASK Build Level : SP3\n"
      "Host Name  : host1\n"
      "OS Name    : Linux\n"
      "OS Version : 6.1\n"
      "User Name  : alice\n"
      "\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "|                          |nbCalls | CPU ms | CPU %| ELA ms | ELA %| MEM Ko |\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "| ITrlCADInterface :       |        |        |      |        |      |        |\n"
      "| CheckIn                  |       1|      20| 20.0%|     100| 40.0%|      +0|\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "| Structure :              |        |        |      |        |      |        |\n"
      "| >SeekInCache             |       1|       5|  5.0%|       5|  2.0%|      +0|\n"
      "|       a.vorpart [Create] |       1|       0|  0.0%|       0|  0.0%|      +0|\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "| Items :                  |        |        |      |        |      |        |\n"
      "| GetFileType              |       1|      15| 15.0%|      25| 10.0%|      +0|\n"
      "| GetUUID                  |       2|      50| 50.0%|      50| 20.0%|     +50|\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "| TOTAL :                  |        |        |      |        |      |        |\n"
      "| *** Whole Operation ***  |       1|     100|100.0%|     250|100.0%|     +50|\n"
      "+--------------------------+--------+--------+------+--------+------+--------+\n"
      "\n"
      "+--------------------------+--------+\n"
      "|                          |nbCalls |\n"
      "+--------------------------+--------+\n"
      "| Additional Info on Documents :|        |\n"
      "| Init                     |       3|\n"
      "|       a.vorpart [Init]   |       2|\n"
      "|       b.vorpart [Init]   |       1|\n"
      "| Remove                   |       1|\n"
      "|       a.vorpart [Remove] |       1|\n"
      "+--------------------------+--------+\n"
      "\n"
      "Errors in GetPerfoTimer:        1\n"
      "\n"
      "TOTAL KORVA CPU / TOTAL ELAPSED TIME : 40.0%\n"
      "TRL ELAPSED TIME / TOTAL ELAPSED TIME : 40.0%\n"
      "\n"
      "\n";
  EXPECT_EQ(VORPdiPerfoManager::GetResultText().str(), expected);
  // The first column is one space plus this width, hence the 26 dashes. The indented file rows
  // with [Create] and [Remove] set it. Neither the raw 34-character name with its '|' parts nor
  // the longer title "Additional Info on Documents :" widens the column; the title simply runs
  // past it.
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 25);
}

TEST_F(PerfoReportTest, CountsOnlyReportOfTheSameRun) {
  MeasuredRun();
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  // The short layout leaves out date, environment, times, memory, error count and ratios. Row
  // order, column width and the separate document table are the same as in the full report.
  const char* expected = "RESULTS OF PERFORMANCE MEASURES :\n"
                         "+--------------------------+--------+\n"
                         "|                          |nbCalls |\n"
                         "+--------------------------+--------+\n"
                         "| ITrlCADInterface :       |        |\n"
                         "| CheckIn                  |       1|\n"
                         "+--------------------------+--------+\n"
                         "| Structure :              |        |\n"
                         "| >SeekInCache             |       1|\n"
                         "|       a.vorpart [Create] |       1|\n"
                         "+--------------------------+--------+\n"
                         "| Items :                  |        |\n"
                         "| GetFileType              |       1|\n"
                         "| GetUUID                  |       2|\n"
                         "+--------------------------+--------+\n"
                         "| TOTAL :                  |        |\n"
                         "| *** Whole Operation ***  |       1|\n"
                         "+--------------------------+--------+\n"
                         "\n"
                         "+--------------------------+--------+\n"
                         "|                          |nbCalls |\n"
                         "+--------------------------+--------+\n"
                         "| Additional Info on Documents :|        |\n"
                         "| Init                     |       3|\n"
                         "|       a.vorpart [Init]   |       2|\n"
                         "|       b.vorpart [Init]   |       1|\n"
                         "| Remove                   |       1|\n"
                         "|       a.vorpart [Remove] |       1|\n"
                         "+--------------------------+--------+\n"
                         "\n";
  EXPECT_EQ(VORPdiPerfoManager::GetResultText().str(), expected);
}

// A zero CPU total: no percentage columns; the trace gets every line.
TEST_F(PerfoReportTest, FullReportWithAZeroTotalAndItsTraceCopy) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  // Elapsed time alone: the CPU total stays 0, and both percentage columns go, the elapsed one
  // included. The ratios at the end divide by elapsed time, so they can still be printed: 0 / 30
  // gives 0.0%.
  Tick(0, 30);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  std::string trace;
  // Attached after the measuring, so the string receives just what DisplayResults traces.
  VORTrace::SetCaptureSink(&trace);
  VORPdiPerfoManager::DisplayResults(nullptr, 1, 0, 1);
  EXPECT_EQ(VORPdiPerfoManager::GetResultText().str(),
            "RESULTS OF PERFORMANCE MEASURES :\n"
            "Time: 09:05:07\n"
            "Date: 03/May/2024\n"
            "\n"
            "[Environment]\n"
            "BRASK Version     : V5R21\n"
            "BRASK Build Level : SP3\n"
            "Host Name  : host1\n"
            "OS Name    : Linux\n"
            "OS Version : 6.1\n"
            "User Name  : alice\n"
            "\n"
            "+------------------------+--------+--------+--------+--------+\n"
            "|                        |nbCalls | CPU ms | ELA ms | MEM Ko |\n"
            "+------------------------+--------+--------+--------+--------+\n"
            "| TOTAL :                |        |        |        |        |\n"
            "| *** Whole Operation ***|       1|       0|      30|      +0|\n"
            "+------------------------+--------+--------+--------+--------+\n"
            "\n"
            "\n"
            "Errors in GetPerfoTimer:        0\n"
            "\n"
            "TOTAL KORVA CPU / TOTAL ELAPSED TIME :  0.0%\n"
            "TRL ELAPSED TIME / TOTAL ELAPSED TIME :  0.0%\n"
            "\n"
            "\n");
  // The trace is not the report text with a prefix added: Time and Date have a space before the
  // colon, and the blank lines after the table are left out. A change to the layout has to be made
  // in both expected texts.
  EXPECT_EQ(trace, "VORPdi_Perfo: RESULTS OF PERFORMANCE MEASURES :\n"
                   "VORPdi_Perfo: Time : 09:05:07\n"
                   "VORPdi_Perfo: Date : 03/May/2024\n"
                   "VORPdi_Perfo: \n"
                   "VORPdi_Perfo: [Environment]\n"
                   "VORPdi_Perfo: BRASK Version     : V5R21\n"
                   "VORPdi_Perfo: BRASK Build Level : SP3\n"
                   "VORPdi_Perfo: Host Name  : host1\n"
                   "VORPdi_Perfo: OS Name    : Linux\n"
                   "VORPdi_Perfo: OS Version : 6.1\n"
                   "VORPdi_Perfo: User Name  : alice\n"
                   "VORPdi_Perfo: \n"
                   "VORPdi_Perfo: +------------------------+--------+--------+--------+--------+\n"
                   "VORPdi_Perfo: |                        |nbCalls | CPU ms | ELA ms | MEM Ko |\n"
                   "VORPdi_Perfo: +------------------------+--------+--------+--------+--------+\n"
                   "VORPdi_Perfo: | TOTAL :                |        |        |        |        |\n"
                   "VORPdi_Perfo: | *** Whole Operation ***|       1|       0|      30|      +0|\n"
                   "VORPdi_Perfo: +------------------------+--------+--------+--------+--------+\n"
                   "VORPdi_Perfo: Errors in GetPerfoTimer:        0\n"
                   "VORPdi_Perfo: TOTAL KORVA CPU / TOTAL ELAPSED TIME :  0.0%\n"
                   "VORPdi_Perfo: TRL ELAPSED TIME / TOTAL ELAPSED TIME :  0.0%\n");
}

// No timers, no host information, no totals yet.
TEST_F(PerfoReportTest, EmptyFullReportWithoutHostInformation) {
  // Nothing has been started here, so the registry is empty and the column width is 0, which
  // leaves one dash in the border. Without a total timer there is nothing to divide by, and the
  // two ratio lines are missing. The error count is still printed.
  VORHideLevelInfo();
  VORHideSystemInfo();
  VORHideLoginName();
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 1);
  EXPECT_EQ(VORPdiPerfoManager::GetResultText().str(), "RESULTS OF PERFORMANCE MEASURES :\n"
                                                       "Time: 09:05:07\n"
                                                       "Date: 03/May/2024\n"
                                                       "\n"
                                                       "[Environment]\n"
                                                       "+-+--------+--------+--------+--------+\n"
                                                       "| |nbCalls | CPU ms | ELA ms | MEM Ko |\n"
                                                       "+-+--------+--------+--------+--------+\n"
                                                       "\n"
                                                       "\n"
                                                       "Errors in GetPerfoTimer:        0\n"
                                                       "\n");
}

TEST_F(PerfoReportTest, EachMissingHostAnswerLeavesOutOnlyItsLines) {
  // Each case names the function that hides one answer, the text that must vanish with it and a
  // neighbouring text that must stay.
  struct Case {
    void (*hide)();
    const char* gone;
    const char* kept;
  };
  // The kept texts also pin the blank line before the table. It comes with the user name: hiding
  // the system block keeps "alice" and the empty line, while hiding the login name makes the table
  // border follow the OS version directly.
  const Case cases[] = {
      {&VORHideLevelInfo, "BRASK Version     : V5R21\nBRASK Build Level : SP3\n", "Host Name  : "},
      {&VORHideSystemInfo, "Host Name  : host1\nOS Name    : Linux\nOS Version : 6.1\n",
       "User Name  : alice\n\n"},
      {&VORHideLoginName, "User Name  : ", "OS Version : 6.1\n+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gone);
    // Restores the answer hidden in the previous round, so that one answer at a time is missing.
    FixHost();
    c.hide();
    // Each call builds the result text afresh; otherwise the lines looked for in "gone" would
    // still be there from the round before.
    VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 1);
    const std::string& text = VORPdiPerfoManager::GetResultText().str();
    EXPECT_EQ(text.find(c.gone), std::string::npos);
    EXPECT_NE(text.find(c.kept), std::string::npos);
  }
}

// Reading a running timer closes it: later stops add no time.
TEST_F(PerfoReportTest, ReportWhileMeasuringClosesWhatItReads) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  {
    VORPdiPerfoInstance open("Session", "Save");
    Tick(10, 10);
    // Displaying reads both running timers, Save and the total, after 10 ms. The 500 ms that
    // follow belong to neither, although the scoped timer is still open and will stop at the end
    // of the block.
    VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
    Tick(500, 500);
  }
  // Fetched before Stop, because no timer is handed out once measuring is off. The pointers stay
  // valid after Stop, which keeps the registry.
  VORPdiPerfo* total = VORPdiPerfoManager::GetPerfoTimer("TOTAL", "*** Whole Operation ***");
  VORPdiPerfo* save = VORPdiPerfoManager::GetPerfoTimer("Session", "Save");
  EXPECT_EQ(total->GetDepth(), 0);
  unsigned long cpu, ela, starts, stops;
  long memory;
  save->GetResults(cpu, ela, starts, stops, memory);
  EXPECT_EQ(cpu, 10u);
  // The scoped timer's late stop is counted even though it adds no time. The total behaves the
  // same way below, when Stop reaches it.
  EXPECT_EQ(stops, 1u);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  total->GetResults(cpu, ela, starts, stops, memory);
  EXPECT_EQ(cpu, 10u);
  EXPECT_EQ(stops, 1u);
}

TEST_F(PerfoReportTest, ColumnWidthOnlyGrowsUntilReset) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  // Creating the timer is enough to get a row; it never has to run. The name has 28 characters,
  // more than the 23 of the total row.
  VORPdiPerfoManager::GetPerfoTimer("C", "A rather long operation name");
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 28);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  // Displaying again does not shrink the width; Start clears it along with the registry. The next
  // report then takes 23 from "*** Whole Operation ***", the one name left.
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 28);
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 0);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  EXPECT_EQ(VORPdiPerfoManager::GetMaxStringLength(), 23);
}

TEST_F(PerfoReportTest, TimersCreatedTogetherPrintInNameOrder) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  // Created in mixed order so that neither creation order nor its reverse gives the expected
  // result. Names sort by character code: '>' first, then capitals, then small letters.
  for (const char* name : {"b", "C", "a", "B", ">z", "A"})
    VORPdiPerfoManager::GetPerfoTimer("Cat", name);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  const std::string& text = VORPdiPerfoManager::GetResultText().str();
  std::string rows;
  for (const char* name : {">z", "A", "B", "C", "a", "b"}) {
    std::string row = "| " + std::string(name);
    // Two characters for "| " and 23 for the column, the width of the total row's name. The count
    // is 0 because these timers were never started.
    row.resize(2 + 23, ' ');
    rows += row + "|       0|\n";
  }
  // The closing "+" is the table border, so the match also proves that no other row follows these
  // six.
  EXPECT_NE(text.find("| Cat :                  |        |\n" + rows + "+"), std::string::npos)
      << text;
}

// Columns are counted in characters: a name in another script lines up with
// the rest of its table.
TEST_F(PerfoReportTest, NamesInOtherScriptsArePaddedByCharacters) {
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  // In UTF-8 the first name has 12 characters in 15 bytes and the second 2 characters in 6 bytes.
  // Padding by bytes would make their rows too short.
  for (const char* name : {"Größe prüfen", "測定", "plain"})
    VORPdiPerfoManager::GetPerfoTimer("Cat", name);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  std::istringstream lines(VORPdiPerfoManager::GetResultText().str());
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    // Skips the heading and the blank lines, which are not part of a table.
    if (line.empty() || (line[0] != '|' && line[0] != '+')) continue;
    // Two characters of "| ", 23 of name column and 10 for the count with its bars, "|       0|".
    // Border lines have the same length of 35.
    EXPECT_EQ(VORUnicodeString(line.c_str()).GetLengthInChar(), 2 + 23 + 10) << line;
    ++rows;
  }
  // Guards against a loop that passes because it found no table lines to check.
  EXPECT_GT(rows, 5);
}

TEST_F(PerfoReportTest, ReportFileIsAppendedToTheGivenPath) {
  std::filesystem::path file = Workspace() / "perfo.txt";
  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::DisplayResults(file.c_str(), 0, 1, 0);
  // Copied before the second call rebuilds the result text. With the clock fixed and nothing
  // measured in between, both reports are identical, so the file must hold the same text twice.
  std::string first = VORPdiPerfoManager::GetResultText().str();
  VORPdiPerfoManager::DisplayResults(file.c_str(), 0, 1, 0);
  EXPECT_EQ(ReadAll(file), first + first);
}

TEST_F(PerfoReportTest, DefaultReportFileIsInTheTemporaryFolder) {
  std::string trace;
  VORTrace::SetCaptureSink(&trace);
  // Points the default location at the test's own folder, so the file starts out absent and
  // nothing is written to the real temporary folder.
  VORSetEnv("TMPDIR", Workspace().c_str());
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 1, 0);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 1, 0);
  std::filesystem::path file = Workspace() / "PerfoTrace.txt";
  std::string report = VORPdiPerfoManager::GetResultText().str();
  EXPECT_EQ(ReadAll(file), report + report);
  // The chosen path is traced on each call, although the trace copy is switched off; the report
  // itself does not appear on the trace.
  std::string line = "VORPdi_Perfo: Write to Default Path: " + file.string() + "\n";
  EXPECT_EQ(trace, line + line);
}

TEST_F(PerfoReportTest, UnwritableReportFileIsReportedOnTheTraceOnly) {
  std::string trace;
  VORTrace::SetCaptureSink(&trace);
  // The parent folder does not exist and is not created by the call, so opening the file fails.
  // The report text is still built and can be read afterwards.
  std::filesystem::path file = Workspace() / "missing-folder" / "perfo.txt";
  VORPdiPerfoManager::DisplayResults(file.c_str(), 0, 1, 0);
  EXPECT_EQ(trace, "VORPdi_Perfo: ERROR: Unable to open file\n");
  EXPECT_FALSE(VORPdiPerfoManager::GetResultText().IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(PerfoReportTest, DocumentEventsCountPerFileOnlyWhileMeasuring) {
  VORBaseUnknown_var a(new FakeItem("/w/a.vorpart"));
  VORBaseUnknown_var noFile(new FakeItem(""));
  VORBaseUnknown_var notAnItem(new VORBaseUnknown);
  // Events before Start must not even create the category, since a registry entry would show up in
  // a later report.
  Peer::CountDocumentEvent("Init", a.get()); // off: nothing
  EXPECT_EQ(VORPdiPerfoManager::GetCategoryList(), nullptr);

  ASSERT_EQ(VORPdiPerfoManager::Start(), S_OK);
  Peer::OnInitialize(nullptr); // no notification: nothing
  Peer::OnRemove(nullptr);
  // These four calls make the 4 in the Remove row: a file, an item with an empty path, an object
  // that is not an item and a null document. Only the first can be named, so there is a single
  // file row.
  Peer::CountDocumentEvent("Remove", a.get());
  Peer::CountDocumentEvent("Remove", noFile.get());
  Peer::CountDocumentEvent("Remove", notAnItem.get());
  Peer::CountDocumentEvent("Remove", nullptr);
  ASSERT_EQ(VORPdiPerfoManager::Stop(), S_OK);
  VORPdiPerfoManager::DisplayResults(nullptr, 0, 0, 0);
  const std::string& text = VORPdiPerfoManager::GetResultText().str();
  EXPECT_NE(text.find("| Additional Info on Documents :|        |\n"
                      "| Remove                   |       4|\n"
                      "|       a.vorpart [Remove] |       1|\n"
                      "+"),
            std::string::npos)
      << text;
  // Neither the event sent before Start nor the handler call with a null notification may leave an
  // Init row.
  EXPECT_EQ(text.find("Init"), std::string::npos);
}

} // namespace
