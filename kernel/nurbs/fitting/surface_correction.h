#pragma once

#include <memory>

#include "kernel/base/data_point.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

class CProgress;

// A surface is corrected by a radial-basis field of the points' deviations over it: the surface is
// rebuilt through its own samples moved by the field until the points lie on it. The points'
// `uvMode` becomes `kUvFree` for those taken into a field and `kUvFixed` for those the surface is
// then fitted to; points whose foot `boundary` is not `kInterior` are dropped where asked.

struct SurfaceRbfOptions {
  int kernelType = iPolScatteredDataRBF::kCubic;
  /// Drops the points whose foot lies on the boundary or was never found.
  bool skipFlagged = false;
  CProgress* progress = nullptr;
  double shape = -1;  ///< The kernel's shape parameter where positive.
  /// Where positive: a field that swings out more than this many times the largest deviation is
  /// built again, once, with the linear kernel (the thin-plate one for a cubic field).
  double harmonicThreshold = -1;
  /// First gives the points start parameters and projects them onto the surface.
  bool assignParams = false;
  bool verbose = false;
  int nMax = -1;  ///< Where positive, only the first this many points become centres.
};

/// The field of the deviations `Point` - S(`uv`) at the surface points S(`uv`). Null on a cancel
/// and where the field cannot be solved. The subset loses its flagged points with `skipFlagged`.
std::unique_ptr<iPolScatteredDataRBF> buildSurfaceRBF(const iTorv::NurbsSurf& surface,
                                                      CDataPointSubset& points,
                                                      const SurfaceRbfOptions& options);

struct SurfaceCorrectionOptions : SurfaceRbfOptions {
  /// The points are first thinned to about this many, unless that is their count.
  int nTarget = 2000;
  /// One fit to the moved samples instead of the refining passes.
  bool singleStep = false;
  double sampleDistance = 0;  ///< The least distance of the thinned points.
  /// Refuses points that lie more than 550 × the tolerance from the surface.
  bool abortOnLargeError = false;
};

/// Corrects the surface until every point lies within `dTol` of it at its `uv`. True when it does,
/// or with fewer than three points; false on a cancel, where no field can be built and where the
/// tolerance is not met. The refining passes leave the surface at degree 3 or more.
bool rbf3(iTorv::NurbsSurf& surface, double dTol, CDataPointSubset& points,
          const SurfaceCorrectionOptions& options);

/// Rebuilds the surface, up to 16 times with knots refined in between, through its starting
/// shape's samples at the Greville abscissae moved by `field`. True when the points then lie within
/// `dTol`; false on a cancel and where no field is given.
bool interpolGrid(iTorv::NurbsSurf& surface, const iPolScatteredDataRBF* field, double dTol,
                  CDataPointSubset& points, CProgress* progress);

/// One fit of the surface, raised to degree 3, to the samples of `sampledSurface` moved by `field`
/// at twice as many parameters as the Greville abscissae. False on a cancel and for a fit that is
/// not finite.
bool singleStepApprox(const iTorv::NurbsSurf& sampledSurface, const iPolScatteredDataRBF& field,
                      iTorv::NurbsSurf& surface, CProgress* progress);

/// Builds the field from `shapeSet` and corrects the surface until the points that both sets select
/// lie within `dTol`. True for an empty shape set; false where the sets share fewer than two
/// interior points.
bool interpolateShapeSet(iTorv::NurbsSurf& surface, double dTol, CDataPointSubset& shapeSet,
                         CDataPointSubset& testSet, const SurfaceCorrectionOptions& options);
