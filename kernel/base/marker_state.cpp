/*
 * Converts between model space, clip space and window pixels for a row-major 4 × 4 matrix. Model
 * points are multiplied by the matrix and divided by w; the way back uses its inverse, with clip z
 * = -1 for the near plane and 1 for the far one. The marker state and the width functions build on
 * these steps, and a matrix without an inverse comes out as -1 or false.
 */
#include "kernel/base/marker_state.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

using Matrix = std::array<double, 16>;  // row-major

/// Gauss-Jordan elimination with partial pivoting.
std::optional<Matrix> inverse(Matrix a) {
  Matrix inv{};
  // Steps of 5 hit the diagonal entries 0, 5, 10 and 15, which makes the identity.
  for (int i = 0; i < 4; ++i) inv[i * 5] = 1;
  for (int column = 0; column < 4; ++column) {
    int pivot = column;
    for (int row = column + 1; row < 4; ++row) {
      // Taking the largest entry left in the column avoids dividing by a small one, which would
      // magnify rounding errors.
      if (std::abs(a[row * 4 + column]) > std::abs(a[pivot * 4 + column])) pivot = row;
    }
    if (std::abs(a[pivot * 4 + column]) < 1e-300) return std::nullopt;
    for (int k = 0; k < 4; ++k) {
      std::swap(a[column * 4 + k], a[pivot * 4 + k]);
      std::swap(inv[column * 4 + k], inv[pivot * 4 + k]);
    }
    // Taken before the loop, which overwrites the pivot itself with 1; `factor` below is copied
    // for the same reason.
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
  // The inverse gives homogeneous coordinates; in a perspective view w differs from 1, and only
  // the division yields the model point.
  return Point3d(out[0], out[1], out[2]) / out[3];
}

}  // namespace

double viewportWorldWidth(const std::array<double, 16>& modelToClip) {
  const std::optional<Matrix> inv = inverse(modelToClip);
  if (!inv) return -1;
  const double nearWidth = distanceBetween(unproject(*inv, -1, 1, -1), unproject(*inv, 1, 1, -1));
  const double farWidth = distanceBetween(unproject(*inv, -1, 1, 1), unproject(*inv, 1, 1, 1));
  // In a parallel view both widths are equal; in perspective, 2 on the near and 6 on the far plane
  // give 4.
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
  // Read once, so that size and directions belong to the same view.
  const std::array<double, 16> matrix = canvas.modelToClip();
  size = viewportWorldWidth(matrix) / 300;
  getViewDirections(matrix, right, up, depth);
}

namespace {

std::array<double, 4> transformed(const Matrix& m, const Point3d& p) {
  std::array<double, 4> out{};
  for (int row = 0; row < 4; ++row) {
    out[row] =
        m[row * 4] * p.x() + m[row * 4 + 1] * p.y() + m[row * 4 + 2] * p.z() + m[row * 4 + 3];
  }
  return out;
}

}  // namespace

bool projectToWindow(const Point3d& point, const ViewPixels& view, int& x, int& y, float& depth) {
  const std::array<double, 4> clip = transformed(view.modelToClip, point);
  // A w of nearly zero has no finite image; the outputs are then left untouched.
  if (std::abs(clip[3]) < 1e-300) return false;
  const double windowX = (clip[0] / clip[3] + 1) / 2 * view.width;
  const double windowY = (clip[1] / clip[3] + 1) / 2 * view.height;
  x = static_cast<int>(windowX);
  // Clip y runs up and window y down. In a view of 800 × 600, clip (0.5, 0.5) gives 600 and 450,
  // hence pixel (600, 150).
  y = view.height - static_cast<int>(windowY);
  depth = static_cast<float>((clip[2] / clip[3] + 1) / 2);
  return true;
}

bool unprojectWindowPoint(int x, int y, const ViewPixels& view, Point3d& nearPoint,
                          Point3d& farPoint) {
  const std::optional<Matrix> inv = inverse(view.modelToClip);
  if (!inv || view.width <= 0 || view.height <= 0) return false;
  const double clipX = 2.0 * x / view.width - 1;
  // Undoes the flip of `projectToWindow`: y = 150 of 600 gives 2 × 450 / 600 - 1 = 0.5.
  const double clipY = 2.0 * (view.height - y) / view.height - 1;
  nearPoint = unproject(*inv, clipX, clipY, -1);
  farPoint = unproject(*inv, clipX, clipY, 1);
  return true;
}

double viewWidthBetween(int x0, int y0, int x1, int y1, const ViewPixels& view) {
  Point3d near0, far0, near1, far1;
  if (!unprojectWindowPoint(x0, y0, view, near0, far0) ||
      !unprojectWindowPoint(x1, y1, view, near1, far1)) {
    return -1;
  }
  return (distanceBetween(near0, near1) + distanceBetween(far0, far1)) / 2;
}
