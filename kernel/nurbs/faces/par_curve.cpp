/*
 * Keeps an edge of a trimmed face as a uv curve on its surface, with sample lists and optionally a
 * curve in space. Reversing and trimming end in resample, which rebuilds the three lists from the
 * uv curve and the surface, so that the samples follow the range and direction in force. The curve
 * in space is either handed in or comes from buildSpaceCurve, which tries an iso-curve of the
 * surface before it re-interpolates or fits.
 */
#include "kernel/nurbs/faces/par_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/construction/fitted_curves.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/geometry/measures.h"
#include "kernel/nurbs/knots/parameters.h"
#include "kernel/nurbs/points/deviations.h"
#include "kernel/nurbs/reshape/sub_curve.h"

namespace {

/// The iso-curve of the surface that the uv curve runs along, cut to the uv curve's stretch and
/// running its way; null when it runs along no parameter line.
std::unique_ptr<iTorv::NurbsSurf> isoCurveOfEdge(const CCONS& edge) {
  const auto* surface = asNurbsSurf(edge.getBaseSurface());
  const auto* uvCurve = asNurbsSurf(edge.getUVCurve());
  if (!surface || !uvCurve) return nullptr;
  const std::optional<UVIsoLine> line = classifyUVIsoLine(*uvCurve, *surface);
  if (!line) return nullptr;
  const IsoDirection along = fixedDirection(line->boundary) == kDirV ? kAlongU : kAlongV;
  std::unique_ptr<iTorv::NurbsSurf> whole = iTorv::extractIsoCurve(*surface, line->isoValue, along);
  if (!whole) return nullptr;
  // The stretch is cut in ascending order, so a uv curve running from 0.8 down to 0.2 first yields
  // 0.2 to 0.8; the reversal below then restores its direction.
  std::unique_ptr<iTorv::NurbsSurf> piece =
      iTorv::subCurve(*whole, std::min(line->first, line->last), std::max(line->first, line->last));
  if (!piece) return nullptr;
  if (line->first > line->last) piece->reverseDir(kDirU);
  return piece;
}

/// Points with the edge's tangents, three to a facet, fitted within `dTol`; the fit is reported.
std::unique_ptr<iTorv::NurbsSurf> fitEdge(const CCONS& edge, int degree, double dTol) {
  const MK::List<double> params = facetCurve(edge, {.dTol = dTol});
  CDataPointList points;
  const auto addPoint = [&](double t) {
    CDataPoint point(edge.pointAt(t), Vector(t, 0.0));
    point.Tangent = edge.getTangent(t);
    points.append(std::move(point));
  };
  // A facet from 0 to 0.3 gives 0, 0.1 and 0.2; its end comes from the next facet. The very last
  // end is added for an open edge alone, as on a closed one it would repeat the start.
  for (int i = 1; i < params.count(); ++i) {
    const double low = std::min(params[i - 1], params[i]);
    const double high = std::max(params[i - 1], params[i]);
    for (int j = 0; j < 3; ++j) addPoint((1 - j / 3.0) * low + (j / 3.0) * high);
  }
  const bool closed = edge.isClosed();
  if (!closed && !params.empty()) addPoint(params.back());
  // Taken before the fit, which receives the points themselves: the comparison below evaluates the
  // edge at these values and the fitted curve at points[i].uv.
  MK::List<double> edgeParams;
  for (const CDataPoint& point : points) edgeParams.push_back(point.uv[0]);

  std::unique_ptr<iTorv::NurbsSurf> curve =
      fitCurveWithBoundaryConstraints(points, closed, dTol, degree, true);
  if (!curve) return nullptr;
  CDataPointSubset all(points);
  auto report = logfile::diagnostics();
  report << "dTol=" << dTol << "\n Positional Error:\n"
         << fitStatistics(all, nullptr, {}, 0) << '\n';
  ValueStatistics angles;
  for (int i = 0; i < points.count(); ++i) {
    const Vec3d before = edge.getTangent(edgeParams[i]).toVertex();
    const Vec3d after = curve->getTangent(points[i].uv[0]).toVertex();
    // Rounding can carry the product of two unit vectors just past 1, where acos gives NaN.
    const double cosine = std::clamp(dot(before.normalized(), after.normalized()), -1.0, 1.0);
    double degrees = std::acos(cosine) * 180 / std::numbers::pi;
    if (degrees > 90) degrees -= 90;
    angles.add(degrees);
  }
  report << "tangent statistic = " << angles << '\n';
  return curve;
}

}  // namespace

