/*
 * Answers questions about optional behaviour from environment variables, mostly as 0 or 1. Many
 * accessors go through Cached, which reads its variable on the first call and keeps the answer in
 * caches; others keep values in OnceValues under a mutex, read the environment on every call or
 * return a fixed 1. A changed variable therefore reaches a cached switch only after ResetCaches
 * has run. Two switches also depend on the installed product version. Whether letter case matters,
 * and whether a match turns a switch on or off, differs from one to the next, so check the
 * arguments of each.
 */
#include "VORPdiEnvVariableServices.h"

#include "VORPdiGetTrellanCodeVersion.h"
#include "VORPdiServicesLoad.h"
#include "VORSystemServices.h"

#include <cstdio>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

VORPdiEnvVariableServices::~VORPdiEnvVariableServices() = default;

namespace {

// -1 until the accessor has read its variable.
struct Caches {
  // -1 can mark an unread switch because the accessors store only 0, 1 or 2.
  int checkDocumentInSession = -1;
  int deactivateUI = -1;
  int dumpWIP = -1;
  int generateAllPreviews = -1;
  int hideLargeAssemblyTooltip = -1;
  int hideWIPProgressDialog = -1;
  int insertComponentHL = -1;
  int checkMultiSiteEnv = -1;
  int checkOutWarningMessage = -1;
  int customizedBulkLoading = -1;
  int improvedLinkManagement = -1;
  int loadDocumentsForRevMapping = -1;
  int cleanHTDuringCloseDoc = -1;
  int compareTSWithAllChildren = -1;
  int drmSupport = -1;
  int deleteFileDocDescOnFirstModify = -1;
  int dirtyStatusForReroute = -1;
  int trlUpdate = -1;
  int saveAttributesDuringCI = -1;
  int skipDisplayOfCriticalError = -1;
  int improveSaveDuringCheckIn = -1;
  int loadDocForMapping = -1;
  int newLocatorDev01 = -1;
  int saveInstanceInfoOnRep = -1;
  int skipSaveNonLoadedDocs = -1;
  int useAfrServices = -1;
  int whiteVectorAsBlack = -1;
  int switchExposeOnToOff = -1;
};
Caches caches;

// The one-time lookups that several threads may reach first.
struct OnceValues {
  std::mutex mutex;
  // An empty optional means not looked up yet, which a plain bool could not tell from undefined.
  std::optional<bool> reroutePanelDefined;
  std::optional<bool> redrawNodeVisuDefined;
  std::optional<std::string> contextualLinkValue; // empty when undefined
  std::optional<std::string> designLinkValue;
  // Belongs to skipSaveNonLoadedDocs in Caches: it is filled when the variable named a readable
  // file and stays empty when it held a keyword.
  std::string skipSaveNonLoadedPath;
};
// Constructed on first use, so it is ready whatever the order in which static objects are
// initialised.
OnceValues& Once() {
  static OnceValues values;
  return values;
}

void ResetCaches() {
  // Assigning a fresh object sets every field back to -1, so a new cached switch needs no line
  // here. A new field in OnceValues does need one below.
  caches = Caches();
  OnceValues& once = Once();
  std::lock_guard<std::mutex> lock(once.mutex);
  once.reroutePanelDefined.reset();
  once.redrawNodeVisuDefined.reset();
  once.contextualLinkValue.reset();
  once.designLinkValue.reset();
  once.skipSaveNonLoadedPath.clear();
}
// The same function serves as both callbacks, so either of them leaves every switch unread.
VORPdiServicesHook hook(60, "environment switches", &ResetCaches, &ResetCaches);

// Upper case on purpose: these words are compared with text that is either taken as written or
// upper-cased. Being namespace-scope objects, the lists keep their arrays alive for the whole run
// and can be passed by value.
const std::initializer_list<const char*> kYesSet = {"YES", "TRUE", "1"};
const std::initializer_list<const char*> kNoSet = {"NO", "FALSE", "0"};

// The value plays no part: a variable set to "NO" is as defined as one set to "YES".
bool IsDefined(const char* variable) {
  return VORGetEnv(variable) != nullptr;
}

// Stricter than IsDefined, as an empty value counts as unset. Nothing is stripped, so a single
// space is enough to pass.
bool IsNonEmpty(const char* variable) {
  const char* value = VORGetEnv(variable);
  return value && *value;
}

// The value (empty when undefined) without its surrounding spaces, upper-cased
// when asked.
VORUnicodeString Stripped(const char* variable, bool upperCase) {
  const char* value = VORGetEnv(variable);
  // The null pointer of an undefined variable is replaced by empty text before the string is
  // built.
  VORUnicodeString text = VORUnicodeString(value ? value : "").StripSpaces();
  return upperCase ? text.ToUpper() : text;
}

// With upperCase, " yes " becomes "YES" and matches kYesSet; without it the spaces go but "yes"
// stays lower case and matches nothing. An undefined variable gives empty text, which is in
// neither list.
bool MatchesKeyword(const char* variable, bool upperCase,
                    std::initializer_list<const char*> keywords) {
  VORUnicodeString text = Stripped(variable, upperCase);
  for (const char* keyword : keywords)
    if (text == keyword) return true;
  return false;
}

// Defined and NonEmpty ignore the keyword list; Keyword needs the exact case, UpperKeyword accepts
// any case.
enum class Test { Defined, NonEmpty, Keyword, UpperKeyword };

// A plain cached switch: the default first, the matched value when the test
// accepts the variable.
int Cached(int& cache, const char* variable, Test test, int defaultValue, int matchedValue,
           std::initializer_list<const char*> keywords = {}) {
  if (cache != -1) return cache;
  cache = defaultValue;
  bool matches = false;
  switch (test) {
  case Test::Defined:
    matches = IsDefined(variable);
    break;
  case Test::NonEmpty:
    matches = IsNonEmpty(variable);
    break;
  case Test::Keyword:
    matches = MatchesKeyword(variable, false, keywords);
    break;
  case Test::UpperKeyword:
    matches = MatchesKeyword(variable, true, keywords);
    break;
  }
  // Without a match the default stored above stays, so an undefined variable is also looked up
  // just once.
  if (matches) cache = matchedValue;
  return cache;
}

// The slot must be a field of Once(), since that object's mutex is what protects it here.
bool DefinedOnce(std::optional<bool>& slot, const char* variable) {
  OnceValues& once = Once();
  std::lock_guard<std::mutex> lock(once.mutex);
  if (!slot) slot = IsDefined(variable);
  return *slot;
}

// The value fetched once, upper-cased and compared with "NO" on every call.
int EqualsNoOnEveryCall(std::optional<std::string>& slot, const char* variable) {
  // Filled under the lock and compared after it, so the conversion works on a private copy.
  std::string value;
  {
    OnceValues& once = Once();
    std::lock_guard<std::mutex> lock(once.mutex);
    if (!slot) {
      const char* text = VORGetEnv(variable);
      // Undefined is stored as empty text, which fills the slot and prevents another lookup.
      slot = text ? text : "";
    }
    value = *slot;
  }
  // Spaces are not stripped here: "no" gives 1, but " NO" gives 0, as does an undefined variable.
  return VORUnicodeString(value).ToUpper() == "NO" ? 1 : 0;
}

} // namespace

