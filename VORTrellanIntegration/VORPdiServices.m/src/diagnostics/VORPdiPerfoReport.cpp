// The performance report: one row per timer, grouped by category, then totals.
#include "VORPdiPerfoManager.h"

#include "VORPdiTraces.h"
#include "VORSystemInfo.h"
#include "VORSystemServices.h"
#include "VORTiming.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The first three texts must match those under which VORPdiPerfoManager.cpp and
// VORPdiPerfoDocCounters.cpp register their timers, because the report finds them by comparing
// strings.
constexpr const char* kTotalCategory = "TOTAL";
constexpr const char* kTotalName = "*** Whole Operation ***";
constexpr const char* kDocumentCategory = "Additional Info on Documents";
constexpr const char* kTrlCategory = "ITrlCADInterface";

using listItem = VORPdiPerfoManager::listItem;

// A: full report with both totals, B: full report with a zero total,
// C: call counts only.
enum class Variant { A, B, C };

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // pass that writes.
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (size > 0) {
    // One character more than the text, for the null that vsnprintf writes; the second resize
    // takes it off again. "|%8lu|" with 42 measures 10, is written into 11 and ends as 10. An
    // error or an empty result gives an empty string.
    text.resize(static_cast<size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(size));
  }
  va_end(args);
  return text;
}

// Borrows both pointers from the registry, so a row is good only until ResetAll.
struct Row {
  const char* name;
  VORPdiPerfo* timer;
};

// The timers of one category with their names, in registry order.
std::vector<Row> RowsOf(listItem* names, listItem* timers) {
  std::vector<Row> rows;
  // A name and its timer share a position, so the lists are walked in step, and a pair with either
  // half missing is left out.
  for (; names && timers; names = names->next, timers = timers->next)
    if (names->payload && timers->payload)
      rows.push_back(Row{static_cast<const char*>(names->payload),
                         static_cast<VORPdiPerfo*>(timers->payload)});
  return rows;
}

// Width of a timer name in the name column.
int DisplayLength(const char* name) {
  VORUnicodeString text(name);
  int length = text.GetLengthInChar();
  int bar = text.Search("|");
  if (bar < 0) return length;
  int p = VORUnicodeString(text.SubString(0, bar)).GetLengthInChar();
  // Must leave room for what DisplayName produces: it drops the first part and adds six spaces and
  // the brackets. "Init|a.doc|Init" has 15 characters, 4 of them before the bar, so 15 - 4 + 8 =
  // 19, and "      a.doc [Init]" needs 18.
  return length - p + 8;
}

// A name column entry padded with spaces to width characters (not bytes: a
// name in another script takes more bytes than columns).
std::string Padded(const std::string& text, int width) {
  int length = VORUnicodeString(text.c_str()).GetLengthInChar();
  // A text that is too long is returned whole, so it pushes the columns to the right rather than
  // losing its end. The test also keeps a negative difference out of the cast to size_t.
  return length >= width ? text : text + std::string(static_cast<size_t>(width - length), ' ');
}

// "op|file|phase" shows as six spaces, "file [phase]".
std::string DisplayName(const char* name) {
  std::string text(name);
  size_t bar = text.find('|');
  if (bar == std::string::npos) return text;
  text = "      " + text.substr(bar + 1);
  size_t second = text.find('|');
  // With a single bar there is no phase to put in brackets, and the rest is only indented.
  if (second != std::string::npos)
    text = text.substr(0, second) + " [" + text.substr(second + 1) + "]";
  return text;
}

// Writes the report row by row into the caller's string and, when tracing is on, sends the lines
// to the trace channel as well. It keeps a reference to that string, which must outlive it. The
// numeric value of a Variant picks the entry in each ends table, so the order A, B, C must match
// the tables, and their column widths must match the formats in TimerRow.
class Report {
public:
  Report(VORUnicodeString& text, bool trace, int width, unsigned long totalCpu,
         unsigned long totalEla)
      : _text(text), _trace(trace), _width(width), _totalCpu(totalCpu), _totalEla(totalEla) {}

