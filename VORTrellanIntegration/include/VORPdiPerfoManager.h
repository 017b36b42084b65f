// Performance timers. Measured operations open a scoped timer at their top:
//   VORPdiPerfoInstance timer("Category", "Operation");
// While measurement is off (the PDM side switches it with
// VORPdiPerfoManager::Start and Stop) that costs one flag test. While it is on,
// every (category, name) pair owns one accumulating timer that counts calls
// and sums CPU time, elapsed time and memory growth; DisplayResults prints
// them.
#pragma once

#include "VORExport.h"

#include "VORBaseUnknown.h"
#include "VOREventSubscriber.h"
#include "VORUnicodeString.h"

#include <cstdint>

// One accumulating timer.
class VOR_EXPORT VORPdiPerfo {
public:
  VORPdiPerfo() = default;
  // Releases its clock.
  ~VORPdiPerfo();
  VORPdiPerfo(const VORPdiPerfo&) = delete;
  VORPdiPerfo& operator=(const VORPdiPerfo&) = delete;

  // Nested starts only count; the outermost start and its matching stop read
  // the clock and the memory.
  void StartMeasure();
  // An unmatched stop is only counted.
  void StopMeasure();
  // Back to a new timer's state (the clock is released).
  void ResetMeasure();
  // Closes a running measurement (every open level), then copies out the sums.
  void GetResults(unsigned long& cpuMs, unsigned long& elapsedMs, unsigned long& nbStart,
                  unsigned long& nbStop, long& memoryKo);

  int GetClockHandle() const { return _clock; }
  int GetDepth() const { return _depth; }

  // Memory in use by the process, in kilobytes.
  static std::int64_t MemoryInUseKo();

private:
  // Closes one level of measurement (without counting a stop).
  void CloseLevel();

  std::int32_t _clock = -1;
  std::uint32_t _cpuTime = 0;
  std::uint32_t _elapsedTime = 0;
  std::uint32_t _nbStart = 0;
  std::uint32_t _nbStop = 0;
  std::int32_t _depth = 0;
  std::int32_t _memoryGrowth = 0;
  std::int64_t _memoryAtStart = 0;
  std::int64_t _memoryAtStop = 0;
};

// The registry of timers and the report. Its state is static; the one
// instance made at library load only owns the session callbacks.
class VOR_EXPORT VORPdiPerfoManager : public VOREventSubscriber {
public:
  // A cell of the registry's list of timers.
  struct listItem {
    void* payload;
    listItem* next;
  };

  VORPdiPerfoManager() = default;
  // Runs ResetAll.
  virtual ~VORPdiPerfoManager();

  // Clears the registry, switches measurement on and starts the timer
  // ("TOTAL", "*** Whole Operation ***"). 0, or E_FAIL when that timer cannot
  // be had (measurement stays on).
  static long Start();
  // Stops the "TOTAL" timer and switches measurement off; the timers are kept
  // for the report. 0, or E_FAIL when there was no "TOTAL" timer.
  static long Stop();
  // Destroys every timer and string of the registry.
  static void ResetAll();

  // The timer of (category, name), created on first request; null while
  // measurement is off (and, counted as an error, when it cannot be created).
  static VORPdiPerfo* GetPerfoTimer(const char* category, const char* name) {
    if (!_IsPerfoMeasureEnabled) return nullptr;
    return FindOrCreateTimer(category, name);
  }
  // Callers that build a timer name at run time ask this first.
  static unsigned char IsPerfoMeasureAllowed() { return _IsPerfoMeasureEnabled != 0; }

  // Builds the report into the result text; with traceFlag each line also
  // goes to the channel "VORPdi_Perfo", with fileFlag the report is appended to
  // path (null: "PerfoTrace.txt" in the temporary folder). fullFlag 0 prints
  // call counts only; otherwise times, memory, system information and totals.
  static void DisplayResults(const char* path, unsigned char traceFlag, unsigned char fileFlag,
                             unsigned char fullFlag);

  // The report text of the last DisplayResults.
  static const VORUnicodeString& GetResultText() { return _ResultVORStr; }
  static std::int32_t GetNbGetPerfoTimerErrors() { return _nbGetPerfoTimerErrors; }
  static int GetMaxStringLength() { return _MaxStringLength; }
  // The registry's lists, newest first (payloads: category strings; heads of
  // name lists; heads of timer lists).
  static const listItem* GetCategoryList() { return _CategoryList; }
  static const listItem* GetDescriptionListofList() { return _DescriptionListofList; }
  static const listItem* GetTimerListofList() { return _TimerListofList; }
  // The instance made at library load (null when the library is not loaded).
  static VORPdiPerfoManager* GetInstance() { return _Instance; }
  // Changes at every ResetAll: a scoped timer opened before a reset no longer
  // touches the timer it held, which the reset destroyed.
  static unsigned long GetGeneration() { return _Generation; }

private:
  friend class VORPdiPerfoInstance;
  friend struct VORPdiPerfoManagerAccess;  // the library's load hook
  friend class VORPdiPerfoManagerTestPeer; // tests

  static VORPdiPerfo* FindOrCreateTimer(const char* category, const char* name);

  // Document events of the session, counted while measurement is on.
  void OnInitializeEvent(VORCallbackEvent event, void* publisher, VORNotification* notification,
                         VORSubscriberData data, VORCallback callback);
  void OnRemoveEvent(VORCallbackEvent event, void* publisher, VORNotification* notification,
                     VORSubscriberData data, VORCallback callback);
  // Counts one event of the phase ("Init" or "Remove") in the category
  // "Additional Info on Documents", in total and for the document's file.
  static void CountDocumentEvent(const char* phase, VORBaseUnknown* document);

  static inline unsigned char _IsPerfoMeasureEnabled = 0;
  static inline listItem* _CategoryList = nullptr;
  static inline listItem* _DescriptionListofList = nullptr;
  static inline listItem* _TimerListofList = nullptr;
  static inline std::int32_t _nbGetPerfoTimerErrors = 0;
  static inline int _MaxStringLength = 0;
  static inline VORUnicodeString _ResultVORStr;
  static inline unsigned char _StdOUT = 0;
  static inline int _DisplaySystemInfo = 0;
  static inline unsigned long _TotalCpu = 0;
  static inline unsigned long _TotalEla = 0;
  static inline unsigned long _Generation = 0;
  static inline VORPdiPerfoManager* _Instance = nullptr;
};

// The scoped timer: starts the timer of its pair when built, stops it when
// destroyed. It does not own the timer.
class VOR_EXPORT VORPdiPerfoInstance {
public:
  // An inert scoped timer.
  VORPdiPerfoInstance() = default;
  VORPdiPerfoInstance(const char* category, const char* name)
      : _timer(VORPdiPerfoManager::GetPerfoTimer(category, name)) {
    if (_timer) {
      _generation = VORPdiPerfoManager::_Generation;
      _timer->StartMeasure();
    }
  }
  virtual ~VORPdiPerfoInstance() {
    if (_timer) Close();
  }
  VORPdiPerfoInstance(const VORPdiPerfoInstance&) = delete;
  VORPdiPerfoInstance& operator=(const VORPdiPerfoInstance&) = delete;

private:
  void Close();

  VORPdiPerfo* _timer = nullptr;
  unsigned long _generation = 0;
};