// On unless switched off: "NO", "FALSE" or "0" gives 0, whereas "no" in lower case leaves it at 1.
int VORPdiEnvVariableServices::CheckDocumentInSessionEnabled() {
  return Cached(caches.checkDocumentInSession, "LUM_OPEN_003", Test::Keyword, 1, 0, kNoSet);
}

// Reads the environment on every call, and the sense is inverted: any non-empty value gives 0.
int VORPdiEnvVariableServices::ClearHashTables() {
  return IsNonEmpty("LUM_CLEARHASHTABLES_001") ? 0 : 1;
}

// Only the exact word "NO" gives 1; "FALSE" and "0", accepted by other switches, leave it at 0.
int VORPdiEnvVariableServices::DeactivateTrellanIntegrationUI() {
  return Cached(caches.deactivateUI, "BRASK_WITH_TRELLAN", Test::Keyword, 0, 1, {"NO"});
}

int VORPdiEnvVariableServices::DumpWIPDocModel() {
  return Cached(caches.dumpWIP, "LUM_DUMP_WIP", Test::UpperKeyword, 0, 1, kYesSet);
}

short VORPdiEnvVariableServices::GenerateAllPreviews() {
  // The cache is an int shared in form with the other switches; narrowing loses nothing, as the
  // value is 0 or 1.
  return static_cast<short>(Cached(caches.generateAllPreviews,
                                   "BRASK_FENWICK_GENERATE_ALL_PREVIEWS", Test::UpperKeyword, 0, 1,
                                   kYesSet));
}