  // Appends text and "\n"; the trace gets traceText (the same by default).
  void Line(const std::string& text) { Line(text, text); }
  void Line(const std::string& text, const std::string& traceText) {
    _text.Append(text).Append("\n");
    Trace(traceText);
  }
  // Goes to the text only. Where the trace needs the same content with other spacing, the caller
  // adds its own call to Trace.
  void Append(const std::string& text) { _text.Append(text); }
  void Trace(const std::string& text) {
    if (_trace)
      if (VORTrace* channel = GetTracePdiPerfo()) channel->TraPutLN(4, text.c_str());
  }

  void Separator(Variant v) {
    static const char* const ends[] = {"-+--------+--------+------+--------+------+--------+",
                                       "-+--------+--------+--------+--------+", "-+--------+"};
    // The dash that begins each ending stands under the space of "| " in the other rows. With
    // width 10 both kinds of row have 12 characters before the first column border.
    Line("+" + std::string(static_cast<size_t>(_width), '-') + ends[static_cast<int>(v)]);
  }

  void Header(Variant v) {
    static const char* const ends[] = {"|nbCalls | CPU ms | CPU %| ELA ms | ELA %| MEM Ko |",
                                       "|nbCalls | CPU ms | ELA ms | MEM Ko |", "|nbCalls |"};
    Line("| " + std::string(static_cast<size_t>(_width), ' ') + ends[static_cast<int>(v)]);
  }

  void TextRow(Variant v, const std::string& text) {
    static const char* const ends[] = {"|        |        |      |        |      |        |",
                                       "|        |        |        |        |", "|        |"};
    Line("| " + Padded(text, _width) + ends[static_cast<int>(v)]);
  }

  void TimerRow(Variant v, const Row& row) {
    unsigned long cpu = 0, ela = 0, starts = 0, stops = 0;
    long memory = 0;
    // GetResults closes the levels still open, so reporting a running timer ends its measurement.
    // A later StopMeasure then only raises its stop count.
    row.timer->GetResults(cpu, ela, starts, stops, memory);
    std::string name = DisplayName(row.name);
    std::string lead = "| " + Padded(name, _width);
    switch (v) {
    case Variant::A: {
      // Variant A is chosen only when both totals are nonzero, so neither division meets a zero. A
      // timer with 250 ms of a 1000 ms total shows 25.0%.
      float cpuPercent = static_cast<float>(cpu) * 100.0f / static_cast<float>(_totalCpu);
      float elaPercent = static_cast<float>(ela) * 100.0f / static_cast<float>(_totalEla);
      // The memory column carries a sign because it is a growth and can be negative.
      Line(lead + Format("|%8lu|%8lu|%5.1f%c|%8lu|%5.1f%c|%+8ld|", starts, cpu,
                         static_cast<double>(cpuPercent), '%', ela,
                         static_cast<double>(elaPercent), '%', memory));
      break;
    }
    case Variant::B: {
      Line(lead + Format("|%8lu|%8lu|%8lu|%+8ld|", starts, cpu, ela, memory));
      break;
    }
    case Variant::C: {
      Line(lead + Format("|%8lu|", starts));
      break;
    }
    }
  }

  // The category title and its timers in ascending name order.
  void Category(Variant v, const char* category, listItem* names, listItem* timers) {
    TextRow(v, std::string(category) + " :");
    std::vector<Row> rows = RowsOf(names, timers);
    // New timers are pushed at the front of their list, so registry order is newest first. The
    // full stored names are compared byte by byte, which puts "Init" first, then the "Init|" rows
    // by file, then the "Remove" rows.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Row& row : rows)
      TimerRow(v, row);
    Separator(v);
  }

private:
  VORUnicodeString& _text;
  bool _trace;
  int _width;
  unsigned long _totalCpu;
  unsigned long _totalEla;
};

