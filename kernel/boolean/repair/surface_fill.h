#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"
#include "kernel/mesh/search/polygon_tree.h"

class CFlatMesh;

/// How far a patch closed anew is drawn onto the surface that it replaces. Spanned from its rim
/// alone, a filling cuts across the curve and the edges of what it replaces, by up to 0.8 mm on a
/// template.
inline constexpr double kFillTolerance = 0.0025;
/// How far off the surface it replaces a filling is told apart.
inline constexpr double kJudgedOff = 0.1;
/// How many vertices a filling of a patch of `polygons` may add to follow the surface it replaces
/// (`followReplacedSurface`'s budget): four a polygon, and a thousand and twenty-four at most.
inline int fillGrowthFor(std::size_t polygons) {
  return static_cast<int>(std::min<std::size_t>(1024, 4 * polygons));
}

/// The triangles of a patch as they lay before it was taken out of a mesh: the surface that a
/// filling of its hole stands for. A filling spans the hole from its rim and, left so, cuts across
/// the curve and the edges of what it replaces.
class ReplacedSurface {
 public:
  /// Of the polygons `patch` of the mesh, its faults and all: about a fault, rounding's crossing
  /// or a fold, the surface lies near either sheet.
  ReplacedSurface(const CFlatMesh& mesh, std::span<const int> patch);

  /// The point of the surface within `reach` nearest to `at` on a triangle that faces the way of
  /// `facing`, where there is one: the other side of a thin wall is not.
  std::optional<Point3d> nearestFacing(const Point3d& at, const Vec3d& facing, double reach) const;

  /// How far `at` lies from the surface, or `within` where farther.
  double distanceTo(const Point3d& at, double within) const;

  /// The median length of the sides of its triangles.
  double typicalSide() const { return m_typicalSide; }

  /// How far the polygons lie at most from the surface, measured at points over them, or `within`
  /// where farther.
  double farthestOff(const CFlatMesh& mesh, std::span<const int> polygons, double within) const;

  /// Where the polygons lie off the surface farther than `bound` allows, by the points over them,
  /// each within what `bound` gives for the point of the surface nearest to it, of those it is
  /// given in one call: the one of those where they lie farthest, and how far. Farther than
  /// `within` counts as `within`.
  std::optional<std::pair<Point3d, double>> farthestBeyond(
      const CFlatMesh& mesh, std::span<const int> polygons, double within,
      const std::function<std::vector<double>(std::span<const Point3d>)>& bound) const;

  /// Whether each vertex that moved from where it was lies within `drift` of the surface; one that
  /// moved no farther does so.
  bool holds(const CFlatMesh& mesh, std::span<const std::pair<int, Point3f>> was,
             double drift) const;

 private:
  std::vector<std::array<Point3d, 3>> m_triangles;
  std::optional<Mesh::PolygonTree> m_tree;
  double m_typicalSide = 0;
};

/// Splits the inner sides of the triangles `filled` of the mesh, the filling of a hole, down to the
/// sides of the surface that the filling replaces, draws the new vertices onto the nearest points
/// of that surface, and splits more where the filling still lies farther than `tolerance`
/// from it, with at most `budget` vertices more. A vertex stays where it was where drawn it would
/// turn a triangle over or take it farther off. The new triangles are added after the mesh's
/// others, and `filled` gets them.
void followReplacedSurface(CFlatMesh& mesh, std::vector<int>& filled,
                           const ReplacedSurface& surface, double tolerance, int budget);