int VORPdiEnvVariableServices::HideLargeAssemblyTooltip() {
  return Cached(caches.hideLargeAssemblyTooltip, "BRASK_FENWICK_HIDE_LARGE_ASSEMBLY_TOOLTIP",
                Test::Keyword, 0, 1, kYesSet);
}

int VORPdiEnvVariableServices::HideWIPProgressDialog() {
  return Cached(caches.hideWIPProgressDialog, "LUM_HIDE_WIP_PROGRESS_DIALOG", Test::Keyword, 0, 1,
                kYesSet);
}

// The mere presence of the variable turns this off, even with the value "YES".
int VORPdiEnvVariableServices::InsertComponentHLAvailable() {
  return Cached(caches.insertComponentHL, "LUM_INSERT_COMP", Test::Defined, 1, 0);
}

// A yes keyword turns this check off: the default is 1 and "YES", "TRUE" or "1" gives 0.
int VORPdiEnvVariableServices::IsCheckMultiSiteEnvEnabled() {
  return Cached(caches.checkMultiSiteEnv, "LUM_OPEN_002", Test::Keyword, 1, 0, kYesSet);
}

int VORPdiEnvVariableServices::IsCheckOutWarningMessageActivated() {
  return Cached(caches.checkOutWarningMessage, "LUM_CHECKOUT_001", Test::Keyword, 0, 1, kYesSet);
}

int VORPdiEnvVariableServices::IsCustomizedBulkLoading() {
  return Cached(caches.customizedBulkLoading, "BRASK_FENWICK_FORCED_CLASS_NAMES_BULK_LOADING",
                Test::Defined, 0, 1);
}

// Has three answers: "NO" gives 0, "ALWAYS" gives 2, and anything else, including an undefined
// variable, gives 1. Case matters, so "always" gives 1.
short VORPdiEnvVariableServices::IsImprovedLinkManagementActivated() {
  int& cache = caches.improvedLinkManagement;
  if (cache == -1) {
    cache = 1;
    VORUnicodeString value = Stripped("BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT", false);
    if (value == "NO")
      cache = 0;
    else if (value == "ALWAYS")
      cache = 2;
  }
  return static_cast<short>(cache);
}

// Depends on the variable being defined, not on its value, and is looked up once under the lock.
short VORPdiEnvVariableServices::IsReroutePanelActivated() {
  return DefinedOnce(Once().reroutePanelDefined, "BRASK_FENWICK_DISPLAY_REROUTE_PANEL") ? 1 : 0;
}

int VORPdiEnvVariableServices::LoadDocumentsForRevMapping() {
  return Cached(caches.loadDocumentsForRevMapping, "BRASK_FENWICK_LOAD_DOCUMENTS_IN_RELEASE",
                Test::UpperKeyword, 0, 1, kYesSet);
}

// An empty value leaves this at 0, unlike the neighbouring switches that test only for definition.
int VORPdiEnvVariableServices::RollBackCleanHTDuringCloseDoc() {
  return Cached(caches.cleanHTDuringCloseDoc, "LUM_CLEARHASHTABLES_002", Test::NonEmpty, 0, 1);
}

int VORPdiEnvVariableServices::RollBackCompareTSWithAllChildren() {
  return Cached(caches.compareTSWithAllChildren, "LUM_DIRTY_002", Test::Defined, 0, 1);
}

