// The progress line every long command draws on stderr: a bar for an engine
// or save task, a count for a walk. Drawn only on a terminal, unless
// --no-progress; a terminal with TERM=dumb gets no escape sequences.
#pragma once

#include "Options.h"

#include "VORProgressTaskUI.h"

#include <string>

class ProgressLine {
public:
  explicit ProgressLine(const Options& options);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Clears what was drawn.
  ~ProgressLine();

  bool Shown() const { return _shown; }
  // A task whose updates draw a bar with its comment.
  VORIProgressTaskUI* Task() { return &_task; }
  // "walking: N items"
  void Count(const char* what, long long count, const char* unit);
  // Removes the line, so that other output starts at the left margin.
  void Clear();

private:
  void Draw(const std::string& line);

  VORProgressTask _task;
  bool _shown;
  bool _escapes;
  std::size_t _drawn = 0; // characters on the line now
};
