/*
 * Lays short lines across the arch at the implants, lofts them into a surface, widens it on both
 * sides and turns it into a mesh. The order of the steps matters: the segments are sorted along
 * the arch before the outermost two are prolonged, and the loft joins them in list order. A loft
 * or border that fails ends the build with null. The advice for a refusal uses that null as its
 * test and builds again with smaller requests until one succeeds.
 */
#include "guide/split/reduction_surface.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <numeric>

#include "kernel/base/data_point.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/construction/iso_curves.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/projection/start_params.h"
#include "kernel/nurbs/reshape/refinement.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using iTorv::NurbsSurf;

constexpr double kBuccalReach = 2.25;
constexpr double kLingualReach = 1.575;
constexpr double kMesialOffset = 1;
// Share of the extension at which a further curve lies between the border and the outer rim: with
// 12 mm, 0.3 * 12 = 3.6 mm out.
constexpr double kInnerExtension = 0.3;
// Keeps perpendicularUnit() from dividing by zero: a zero vector over this floor stays zero.
constexpr double kLengthFloor = 2.2e-16;
constexpr int kPointsAcross = 14;
// The extension that a refusal offers instead is a whole number of millimetres.
constexpr int kExtensionStep = 1000;

Vec3d toVec(const ON_3dVector& v) { return {v.x, v.y, v.z}; }
Vec3d toVec(const Vector& v) { return {v[0], v[1], v[2]}; }

// `v` without its part along the unit `axis`, made a unit; a vanishing one keeps a tiny length.
Vec3d perpendicularUnit(const Vec3d& v, const Vec3d& axis) {
  const Vec3d across = v - dot(v, axis) * axis;
  return across / std::max(across.length(), kLengthFloor);
}

// Gives exactly zero for a vector too short to have a direction, so that prolong() adds no
// sideways offset where two neighbouring segments share a middle.
Vec3d unitOrZero(const Vec3d& v) {
  const double length = v.length();
  return length > 1e-9 ? v / length : Vec3d{0, 0, 0};
}

// Adding one vector to every control point shifts the curve without bending it. Curves are stored
// as surfaces with a single row in v, hence the fixed index 0.
std::unique_ptr<NurbsSurf> moved(const NurbsSurf& curve, const Vec3d& by) {
  auto copy = std::make_unique<NurbsSurf>(curve);
  for (int i = 0; i < copy->getNumCtrlPtsU(); ++i) {
    copy->setCtrlPt(i, 0, copy->getCtrlPt(i) + Vector(by[0], by[1], by[2]));
  }
  return copy;
}

Vec3d midpoint(const NurbsSurf& curve) {
  const Interval range = curve.getRange(kDirU);
  return toVec(curve.pointAt(0.5 * (range.start + range.end)));
}

// Two segments for each implant, mesially and distally of its axis.
OwnedNurbsList implantSegments(const ReductionSurfaceRequest& request) {
  OwnedNurbsList segments;
  const double elevation = request.elevationMicrons / 1000.0;
  for (const ReductionImplant& implant : request.implants) {
    // The point takes the placement's translation, the direction below does not. An elevation of
    // 1000 gives the local point (0, 0, 1).
    const ON_3dPoint top = implant.placement * ON_3dPoint(0, 0, elevation);
    const Vec3d axis = toVec(implant.placement * ON_3dVector(0, 0, 1)).normalized();
    // The arch's directions need not be square to a tilted implant. Without their part along the
    // axis, the segment stays level with `top`.
    const Vec3d buccal = perpendicularUnit(implant.buccal, axis);
    const Vec3d mesial = perpendicularUnit(implant.mesial, axis);
    const Vec3d p{top.x, top.y, top.z};
    const auto segment =
        makeNurbsLineFromVertices(p + kBuccalReach * buccal, p - kLingualReach * buccal);
    // Both copies run from buccal to lingual, which is why the segments are later lofted without
    // aligning their directions.
    segments.push_back(moved(*segment, kMesialOffset * mesial));
    segments.push_back(moved(*segment, -kMesialOffset * mesial));
  }
  return segments;
}