// Each block is written only when its query succeeds, so a failed query costs its own lines and
// the report goes on.
void SystemInformation(Report& report) {
  std::tm now{};
  VORGetLocalTime(now);
  char time[64] = {};
  char date[128] = {};
  std::strftime(time, sizeof(time), "%H:%M:%S", &now);
  std::strftime(date, sizeof(date), "%d/%B/%Y", &now);
  report.Append(std::string("Time: ") + time + "\nDate: " + date + "\n\n");
  report.Trace(std::string("Time : ") + time);
  report.Trace(std::string("Date : ") + date);
  report.Trace("");
  report.Line("[Environment]");

  VORLevelInfo level;
  if (SUCCEEDED(VORGetBRASKLevelInfo(level))) {
    report.Line("BRASK Version     : V" + std::to_string(level.version) + "R" +
                std::to_string(level.release));
    // Ends the array by force before it is read as a string, so that reading stops inside it even
    // if it was filled to the last byte. The fields below get the same treatment.
    level.buildLevel[sizeof(level.buildLevel) - 1] = '\0';
    report.Line(std::string("BRASK Build Level : ") + level.buildLevel);
  }
  VORSystemInfoData system;
  if (SUCCEEDED(VORGetSystemInfo(system))) {
    system.hostName[sizeof(system.hostName) - 1] = '\0';
    system.osName[sizeof(system.osName) - 1] = '\0';
    system.osVersion[sizeof(system.osVersion) - 1] = '\0';
    report.Line(std::string("Host Name  : ") + system.hostName);
    report.Line(std::string("OS Name    : ") + system.osName);
    report.Line(std::string("OS Version : ") + system.osVersion);
  }
  char login[128] = {};
  if (SUCCEEDED(VORGetLoginName(login, sizeof(login)))) {
    login[sizeof(login) - 1] = '\0';
    report.Append(std::string("User Name  : ") + login + "\n\n");
    report.Trace(std::string("User Name  : ") + login);
    report.Trace("");
  }
}

// The (names, timers) lists of a category, or false when it does not exist.
bool FindCategory(const listItem* categories, const listItem* names, const listItem* timers,
                  const char* category, listItem*& categoryNames, listItem*& categoryTimers) {
  // The three lists are stepped together because equal positions belong together. When nothing
  // matches, the two output pointers keep their old values.
  for (; categories && names && timers;
       categories = categories->next, names = names->next, timers = timers->next) {
    if (categories->payload &&
        std::strcmp(static_cast<const char*>(categories->payload), category) == 0) {
      categoryNames = static_cast<listItem*>(names->payload);
      categoryTimers = static_cast<listItem*>(timers->payload);
      return true;
    }
  }
  return false;
}

} // namespace

