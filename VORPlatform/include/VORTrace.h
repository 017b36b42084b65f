// The host's trace facility: named channels that write diagnostic lines.
//
// A channel is switched on by the environment variable VOR_TRACE, read when
// the channel is built: a comma-separated list of channel names, or "all".
// Lines of a channel that is on go to stderr as "channel: text". A test can
// capture every line of every channel, whatever the switch, with
// SetCaptureSink. Traces never change behaviour.
#pragma once

#include "VORExport.h"

#include "VORUnicodeString.h"

#include <functional>
#include <string>

class VOR_EXPORT VORTrace {
public:
  // name and description are copied. mode and output are kept as given (the
  // only output this host knows is "STDERR"); bufferSize bounds the text that
  // TraPut keeps before its line is written.
  VORTrace(const char* name, const char* description, int mode = 0, const char* output = "STDERR",
           int bufferSize = 1024);
  // A line left open by TraPut is written first.
  ~VORTrace();
  VORTrace(const VORTrace&) = delete;
  VORTrace& operator=(const VORTrace&) = delete;

  // Writes text and ends the line (with what TraPut left open before it).
  void TraPutLN(int level, const char* text);
  void TraPutLN(int level, const VORUnicodeString& text) { TraPutLN(level, text.c_str()); }
  void TraPutLN(int level, const std::string& text) { TraPutLN(level, text.c_str()); }
  // Writes text without ending the line.
  void TraPut(int level, const char* text);
  void TraPut(int level, const VORUnicodeString& text) { TraPut(level, text.c_str()); }
  void TraPut(int level, const std::string& text) { TraPut(level, text.c_str()); }

  const char* GetName() const { return _name.c_str(); }
  const char* GetDescription() const { return _description.c_str(); }
  int GetMode() const { return _mode; }
  const char* GetOutput() const { return _output.c_str(); }
  int GetBufferSize() const { return _bufferSize; }
  // True when VOR_TRACE switched the channel on when it was built.
  bool IsActive() const { return _active; }
  // True when a line written now goes somewhere (the channel is on, or lines
  // are captured): callers skip building long diagnostic texts otherwise.
  bool IsWriting() const;

  // Every completed line of every channel, as "channel: text", whatever the
  // switch; an empty function stops capturing. Reset at platform unload.
  using Sink = std::function<void(const std::string& line)>;
  static void SetCaptureSink(Sink sink);
  // Convenience: appends each captured line and "\n" to *lines (null stops).
  static void SetCaptureSink(std::string* lines);

  // True when the current value of VOR_TRACE names channel (or is "all").
  static bool IsSwitchedOn(const char* channel);

private:
  void Emit(const std::string& text);

  std::string _name;
  std::string _description;
  int _mode;
  std::string _output;
  int _bufferSize;
  bool _active;
  std::string _pending;
};
