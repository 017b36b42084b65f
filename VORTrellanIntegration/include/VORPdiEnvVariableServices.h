// Environment switches of the integration. The library and the PDM side ask
// these accessors and never read the variables themselves.
//
// Most accessors read their variable once and keep the answer until the
// library is unloaded; ClearHashTables, RollbackRemoveChildrenFromList,
// SkipResetDirty and SkipUnloadDocDuringPreviewGen follow the environment on
// every call. Keyword tests strip spaces from both ends of the value and then
// compare it case-sensitively with the keywords ("YES", "TRUE", "1" or "NO",
// "FALSE", "0"); the accessors that upper-case the value first
// (DumpWIPDocModel, GenerateAllPreviews, LoadDocumentsForRevMapping, the
// version-dependent ones) also accept lower-case keywords.
#pragma once

#include "VORExport.h"

#include "VORUnicodeString.h"

class VOR_EXPORT VORPdiEnvVariableServices {
public:
  virtual ~VORPdiEnvVariableServices();

  // "LUM_OPEN_003" in NO/FALSE/0 disables the check: 0; else 1.
  static int CheckDocumentInSessionEnabled();
  // "LUM_CLEARHASHTABLES_001" non-empty: 0; else 1. Read on every call.
  static int ClearHashTables();
  // "BRASK_WITH_TRELLAN" equal to "NO": 1; else 0.
  static int DeactivateTrellanIntegrationUI();
  // "LUM_DUMP_WIP" (upper-cased) in YES/TRUE/1: 1; else 0.
  static int DumpWIPDocModel();
  // "BRASK_FENWICK_GENERATE_ALL_PREVIEWS" (upper-cased) in YES/TRUE/1: 1; else 0.
  static short GenerateAllPreviews();
  // "BRASK_FENWICK_HIDE_LARGE_ASSEMBLY_TOOLTIP" in YES/TRUE/1: 1; else 0.
  static int HideLargeAssemblyTooltip();
  // "LUM_HIDE_WIP_PROGRESS_DIALOG" in YES/TRUE/1: 1; else 0.
  static int HideWIPProgressDialog();
  // "LUM_INSERT_COMP" defined (even empty): 0; else 1.
  static int InsertComponentHLAvailable();
  // "LUM_OPEN_002" in YES/TRUE/1 disables the check: 0; else 1.
  static int IsCheckMultiSiteEnvEnabled();
  // "LUM_CHECKOUT_001" in YES/TRUE/1: 1; else 0.
  static int IsCheckOutWarningMessageActivated();
  // "BRASK_FENWICK_FORCED_CLASS_NAMES_BULK_LOADING" defined: 1; else 0.
  static int IsCustomizedBulkLoading();
  // "BRASK_FENWICK_IMPROVED_LINK_MANAGEMENT": "NO" 0, "ALWAYS" 2, else 1.
  static short IsImprovedLinkManagementActivated();
  // "BRASK_FENWICK_DISPLAY_REROUTE_PANEL" defined: 1; else 0.
  static short IsReroutePanelActivated();
  // "BRASK_FENWICK_LOAD_DOCUMENTS_IN_RELEASE" (upper-cased) in YES/TRUE/1: 1; else 0.
  static int LoadDocumentsForRevMapping();
  // "LUM_CLEARHASHTABLES_002" non-empty: 1; else 0.
  static int RollBackCleanHTDuringCloseDoc();
  // "LUM_DIRTY_002" defined: 1; else 0.
  static int RollBackCompareTSWithAllChildren();
  // "LUM_DRM_001" non-empty: 1; else 0.
  static int RollBackDRMSupport();
  // "LUM_DIRTY_003" defined: 1; else 0.
  static int RollBackDeleteFileDocDescOnFirstModify();
  // "LUM_UNLOAD_002" in YES/TRUE/1: 1; else 0.
  static int RollBackDirtyStatusForReroute();
  // "LUM_TRL_UPDATE_001" defined: 1; else 0.
  static int RollBackTRLUpdate();
  // "LUM_CHECKIN_001" in YES/TRUE/1: 1; else 0.
  static int RollBackSaveAttributesDuringCI();
  // "LUM_OPEN_004" defined: 1; else 0.
  static int RollBackSkipDisplayOfCriticalError();
  // 1 (old save) unless the PDM client is at least version 5.21, in which case
  // 0 unless "LUM_IMPROVE_SAVE_DURING_CI" (upper-cased) is in NO/FALSE/0.
  static int RollbackImproveSaveDuringCheckIn();
  // "LUM_SAVE_003" defined: 1; else 0.
  static int RollbackLoadDocForMapping();
  // "BRASK_FENWICK_LOCATOR_001" in YES/TRUE/1: 1; else 0.
  static int RollbackNewLocatorDev01();
  // "LUM_REFRESH_001" defined: 1; else 0.
  static short RollbackRedrawNodeVisuForReference();
  // "LUM_DONOTREMOVE_CHILDREN_GR" non-empty: 1; else 0. Read on every call.
  static int RollbackRemoveChildrenFromList();
  // 0 when "LUM_SAVE_002" (stripped, upper-cased) is "NO"; otherwise 1 for PDM
  // clients 5.21 SP4 and later, 5.22 SP2 and later, 5.23 and later; else 0.
  static int SaveInstanceInfoOnRep();
  // "LUM_VORPART_CONTEXTUALLINK" (upper-cased, not stripped) equal to "NO": 1.
  // The value is read once; the comparison is made on every call.
  static int SkipContextualLinkOfVORPart();
  // "LUM_VORPART_DESIGNLINK" (upper-cased, not stripped) equal to "NO": 1.
  static int SkipDesignLinkOfVORPart();
  // "LUM_NORESETDIRTY_001" non-empty: 1; else 0. Read on every call.
  static int SkipResetDirty();
  // "BRASK_FENWICK_SKIP_SAVE_NONLOADED" in YES/TRUE/1, or the name of a
  // readable file: 1 (filePath receives that file name, empty for a keyword);
  // else 0. filePath is always emptied first.
  static int SkipSaveNonLoadedDocs(VORUnicodeString& filePath);
  // "LUM_UNLOAD_001" non-empty: 1; else 0. Read on every call.
  static int SkipUnloadDocDuringPreviewGen();
  // "LUM_UNLOAD_003" in NO/FALSE/0: 0; else 1.
  static int UseVORAfrServices();
  // "BRASK_FENWICK_CGM_WVAB" in NO/FALSE/0: 0; else 1.
  static int getWhiteVectorAsBlackOption();
  // "BRASK_FENWICK_SWITCH_EXPOSEMODE_ON_TO_OFF" in YES/TRUE/1: 1; else 0.
  static int isEnvSwitchFromExposeOnToExposeOff();

  // Behaviours that are always on.
  static int ActivateManageRepresentations();
  static int AllowOpenForEdit();
  static int IsNewLocator();
  static int IsPropagatUCOActive();
  static int IsProxyImplementationActivated();
  static int IsWIPModificationCommandsAvailable();

private:
  VORPdiEnvVariableServices() = default;
};
