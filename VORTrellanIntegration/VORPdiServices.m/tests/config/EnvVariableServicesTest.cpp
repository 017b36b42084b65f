/*
 * Checks how environment variables, and for some accessors the recorded client version, decide the
 * answers of VORPdiEnvVariableServices. Simple on/off accessors are rows of kSwitches, each tried
 * with the texts of kValues, while Matches picks the expected column for the row's kind of test.
 * Accessors with more answers, an output path or a version condition have tests of their own. Many
 * answers are kept after the first call, so a test sets its variable, reloads the library and only
 * then asks; leaving out the reload would check an earlier answer.
 */
#include "VORPdiEnvVariableServices.h"
#include "VORRegistry.h"
#include "VORSystemServices.h"
#include "VORTestFixture.h"

#include <string>
#include <vector>

namespace {

using S = VORPdiEnvVariableServices;

// Gives accessors one common signature, int without arguments, so that their addresses fit in a
// table whatever convertible type they return. Each accessor is a template argument and gets its
// own wrapper.
template <auto F> int Call() {
  return static_cast<int>(F());
}

// How an accessor tests its variable.
enum class Kind {
  Defined,  // defined, whatever the value
  NonEmpty, // at least one character
  Yes,      // stripped, case-sensitive, YES/TRUE/1
  UpperYes, // stripped, upper-cased, YES/TRUE/1
  No,       // stripped, case-sensitive, NO/FALSE/0
  OnlyNo,   // stripped, case-sensitive, NO only
};

// A row ties an accessor to its variable and to the two answers it can give. The answer is
// matchedValue when the text passes the test of kind, and defaultValue otherwise, which includes
// an undefined variable.
struct Switch {
  const char* accessor;
  int (*call)();
  const char* variable;
  Kind kind;
  int defaultValue;
  int matchedValue;
  // True when the accessor reads the environment at each call, false when its first answer is kept
  // until the library is unloaded. This does not follow from the kind: ClearHashTables and
  // RollBackDRMSupport both test NonEmpty, but only the first reads again.
  bool everyCall;
};

// A match always moves the answer away from the default, but not always to 1. LUM_OPEN_002=YES
// turns its check off (1 becomes 0), and merely defining LUM_INSERT_COMP, even as an empty text,
// makes InsertComponentHLAvailable answer 0.
const Switch kSwitches[] = {
    {"CheckDocumentInSessionEnabled", &Call<&S::CheckDocumentInSessionEnabled>, "LUM_OPEN_003",
     Kind::No, 1, 0, false},
    {"ClearHashTables", &Call<&S::ClearHashTables>, "LUM_CLEARHASHTABLES_001", Kind::NonEmpty, 1, 0,
     true},
    {"DeactivateTrellanIntegrationUI", &Call<&S::DeactivateTrellanIntegrationUI>,
     "BRASK_WITH_TRELLAN", Kind::OnlyNo, 0, 1, false},
    {"DumpWIPDocModel", &Call<&S::DumpWIPDocModel>, "LUM_DUMP_WIP", Kind::UpperYes, 0, 1, false},
    {"GenerateAllPreviews", &Call<&S::GenerateAllPreviews>, "BRASK_FENWICK_GENERATE_ALL_PREVIEWS",
     Kind::UpperYes, 0, 1, false},
    {"HideLargeAssemblyTooltip", &Call<&S::HideLargeAssemblyTooltip>,
     "BRASK_FENWICK_HIDE_LARGE_ASSEMBLY_TOOLTIP", Kind::Yes, 0, 1, false},
    {"HideWIPProgressDialog", &Call<&S::HideWIPProgressDialog>, "LUM_HIDE_WIP_PROGRESS_DIALOG",
     Kind::Yes, 0, 1, false},
    {"InsertComponentHLAvailable", &Call<&S::InsertComponentHLAvailable>, "LUM_INSERT_COMP",
     Kind::Defined, 1, 0, false},
    {"IsCheckMultiSiteEnvEnabled", &Call<&S::IsCheckMultiSiteEnvEnabled>, "LUM_OPEN_002", Kind::Yes,
     1, 0, false},
    {"IsCheckOutWarningMessageActivated", &Call<&S::IsCheckOutWarningMessageActivated>,
     "LUM_CHECKOUT_001", Kind::Yes, 0, 1, false},
    {"IsCustomizedBulkLoading", &Call<&S::IsCustomizedBulkLoading>,
     "BRASK_FENWICK_FORCED_CLASS_NAMES_BULK_LOADING", Kind::Defined, 0, 1, false},
    {"IsReroutePanelActivated", &Call<&S::IsReroutePanelActivated>,
     "BRASK_FENWICK_DISPLAY_REROUTE_PANEL", Kind::Defined, 0, 1, false},
    {"LoadDocumentsForRevMapping", &Call<&S::LoadDocumentsForRevMapping>,
     "BRASK_FENWICK_LOAD_DOCUMENTS_IN_RELEASE", Kind::UpperYes, 0, 1, false},
    {"RollBackCleanHTDuringCloseDoc", &Call<&S::RollBackCleanHTDuringCloseDoc>,
     "LUM_CLEARHASHTABLES_002", Kind::NonEmpty, 0, 1, false},
    {"RollBackCompareTSWithAllChildren", &Call<&S::RollBackCompareTSWithAllChildren>,
     "LUM_DIRTY_002", Kind::Defined, 0, 1, false},
    {"RollBackDRMSupport", &Call<&S::RollBackDRMSupport>, "LUM_DRM_001", Kind::NonEmpty, 0, 1,
     false},
    {"RollBackDeleteFileDocDescOnFirstModify", &Call<&S::RollBackDeleteFileDocDescOnFirstModify>,
     "LUM_DIRTY_003", Kind::Defined, 0, 1, false},
    {"RollBackDirtyStatusForReroute", &Call<&S::RollBackDirtyStatusForReroute>, "LUM_UNLOAD_002",
     Kind::Yes, 0, 1, false},
    {"RollBackTRLUpdate", &Call<&S::RollBackTRLUpdate>, "LUM_TRL_UPDATE_001", Kind::Defined, 0, 1,
     false},
    {"RollBackSaveAttributesDuringCI", &Call<&S::RollBackSaveAttributesDuringCI>, "LUM_CHECKIN_001",
     Kind::Yes, 0, 1, false},
    {"RollBackSkipDisplayOfCriticalError", &Call<&S::RollBackSkipDisplayOfCriticalError>,
     "LUM_OPEN_004", Kind::Defined, 0, 1, false},
    {"RollbackLoadDocForMapping", &Call<&S::RollbackLoadDocForMapping>, "LUM_SAVE_003",
     Kind::Defined, 0, 1, false},
    {"RollbackNewLocatorDev01", &Call<&S::RollbackNewLocatorDev01>, "BRASK_FENWICK_LOCATOR_001",
     Kind::Yes, 0, 1, false},
    {"RollbackRedrawNodeVisuForReference", &Call<&S::RollbackRedrawNodeVisuForReference>,
     "LUM_REFRESH_001", Kind::Defined, 0, 1, false},
    {"RollbackRemoveChildrenFromList", &Call<&S::RollbackRemoveChildrenFromList>,
     "LUM_DONOTREMOVE_CHILDREN_GR", Kind::NonEmpty, 0, 1, true},
    {"SkipResetDirty", &Call<&S::SkipResetDirty>, "LUM_NORESETDIRTY_001", Kind::NonEmpty, 0, 1,
     true},
    {"SkipUnloadDocDuringPreviewGen", &Call<&S::SkipUnloadDocDuringPreviewGen>, "LUM_UNLOAD_001",
     Kind::NonEmpty, 0, 1, true},
    {"UseVORAfrServices", &Call<&S::UseVORAfrServices>, "LUM_UNLOAD_003", Kind::No, 1, 0, false},
    {"getWhiteVectorAsBlackOption", &Call<&S::getWhiteVectorAsBlackOption>,
     "BRASK_FENWICK_CGM_WVAB", Kind::No, 1, 0, false},
    {"isEnvSwitchFromExposeOnToExposeOff", &Call<&S::isEnvSwitchFromExposeOnToExposeOff>,
     "BRASK_FENWICK_SWITCH_EXPOSEMODE_ON_TO_OFF", Kind::Yes, 0, 1, false},
};

// The values tried on every accessor and whether each one matches its test.
struct Value {
  const char* text; // null: undefined
  // The columns follow the order of the Kind enumerators. They are written out by hand, so the
  // expected results do not repeat the parsing they are meant to check.
  bool defined, nonEmpty, yes, upperYes, no, onlyNo;
};
// The near misses are the useful rows. Blanks around a word are stripped but a tab is not, so
// "YES\t" fails; "Y" is no short form; lower-case "no" passes neither No nor OnlyNo. The empty
// text counts as defined but not as NonEmpty.
const Value kValues[] = {
    {nullptr, false, false, false, false, false, false},
    {"", true, false, false, false, false, false},
    {"YES", true, true, true, true, false, false},
    {"  YES  ", true, true, true, true, false, false},
    {"TRUE", true, true, true, true, false, false},
    {"1", true, true, true, true, false, false},
    {"yes", true, true, false, true, false, false},
    {"True", true, true, false, true, false, false},
    {"Y", true, true, false, false, false, false},
    {"YES\t", true, true, false, false, false, false},
    {"NO", true, true, false, false, true, true},
    {" NO ", true, true, false, false, true, true},
    {"FALSE", true, true, false, false, true, false},
    {"0", true, true, false, false, true, false},
    {"no", true, true, false, false, false, false},
    {"anything", true, true, false, false, false, false},
};

// There is no default label, so a compiler that checks enum switches can point out a forgotten
// kind. The final return is for a value outside the enumerators.
bool Matches(const Value& value, Kind kind) {
  switch (kind) {
  case Kind::Defined:
    return value.defined;
  case Kind::NonEmpty:
    return value.nonEmpty;
  case Kind::Yes:
    return value.yes;
  case Kind::UpperYes:
    return value.upperYes;
  case Kind::No:
    return value.no;
  case Kind::OnlyNo:
    return value.onlyNo;
  }
  return false;
}

class EnvVariableServicesTest : public VORTest {
protected:
  // A fresh library: every cache back at "not read".
  static void Reload() {
    // The assertion is fatal for this function only: if loading fails, the failure is recorded,
    // but the calling test carries on.
    VORPdiServicesUnload();
    ASSERT_EQ(VORPdiServicesLoad(), S_OK);
  }
  // A null value stands for an undefined variable, which is not the same as "": accessors of kind
  // Defined answer differently for the two.
  static void Set(const char* variable, const char* value) {
    if (value)
      VORSetEnv(variable, value);
    else
      VORSetEnv(variable, nullptr); // hidden, whatever the process has
  }
};

TEST_F(EnvVariableServicesTest, EverySwitchAppliesItsTestToEveryValue) {
  for (const Switch& row : kSwitches) {
    for (const Value& value : kValues) {
      // The reload is repeated for each pair because a cached accessor would otherwise give the
      // answer of the first value to all the following ones.
      Set(row.variable, value.text);
      Reload();
      // For "yes", LUM_DUMP_WIP is of kind UpperYes and matches, so 1 is expected;
      // LUM_HIDE_WIP_PROGRESS_DIALOG is of kind Yes, does not match and stays at 0.
      int expected = Matches(value, row.kind) ? row.matchedValue : row.defaultValue;
      EXPECT_EQ(row.call(), expected)
          << row.accessor << " with " << row.variable << "="
          << (value.text ? "\"" + std::string(value.text) + "\"" : std::string("<undefined>"));
    }
  }
}

TEST_F(EnvVariableServicesTest, CachedSwitchesKeepTheFirstAnswerUntilUnload) {
  for (const Switch& row : kSwitches) {
    // "YES" serves the remaining four kinds, as it is also defined and not empty.
    const char* matching = row.kind == Kind::No || row.kind == Kind::OnlyNo ? "NO" : "YES";
    Set(row.variable, matching);
    Reload();
    ASSERT_EQ(row.call(), row.matchedValue) << row.accessor;
    Set(row.variable, nullptr);
    // This is where the two sorts part: with the variable gone, an accessor that reads each time
    // falls back to its default, while a cached one still gives the matched answer.
    EXPECT_EQ(row.call(), row.everyCall ? row.defaultValue : row.matchedValue)
        << row.accessor << " after the variable was removed";
    Set(row.variable, matching);
    EXPECT_EQ(row.call(), row.matchedValue) << row.accessor << " after it was set again";

    // An unload forgets what was read.
    Set(row.variable, nullptr);
    // The variable is removed before the reload, so a matched answer here could come only from a
    // cache that survived the unload.
    Reload();
    EXPECT_EQ(row.call(), row.defaultValue) << row.accessor << " after an unload";
  }
}

// NO gives 0 and ALWAYS gives 2, both after stripping and with case respected. Other texts, such
// as "always" or "YES", give 1, the same as an undefined variable.
TEST_F(EnvVariableServicesTest, ImprovedLinkManagementHasThreeAnswers) {
  struct {
    const char* value;
    short expected;
  } cases[] = {{nullptr, 1},   {"NO", 0},     {"  NO ", 0}, {"ALWAYS", 2},
               {" ALWAYS", 2}, {"always", 1}, {"YES", 1},   {"", 1}};
  for (const auto& c : cases) {
    Set("BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT", c.value);
    Reload();
    EXPECT_EQ(S::IsImprovedLinkManagementActivated(), c.expected) << (c.value ? c.value : "unset");
  }
  // There is deliberately no reload here. The last case, an empty text, was answered with 1, and
  // that answer must hold although NO would give 0 after a fresh load.
  Set("BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT", "NO");
  EXPECT_EQ(S::IsImprovedLinkManagementActivated(), 1) << "kept from the first call";
}

// These two accessors treat text the opposite way from the No kind: case is ignored but blanks
// count. So "no" gives 1, while " NO" gives 0.
TEST_F(EnvVariableServicesTest, LinkSkippingComparesTheUnstrippedUpperCasedValue) {
  struct {
    const char* value;
    int expected;
  } cases[] = {{nullptr, 0}, {"NO", 1}, {"no", 1}, {"No", 1}, {" NO", 0}, {"NO ", 0}, {"YES", 0}};
  for (const auto& c : cases) {
    Set("LUM_VORPART_CONTEXTUALLINK", c.value);
    Set("LUM_VORPART_DESIGNLINK", c.value);
    Reload();
    EXPECT_EQ(S::SkipContextualLinkOfVORPart(), c.expected) << (c.value ? c.value : "unset");
    EXPECT_EQ(S::SkipDesignLinkOfVORPart(), c.expected) << (c.value ? c.value : "unset");
  }
  // The value is fetched once.
  Set("LUM_VORPART_DESIGNLINK", "no");
  Reload();
  EXPECT_EQ(S::SkipDesignLinkOfVORPart(), 1);
  Set("LUM_VORPART_DESIGNLINK", "YES");
  EXPECT_EQ(S::SkipDesignLinkOfVORPart(), 1);
  // The loop left LUM_VORPART_CONTEXTUALLINK at "YES", so its answer is 0 while the design link
  // keeps its 1. A cache shared by both accessors would give 1 here.
  EXPECT_EQ(S::SkipContextualLinkOfVORPart(), 0) << "each variable has its own value";
}

TEST_F(EnvVariableServicesTest, AlwaysOnBehavioursAnswerOneWhateverTheEnvironment) {
  // No variable is set in this test, so the six accessors are asked in whatever environment the
  // process has.
  for (int (*call)() :
       {&Call<&S::ActivateManageRepresentations>, &Call<&S::AllowOpenForEdit>,
        &Call<&S::IsNewLocator>, &Call<&S::IsPropagatUCOActive>,
        &Call<&S::IsProxyImplementationActivated>, &Call<&S::IsWIPModificationCommandsAvailable>})
    EXPECT_EQ(call(), 1);
}

TEST_F(EnvVariableServicesTest, SkipSaveNonLoadedDocsTakesAKeywordOrAReadableFile) {
  const std::string list = WriteFile("skip.txt", "a.vorpart\n").string();
  const std::string folder = Workspace().string();
  // A value that is not one of the keywords is taken as a path, stripped of blanks and accepted
  // only for an existing file: the folder exists but gives 0. The text "yes" is neither a keyword,
  // as case counts, nor a file here. The path comes back filled for a file, and empty for a
  // keyword or a refusal.
  struct {
    std::string value;
    int expected;
    std::string path;
  } cases[] = {
      {"YES", 1, ""},
      {" TRUE ", 1, ""},
      {list, 1, list},
      {"  " + list + " ", 1, list},
      {list + ".missing", 0, ""},
      {folder, 0, ""},
      {"yes", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    Set("BRASK_FENWICK_SKIP_SAVE_NONLOADED", c.value.c_str());
    Reload();
    // The first call works the answer out and the second takes the kept one. Both must write the
    // path, which is why it starts as "left over": an untouched output would show up when an empty
    // path is expected.
    for (int call = 1; call <= 2; ++call) {
      VORUnicodeString path = "left over";
      EXPECT_EQ(S::SkipSaveNonLoadedDocs(path), c.expected) << "'" << c.value << "' call " << call;
      EXPECT_EQ(path.str(), c.path) << "'" << c.value << "' call " << call;
    }
  }
  // The answer of the first call stays, even once the file has gone.
  Set("BRASK_FENWICK_SKIP_SAVE_NONLOADED", list.c_str());
  Reload();
  VORUnicodeString path;
  ASSERT_EQ(S::SkipSaveNonLoadedDocs(path), 1);
  // Both sources of the answer are now gone, the file and the variable, yet the result and the
  // path must still come from the first call.
  std::filesystem::remove(list);
  Set("BRASK_FENWICK_SKIP_SAVE_NONLOADED", nullptr);
  EXPECT_EQ(S::SkipSaveNonLoadedDocs(path), 1);
  EXPECT_EQ(path.str(), list);
}

// The PDM client's version as its installation records it.
void SetClientVersion(const char* version, const char* servicePack) {
  const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Trellan\\Trellan\\About Info";
  // Clearing first keeps a value of the previous case from showing through when this one passes
  // null, which stands for an entry missing from the registry.
  VORRegistry::Clear();
  if (version) VORRegistry::SetString(key, "Version", version);
  if (servicePack) VORRegistry::SetString(key, "Sub Ver", servicePack);
}

TEST_F(EnvVariableServicesTest, ImprovedSaveDuringCheckInDependsOnTheClientVersion) {
  // Versions compare as decimal numbers, not part by part: "5.3" is above "5.20" and gives 0 like
  // "5.21", although 3 is less than 20. A missing or unreadable version counts as old and gives 1.
  // NO, FALSE or 0, in either case and with blanks around, brings 1 back on a recent client.
  struct {
    const char* version;
    const char* variable;
    int expected;
  } cases[] = {
      {nullptr, nullptr, 1}, {nullptr, "NO", 1}, {"5.20", nullptr, 1},    {"5.21", nullptr, 0},
      {"5.3", nullptr, 0},   {"6", "YES", 0},    {"5.21", "NO", 1},       {"5.21", " false ", 1},
      {"5.21", "0", 1},      {"5.22", "no", 1},  {"garbage", nullptr, 1},
  };
  for (const auto& c : cases) {
    SetClientVersion(c.version, "1");
    Set("LUM_IMPROVE_SAVE_DURING_CI", c.variable);
    Reload();
    EXPECT_EQ(S::RollbackImproveSaveDuringCheckIn(), c.expected)
        << (c.version ? c.version : "no client") << " / " << (c.variable ? c.variable : "unset");
  }
  SetClientVersion("5.21", "1");
  Set("LUM_IMPROVE_SAVE_DURING_CI", nullptr);
  Reload();
  ASSERT_EQ(S::RollbackImproveSaveDuringCheckIn(), 0);
  // On this client NO would give 1 after a reload, so the 0 shows that the answer was kept.
  Set("LUM_IMPROVE_SAVE_DURING_CI", "NO");
  EXPECT_EQ(S::RollbackImproveSaveDuringCheckIn(), 0) << "kept from the first call";
}

TEST_F(EnvVariableServicesTest, InstanceInfoOnRepresentationsNeedsARecentClient) {
  // The service pack needed depends on the version: 4 for 5.21, 2 for 5.22, and 0 is enough for
  // 5.23 and 5.3. "5.215" with pack 9 still gives 0, so the limit of 5.21 does not extend to
  // versions between it and 5.22. A missing pack gives 0 even on 5.3. The variable can only switch
  // the feature off: NO gives 0, while YES leaves the version's answer as it is.
  struct {
    const char* version;
    const char* servicePack;
    const char* variable;
    int expected;
  } cases[] = {
      {"5.21", "3", nullptr, 0},    {"5.21", "4", nullptr, 1},  {"5.22", "1", nullptr, 0},
      {"5.22", "2", nullptr, 1},    {"5.3", "0", nullptr, 1},   {"5.23", "0", nullptr, 1},
      {"5.2", "9", nullptr, 0},     {"5.215", "9", nullptr, 0}, {"5.22", "2", "NO", 0},
      {"5.22", "2", " no ", 0},     {"5.22", "2", "YES", 1},    {nullptr, nullptr, nullptr, 0},
      {"5.3", nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    // Version, pack and variable are all in place before the reload, so the first call after it
    // sees the complete case.
    SetClientVersion(c.version, c.servicePack);
    Set("LUM_SAVE_002", c.variable);
    Reload();
    EXPECT_EQ(S::SaveInstanceInfoOnRep(), c.expected)
        << (c.version ? c.version : "no client") << " SP " << (c.servicePack ? c.servicePack : "-")
        << " / " << (c.variable ? c.variable : "unset");
  }
}

} // namespace
