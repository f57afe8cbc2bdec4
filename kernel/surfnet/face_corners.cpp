/*
 * Relates the corners of a loop to the sides and corners of a four-sided patch. Loop points are
 * classed as corners by the point lists they share with their neighbours, and four such corners
 * can then be paired with the patch's corners by distance. Positions on the patch are turned into
 * points by `boundaryPoint`, which the pairing uses for its distances. The patch is turned to face
 * as the loop's normals do by projecting the boundary points onto it and comparing normals.
 */
#include "kernel/surfnet/face_corners.h"

#include "kernel/base/log.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/offset_grid.h"

namespace {

struct CornerPair {
  BoundaryPosition a;
  BoundaryPosition b;
  BoundaryPosition side;
};

// Each side is listed once, with its corners in one order; the lookup tries both.
constexpr CornerPair kSides[] = {{uvSouthWest, uvSouthEast, uvSouth},
                                 {uvSouthWest, uvNorthWest, uvWest},
                                 {uvSouthEast, uvNorthEast, uvEast},
                                 {uvNorthEast, uvNorthWest, uvNorth}};

struct CornerSwap {
  BoundaryPosition side;
  BoundaryPosition first;
  BoundaryPosition second;
};

constexpr CornerSwap kSwaps[] = {{uvSouth, uvSouthWest, uvSouthEast},
                                 {uvNorth, uvNorthEast, uvNorthWest},
                                 {uvWest, uvSouthWest, uvNorthWest},
                                 {uvEast, uvSouthEast, uvNorthEast}};

/// The first list that holds both points, or -1.
int listOf(const COffset_Grid& grid, const Quellorn::CGridPoint* a, const Quellorn::CGridPoint* b) {
  // Where several lists hold both points the lowest index wins, so that the same two points give
  // the same answer each time and the indices can be compared.
  for (int k = 0; k < grid.listCount(); ++k) {
    const COffset_PointList& list = *grid.getPointList(k);
    if (list.contains(a) && list.contains(b)) return k;
  }
  return -1;
}

}  // namespace

BoundaryPosition sideBetweenCorners(BoundaryPosition a, BoundaryPosition b) {
  for (const CornerPair& pair : kSides) {
    if ((pair.a == a && pair.b == b) || (pair.a == b && pair.b == a)) return pair.side;
  }
  logfile::diagnostics() << "returning undefinedPosition.\n";
  return undefinedPosition;
}

// Exchanges a corner with the one at the other end of the patch's first listed boundary position.
// With uvSouth there, uvSouthWest becomes uvSouthEast and back, while the northern corners stay as
// they are.
BoundaryPosition cornerForDegenerateSide(BoundaryPosition code, const iTorv::NurbsSurf* patch) {
  if (!patch || patch->boundaryPositions().empty()) return code;
  const BoundaryPosition lowest = *patch->boundaryPositions().begin();
  for (const CornerSwap& swap : kSwaps) {
    if (swap.side != lowest) continue;
    if (code == swap.first) return swap.second;
    if (code == swap.second) return swap.first;
  }
  return code;
}

int classifyLoopCorners(const MK::List<GridPointPtr>& points, const COffset_Grid& grid,
                        MK::List<int>& attributes, MK::List<int>& listIndices) {
  attributes.clear();
  listIndices.clear();
  const int n = points.count();
  int corners = 0;
  for (int i = 0; i < n; ++i) {
    // The loop is closed: of 4 points, point 0 has point 3 before it and point 1 after it.
    const Quellorn::CGridPoint* previous = points[(i + n - 1) % n].get();
    const Quellorn::CGridPoint* current = points[i].get();
    const Quellorn::CGridPoint* next = points[(i + 1) % n].get();
    const int before = listOf(grid, previous, current);
    // One list runs through all three points, so the loop goes straight on here.
    if (before >= 0 && grid.getPointList(before)->contains(next)) {
      attributes.Add(0);
      listIndices.Add(before);
      continue;
    }
    const int after = listOf(grid, current, next);
    if (after < 0) {
      if (before < 0) attributes.Add(0);
      continue;
    }
    // Also true when no list leads here (-1) but one leads on.
    const bool isCorner = before != after;
    attributes.Add(isCorner ? 1 : 0);
    corners += isCorner;
    listIndices.Add(after);
  }
  return corners;
}

