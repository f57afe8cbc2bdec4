// The equations that each kind of constraint gives the fit.

#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/fitting/constraint_assembly.h"

using iTorv::ConstraintAssembly;

namespace {

// The result is the index of the innermost row to fix, not a count: 0 fixes the outer row, 2 the
// outer three, and -1 makes the loop in `addEquations` run zero times.
int fixedRowCount(ContinuityKind continuity) {
  switch (continuity) {
    case ContinuityKind::C0Fix:
    case ContinuityKind::epsG1Fix:
      return 0;
    case ContinuityKind::C1Fix:
      return 1;
    case ContinuityKind::C2Fix:
      return 2;
    default:
      return -1;
  }
}

// Calls `visit(i, j, iIn, jIn)` for every control point of a side, with its neighbour inside.
template <class Visit>
void forEachSidePoint(const ConstraintAssembly& assembly, BoundaryPosition side,
                      const Visit& visit) {
  const int numU = assembly.numU();
  const int numV = assembly.numV();
  switch (side) {
    case uvSouth:
      for (int i = 0; i < numU; ++i) visit(i, 0, i, 1);
      break;
    case uvNorth:
      for (int i = 0; i < numU; ++i) visit(i, numV - 1, i, numV - 2);
      break;
    case uvWest:
      for (int j = 0; j < numV; ++j) visit(0, j, 1, j);
      break;
    case uvEast:
      for (int j = 0; j < numV; ++j) visit(numU - 1, j, numU - 2, j);
      break;
    default:
      break;
  }
}

}  // namespace

// Rows of fixed points go in first, then the equations on the shape. For `epsG1Fix` this holds the
// side itself before `addEpsG1Rows` limits how the surface leaves it. `inPlane` points that an
// earlier constraint fixed get no plane row.
void CBoundaryConstraint::addEquations(ConstraintAssembly& assembly) {
  const int rows = fixedRowCount(continuity);
  for (int k = 0; k <= rows; ++k) {
    switch (position) {
      case uvSouth:
        assembly.addFixRowRows(k);
        break;
      case uvNorth:
        assembly.addFixRowRows(assembly.numV() - 1 - k);
        break;
      case uvWest:
        assembly.addFixColumnRows(k);
        break;
      case uvEast:
        assembly.addFixColumnRows(assembly.numU() - 1 - k);
        break;
      default:
        break;
    }
  }
  switch (continuity) {
    case ContinuityKind::epsG1Fix:
      assembly.addEpsG1Rows(position);
      break;
    case ContinuityKind::inPlane:
      forEachSidePoint(assembly, position,
                       [&](int i, int j, int, int) { assembly.addPlaneRow(i, j, direction); });
      break;
    case ContinuityKind::symmetry:
      forEachSidePoint(assembly, position, [&](int i, int j, int iIn, int jIn) {
        assembly.addSymmetryRows(i, j, iIn, jIn, direction);
      });
      break;
    case ContinuityKind::normal:
      assembly.addNormalRows(position);
      break;
    case ContinuityKind::normalDirection:
      assembly.addNormalDirectionRows(position);
      break;
    default:
      break;
  }
}

void CFixWeightsConstraint::addEquations(ConstraintAssembly& assembly) {
  const int numU = assembly.numU();
  const int numV = assembly.numV();
  // In the corner mode the step jumps from the first index to the last: numU = 5 gives step 4 and
  // i = 0, 4. The lower bound of 1 lets the loop end when a direction has a single control point,
  // as in a curve.
  const int stepU = mode == fixAllWeights ? 1 : std::max(numU - 1, 1);
  const int stepV = mode == fixAllWeights ? 1 : std::max(numV - 1, 1);
  for (int i = 0; i < numU; i += stepU) {
    for (int j = 0; j < numV; j += stepV) assembly.addWeightRow(i, j);
  }
}

void CIJRegionConstraint::addEquations(ConstraintAssembly& assembly) {
  for (int i = 0; i < assembly.numU(); ++i) {
    for (int j = 0; j < assembly.numV(); ++j) {
      // The box is inclusive and names the points that stay movable; those outside are fixed. In a
      // 6 by 5 net with i from 1 to 4 and j from 1 to 3, 12 points stay and 18 are fixed.
      if (i < iMin || i > iMax || j < jMin || j > jMax) assembly.addFixPointRows(i, j);
    }
  }
}

// The modes leave the point zero, one and two degrees of freedom, with three, two and one rows.
void CIJSingleConstraint::addEquations(ConstraintAssembly& assembly) {
  switch (mode) {
    case fixed:
      assembly.addFixPointRows(i, j);
      break;
    case inLine:
      assembly.addLineRows(i, j, direction);
      break;
    case inPlane:
      assembly.addPlaneRow(i, j, direction);
      break;
  }
}

void CIJRelationConstraint::addEquations(ConstraintAssembly& assembly) {
  if (threePoints()) {
    assembly.addRatioRows(i1, j1, i2, j2, i3, j3, ratio);
  } else {
    // Tied points move by the same amount, so the offset between them is kept even if they do not
    // coincide.
    assembly.addTieRows(i1, j1, i2, j2);
  }
}

void CRemoveKnotsConstraint::addEquations(ConstraintAssembly& assembly) {
  if (removeCounts.empty()) removeCounts.assign(std::max(lastKnot - firstKnot + 1, 0), 1);
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int k = firstKnot; k <= lastKnot; ++k) assembly.addKnotContinuityRows(k, r, inU);
  }
}

// Each control point is paired with the Greville abscissae of the same indices and may move only
// along the surface normal there. The normals come from the stored shape and do not follow the net
// as it moves.
void CAllNormalsConstraint::addEquations(ConstraintAssembly& assembly) {
  const iTorv::NurbsSurf& surface = assembly.surface();
  const Vector gu = surface.uKnots().getGrevilleAbscissae();
  const Vector gv = surface.vKnots().getGrevilleAbscissae();
  // A cyclic direction repeats its first abscissa at the end; the point there is the first one.
  const int countU = std::min(gu.size(), assembly.numU());
  const int countV = std::min(gv.size(), assembly.numV());
  for (int i = 0; i < countU; ++i) {
    for (int j = 0; j < countV; ++j) {
      assembly.addLineRows(i, j, surface.getNormal(gu[i], gv[j]));
    }
  }
}
