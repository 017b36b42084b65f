#include "VORTrace.h"

#include "VORLoadHooks.h"
#include "VORSystemServices.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace {

VORTrace::Sink& CaptureSink() {
  static VORTrace::Sink sink;
  return sink;
}

void UnloadTraces() {
  CaptureSink() = nullptr;
}
VORPlatformHook hook(20, "traces", nullptr, &UnloadTraces);

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

} // namespace

bool VORTrace::IsSwitchedOn(const char* channel) {
  const char* value = VORGetEnv("VOR_TRACE");
  if (!value || !channel) return false;
  std::string_view rest(value);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    if (item == "all" || item == channel) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

VORTrace::VORTrace(const char* name, const char* description, int mode, const char* output,
                   int bufferSize)
    : _name(name ? name : ""), _description(description ? description : ""), _mode(mode),
      _output(output ? output : ""), _bufferSize(bufferSize > 0 ? bufferSize : 1024),
      _active(IsSwitchedOn(_name.c_str())) {}

VORTrace::~VORTrace() {
  if (!_pending.empty()) Emit(std::exchange(_pending, std::string()));
}

bool VORTrace::IsWriting() const {
  return _active || static_cast<bool>(CaptureSink());
}

void VORTrace::Emit(const std::string& text) {
  const Sink& sink = CaptureSink();
  if (!_active && !sink) return;
  std::string line = _name + ": " + text;
  if (_active) std::fprintf(stderr, "%s\n", line.c_str());
  if (sink) sink(line);
}

void VORTrace::TraPutLN(int, const char* text) {
  std::string line = std::exchange(_pending, std::string());
  if (text) line += text;
  Emit(line);
}

void VORTrace::TraPut(int, const char* text) {
  if (!text) return;
  _pending += text;
  // A line that never ends is written once it fills the buffer.
  if (static_cast<int>(_pending.size()) >= _bufferSize)
    Emit(std::exchange(_pending, std::string()));
}

void VORTrace::SetCaptureSink(Sink sink) {
  CaptureSink() = std::move(sink);
}

void VORTrace::SetCaptureSink(std::string* lines) {
  if (!lines) {
    CaptureSink() = nullptr;
    return;
  }
  CaptureSink() = [lines](const std::string& line) {
    lines->append(line);
    lines->push_back('\n');
  };
}
