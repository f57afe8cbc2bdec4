/*
 * Tessellates a parametric surface into quads and triangles. The knots give the sample parameters,
 * the surface is evaluated on their grid, and the points along poles and seams are made equal
 * before the cells are added. That order matters: a collapsed side is recognised only by exact
 * equality, so an unclosed pole would give sliver quads instead of triangles.
 */
#include "kernel/nurbs/tessellation/tessellation.h"

#include <ranges>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/iso_curves.h"

using iTorv::NurbsSurf;

namespace {

// Wider than the hole in the cap of a cone.
constexpr double kPoleWidth = 1e-5;

Vector sampleParameters(Vector breaks, const Interval& range, int wanted) {
  if (breaks.size() < 2) breaks = withinRange({}, range);
  const int pieces = std::max(breaks.size() - 1, 1);
  // Rounds up so that the pieces together get at least the wanted number: 10 over 4 pieces gives
  // (10 + 3) / 4 = 3 in each, 12 in all.
  return refineVector(breaks, (std::max(wanted, 0) + pieces - 1) / pieces);
}

// Rows run along v.
using PointGrid = CInfoGrid<Point3f>;

PointGrid evaluateGrid(const CParametricGeometry& surface, const GridParameters& params) {
  PointGrid grid(params.u.size(), params.v.size());
  const NurbsSurf* spline = asNurbsSurf(&surface);
  for (int i = 0; i < grid.rows(); ++i) {
    // A point of an iso-curve costs a fraction of one of the surface.
    std::unique_ptr<NurbsSurf> row;
    for (int j = 0; j < grid.cols(); ++j) {
      double u = params.u[i];
      double v = params.v[j];
      if (spline) spline->mapReversedParams(u, v);
      // Extracted once for each row, and only after the mapping, because the curve is taken at the
      // spline's own u. Without a curve the surface itself is evaluated.
      if (spline && j == 0) row = extractIsoCurve(*spline, u, kAlongV);
      grid(i, j) = (row ? row->evalPoint(v) : surface.pointAt(u, v)).toVertex<float>();
    }
  }
  return grid;
}

// Poles are recorded in the spline's own direction, so on a reversed surface the end of the grid
// is looked up as the start. In a trimmed or cyclic direction the record is not used, and only the
// distance between the points decides.
bool isRecordedPole(const CParametricGeometry& surface, BoundaryPosition side) {
  const NurbsSurf* spline = asNurbsSurf(&surface);
  const int dir = fixedDirection(side);
  if (!spline || spline->knotsOf(dir).isTrimmed() || spline->knotsOf(dir).isCyclic()) return false;
  const bool reversed = dir == kDirU ? surface.isReversedU() : surface.isReversedV();
  return spline->hasBoundaryPosition(sideOf(dir, isAtEnd(side) != reversed));
}

// Far from the origin, points that are one in double can round to neighbouring floats.
bool coincide(const Point3f& a, const Point3f& b) {
  // The second term grows with the coordinates: near 1000 it adds about 1.2e-4, while neighbouring
  // floats there are 6.1e-5 apart.
  return (a - b).maxAbsComponent() <= kPoleWidth + 0x1p-23 * a.maxAbsComponent();
}

// Makes the points of a pole, and the two sides of a seam, exactly equal.
void closeSides(PointGrid& grid, const CParametricGeometry& surface, int fixed) {
  // A side of fixed u is a whole row, so it is walked over the columns, and the other way round.
  const int count = fixed == kDirU ? grid.cols() : grid.rows();
  const auto at = [&](bool atEnd, int k) -> Point3f& {
    return fixed == kDirU ? grid(atEnd ? grid.rows() - 1 : 0, k)
                          : grid(k, atEnd ? grid.cols() - 1 : 0);
  };
  const auto along = std::views::iota(0, count);
  for (const bool atEnd : {false, true}) {
    const Point3f pole = at(atEnd, 0);
    if (isRecordedPole(surface, sideOf(fixed, atEnd)) ||
        std::ranges::all_of(along, [&](int k) { return coincide(pole, at(atEnd, k)); })) {
      for (const int k : along) at(atEnd, k) = pole;
    }
  }
  // A seam needs every pair to coincide; sides that touch at some points only are left apart.
  if (std::ranges::all_of(along, [&](int k) { return coincide(at(false, k), at(true, k)); })) {
    for (const int k : along) at(true, k) = at(false, k);
  }
}

void addCell(CFlatMesh& mesh, const std::array<Point3f, 4>& corners) {
  std::array<Point3f, 4> kept;
  int count = 0;
  for (int k = 0; k < 4; ++k) {
    // A corner equal to its successor is dropped: A, A, B, C leaves the triangle A, B, C. With
    // fewer than three left, the cell adds nothing.
    if (corners[k] != corners[(k + 1) % 4]) kept[count++] = corners[k];
  }
  if (count == 4) mesh.addQuad(kept[0], kept[1], kept[2], kept[3]);
  if (count == 3) mesh.addTriangle(kept[0], kept[1], kept[2]);
}

}  // namespace

GridParameters surfaceSampleParameters(const CParametricGeometry& surface, int nu, int nv) {
  return {sampleParameters(surface.getKnotVectorU(), surface.getRange(kDirU), nu),
          sampleParameters(surface.getKnotVectorV(), surface.getRange(kDirV), nv)};
}

int meshFromNurbsSurf(const CParametricGeometry* surface, CFlatMesh& mesh, int nu, int nv) {
  if (!surface || !surface->isSurface()) return 0;
  PointGrid grid = evaluateGrid(*surface, surfaceSampleParameters(*surface, nu, nv));
  if (grid.rows() < 2 || grid.cols() < 2) return 0;
  for (const int fixed : {kDirU, kDirV}) closeSides(grid, *surface, fixed);

  const int before = mesh.getNumberOfPolygons();
  const int cells = (grid.rows() - 1) * (grid.cols() - 1);
  mesh.reserveMore(4 * cells, cells, 4 * cells);
  for (int i = 1; i < grid.rows(); ++i) {
    for (int j = 1; j < grid.cols(); ++j) {
      addCell(mesh, {grid(i - 1, j - 1), grid(i, j - 1), grid(i, j), grid(i - 1, j)});
    }
  }
  // Counted from the mesh, since it may have held polygons before and collapsed cells add none.
  return mesh.getNumberOfPolygons() - before;
}

// With 2 for each point and 4 control points along u, at least 8 parameters are asked for between
// the ends.
int meshFromNurbsSurfPerSpan(const NurbsSurf* surface, CFlatMesh& mesh, int perPointU,
                             int perPointV) {
  if (!surface) return 0;
  return meshFromNurbsSurf(surface, mesh, perPointU * surface->getNumCtrlPtsU(),
                           perPointV * surface->getNumCtrlPtsV());
}