// Along the arch: by where each segment's middle falls on the bite curve, ties in their order.
void sortAlongArch(OwnedNurbsList& segments, const std::vector<Point3d>& arch) {
  CDataPointList samples;
  for (const Point3d& p : arch) samples.append(CDataPoint(Vector(p[0], p[1], p[2])));
  const auto curve = interpolPoints(CDataPointSubset(samples), kChordLengthParams, 3, false, false);
  // Without a curve to measure along, the order of the request stands.
  if (!curve) return;
  CDataPointList middles;
  for (const auto& segment : segments) {
    const Vec3d m = midpoint(*segment);
    middles.append(CDataPoint(Vector(m[0], m[1], m[2]), Vector(0, 0)));
  }
  // The subset refers to the points in `middles`, and the sort below reads the projected
  // parameters from there.
  CDataPointSubset all(middles);
  iTorv::assignStartParams(*curve, all, 5, 5, false);
  projectPoints(*curve, all, 10);
  // Indices are sorted, as the key belongs to a position in `middles`; the owned curves are then
  // moved over once.
  std::vector<int> order(segments.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, {}, [&](int i) { return middles[i].uv[0]; });
  OwnedNurbsList sorted;
  for (const int i : order) sorted.push_back(std::move(segments[i]));
  segments = std::move(sorted);
}

// Copies of the outer segments further out and higher, at both ends of the arch.
void prolong(OwnedNurbsList& segments, const ReductionSurfaceRequest& request) {
  // The outward direction at an end comes from its neighbour, so two segments are the least that
  // will do.
  if (request.prolongation.empty() || segments.size() < 2) return;
  const double sense = request.lowerJaw ? 1 : -1;
  const Vec3d up = request.vertical;
  // Copied before the list grows: each offset is measured from the original end, not from the copy
  // added last.
  const NurbsSurf first = *segments.front();
  const NurbsSurf last = *segments.back();
  const Vec3d outStart = unitOrZero(midpoint(first) - midpoint(*segments[1]));
  const Vec3d outEnd = unitOrZero(midpoint(last) - midpoint(*segments[segments.size() - 2]));
  // Square to the outward direction, so that offset and height do not mix. Where that direction is
  // zero, the rise is the plain vertical.
  const Vec3d riseStart = perpendicularUnit(up, outStart);
  const Vec3d riseEnd = perpendicularUnit(up, outEnd);
  // A later pair lands outside the earlier ones, so the offsets must grow. With (5, 1) and (10, 2)
  // the list runs 10, 5, first ... last, 5, 10.
  for (const auto& [offset, height] : request.prolongation) {
    segments.insert(segments.begin(), moved(first, offset * outStart + sense * height * riseStart));
    segments.push_back(moved(last, offset * outEnd + sense * height * riseEnd));
  }
}

std::unique_ptr<NurbsSurf> skin(const OwnedNurbsList& curves, bool alignDirections) {
  return interpolCurves(pointersTo(curves), {.degree = 2,
                                             .closed = false,
                                             .sectionFraction = 0.5,
                                             .alignDirections = alignDirections,
                                             .refineOnBaseCurve = false,
                                             .removeSeamKnots = false});
}

}  // namespace

