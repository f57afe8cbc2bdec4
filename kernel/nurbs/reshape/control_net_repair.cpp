#include "kernel/nurbs/reshape/control_net_repair.h"

#include <cmath>
#include <numbers>

#include "kernel/base/log.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/fitting/control_net_checks.h"
#include "kernel/nurbs/reshape/reparametrisation.h"
#include "kernel/nurbs/spline/polylines.h"

namespace iTorv {
namespace {

// The point at `fraction` of the length of the polygon through `corners`.
Vector alongPolygon(const std::vector<Vector>& corners, double fraction) {
  double total = 0;
  for (std::size_t k = 1; k < corners.size(); ++k)
    total += distanceBetween(corners[k - 1], corners[k]);
  double wanted = fraction * total;
  for (std::size_t k = 1; k < corners.size(); ++k) {
    const double leg = distanceBetween(corners[k - 1], corners[k]);
    if (wanted <= leg && leg > 0)
      return Vector::interpolate(corners[k - 1], corners[k], wanted / leg);
    wanted -= leg;
  }
  return corners.back();
}

// Spaces the points of each line along `dir` evenly along their polygon; a cyclic line closes.
void equalizeLines(NurbsSurf& surface, int dir) {
  const bool cyclic = surface.knotsOf(dir).isCyclic();
  const int count = dir == kDirU ? surface.getNumCtrlPtsU() : surface.getNumCtrlPtsV();
  if (count < 2) return;
  for (int line = 0; line < surface.lineCount(dir); ++line) {
    std::vector<Vector> corners;
    for (int k = 0; k < count; ++k) corners.push_back(euclidean(surface.ctrlPtAlong(dir, k, line)));
    if (cyclic) corners.push_back(corners.front());
    const int steps = cyclic ? count : count - 1;
    std::vector<Vector> spaced;
    for (int k = 0; k < count; ++k) spaced.push_back(alongPolygon(corners, double(k) / steps));
    for (int k = 0; k < count; ++k) {
      if (dir == kDirU) {
        surface.setCtrlPtXyzW(k, line, spaced[k], surface.ctrlPt(k, line)[3]);
      } else {
        surface.setCtrlPtXyzW(line, k, spaced[k], surface.ctrlPt(line, k)[3]);
      }
    }
  }
}

}  // namespace

bool healSpikes(NurbsSurf& surface, double maxAngle) {
  const int numU = surface.getNumCtrlPtsU();
  const int numV = surface.getNumCtrlPtsV();
  std::vector<std::pair<int, int>> healed;
  const auto heal = [&](int i, int j, bool alongV) {
    if (ctrlPtAngle(surface, i, j, alongV) >= maxAngle) return;
    const Vector a = alongV ? surface.getCtrlPt(i, j - 1) : surface.getCtrlPt(i - 1, j);
    const Vector c = alongV ? surface.getCtrlPt(i, j + 1) : surface.getCtrlPt(i + 1, j);
    surface.setCtrlPt(i, j, 0.5 * (a + c));
    healed.emplace_back(i, j);
  };
  for (int i = 1; i + 1 < numU; ++i) {
    for (int j = 0; j < numV; ++j) heal(i, j, false);
  }
  for (int i = 0; i < numU; ++i) {
    for (int j = 1; j + 1 < numV; ++j) heal(i, j, true);
  }
  if (!healed.empty()) {
    logfile::diagnostics() << "healed #spikes=" << healed.size() << '\n';
    for (const auto& [i, j] : healed)
      smoothControlNetRegion(surface, i - 2, j - 2, i + 2, j + 2, 1);
  }
  return static_cast<int>(healed.size()) > numU * numV / 10;
}

bool smoothControlNetRegion(NurbsSurf& surface, int i0, int j0, int i1, int j1, int border) {
  border = std::max(border, 1);
  const int lastU = surface.getNumCtrlPtsU() - 1;
  const int lastV = surface.getNumCtrlPtsV() - 1;
  i0 = std::clamp(i0, 0, lastU);
  i1 = std::clamp(i1, 0, lastU);
  j0 = std::clamp(j0, 0, lastV);
  j1 = std::clamp(j1, 0, lastV);
  if (i0 > i1) std::swap(i0, i1);
  if (j0 > j1) std::swap(j0, j1);
  if ((i1 - i0) * (j1 - j0) == 0) return false;
  const int width = i1 - i0 + 1;
  const int height = j1 - j0 + 1;
  std::vector<Vector> grid(static_cast<std::size_t>(width) * height);
  const auto at = [&](int a, int b) -> Vector& { return grid[a + b * width]; };
  for (int b = 0; b < height; ++b) {
    for (int a = 0; a < width; ++a) {
      const bool edge = a == 0 || b == 0 || a == width - 1 || b == height - 1;
      const Vector point = surface.getCtrlPt(i0 + a, j0 + b);
      // The inside starts at the mean of its edges, so that the sweeps converge fast.
      at(a, b) = edge ? point : Vector{0, 0, 0};
    }
  }
  for (int b = 1; b + 1 < height; ++b) {
    for (int a = 1; a + 1 < width; ++a) {
      at(a, b) = 0.25 * (at(0, b) + at(width - 1, b) + at(a, 0) + at(a, height - 1));
    }
  }
  // A membrane: each inner point at the mean of its four neighbours, by over-relaxed sweeps.
  constexpr double kRelaxation = 1.5;
  for (int sweep = 0; sweep < 1000; ++sweep) {
    double change = 0;
    for (int b = 1; b + 1 < height; ++b) {
      for (int a = 1; a + 1 < width; ++a) {
        const Vector mean = 0.25 * (at(a - 1, b) + at(a + 1, b) + at(a, b - 1) + at(a, b + 1));
        const Vector step = kRelaxation * (mean - at(a, b));
        at(a, b) += step;
        change = std::max(change, step.norm());
      }
    }
    if (change < 1e-13) break;
  }
  for (int j = j0 + border; j <= j1 - border; ++j) {
    for (int i = i0 + border; i <= i1 - border; ++i) {
      surface.setCtrlPtXyzW(i, j, at(i - i0, j - j0), surface.ctrlPt(i, j)[3]);
    }
  }
  return true;
}

void equalizeControlNet(NurbsSurf& surface, bool resetKnots) {
  equalizeLines(surface, kDirU);
  if (surface.isSurface()) equalizeLines(surface, kDirV);
  if (!resetKnots) return;
  setKnotsU(surface);
  if (surface.isSurface()) setKnotsV(surface);
}

}  // namespace iTorv

std::unique_ptr<iTorv::NurbsSurf> resampleCurveToNurbs(const CParametricGeometry& curve,
                                                       int intervals, int degree, bool uniform) {
  if (intervals < 1) return nullptr;
  const CArcLengthParametrisation table(curve);
  CDataPointList points;
  for (int i = 0; i <= intervals; ++i) {
    const double s =
        uniform ? double(i) / intervals : (1 - std::cos(std::numbers::pi * i / intervals)) / 2;
    points.append(CDataPoint(curve.pointAt(table.getParameter(i == 0 ? 0 : s)), Vector{0, 0}));
  }
  const auto interpolant =
      interpolPoints(CDataPointSubset(points), kCentripetalParams, degree, true, false);
  if (!interpolant) return nullptr;
  return interpolatePointsChordLength(interpolant->uKnots(), CDataPointSubset(points), 1);
}
