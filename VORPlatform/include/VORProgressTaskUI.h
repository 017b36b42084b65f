// Progress of a long task shown to the user: a range, a current value within
// it and a comment that says what is being done.
#pragma once

#include "VORBaseUnknown.h"
#include "VORExport.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <functional>
#include <utility>
#include <vector>

class VOR_EXPORT VORIProgressTaskUI : public virtual VORBaseUnknown {
public:
  VOR_DECLARE_IID(VORIProgressTaskUI)
  // The current value, within the range (0 to 100 until SetRange is called).
  virtual HRESULT SetProgress(int value) = 0;
  // The range of the values; E_INVALIDARG when max is below min.
  virtual HRESULT SetRange(int min, int max) = 0;
  // What the task is doing now ("Saving bracket.vorpart").
  virtual HRESULT SetComment(const VORUnicodeString& comment) = 0;
};
using VORIProgressTaskUI_var = VORVar<VORIProgressTaskUI>;

// The host's progress object. It keeps its state and every change made to it,
// in order, and tells an observer (the window or terminal that shows it) after
// each change. A value outside the range is kept within it.
class VOR_EXPORT VORProgressTask : public VORIProgressTaskUI {
public:
  // One change made to the progress object.
  struct Step {
    enum Kind { Range, Value, Comment } kind;
    int first = 0;  // Range: min; Value: the value
    int second = 0; // Range: max
    VORUnicodeString comment;
  };
  using Observer = std::function<void(const VORProgressTask&)>;

  VORProgressTask() = default;
  explicit VORProgressTask(Observer observer) : _observer(std::move(observer)) {}
  const char* IsA() const override { return "VORProgressTask"; }

  HRESULT SetProgress(int value) override;
  HRESULT SetRange(int min, int max) override;
  HRESULT SetComment(const VORUnicodeString& comment) override;

  int Min() const { return _min; }
  int Max() const { return _max; }
  int Value() const { return _value; }
  const VORUnicodeString& Comment() const { return _comment; }
  // The value as a fraction of the range, 0 to 1 (1 for an empty range).
  double Fraction() const;
  const std::vector<Step>& Steps() const { return _steps; }

protected:
  VOR_QUERY_OWN(VORBaseUnknown, VORIProgressTaskUI)

private:
  void Changed();

  int _min = 0;
  int _max = 100;
  int _value = 0;
  VORUnicodeString _comment;
  std::vector<Step> _steps;
  Observer _observer;
};
