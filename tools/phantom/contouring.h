#pragma once

#include <vtkSmartPointer.h>

#include <functional>

#include "tools/phantom/shaping.h"

class vtkImageData;

// The phantom's surfaces as they are drawn from a sampled field.
namespace phantom {

struct Surface {
  std::vector<Vec3> points;
  std::vector<std::array<int, 3>> triangles;
};

/// A field of floats with a sample every `cell` from `low` to beyond `high`.
vtkSmartPointer<vtkImageData> makeField(const Vec3& low, const Vec3& high, double cell);

/// The zero level of `field`, cut to where `keep` is positive, and of that the largest piece. The
/// field is positive inside, so that the triangles face outward. `cell` is the field's spacing.
Surface largestContourPiece(vtkImageData& field, const std::function<double(const Vec3&)>& keep,
                            double cell);

/// Signed distance to a surface, negative inside.
using SurfaceDistance = std::function<double(const Vec3&)>;

/// Evens out the contour's slivers, keeping the points on the true surface; the points of its
/// rims are only drawn onto it.
void relax(Surface& surface, double cell, const SurfaceDistance& distance);

/// The triangles moved by `pose`, without the points that none of them uses.
Scan toScan(const Surface& surface, const Pose& pose);

}  // namespace phantom