bool assignCornerPositions(std::span<const GridPointPtr> corners, const iTorv::NurbsSurf& patch,
                           MK::List<CPointOnSurfaceBoundary>& positions) {
  // With any other number of corners `positions` is left untouched.
  if (corners.size() != 4) return false;
  MK::List<CPointOnSurfaceBoundary> patchCorners;
  for (const BoundaryPosition corner : {uvSouthWest, uvSouthEast, uvNorthEast, uvNorthWest}) {
    patchCorners.Add({.position = corner, .surface = &patch});
  }
  double distances[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      distances[i][j] =
          distanceBetween(Vector(Point3d(corners[i]->position())), boundaryPoint(patchCorners[j]));
    }
  }
  positions = patchCorners;
  bool rowUsed[4] = {};
  bool columnUsed[4] = {};
  // Each round joins the closest pair among the corners still free, so no patch corner is given
  // out twice. If loop corners 0 and 1 are both nearest to uvSouthWest, at 1 and 2, corner 0 gets
  // it and corner 1 has to take one of the rest. This need not give the smallest total distance.
  for (int round = 0; round < 4; ++round) {
    int row = -1;
    int column = -1;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        if (rowUsed[i] || columnUsed[j]) continue;
        // The test for a negative row must come first, as there is no distance to compare with
        // yet. On a tie the earlier pair stays.
        if (row < 0 || distances[i][j] < distances[row][column]) row = i, column = j;
      }
    }
    rowUsed[row] = columnUsed[column] = true;
    positions[row] = patchCorners[column];
  }
  return true;
}

// A surface takes precedence over a curve, which is not tried even when the surface cannot be
// evaluated. The parameter matters on the four sides and on a curve; corners are read from the
// control net and ignore it. Where nothing can be evaluated the result is the origin.
Vector boundaryPoint(const CPointOnSurfaceBoundary& at) {
  if (at.surface) {
    const iTorv::NurbsSurf& patch = *at.surface;
    if (!patch.isComplete() || !patch.isSurface()) {
      logfile::diagnostics() << "failed to evaluate in CPointOnSurfaceBoundary::getPoint\n";
      return Vector(0.0, 0.0, 0.0);
    }
    const Interval u = patch.getRange(kDirU);
    const Interval v = patch.getRange(kDirV);
    const int lastU = patch.getNumCtrlPtsU() - 1;
    const int lastV = patch.getNumCtrlPtsV() - 1;
    switch (at.position) {
      case uvSouth:
        return patch.pointAt(at.parameter, v.start);
      case uvNorth:
        return patch.pointAt(at.parameter, v.end);
      case uvWest:
        return patch.pointAt(u.start, at.parameter);
      case uvEast:
        return patch.pointAt(u.end, at.parameter);
      case uvSouthWest:
        return patch.getCtrlPt(0, 0);
      case uvSouthEast:
        return patch.getCtrlPt(lastU, 0);
      case uvNorthEast:
        return patch.getCtrlPt(lastU, lastV);
      case uvNorthWest:
        return patch.getCtrlPt(0, lastV);
      default:
        logfile::diagnostics() << "CCoedge::getPoint: do not knwo how to evaluate: \n";
        return Vector(0.0, 0.0, 0.0);
    }
  }
  if (at.curve) return at.curve->pointAt(at.parameter, 0);
  return Vector(0.0, 0.0, 0.0);
}

bool orientPatchToLoop(iTorv::NurbsSurf& patch, const Qsn::Loop& loop) {
  CDataPointList points;
  for (const GridPointPtr& point : loop.collectBoundaryPoints()) {
    points.append(CDataPoint(Vector(Point3d(point->position())), Vector(0.0, 0.0),
                             Vector(Vec3d(point->normal))));
  }
  if (points.empty()) return false;
  CDataPointSubset all(points);
  // The projection starts from these parameters, so they have to be assigned first. Both steps
  // work through the subset, and the uv of `points` are read below.
  iTorv::assignStartParams(patch, all, 2, 2, false);
  projectPoints(patch, all, 10);
  int disagreements = 0;
  for (const CDataPoint& point : points) {
    disagreements += dot(patch.getNormal(point.uv[0], point.uv[1]), point.Normal) < 0;
  }
  // Needs more than half, rounded down: 4 of 7 or 5 of 8 points, so a tie leaves the patch alone.
  // Reversing one direction flips the normal; reversing both would restore it.
  if (disagreements > points.count() / 2) patch.reverseDir(kDirU);
  // Says that the comparison was made, not that the patch was turned.
  return true;
}
