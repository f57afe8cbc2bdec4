#include "kernel/base/marker_state.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

using Matrix = std::array<double, 16>;  // row-major

/// Gauss-Jordan elimination with partial pivoting.
std::optional<Matrix> inverse(Matrix a) {
  Matrix inv{};
  for (int i = 0; i < 4; ++i) inv[i * 5] = 1;
  for (int column = 0; column < 4; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 4; ++row) {
      if (std::abs(a[row * 4 + column]) > std::abs(a[pivot * 4 + column])) pivot = row;
    }
    if (std::abs(a[pivot * 4 + column]) < 1e-300) return std::nullopt;
    for (int k = 0; k < 4; ++k) {
      std::swap(a[column * 4 + k], a[pivot * 4 + k]);
      std::swap(inv[column * 4 + k], inv[pivot * 4 + k]);
    }
    const double scale = 1 / a[column * 4 + column];
    for (int k = 0; k < 4; ++k) {
      a[column * 4 + k] *= scale;
      inv[column * 4 + k] *= scale;
    }
    for (int row = 0; row < 4; ++row) {
      if (row == column) continue;
      const double factor = a[row * 4 + column];
      for (int k = 0; k < 4; ++k) {
        a[row * 4 + k] -= factor * a[column * 4 + k];
        inv[row * 4 + k] -= factor * inv[column * 4 + k];
      }
    }
  }
  return inv;
}

Point3d unproject(const Matrix& inv, double x, double y, double z) {
  const double clip[4] = {x, y, z, 1};
  double out[4] = {};
  for (int row = 0; row < 4; ++row) {
    for (int k = 0; k < 4; ++k) out[row] += inv[row * 4 + k] * clip[k];
  }
  return Point3d(out[0], out[1], out[2]) / out[3];
}

}  // namespace

double viewportWorldWidth(const std::array<double, 16>& modelToClip) {
  const std::optional<Matrix> inv = inverse(modelToClip);
  if (!inv) return -1;
  const double nearWidth = distanceBetween(unproject(*inv, -1, 1, -1), unproject(*inv, 1, 1, -1));
  const double farWidth = distanceBetween(unproject(*inv, -1, 1, 1), unproject(*inv, 1, 1, 1));
  return (nearWidth + farWidth) / 2;
}

void getViewDirections(const std::array<double, 16>& modelToClip, Vec3d& right, Vec3d& up,
                       Vec3d& depth) {
  const auto row = [&](int r) {
    return Vec3d(modelToClip[r * 4], modelToClip[r * 4 + 1], modelToClip[r * 4 + 2]).normalized();
  };
  right = row(0);
  up = row(1);
  depth = row(2);
}

CMarkerDrawingState::CMarkerDrawingState(const Canvas& canvas) {
  const std::array<double, 16> matrix = canvas.modelToClip();
  size = viewportWorldWidth(matrix) / 300;
  getViewDirections(matrix, right, up, depth);
}
