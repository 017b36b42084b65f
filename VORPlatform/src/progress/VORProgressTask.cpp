/*
 * Keeps the value, range and comment of a running task, logs each change as a step and then calls
 * the observer, if one is set.
 */
#include "VORProgressTaskUI.h"

#include <algorithm>

HRESULT VORProgressTask::SetProgress(int value) {
  _value = std::clamp(value, _min, _max);
  _steps.push_back({Step::Value, _value, 0, {}});
  Changed();
  return S_OK;
}

HRESULT VORProgressTask::SetRange(int min, int max) {
  if (max < min) return E_INVALIDARG;
  _min = min;
  _max = max;
  _value = std::clamp(_value, _min, _max);
  _steps.push_back({Step::Range, min, max, {}});
  Changed();
  return S_OK;
}

HRESULT VORProgressTask::SetComment(const VORUnicodeString& comment) {
  _comment = comment;
  _steps.push_back({Step::Comment, 0, 0, comment});
  Changed();
  return S_OK;
}

double VORProgressTask::Fraction() const {
  // An empty range counts as done, which also avoids dividing by zero.
  if (_max == _min) return 1.0;
  return static_cast<double>(_value - _min) / (_max - _min);
}

void VORProgressTask::Changed() {
  if (_observer) _observer(*this);
}
