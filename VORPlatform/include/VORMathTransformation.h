// A 3D placement: a 3x3 rotation (row by row) and a translation, twelve
// coefficients in the order r11 r12 r13 r21 r22 r23 r31 r32 r33 tx ty tz.
#pragma once

#include "VORExport.h"

#include <array>

class VOR_EXPORT VORMathTransformation {
public:
  VORMathTransformation(); // identity
  explicit VORMathTransformation(const std::array<double, 12>& coefficients) : _c(coefficients) {}

  // The twelve coefficients, in the order above.
  void GetCoef(double coefficients[12]) const;
  const std::array<double, 12>& Coefficients() const { return _c; }
  void SetCoef(const double coefficients[12]);
  bool IsIdentity() const;

  // this * other: other's placement expressed in this one's frame
  // (a point p goes to this(other(p))).
  VORMathTransformation operator*(const VORMathTransformation& other) const;
  bool operator==(const VORMathTransformation& other) const { return _c == other._c; }

private:
  std::array<double, 12> _c;
};
