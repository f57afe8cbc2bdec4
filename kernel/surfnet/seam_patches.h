#pragma once

#include <map>
#include <vector>

#include <functional>

#include "kernel/base/solvers/conjugate_gradient.h"
#include "kernel/base/solvers/nls.h"
#include "kernel/base/statistics.h"
#include "kernel/surfnet/co_edge.h"

class CProgress;

/// Makes the patches on either side of co-edges meet: the control points on the sides along the
/// seams (with normal continuity, and the next row inwards) move until the two patches lie within
/// a distance of each other at every seam sample and, optionally, their normals within an angle.
/// Control points in one place (within 1e-6 in each coordinate) are one unknown, so that every
/// patch that has one moves with it.
class CSeamPatches : public CConjugateGradient {
 public:
  CSeamPatches();

  /// Minimises ½ Σ max(0, d - 0.7 t)² (+ the normal terms) over the sample distances d, until
  /// every distance is below `tolerance`; a negative iteration limit is 3/5 of the unknowns, at
  /// most
  /// 36. The patches take the minimiser's result. Always true.
  bool optimize(double tolerance, int maxIterations, bool normals, double angleDegrees,
                bool skipInitialFaces);
  /// Samples the seams and gathers the control points along them. True with at least one sample.
  bool collectVariables(bool skipInitialFaces);
  /// The unknown that moves control point (i, j) of the patch; -1 for none.
  int variableIndex(const iTorv::NurbsSurf* patch, int i, int j) const;
  int variableCount() const { return static_cast<int>(m_positions.size()); }

  std::vector<CCoEdge*> seams;  ///< Not owned.
  const Mesh::CBaseMesh* referenceMesh = nullptr;
  CProgress* progress = nullptr;  ///< Steps with each line search; a cancel ends the run.
  /// Gauss-Newton steps on the residuals instead of conjugate gradients. They take no damping:
  /// where the control points may slide along the seams, as between the patches of a net, a full
  /// step overshoots and the halving gains next to nothing, so the face update keeps the gradients.
  bool useNLS = false;

  ValueStatistics positionStats;
  ValueStatistics normalStats;
  double positionTarget = 0;
  double normalTarget = 0;
  double normalWeight = 1;
  bool withNormals = true;
  bool converged = false;
  int positionOkCount = 0;
  int normalOkCount = 0;
  int sampleTotal = 0;
  int unknownCount = 0;

 protected:
  double evaluate(bool withGradient, Vector& gradient, const Vector& x, double alpha,
                  const Vector& direction) override;
  void onDirection(const Vector& x, const Vector& direction) override;

 private:
  struct Reference {
    iTorv::NurbsSurf* patch;
    int i;
    int j;
  };
  struct PositionLess {
    bool operator()(const Point3d& a, const Point3d& b) const;
  };

  void addSide(iTorv::NurbsSurf* patch, BoundaryPosition position, int count, int row,
               bool skipEnds);
  void applyPositions(const Vector& x);
  /// What one side of a sample adds to the gradient: the distance term, a × the gap, and the
  /// normal term, b × the difference of the unit normals.
  class LeastSquares;

  struct SideTerms {
    Vec3d gap{};
    double distance = 0;
    bool normalTerm = false;
    Vec3d normalDifference{};
    const iTorv::NurbsSurf* patch = nullptr;
    double u = 0;
    double v = 0;
    Vec3d su{};
    Vec3d sv{};
    Vec3d normal{};
  };
  /// What one sample contributes: its running number and its two terms beyond their targets.
  struct SampleTerms {
    int number = 0;
    double e = 0;
    double se = 0;
  };
  /// Takes each unknown's derivative of the distance and of the normal difference, and once a
  /// sample its terms alone (index -1).
  using SampleSink =
      std::function<void(const SampleTerms&, int index, double position, double normal)>;
  using Sink = std::function<void(int index, double position, double normal)>;

  /// Moves the patches to `at` and returns Σ e² + w Σ se² over the samples.
  double evaluateSamples(const Vector& at, bool derivatives, const SampleSink& sink);
  void addDerivatives(const SideTerms& side, double sign, const Sink& sink);
  bool isMet() const;

  std::vector<Point3d> m_positions;
  std::vector<std::vector<Reference>> m_references;
  std::map<Point3d, int, PositionLess> m_byPosition;
  std::map<std::tuple<const iTorv::NurbsSurf*, int, int>, int> m_variableOf;
  double m_tolerance = 0;
  double m_chord = 0;
};
