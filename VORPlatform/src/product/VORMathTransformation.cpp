#include "VORMathTransformation.h"

VORMathTransformation::VORMathTransformation() : _c{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0} {}

void VORMathTransformation::GetCoef(double coefficients[12]) const {
  for (int i = 0; i < 12; ++i)
    coefficients[i] = _c[i];
}

void VORMathTransformation::SetCoef(const double coefficients[12]) {
  for (int i = 0; i < 12; ++i)
    _c[i] = coefficients[i];
}

bool VORMathTransformation::IsIdentity() const {
  return *this == VORMathTransformation();
}

VORMathTransformation VORMathTransformation::operator*(const VORMathTransformation& o) const {
  std::array<double, 12> r{};
  // Rotation: R = A * B.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += _c[i * 3 + k] * o._c[k * 3 + j];
      r[i * 3 + j] = sum;
    }
  // Translation: t = A * tb + ta.
  for (int i = 0; i < 3; ++i) {
    double sum = _c[9 + i];
    for (int k = 0; k < 3; ++k)
      sum += _c[i * 3 + k] * o._c[9 + k];
    r[9 + i] = sum;
  }
  return VORMathTransformation(r);
}
