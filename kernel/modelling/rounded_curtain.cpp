/*
 * Builds one quadratic profile per rim vertex of each open loop, evens out the curve through the
 * profiles' ends and spans quads between neighbouring profiles. The profiles of a loop must be
 * complete before their ends are smoothed, since the smoothing works on a closed curve through all
 * of them. Bands gather in a mesh of their own and join the targets last, so the vertex numbers in
 * the loops hold throughout.
 */
#include "kernel/modelling/rounded_curtain.h"

#include "kernel/base/log.h"
#include "kernel/boolean/curtain.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/approximation/smoothing.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

using iTorv::NurbsSurf;

constexpr char kDebugFile[] = "addCurtainToBoundary.out";
constexpr int kSmoothingReach = 12;
constexpr int kLeastRows = 7;

struct RimFrame {
  Vec3d normal;
  Vec3d side;
  Vec3d tangent;
};

// Sums the directions over 25 positions, 12 on either side, so that a single jagged rim edge
// hardly turns a profile. Indices wrap; on a loop shorter than 25 some vertices count more than
// once.
RimFrame smoothedFrame(const CFlatMesh& mesh, const MK::List<int>& loop, int position) {
  RimFrame sum;
  for (int step = -kSmoothingReach; step <= kSmoothingReach; ++step) {
    const int vertex = loop[wrapIndex(position + step, loop.count())];
    sum.normal += Vec3d(mesh.getVertexNormal(vertex));
    sum.side +=
        Vec3d(mesh.getOutwardDirectionAtVertex(vertex).value_or(Mesh::BoundaryFrame()).direction);
    sum.tangent += Vec3d(mesh.getBoundaryDirection(vertex).value_or(Vec3f()));
  }
  return {sum.normal.normalized(), sum.side.normalized(), sum.tangent.normalized()};
}

NurbsSurf makeProfile(const Point3d& start, const RimFrame& frame, const RoundedCurtain& curtain) {
  const double size = curtain.rounding;
  // With rounding 2 and a side that matches a unit `direction`, the middle lies 1 out from the rim
  // and the end 2 along the normal. A quadratic leaves its start towards the middle point, which
  // is why the middle is placed along the side.
  Point3d middle = start + size / 2 * frame.side;
  Point3d end = start + size * dot(frame.side, curtain.direction) * frame.normal;
  if (curtain.projectTangents) {
    const Vec3d normal = cross(curtain.direction, frame.tangent).normalized();
    middle = start + (2 - dot(frame.side, normal)) * size / 2 * frame.side;
    end = middle + 0.9 * size * normal;
  }
  // Puts the three points on one line, whichever branch set the end before.
  if (curtain.endAlongSide) end = middle + size * frame.side;

  NurbsSurf profile(knots(2, 2, 0, 1));
  profile.setCtrlPt(0, 0, start);
  profile.setCtrlPt(1, 0, middle);
  profile.setCtrlPt(2, 0, end);
  return profile;
}

void smoothEnds(std::vector<NurbsSurf>& profiles, double tolerance) {
  const int count = static_cast<int>(profiles.size());
  NurbsSurf hem(knots(count - 1, std::clamp(count - 1, 1, 3), 0, 1, knots::CyclicEnd));
  for (int k = 0; k < count; ++k) hem.setCtrlPt(k, 0, profiles[k].getCtrlPt(2));
  logfile::dumpGeometry(kDebugFile, &hem, std::ios::app);
  // A hem that cannot be smoothed keeps the profiles' own ends.
  smoothPeriodic(hem, tolerance);
  logfile::dumpGeometry(kDebugFile, &hem, std::ios::app);

  // The parameter found for the first end carries over from profile to profile, so each projection
  // starts near its foot.
  double t = closestCurveParam(hem, profiles.front().getCtrlPt(2), tolerance);
  for (NurbsSurf& profile : profiles) {
    projectPointOnCurve(hem, profile.getCtrlPt(2), t);
    profile.setCtrlPt(2, 0, hem.pointAt(t));
    logfile::dumpGeometry(kDebugFile, &profile, std::ios::app);
  }
}

void addBand(CFlatMesh& bands, const std::vector<NurbsSurf>& profiles, int rows) {
  for (std::size_t k = 0; k < profiles.size(); ++k) {
    const NurbsSurf &own = profiles[k], &next = profiles[(k + 1) % profiles.size()];
    const auto at = [rows](const NurbsSurf& profile, int row) {
      return Point3f(profile.pointAt(double(row) / rows).toVertex());
    };
    for (int row = 1; row <= rows; ++row) {
      bands.addQuad(at(own, row - 1), at(next, row - 1), at(next, row), at(own, row));
    }
  }
}

}  // namespace

void addRoundedCurtainToBoundary(CFlatMesh& mesh, const RoundedCurtain& curtain,
                                 CFlatMesh* secondMesh) {
  const double size = std::abs(curtain.rounding);
  CFlatMesh bands;
  for (const MK::List<int>& loop : findCurtainLoops(mesh)) {
    std::vector<NurbsSurf> profiles;
    for (int k = 0; k < loop.count(); ++k) {
      profiles.push_back(
          makeProfile(Point3d(mesh.getVertex(loop[k])), smoothedFrame(mesh, loop, k), curtain));
    }
    ValueStatistics lengths;
    for (const float length : mesh.getLoopSegmentLengths(loop)) lengths.add(length);
    const double scale = lengths.rms();
    // Also turns away NaN; a zero scale would be a divisor below.
    if (!(scale > 0)) continue;
    smoothEnds(profiles, scale / 5 < 0.01 ? 0.01 : std::min(size / 3, scale / 5));
    // Rounding 10 on edges of length 1 asks for 20 rows, and the cap 7 + 10 / 5 makes it 9.
    const double rows = std::min(2 * curtain.rounding / scale, kLeastRows + size / 5);
    addBand(bands, profiles, static_cast<int>(std::max<double>(kLeastRows, rows)));
  }
  for (CFlatMesh* target : {&mesh, secondMesh}) {
    if (!target) continue;
    target->appendMesh(bands);
    // Row 0 of each band repeats the rim's vertices; the weld joins the two.
    target->mergeDuplicateVertices(1e-8);
  }
}
