#include "anatomy/nerves/jaw_shell.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "anatomy/nerves/grey_sampler.h"

namespace {

// The cortex is thicker than this; a trabecula or a canal's lining, brighter than the marrow, is
// thinner or darker than it.
constexpr double kCortexThickness = 0.6;
// The cortex's grey is the brightest that a quarter of the directions reach: from the soft tissue
// beside the jaw half of them reach none, and a few from inside it reach a tooth. Its level lies
// three quarters of the way up to it from the point's grey, above the trabeculae and the lining.
constexpr double kCortexQuantile = 0.75;
constexpr double kCortexShare = 0.75;
// From soft tissue beside the jaw or out of a foramen about half the directions meet the jaw; from
// inside it a few may run along a canal to a foramen or between the roots of teeth.
constexpr int kClosedDirections = 18;

std::vector<Vec3d> neighbourDirections() {
  std::vector<Vec3d> directions;
  for (int k = -1; k <= 1; ++k) {
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        if (i != 0 || j != 0 || k != 0) directions.push_back(Vec3d(i, j, k).normalized());
      }
    }
  }
  return directions;
}

}  // namespace

int directionsMeetingTheCortex(vtkImageData& image, const Point3d& point) {
  vtkDataArray* scalars = image.GetPointData()->GetScalars();
  if (!scalars || scalars->GetDataType() != VTK_SHORT) return 0;
  const ImageGrey grey(image);
  const std::optional<short> own = grey.nearest(point);
  if (!own) return 0;
  const double step = grey.finestSpacing() / 2;
  const std::vector<Vec3d> directions = neighbourDirections();
  std::vector<std::vector<short>> rays;
  std::vector<short> brightest;
  for (const Vec3d& direction : directions) {
    std::vector<short>& ray = rays.emplace_back();
    for (double s = step; s <= kShellReach; s += step) {
      const std::optional<short> value = grey.nearest(point + s * direction);
      if (!value) break;
      ray.push_back(*value);
    }
    brightest.push_back(ray.empty() ? *own : *std::ranges::max_element(ray));
  }
  std::vector<short> sorted = brightest;
  std::ranges::sort(sorted);
  const double cortex =
      sorted[static_cast<std::size_t>(kCortexQuantile * static_cast<double>(sorted.size() - 1))];
  const double level = *own + kCortexShare * (cortex - *own);
  const int thick = static_cast<int>(std::ceil(kCortexThickness / step));
  int meeting = 0;
  for (const std::vector<short>& ray : rays) {
    int run = 0;
    for (const short value : ray) {
      run = value >= level ? run + 1 : 0;
      if (run >= thick) {
        ++meeting;
        break;
      }
    }
  }
  return meeting;
}

bool liesInsideTheJawsShell(vtkImageData& image, const Point3d& point) {
  return directionsMeetingTheCortex(image, point) >= kClosedDirections;
}
