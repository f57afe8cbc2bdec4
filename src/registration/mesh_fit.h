#pragma once

#include <functional>
#include <optional>
#include <span>

#include "kernel/base/transformation.h"

namespace Mesh {
class CBaseMesh;
}
namespace iTorv {
class NurbsSurf;
}

// Fits onto a mesh, in passes: each pairs places of the moving object with the nearest hit of
// their normals. They give nothing, and move nothing, if too few places find the mesh.

struct MeshFitOptions {
  int sampleBudget = 500;
  /// A hit counts only nearer than this.
  double pairingDistance = 1;
  /// One pass more than this at most.
  int passLimit = 30;
  /// Drops pairs whose normals lie more than 45 degrees apart, in either sense.
  bool normalCheck = false;
  bool pointToPoint = false;
  /// A pass needs this many pairs, and never fewer than six.
  int minPoints = 6;
};

struct MeshFit {
  C3DTransformation motion;
  double rms = 0;
  int pointCount = 0;
};

/// These two leave the moving object where the pass with the lowest rms put it.
std::optional<MeshFit> MeshMeshBestFit(Mesh::CBaseMesh& moving, const Mesh::CBaseMesh& fixed,
                                       const MeshFitOptions& options = {});
std::optional<MeshFit> MeshNurbsBestFit(const Mesh::CBaseMesh& fixed,
                                        std::span<iTorv::NurbsSurf* const> moving,
                                        const MeshFitOptions& options);

/// Fits by the facets of `moving` around the picked points alone, and leaves the mesh as it is.
/// `passDone` gets the whole motion so far.
std::optional<MeshFit> fitMeshAtReferencePoints(
    const Mesh::CBaseMesh& reference, const Mesh::CBaseMesh& moving,
    std::span<const Point3d> referencePoints, double hitDistanceLimit,
    const std::function<void(const MeshFit&)>& passDone = {});
/// The limits that the fit at reference points is run with.
inline constexpr double kHitDistanceLimit = 2.5;
inline constexpr double kVolumeCompareHitDistanceLimit = 10;
