/*
 * Draws a single status line on stderr, redrawn in place, from task updates or plain counts. Both
 * end in Draw, which remembers the length drawn so that Clear can erase it. Nothing is written
 * when progress is off or stderr is not a terminal.
 */
#include "Progress.h"

#include "Output.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

bool DumbTerminal() {
  const char* term = std::getenv("TERM");
  // An unset TERM is not taken as dumb, so escape sequences are used.
  return term && std::strcmp(term, "dumb") == 0;
}

} // namespace

ProgressLine::ProgressLine(const Options& options)
    : _task([this](const VORProgressTask& task) {
        constexpr int kWidth = 30;
        double fraction = task.Fraction();
        if (fraction < 0) fraction = 0;
        if (fraction > 1) fraction = 1;
        // Rounded to the nearest cell: 0.5 fills 15 of 30. The clamping above keeps the count of
        // dots from going negative.
        int filled = static_cast<int>(fraction * kWidth + 0.5);
        std::string comment = EscapeControl(task.Comment().str());
        // Keeps the end of a long comment: three dots and the last 37 bytes make 40.
        if (comment.size() > 40) comment = "..." + comment.substr(comment.size() - 37);
        std::string line =
            "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] ";
        if (task.Max() > task.Min())
          line += std::to_string(task.Value() - task.Min()) + "/" +
                  std::to_string(task.Max() - task.Min()) + " ";
        Draw(line + comment);
      }),
      _shown(options.progress && ::isatty(STDERR_FILENO) == 1), _escapes(!DumbTerminal()) {}

ProgressLine::~ProgressLine() {
  Clear();
}

void ProgressLine::Count(const char* what, long long count, const char* unit) {
  Draw(std::string(what) + ": " + std::to_string(count) + " " + unit);
}

void ProgressLine::Draw(const std::string& line) {
  if (!_shown) return;
  if (_escapes) {
    std::cerr << "\r" << line << "\033[K" << std::flush;
  } else {
    // Without escape sequences the rest of a longer line is blanked out.
    std::cerr << "\r" << line << std::string(_drawn > line.size() ? _drawn - line.size() : 0, ' ')
              << std::flush;
  }
  _drawn = line.size();
}

void ProgressLine::Clear() {
  // Makes repeated calls harmless, such as the destructor's after an explicit Clear.
  if (!_shown || _drawn == 0) return;
  if (_escapes)
    std::cerr << "\r\033[K" << std::flush;
  else
    std::cerr << "\r" << std::string(_drawn, ' ') << "\r" << std::flush;
  _drawn = 0;
}