CParCurve::CParCurve(std::unique_ptr<CParametricGeometry> uvCurve,
                     const CParametricGeometry* surface, bool withEdge)
    : CCONS(std::move(uvCurve), surface) {
  // Leaving here means no edge, and empty sample lists until something calls resample.
  if (!withEdge || !getUVCurve() || !surface) return;
  m_edge = std::make_unique<CEdge>(surface, buildSpaceCurve(3, 0.01, false));
  resample(0.1, false);
}

CParCurve::CParCurve(std::unique_ptr<CParametricGeometry> uvCurve,
                     std::unique_ptr<CParametricGeometry> curve3d,
                     const CParametricGeometry* surface)
    : CCONS(std::move(uvCurve), surface),
      m_edge(std::make_unique<CEdge>(surface, std::move(curve3d))) {
  resample(0.1, false);
}

CParCurve::~CParCurve() = default;

std::unique_ptr<CParametricGeometry> CParCurve::clone() const {
  auto copy = std::make_unique<CParCurve>(getUVCurve()->clone(), getBaseSurface(), false);
  // The constructor samples nothing without an edge, so this trim also fills the copy's lists.
  copy->trimRange(kDirU, getRange(kDirU));
  return copy;
}

void CParCurve::reverseU() {
  CParametricGeometry* curve3d = m_edge ? m_edge->curve3d.get() : nullptr;
  iTorv::NurbsSurf* uvNurbs = asNurbsSurf(getUVCurve());
  iTorv::NurbsSurf* nurbs3d = asNurbsSurf(curve3d);
  // Both curves are turned by the same means: if either is absent or not NURBS, both take the
  // general reverseU.
  if (uvNurbs && nurbs3d) {
    uvNurbs->reverseDir(kDirU);
    nurbs3d->reverseDir(kDirU);
  } else {
    CCONS::reverseU();
    if (curve3d) curve3d->reverseU();
  }
  resample(0.1, false);
}

void CParCurve::trimRange(int dir, const Interval& range) {
  // The range has to be set first, because resample facets the range in force.
  CCONS::trimRange(dir, range);
  resample(0.1, false);
}

int CParCurve::resample(double tolerance, bool checkChord) {
  // Cleared before the check, so that a return of 0 leaves no stale samples behind.
  points.clear();
  uvPoints.clear();
  params.clear();
  if (!getUVCurve() || !getBaseSurface()) return 0;
  params = facetCurve(
      *this,
      {.dTol = tolerance, .checkChord = checkChord, .maxStepsPerSpan = 2500, .rangeOnly = true});
  if (params.empty()) {
    params = facetCurve(*this, {.dTol = tolerance / 10, .checkChord = true});
  } else if (params.count() == 2) {
    // Without the chord check a curve that starts straight can come back as its two ends alone,
    // however it bends later. Twenty values between them make 22 samples.
    refineParamList(params, 20);
  }
  for (const double t : params) {
    const Vector uv = getUV(t);
    uvPoints.push_back({uv[0], uv[1]});
    points.push_back(getBaseSurface()->pointAt(uv[0], uv[1]).toVertex());
  }
  return params.count();
}

std::unique_ptr<iTorv::NurbsSurf> CParCurve::buildSpaceCurve(int degree, double dTol,
                                                             bool fit) const {
  // When this succeeds, degree, dTol and fit have no influence on the result.
  if (std::unique_ptr<iTorv::NurbsSurf> iso = isoCurveOfEdge(*this)) return iso;
  if (!fit) return reInterpolate(*this, dTol, degree, true);
  return fitEdge(*this, degree, dTol);
}

void CParCurve::setBaseSurface(const CParametricGeometry* surface) {
  CCONS::setBaseSurface(surface);
  // The edge holds its own pointer to the surface, so the two must change together.
  if (m_edge) m_edge->surface = surface;
}
