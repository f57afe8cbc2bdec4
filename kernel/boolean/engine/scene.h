#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/boolean/engine/broad_phase.h"
#include "kernel/boolean/engine/exact.h"
#include "kernel/boolean/engine/operand.h"

namespace csg {

/// Operands are numbered, to index pairs of things.
inline constexpr int kA = 0;
inline constexpr int kB = 1;

/// Both operands as one mesh, A's points and faces first, and in general position. The operands'
/// points and faces are read where they are; B's are numbered after A's.
///
/// Every decision is taken, exactly, on `places`: the points after three small moves. B grows or
/// shrinks by the clearance, which is a little more than rounding to float can hide, so faces that
/// are meant to be flush are treated as flush, also in turned solids. Open rims widen, so a sheet
/// that just spans a solid cuts it. Last, each point moves by a pseudo-random step far below a
/// float's resolution, which breaks all remaining ties, in the same way wherever they are met.
/// Results are made from the unmoved `point`s.
class Scene {
 public:
  /// How often a scene can be set up differently.
  static constexpr int kAttempts = 6;

  /// Later attempts also shift B, by less than 0.001 mm. The operands must outlive the scene.
  Scene(const Operand& a, const Operand& b, bool growB, int attempt);

  const Operand& operand(int which) const { return *m_operands[which]; }
  int operandOf(int face) const { return face < m_firstFace[kB] ? kA : kB; }
  int pointCount() const { return m_firstPoint[2]; }
  int faceCount() const { return m_firstFace[2]; }
  double clearance() const { return m_clearance; }

  const Point3f& point(int index) const {
    return index < m_firstPoint[kB] ? m_operands[kA]->mesh.points[index]
                                    : m_operands[kB]->mesh.points[index - m_firstPoint[kB]];
  }

  Triangle triangle(int face) const {
    if (face < m_firstFace[kB]) return m_operands[kA]->mesh.triangles[face];
    const auto& [p, q, r] = m_operands[kB]->mesh.triangles[face - m_firstFace[kB]];
    const int first = m_firstPoint[kB];
    return {p + first, q + first, r + first};
  }

  /// Where a point is moved to.
  const GridPoint& place(int index) const { return m_places[index]; }

  std::array<GridPoint, 3> cornersOf(int face) const {
    const Triangle corners = triangle(face);
    return {m_places[corners[0]], m_places[corners[1]], m_places[corners[2]]};
  }

  /// The normal at twice the unmoved face's area.
  Vec3d areaNormal(int face) const {
    const auto [p, q, r] = triangle(face);
    const Point3d first(point(p));
    return cross(Point3d(point(q)) - first, Point3d(point(r)) - first);
  }

  /// The faces of operand `first` and those of another one, `second`, that may meet a face of the
  /// other one, with their boxes in grid units.
  NearFaces nearFaces(int first, int second) const;

  /// The boxes of all faces of an operand, in grid units and in the order of the faces.
  std::vector<AABB_Tri> faceBoxes(int which) const { return faceBoxes(which, which); }

  /// How often an operand winds around a point of `face`: 1 inside a solid, 0 outside, and a
  /// fraction for an open mesh. If the face is the operand's own, the value just in front of it.
  double windingNumber(int which, const GridPoint& point, int face) const;

 private:
  /// Dice that `job` throws in their order on one thread while the points are placed, and how
  /// many of them it has thrown.
  struct ThrownBeside {
    const std::atomic<std::size_t>* thrown = nullptr;
    std::function<void()> job;
  };
  void placeOperand(int which, double growth, const Vec3d& shift,
                    const UnsetVector<std::uint64_t>& dice, const ThrownBeside& beside);
  std::vector<AABB_Tri> faceBoxes(int which, int near) const;
  /// The bounds of an operand's places, as a box of floats that holds the boxes of its faces.
  Box3f reach(int which) const;
  int runCount(int which) const;
  /// The face at `index` of the operand's faces in the order of its runs.
  int faceInRuns(int which, int index) const;
  Box3f runBox(int which, int run) const;
  /// The faces of the runs that met a run of the other operand, from the runs' boxes and the pairs
  /// (run of `operands[0]`, run of `operands[1]`) whose boxes meet; takes the second's boxes.
  NearFaces facesOfMetRuns(const std::array<int, 2>& operands,
                           std::array<UnsetVector<Box3f>, 2>& runs,
                           const std::vector<std::pair<int, int>>& pairs) const;
  double rimWinding(int which, const GridPoint& point, int axis) const;

  std::array<const Operand*, 2> m_operands;
  UnsetVector<GridPoint> m_places;
  std::array<int, 3> m_firstPoint{};
  std::array<int, 3> m_firstFace{};
  std::array<Box3d, 2> m_bounds;
  double m_clearance = 0;
  double m_scale = 0;
};

}  // namespace csg