int VORPdiEnvVariableServices::RollBackDRMSupport() {
  return Cached(caches.drmSupport, "LUM_DRM_001", Test::NonEmpty, 0, 1);
}

int VORPdiEnvVariableServices::RollBackDeleteFileDocDescOnFirstModify() {
  return Cached(caches.deleteFileDocDescOnFirstModify, "LUM_DIRTY_003", Test::Defined, 0, 1);
}

int VORPdiEnvVariableServices::RollBackDirtyStatusForReroute() {
  return Cached(caches.dirtyStatusForReroute, "LUM_UNLOAD_002", Test::Keyword, 0, 1, kYesSet);
}

int VORPdiEnvVariableServices::RollBackTRLUpdate() {
  return Cached(caches.trlUpdate, "LUM_TRL_UPDATE_001", Test::Defined, 0, 1);
}

int VORPdiEnvVariableServices::RollBackSaveAttributesDuringCI() {
  return Cached(caches.saveAttributesDuringCI, "LUM_CHECKIN_001", Test::Keyword, 0, 1, kYesSet);
}

int VORPdiEnvVariableServices::RollBackSkipDisplayOfCriticalError() {
  return Cached(caches.skipDisplayOfCriticalError, "LUM_OPEN_004", Test::Defined, 0, 1);
}

// Stays at 1 when the version cannot be read or is below 5.21. From 5.21 on it is 0, unless the
// variable says "NO", "FALSE" or "0" in any case. So 5.20 gives 1 whatever the variable holds, and
// 5.22 with "no" gives 1 as well.
int VORPdiEnvVariableServices::RollbackImproveSaveDuringCheckIn() {
  int& cache = caches.improveSaveDuringCheckIn;
  if (cache != -1) return cache;
  cache = 1;
  double version = 0.0;
  if (SUCCEEDED(VORPdiGetTrellanCodeVersion(version)) && version >= 5.21) {
    cache = 0;
    if (MatchesKeyword("LUM_IMPROVE_SAVE_DURING_CI", true, kNoSet)) cache = 1;
  }
  return cache;
}

int VORPdiEnvVariableServices::RollbackLoadDocForMapping() {
  return Cached(caches.loadDocForMapping, "LUM_SAVE_003", Test::Defined, 0, 1);
}

int VORPdiEnvVariableServices::RollbackNewLocatorDev01() {
  return Cached(caches.newLocatorDev01, "BRASK_FENWICK_LOCATOR_001", Test::Keyword, 0, 1, kYesSet);
}

short VORPdiEnvVariableServices::RollbackRedrawNodeVisuForReference() {
  return DefinedOnce(Once().redrawNodeVisuDefined, "LUM_REFRESH_001") ? 1 : 0;
}

// Not cached, so a change to the variable takes effect at the next call.
int VORPdiEnvVariableServices::RollbackRemoveChildrenFromList() {
  return IsNonEmpty("LUM_DONOTREMOVE_CHILDREN_GR") ? 1 : 0;
}

int VORPdiEnvVariableServices::SaveInstanceInfoOnRep() {
  int& cache = caches.saveInstanceInfoOnRep;
  if (cache != -1) return cache;
  // Stored before the tests, so both the early return and a failed version lookup leave 0 in the
  // cache.
  cache = 0;
  // "NO" in any case wins over the version, which is then not looked up.
  if (Stripped("LUM_SAVE_002", true) == "NO") return 0;
  double version = 0.0;
  // Starts at 0 because the version function leaves it untouched when the service pack text holds
  // no number.
  int servicePack = 0;
  // 5.21 needs service pack 4 and 5.22 needs service pack 2, while 5.23 and later need none. So
  // 5.21 with 3 gives 0, 5.21 with 4 gives 1, and 5.22 with 1 gives 0 again.
  if (SUCCEEDED(VORPdiGetTrellanCodeVersionAndSP(version, servicePack)) &&
      ((version == 5.21 && servicePack >= 4) || (version == 5.22 && servicePack >= 2) ||
       version >= 5.23))
    cache = 1;
  return cache;
}

