#include <cmath>

#include "kit/kit.h"

Matrix4x4 MatrixIdentity() {
  return MatrixScale(1.0f, 1.0f, 1.0f);
}

Matrix4x4 MatrixScale(float sx, float sy, float sz) {
  Matrix4x4 result{};
  result.m[0][0] = sx;
  result.m[1][1] = sy;
  result.m[2][2] = sz;
  result.m[3][3] = 1.0f;
  return result;
}

Matrix4x4 MatrixTranslate(float tx, float ty, float tz) {
  Matrix4x4 result = MatrixIdentity();
  result.m[3][0] = tx;
  result.m[3][1] = ty;
  result.m[3][2] = tz;
  return result;
}

Matrix4x4 MatrixRotateZ(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix4x4 result = MatrixIdentity();
  result.m[0][0] = c;
  result.m[0][1] = s;
  result.m[1][0] = -s;
  result.m[1][1] = c;
  return result;
}

// Row vectors: p x (A x B) = (p x A) x B, so A acts first.
Matrix4x4 MatrixMultiply(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 result{};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a.m[row][k] * b.m[k][col];
      }
      result.m[row][col] = sum;
    }
  }
  return result;
}