std::unique_ptr<CFlatMesh> buildReductionSurface(const ReductionSurfaceRequest& request) {
  OwnedNurbsList segments = implantSegments(request);
  if (segments.empty()) return nullptr;
  if (request.archSamples.size() >= 2) sortAlongArch(segments, request.archSamples);
  prolong(segments, request);

  auto surface = skin(segments, false);
  if (!surface) return nullptr;
  // Along the arch in u, from the buccal border (v at its start) to the lingual one.
  surface->swapUV();
  iTorv::refineKnots(*surface, kDirU, 3, false);

  const double width = request.extensionMicrons / 1000.0;
  const Interval across = surface->getRange(kDirV);
  OwnedNurbsList borders;
  // Lofted in this order, from the buccal rim to the lingual one. With an extension of 12 mm the
  // curves lie 12 and 3.6 mm outside the buccal border, on it, on the lingual border, then 3.6 and
  // 12 mm outside that.
  borders.push_back(iTorv::surfaceAtBoundary(*surface, uvSouth, 0, width));
  borders.push_back(iTorv::surfaceAtBoundary(*surface, uvSouth, 0, kInnerExtension * width));
  borders.push_back(iTorv::extractIsoCurve(*surface, across.start, kAlongU));
  borders.push_back(iTorv::extractIsoCurve(*surface, across.end, kAlongU));
  borders.push_back(iTorv::surfaceAtBoundary(*surface, uvNorth, 0, kInnerExtension * width));
  borders.push_back(iTorv::surfaceAtBoundary(*surface, uvNorth, 0, width));
  if (std::ranges::any_of(borders, [](const auto& curve) { return !curve; })) return nullptr;

  auto reduction = skin(borders, true);
  if (!reduction) return nullptr;
  const Interval u = reduction->getRange(kDirU), v = reduction->getRange(kDirV);
  // The facing is judged at the middle and corrected by reversing one direction, which turns the
  // normals round. In the upper jaw a normal along the vertical gives -1 and is reversed.
  // splitTemplate() depends on this, as it takes the part in front of the normals for the template
  // proper.
  const Vector normal = reduction->getNormal(0.5 * (u.start + u.end), 0.5 * (v.start + v.end));
  const double sense = request.lowerJaw ? 1 : -1;
  if (normal.size() >= 3 && sense * dot(toVec(normal), request.vertical) < 0)
    reduction->reverseDir(kDirU);

  auto mesh = std::make_unique<CFlatMesh>();
  // The count grows with the implants: four give 20 * 4 + 14 = 94.
  const int along = 20 * static_cast<int>(request.implants.size()) + 14;
  if (meshFromNurbsSurf(reduction.get(), *mesh, along, kPointsAcross) == 0) return nullptr;
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

std::vector<std::pair<double, double>> parseProlongation(const QString& text) {
  std::vector<std::pair<double, double>> pairs;
  const QStringList words =
      text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  // "5 1 10" gives (5, 1) and drops the 10; "5 1 x 2 7 3" stops at the x and also gives (5, 1)
  // alone.
  for (int i = 0; i + 1 < words.size(); i += 2) {
    bool first = false, second = false;
    const double offset = words[i].toDouble(&first);
    const double height = words[i + 1].toDouble(&second);
    if (!first || !second) break;
    pairs.emplace_back(offset, height);
  }
  return pairs;
}

// The widest extension is found by halving, to the millimetre.
QString noReductionSurfaceAdvice(const ReductionSurfaceRequest& request,
                                 const QString& prolongation) {
  const auto tr = [](const char* text) { return QCoreApplication::translate("Message", text); };
  const QString extension = QString::number(request.extensionMicrons / 1000.0, 'g', 6);
  const QString asked =
      prolongation.isEmpty()
          ? tr("No reduction surface could be built over the implants with an extension of %1 mm "
               "and no offsets, so none was inserted.")
                .arg(extension)
          : tr("No reduction surface could be built over the implants with an extension of %1 mm "
               "and the offsets \"%2\", so none was inserted.")
                .arg(extension, prolongation);
  ReductionSurfaceRequest narrower = request;
  narrower.extensionMicrons = 0;
  // The extension asked for is taken as failing without a new try, so call this only after a null
  // for `request`. The offsets stay in the copy, so that a width found here works together with
  // them.
  if (request.extensionMicrons > kExtensionStep && buildReductionSurface(narrower)) {
    int builds = 0, fails = request.extensionMicrons;
    // `builds` has built and `fails` has not, all the way through. If 6.9 mm were the limit, 12000
    // would lead to 6000 (builds), 9000 and 7500 (fail) and 6750 (builds); the gap is then 750 and
    // the loop ends.
    while (fails - builds > kExtensionStep) {
      narrower.extensionMicrons = (builds + fails) / 2;
      (buildReductionSurface(narrower) ? builds : fails) = narrower.extensionMicrons;
    }
    // Whole-number division rounds down: 6750 becomes 6000. The rounded width may not have been
    // tried yet, so it is built once more before it is offered.
    const int widest = builds / kExtensionStep * kExtensionStep;
    narrower.extensionMicrons = widest;
    if (widest > 0 && buildReductionSurface(narrower)) {
      return asked + ' ' +
             tr("It cannot be continued that far beside the implants along this arch; with an "
                "extension of %1 mm it can: insert it anew with that extension (%2 µm).")
                 .arg(widest / 1000)
                 .arg(widest);
    }
  }
  ReductionSurfaceRequest unprolonged = request;
  unprolonged.prolongation.clear();
  if (!request.prolongation.empty() && buildReductionSurface(unprolonged)) {
    return asked + ' ' +
           tr("Without the offsets it can be built: insert it anew with other offsets, or none.");
  }
  // Neither helps where the segments across the arch at the implants cannot be joined at all.
  return asked + ' ' +
         tr("No extension or offsets build one over these implants: the segments across the arch "
            "at them cannot be joined into one surface, as where two implants stand at one place "
            "or the arch turns back between them. Check the implants' places and the dental arch, "
            "or compute the template without a reduction guide.");
}