// Builds the report in _ResultVORStr, where it stays after the call. traceFlag sends it to the
// trace too, fullFlag chooses between the full report and call counts only, and fileFlag adds it
// to a file, at path or in the temporary folder when path is null.
void VORPdiPerfoManager::DisplayResults(const char* path, unsigned char traceFlag,
                                        unsigned char fileFlag, unsigned char fullFlag) {
  _StdOUT = traceFlag;
  _DisplaySystemInfo = fullFlag ? 1 : 0;
  _ResultVORStr.Clear();

  // Totals, from the whole-operation timer when there is one.
  listItem* names = nullptr;
  listItem* timers = nullptr;
  if (FindCategory(_CategoryList, _DescriptionListofList, _TimerListofList, kTotalCategory, names,
                   timers)) {
    for (const Row& row : RowsOf(names, timers)) {
      if (std::strcmp(row.name, kTotalName) != 0) continue;
      unsigned long starts = 0, stops = 0;
      long memory = 0;
      // Ends the whole-operation timer if it is still running, so a report taken before Stop fixes
      // the totals at this moment.
      row.timer->GetResults(_TotalCpu, _TotalEla, starts, stops, memory);
      break;
    }
  }

  // Width of the name column.
  int width = _MaxStringLength;
  for (const listItem* n = _DescriptionListofList; n; n = n->next)
    for (const listItem* name = static_cast<const listItem*>(n->payload); name; name = name->next)
      if (name->payload)
        width = std::max(width, DisplayLength(static_cast<const char*>(name->payload)));
  // Kept for the next report, so the column can widen from one report to the next but narrows only
  // after ResetAll has set it to 0.
  _MaxStringLength = width;

  Report report(_ResultVORStr, _StdOUT != 0, width, _TotalCpu, _TotalEla);
  report.Line("RESULTS OF PERFORMANCE MEASURES :");

  bool full = _DisplaySystemInfo != 0;
  // Percentages need two nonzero divisors. A short run with 0 ms of CPU and 3 ms elapsed therefore
  // gets variant B, which has no percentage columns.
  Variant variant = !full                                ? Variant::C
                    : (_TotalCpu != 0 && _TotalEla != 0) ? Variant::A
                                                         : Variant::B;
  if (full) SystemInformation(report);

  report.Separator(variant);
  report.Header(variant);
  report.Separator(variant);
  // Categories come out in list order, the newest first; only the rows within a category are
  // sorted.
  const listItem* category = _CategoryList;
  const listItem* categoryNames = _DescriptionListofList;
  const listItem* categoryTimers = _TimerListofList;
  for (; category && categoryNames && categoryTimers; category = category->next,
                                                      categoryNames = categoryNames->next,
                                                      categoryTimers = categoryTimers->next) {
    const char* name = static_cast<const char*>(category->payload);
    // The document counters get a table of their own below, with call counts only.
    if (!name || std::strcmp(name, kDocumentCategory) == 0) continue;
    report.Category(variant, name, static_cast<listItem*>(categoryNames->payload),
                    static_cast<listItem*>(categoryTimers->payload));
  }
  report.Append("\n");

  if (FindCategory(_CategoryList, _DescriptionListofList, _TimerListofList, kDocumentCategory,
                   names, timers)) {
    report.Separator(Variant::C);
    report.Header(Variant::C);
    report.Separator(Variant::C);
    report.Category(Variant::C, kDocumentCategory, names, timers);
  }
  report.Append("\n");

  if (full) {
    std::string errors =
        Format("Errors in GetPerfoTimer: %8ld", static_cast<long>(_nbGetPerfoTimerErrors));
    report.Append(errors + "\n\n");
    report.Trace(errors);
    // Both ratios below divide by the elapsed total, so they are left out when it is 0.
    if (_TotalEla != 0) {
      double cpuRatio = static_cast<double>(_TotalCpu) * 100.0 / static_cast<double>(_TotalEla);
      std::string line =
          "TOTAL KORVA CPU / TOTAL ELAPSED TIME :" + Format("%5.1f%c", cpuRatio, '%');
      report.Line(line);
      std::uint32_t trlElapsed = 0;
      if (FindCategory(_CategoryList, _DescriptionListofList, _TimerListofList, kTrlCategory, names,
                       timers)) {
        for (const Row& row : RowsOf(names, timers)) {
          unsigned long cpu = 0, ela = 0, starts = 0, stops = 0;
          long memory = 0;
          row.timer->GetResults(cpu, ela, starts, stops, memory);
          // Adds up in 32 bits, wrapping like the timers' own counters. Timers that ran inside one
          // another are counted more than once. If the category is missing the sum stays 0 and the
          // line shows 0.0%; 300 ms of 1200 ms shows 25.0%.
          trlElapsed += static_cast<std::uint32_t>(ela);
        }
      }
      double trlRatio = static_cast<double>(trlElapsed) * 100.0 / static_cast<double>(_TotalEla);
      line = "TRL ELAPSED TIME / TOTAL ELAPSED TIME :" + Format("%5.1f%c", trlRatio, '%');
      report.Line(line);
      report.Append("\n\n");
    }
  }

  if (!fileFlag) return;
  // File problems are traced through this channel even when traceFlag is 0, since that flag
  // governs only the report's own lines.
  VORTrace* channel = GetTracePdiPerfo();
  std::string file;
  if (path) {
    file = path;
  } else {
    // The temporary folder is given without its trailing separator.
    file = VORGetTempDirectory().str();
    // Either kind of separator at the end is accepted, so none is doubled: "/tmp" and "/tmp/" both
    // give "/tmp/PerfoTrace.txt". An empty folder name leaves the bare file name, which is
    // relative to the current directory.
    if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
    file += "PerfoTrace.txt";
    if (channel) channel->TraPutLN(4, "Write to Default Path: " + file);
  }
  // Append mode keeps the reports already in the file and puts this one after them.
  std::FILE* out = std::fopen(file.c_str(), "a");
  if (!out) {
    if (channel) channel->TraPutLN(4, "ERROR: Unable to open file");
    return;
  }
  const std::string& text = _ResultVORStr.str();
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
    if (channel) channel->TraPutLN(4, "ERROR: Unable to write file");
  // fclose writes out what is still buffered, so a full disk may show up only here, after fwrite
  // has reported success.
  if (std::fclose(out) != 0)
    if (channel) channel->TraPutLN(4, "ERROR: Unable to close file");
}
