#pragma once

#include <span>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// What a patch of a closed mesh holds before its vertices are drawn in: the volume of each part
/// that it touches and, behind each vertex that moves, the thickness of the wall. Drawing the
/// vertices of a thin part in can uncross its facets by flattening it: closed, and gone.
class PatchBulk {
 public:
  /// A wall keeps this thickness, or what it had where that was less, for a print to hold it.
  static constexpr double kThinnestWall = 0.25;

  PatchBulk(const CFlatMesh& mesh, std::span<const int> patch, std::span<const int> moving);

  /// Whether the mesh, the same but for the moving vertices, still has each touched part's volume
  /// and each wall's thickness.
  bool keptIn(const CFlatMesh& mesh) const;

 private:
  std::vector<double> thicknesses(const CFlatMesh& mesh) const;
  std::vector<double> volumes(const CFlatMesh& mesh) const;

  std::vector<int> m_moving;
  std::vector<Vec3d> m_inwards;
  std::vector<int> m_nearby;
  std::vector<std::vector<int>> m_parts;
  Point3d m_origin;
  std::vector<double> m_thickness;
  std::vector<double> m_volume;
};

/// The volume that the polygons enclose, summed about `origin`, which near them keeps the sum
/// exact far from the mesh's origin.
double volumeAbout(const CFlatMesh& mesh, std::span<const int> polygons, const Point3d& origin);

/// Whether `after`, `before` with the patch taken out and its hole closed anew, holds less than
/// `before` by more than a fold's sheets enclose over the patch's area: about a thin part's fold
/// the patch spans both its sides, and the filling cuts the part through.
bool closingTakesBulk(const CFlatMesh& before, const CFlatMesh& after, std::span<const int> patch);
