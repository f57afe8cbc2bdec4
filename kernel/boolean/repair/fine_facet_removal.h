#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <vector>

#include "kernel/boolean/repair/box_cells.h"
#include "kernel/boolean/repair/facet_change.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/mesh/flat_mesh.h"

/// The local changes that take fine triangles out of a mesh, made on a copy of its triangles and
/// put into the mesh by `write`. Within kernel/boolean/repair only: `changeFineFacets` is the way
/// in from outside.
class FineFacetRemoval {
 public:
  using Triangle = FacetChange::Triangle;
  using Change = FacetChange;
  using Placed = PlacedTriangle;
  using Corners = std::array<Point3f, 3>;

  /// How far a change may move the surface, in mm. A fine facet goes by changes about as large as
  /// it is; a long side that collapses across a crease, or a flip there, would cut the solid
  /// instead.
  static constexpr double kMostMoved = 0.01;
  /// How far a change for a triangle of `nearly` that is not fine may move the surface. Which of
  /// the wider measures takes out a fine triangle that no change took out is rounding's, and each
  /// takes out more of the triangles round it: the surface stays within this wherever it lies.
  static constexpr double kMostMovedNearly = 0.002;

  /// Looks at the triangles among the polygons from `firstPolygon` on.
  /// Near the triangles of `foldsNear`, in the box of each widened by its longest side, a change
  /// may fold a triangle back onto its neighbour. The triangles among `nearly` go as those of
  /// `marked` do where they are not fine, by changes that move the surface by no more than
  /// `kMostMovedNearly`.
  FineFacetRemoval(CFlatMesh& mesh, double shortest, double leastAngle,
                   const FacetChangeCheck& keeps, int firstPolygon = 0,
                   std::span<const int> marked = {}, std::span<const Corners> foldsNear = {},
                   std::span<const int> nearly = {});
  /// How many triangles are fine before `run`.
  int fineCount();
  /// Makes the changes; the mesh is left as it was until `write`.
  FineFacets run();
  /// Puts the changes that `run` made into the mesh. The triangles that changes put in are the
  /// only ones whose corners moved.
  void write(FineFacets& done);
  /// The fine triangles that `run` left.
  const std::vector<Corners>& left() const { return m_left; }
  /// From now on a change may leave a triangle crossing another where one of the triangles that it
  /// takes away crossed that one; it makes no other crossing.
  void keepCrossings() { m_crossingsKept = true; }
  /// `run` makes no more changes once `stopped` is true; the caller then leaves them unwritten.
  void stopWhen(const std::function<bool()>* stopped) { m_stopped = stopped; }
  bool isStopped() const { return m_stopped && *m_stopped && (*m_stopped)(); }

 private:
  // A living triangle that is fine or was marked to go.
  bool isTaken(int t) const { return m_alive[t] && (m_marked[t] || isFine(m_triangles[t])); }
  std::vector<int> neighbours(int vertex) const { return neighboursIn(star(vertex), vertex); }
  // A fine triangle (a, b, v) with its long side from a to b, and (b, a, w) beyond that side.
  struct Cap {
    int t, u, a, b, v, w;
  };

  // The triangles, their neighbours and their shapes as the changes leave them.
  bool isCap(const Shape& shape) const;
  Shape shapeOf(const Triangle& c) const;
  Vec3d normalOf(const Triangle& c) const;
  double leastAngleOf(const Triangle& c) const;
  bool isFineByShape(const Triangle& c) const;
  bool isFine(const Shape& shape) const;
  bool isFine(const Triangle& c) const;
  Box3f boxOf(const Triangle& c) const;
  int add(const Triangle& c, bool added = true);
  void waitForTheTree() const;
  std::vector<int> near(Box3f box) const;
  std::vector<int> star(int vertex) const;
  std::vector<int> neighboursIn(std::span<const int> fan, int vertex) const;
  int withSide(int a, int b) const;
  bool hasClosedFan(int vertex) const;
  /// The vertex's neighbours, in rising order, where it has a closed fan.
  std::optional<std::vector<int>> closedFanNeighbours(int vertex) const;
  Point3f placeOf(int vertex, const Change& change) const;
  std::array<Point3d, 3> cornersOf(const Triangle& c, const Change& change) const;
  int apply(const Change& change);
  void undo(const Change& change, int first);
  int opposite(int a, int b) const;

  // Whether a change may be made (fine_facet_judgement.cpp).
  std::optional<Triangle> acrossOf(const Change& change, int a, int b) const;
  double foldOf(std::span<const Triangle> triangles, const Change& change) const;
  bool foldsBack(const Change& change) const;
  bool mayFold(const Change& change) const;
  bool isSound(const Change& change) const;
  bool crossedBefore(int t, const Change& change) const;
  Placed placedOf(const Triangle& c, const Change& change) const;
  bool accepted(const Change& change) const;
  bool keepsTheSurface(const Change& change) const;
  static bool liesNear(std::span<const std::array<Point3d, 3>> triangles,
                       std::span<const std::array<Point3d, 3>> surface, double within,
                       double thinnest = 0, std::span<const std::array<Point3d, 3>> sheets = {});
  double worstAngle(const Change& change) const;
  bool canCollapse(int a, int b) const;

  // The changes themselves (fine_facet_edits.cpp).
  Change collapseOf(int from, int to, const Point3f& at) const;
  bool collapseShortest(int t, const Shape& shape);
  bool collapseAfterTheTip(int t, const Shape& shape);
  std::optional<Change> flipOf(int a, int x) const;
  bool tryCollapse(int a, int b);
  std::optional<Change> collapseChosen(int a, int b) const;
  bool removeTip(int tip);
  bool removeTipBeside(int tip, int a, int b);
  std::optional<Cap> capOf(int t, const Shape& shape) const;
  bool flipLongest(int t, const Shape& shape, bool needlesOnly = false);
  bool snapOntoLongest(int t, const Shape& shape);
  bool moveLeavingNoFine(int v, const std::vector<int>& fan, const Point3f& to);
  bool liftOffLongest(int t, const Shape& shape);
  bool stretchShortest(int t, const Shape& shape, bool sideways = false);

  CFlatMesh& m_mesh;
  double m_shortest;
  double m_leastAngle;
  const FacetChangeCheck& m_keeps;
  int m_firstPolygon;
  std::vector<Box3f> m_foldsWithin;  ///< Where folds are let in.
  std::vector<Corners> m_left;       ///< The fine triangles that `run` left.
  int m_given = 0;                   ///< How many triangles the mesh had.
  int m_cornersGone = 0;             ///< Corners that went for a collapse that then failed.
  bool m_crossingsKept = false;
  const std::function<bool()>* m_stopped = nullptr;
  double m_sineOfLeast = std::sin(m_leastAngle);
  std::vector<Point3f> m_points;
  std::vector<Triangle> m_triangles;
  std::vector<char> m_alive;
  std::vector<char> m_marked;  ///< Triangles to go though they are not fine: 2 for `nearly`.
  double m_mostMoved;          ///< How far the change now judged may move the surface.
  std::vector<std::vector<int>> m_around;
  std::vector<char> m_frozen;
  std::vector<int> m_others;
  std::vector<int> m_ofPolygon;  ///< The triangle of each polygon of the mesh, or -1.
  /// The triangles that the changes put in; those that went leave as searches meet them.
  mutable BoxCells m_addedCells;
  mutable std::vector<char> m_inChange;  ///< The triangles that the change judged takes away.
  /// The mesh's tree while it is built.
  mutable std::future<void> m_tree;
  std::optional<std::vector<int>> m_fine;
};