int VORPdiEnvVariableServices::SkipContextualLinkOfVORPart() {
  return EqualsNoOnEveryCall(Once().contextualLinkValue, "LUM_VORPART_CONTEXTUALLINK");
}

int VORPdiEnvVariableServices::SkipDesignLinkOfVORPart() {
  return EqualsNoOnEveryCall(Once().designLinkValue, "LUM_VORPART_DESIGNLINK");
}

int VORPdiEnvVariableServices::SkipResetDirty() {
  return IsNonEmpty("LUM_NORESETDIRTY_001") ? 1 : 0;
}

// The variable holds either a yes keyword or the path of a file. Returns 1 with an empty filePath
// for a keyword, 1 with the path for a file that can be opened, and 0 otherwise.
int VORPdiEnvVariableServices::SkipSaveNonLoadedDocs(VORUnicodeString& filePath) {
  // Cleared on every call, so the caller's earlier text does not survive a result without a path.
  filePath = "";
  int& state = caches.skipSaveNonLoadedDocs;
  OnceValues& once = Once();
  // Held over the whole evaluation, so another caller finds the state and its path set together.
  std::lock_guard<std::mutex> lock(once.mutex);
  if (state == -1) {
    state = 0;
    const char* variable = "BRASK_FENWICK_SKIP_SAVE_NONLOADED";
    // Keywords are tested first, so "1" or "YES" is not looked up as a file name.
    if (MatchesKeyword(variable, false, kYesSet)) {
      state = 1;
    } else {
      VORUnicodeString path = Stripped(variable, false);
      VORFileStatus status;
      std::FILE* file = nullptr;
      // A folder opens for reading here but holds no list of files.
      if (!path.IsEmpty() && SUCCEEDED(VORFileStat(path, &status)) && !status.isDirectory &&
          SUCCEEDED(VORFOpen(path, "r", file))) {
        // Kept for later calls, which return the stored path without touching the file again.
        once.skipSaveNonLoadedPath = path.str();
        filePath = path;
        state = 1;
        // The file was opened only to prove that it can be read; its content is not used here.
        VORFClose(file);
      }
    }
    return state;
  }
  if (state != 1) return 0;
  // Empty when the state came from a keyword, which matches what the first call returned.
  filePath = once.skipSaveNonLoadedPath;
  return 1;
}

int VORPdiEnvVariableServices::SkipUnloadDocDuringPreviewGen() {
  return IsNonEmpty("LUM_UNLOAD_001") ? 1 : 0;
}

// On by default; only "NO", "FALSE" or "0", in upper case, gives 0.
int VORPdiEnvVariableServices::UseVORAfrServices() {
  return Cached(caches.useAfrServices, "LUM_UNLOAD_003", Test::Keyword, 1, 0, kNoSet);
}

int VORPdiEnvVariableServices::getWhiteVectorAsBlackOption() {
  return Cached(caches.whiteVectorAsBlack, "BRASK_FENWICK_CGM_WVAB", Test::Keyword, 1, 0, kNoSet);
}

int VORPdiEnvVariableServices::isEnvSwitchFromExposeOnToExposeOff() {
  return Cached(caches.switchExposeOnToOff, "BRASK_FENWICK_SWITCH_EXPOSEMODE_ON_TO_OFF",
                Test::Keyword, 0, 1, kYesSet);
}

// This answer and the ones after it are fixed at 1 and depend on neither a variable nor a cache.
int VORPdiEnvVariableServices::ActivateManageRepresentations() {
  return 1;
}
int VORPdiEnvVariableServices::AllowOpenForEdit() {
  return 1;
}
int VORPdiEnvVariableServices::IsNewLocator() {
  return 1;
}
int VORPdiEnvVariableServices::IsPropagatUCOActive() {
  return 1;
}
int VORPdiEnvVariableServices::IsProxyImplementationActivated() {
  return 1;
}
int VORPdiEnvVariableServices::IsWIPModificationCommandsAvailable() {
  return 1;
}
