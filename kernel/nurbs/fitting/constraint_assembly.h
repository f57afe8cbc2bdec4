#pragma once

#include <vector>

#include "kernel/base/containers.h"
#include "kernel/nurbs/constraints/equations.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace iTorv {

using EquationList = std::vector<CSparseLinearEquation>;

/// The homogeneous linear equations that the constraints of one surface put on the change of its
/// control net: unknown 4 (i + j numU) + c is coordinate c (x, y, z, then the weight) of control
/// point (i, j). A change that satisfies every row keeps every constraint.
///
/// The constraints append their rows through the builders below. A control point that received its
/// three fixing rows is recorded, and later plane and fixing rows on it are left out, so that a
/// point is never fixed twice. Indices outside the net give no row: those of cyclic directions wrap
/// onto the independent control points first.
class ConstraintAssembly {
 public:
  explicit ConstraintAssembly(const NurbsSurf& surface) : m_surface(surface) {}

  /// Empties the rows and the fixed points, then asks the first region constraint and after it
  /// every other constraint of the surface, in their order, for rows.
  void assemble();

  const NurbsSurf& surface() const { return m_surface; }
  const EquationList& rows() const { return m_rows; }
  EquationList& rows() { return m_rows; }
  int numU() const { return m_surface.getNumCtrlPtsU(); }
  int numV() const { return m_surface.getNumCtrlPtsV(); }
  int unknownCount() const { return 4 * numU() * numV(); }

  /// Linear indices i + j numU of the control points fixed so far.
  const MK::List<int>& fixedCtrlPts() const { return m_fixed; }
  bool isFixed(int i, int j) const;
  void markCtrlPtFixed(int i, int j);

  /// -1 for a point outside the net.
  int unknownIndex(int i, int j, int c) const;

  /// n · ΔP(i, j) = rhs; none when (i, j) is fixed.
  void addPlaneRow(int i, int j, const Vector& n, double rhs = 0);
  /// ΔP(i, j) = 0, and (i, j) counts as fixed; none when it already is.
  void addFixPointRows(int i, int j);
  void addFixRowRows(int j);
  void addFixColumnRows(int i);
  /// P(i, j) moves only along t.
  void addLineRows(int i, int j, const Vector& t);
  /// ΔP(i, j) = (I - n nᵀ) ΔP(iIn, jIn), with n as given.
  void addSymmetryRows(int i, int j, int iIn, int jIn, const Vector& n);
  /// ΔP(i1, j1) = ΔP(i2, j2).
  void addTieRows(int i1, int j1, int i2, int j2);
  /// ΔP(i1, j1) = (1 - t) ΔP(i2, j2) + t ΔP(i3, j3).
  void addRatioRows(int i1, int j1, int i2, int j2, int i3, int j3, double t);
  /// Only the weight of (i, j) is held.
  void addWeightRow(int i, int j);

  // Rows from the shape of the surface at a side. A curve has one side at each end; sides of a
  // surface are uvSouth to uvEast, and other positions give a diagnostic and no rows.

  /// The cross derivative keeps out of the present tangent plane's normal at every Greville point
  /// of the side; on a curve the second (or second-to-last) point moves along the end tangent.
  void addEpsG1Rows(BoundaryPosition side);
  /// The tangent plane, and so the normal, stays at every Greville point of the side.
  void addNormalRows(BoundaryPosition side);
  /// The side's control points do not move across it within the tangent plane.
  void addNormalDirectionRows(BoundaryPosition side);
  /// Makes the derivative of order p - m + 1 continuous across knot k (m its multiplicity) in
  /// line r of the other direction, so that the knot can be removed once.
  void addKnotContinuityRows(int k, int r, bool inU);

 private:
  void appendRow(CSparseLinearEquation row);
  /// Sets c of (i, j) to `value`; false outside the net.
  bool setCell(CSparseNumericVector<double>& row, int i, int j, int c, double value) const;

  const NurbsSurf& m_surface;
  EquationList m_rows;
  MK::List<int> m_fixed;
};

/// First derivatives and the unit normal at (u, v) of the stored shape; on a curve only `su`.
void frameAt(const NurbsSurf& surface, double u, double v, Vector& su, Vector& sv, Vector& n);
/// The same with unit derivatives, the normal from them.
void unitFrameAt(const NurbsSurf& surface, double u, double v, Vector& su, Vector& sv, Vector& n);

}  // namespace iTorv
