// The ring of template material that holds the sleeve.

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "implants/bodies/mesh_steps.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/kits/kit_table.h"
#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using namespace oxaSurgicalKit;
using iTorv::NurbsSurf;
using std::numbers::pi;

/// The kits whose ring reaches inside the seat, and how far. The kit's own bore is cut out of the
/// ring too and takes it back to the seat; Bego's flat faces need that material to cut, and stand
/// 0.1 above the sleeve's top.
struct RingInset {
  int kit;
  double inset;
  // Added to the height of the ring's top; a row that does not give it leaves the top where it is.
  double raise = 0;
};

// `supportProfile` looks a kit up here by its number. A kit without a row gets no inset, and a
// sleeve caught from below ignores the table.
constexpr RingInset kRingInsets[] = {
    {Bego_sleeve, 1.1, 0.1},
    {C_Tech_narrow_sleeve, 1},
    {C_Tech_wide_sleeve, 1},
};

/// The ring's section from the kit's sizes: outer wall upwards, top, seat downwards.
std::vector<Point3d> supportProfile(const SleeveBodySnapshot& implant, const SleeveDimensions& d) {
  // The search gives the end of the table for a kit that is not listed, so `inset` may be read
  // only behind `insetKit`.
  const auto inset = std::ranges::find(kRingInsets, implant.kit, &RingInset::kit);
  const bool insetKit = inset != std::end(kRingInsets) && !d.catchBelow;
  const double inward = insetKit ? inset->inset : 0;
  const double zTop = d.z0 + d.L + 0.001 + (insetKit ? inset->raise : 0);
  // The order of the points matters to `loftedSupport`, which takes points 0 and 1 for the lower
  // and upper edge of the outer wall. Each branch below goes on from the top edge inwards and then
  // down.
  std::vector<Point3d> p = {{d.T + d.R + d.Tb, 0, d.z0}, {d.T + d.R + d.Tt, 0, zTop}};
  const auto add = [&](double radius, double height) { p.push_back({radius, 0, height}); };
  // The faces keep 0.02 inside the seat; an inset ring's wall keeps clear of the axis.
  const double seat = d.H - 0.02;
  // For a seat of 0.9 and an inset of 1 the difference would be -0.1, a wall beyond the axis; the
  // lower limit makes it 0.001.
  const double wall = insetKit ? std::max(seat - inward, 0.001) : seat;
  if (d.catchBelow) {
    // Just above the ring's lower end the wall steps inwards to form a lip. With a `ringLip` of
    // 0.8 it reaches in by 0.8 there and by 0.3 at its lowest point, `ringDrop` below, so its
    // inner face slopes.
    const SleeveCatch lip = sleeveCatch(implant);
    add(seat, zTop);
    add(seat, d.z0 + 0.02);
    add(seat - lip.ringLip, d.z0 + 0.02);
    add(seat - 0.3 * lip.ringLip / 0.8, d.z0 - lip.ringDrop);
  } else if (d.kind == 3) {
    add(wall, zTop);
    add(wall, d.z0);
  } else if (d.kind == 4) {
    // A straight slope joins the radius at the top to the wall 1 below it, in place of the step
    // that the last branch makes at the collar's depth.
    add(d.C - 0.02 - inward, zTop);
    add(wall, zTop - 1);
    add(wall, d.z0);
  } else {
    // The depth is the bore's too.
    const double s = d.collarDepth;
    add(d.C - 0.02 - inward, zTop);
    add(d.C - 0.02 - inward, zTop - s);
    add(wall, zTop - s);
    add(wall, d.z0);
  }
  return p;
}

// Makes one ellipse for each control point of the section and lofts through them with degree 1,
// which keeps the lines between neighbouring sections straight. Only the upper outer edge is made
// oval; the seat stays round for the sleeve.
std::unique_ptr<NurbsSurf> loftedSupport(const NurbsSurf& profile, double ovality) {
  const int n = profile.getNumCtrlPtsU() - 1;
  const Vector p0 = profile.getCtrlPt(0);
  // The smaller index keeps a section of a single point from being read past its end.
  const Vector p1 = profile.getCtrlPt(std::min(1, n));
  OwnedNurbsList ellipses;
  for (int k = 0; k <= n; ++k) {
    const Vector point = profile.getCtrlPt(k);
    ellipses.push_back(makeEllipseCurve(point[0], k == 1 ? ovality : 1, point[2]));
    if (k == 0) {
      // Two more sections shape the outer wall. With edges at heights 0 and 10 it is round with
      // the lower radius up to 1, turns into the oval with the upper radius by 3, and keeps that
      // up to the top.
      ellipses.push_back(makeEllipseCurve(p0[0], 1, 0.9 * p0[2] + 0.1 * p1[2]));
      ellipses.push_back(makeEllipseCurve(p1[0], ovality, 0.7 * p0[2] + 0.3 * p1[2]));
    }
  }
  return interpolCurves(pointersTo(ellipses), {.degree = 1,
                                               .closed = true,
                                               .sectionFraction = 0.5,
                                               .alignDirections = false,
                                               .refineOnBaseCurve = false,
                                               .removeSeamKnots = false});
}

// The angle about z that brings the ring's y axis, along which it is oval, onto the `across`
// direction, plus the user's own rotation. It is 0 where no option gives the ring a direction,
// because a plain round ring looks the same at any angle.
double turnAngle(const SleeveBodySnapshot& implant, const SleeveBodyOptions& options) {
  const bool asked = options.ovality != 1 || options.has(SleeveBodyOptions::trimDistal) ||
                     options.has(SleeveBodyOptions::trimMesial) || options.sleeveRotation != 0;
  if (!asked || isFaltrumKit(implant.kit) || !implant.across || implant.across->length() <= 0.001) {
    return 0;
  }
  const Vec3d& across = *implant.across;
  return angleAroundAxis(Vector(0, 1, 0), Vector(across[0], across[1], across[2]),
                         Vector(0, 0, 1)) +
         options.sleeveRotation * pi / 180;
}

/// The two quads that cut the support flat towards the neighbouring teeth, facing the axis.
std::unique_ptr<CFlatMesh> trimFaces(const SleeveBodySnapshot& implant,
                                     const SleeveBodyOptions& options, const SleeveDimensions& d,
                                     double turn) {
  // The weight g places the face within the wall. For R = 2 and Tt = 3 a kit's 0.4 gives 5 * 0.4 +
  // 3.5 * 0.6 = 4.1, and 0.2 without a kit gives 3.8. The face stays at least 0.5 outside R.
  const double g = implant.kit != NoKit ? 0.4 : 0.2;
  const double A = std::max((d.R + d.Tt) * g + (d.Tt / 2 + d.R) * (1 - g), d.R + 0.5);
  const double B = std::max((d.R + d.Tb) * g + (d.Tb / 2 + d.R) * (1 - g), d.R + 0.5);
  const double w = options.ovality * d.C;
  const Vec3d d2(0, 1, 0);
  auto faces = std::make_unique<CFlatMesh>();
  for (const double side : {1.0, -1.0}) {
    // The direction runs up the face from B at the bottom to A at the top, so the cut leans with
    // the ring's outer wall.
    const Vec3d d1 = Vec3d(side * (A - B), 0, d.L).normalized();
    const Vec3d b(side * B, 0, d.z0);
    // The faces are built before the ring is turned, while the tangent belongs to the turned
    // position. The foot point is therefore turned here, for this test alone, to learn whether the
    // side is the distal or the mesial one.
    const Vec3d turned(std::cos(turn) * b[0], std::sin(turn) * b[0], 0);
    const double along = dot(turned, implant.tangent);
    const bool distal = along >= 0;
    if (!(distal ? options.has(SleeveBodyOptions::trimDistal)
                 : options.has(SleeveBodyOptions::trimMesial))) {
      continue;
    }
    // The corners reach about 0.5 past both ends and more than 2w to either side, so that the open
    // face passes right through the ring.
    std::array<Vec3d, 4> q = {
        b - 0.503 * d1 + 2.03 * w * d2, b + (d.L + 0.507) * d1 + 2.07 * w * d2,
        b + (d.L + 0.509) * d1 - 2.08 * w * d2, b - 0.5013 * d1 - 2.13 * w * d2};
    const double degrees = distal ? options.distalPlaneRotation : options.mesialPlaneRotation;
    if (degrees != 0) {
      // The corners turn about the vertical line through the quad's own centre, so the face
      // changes its direction but keeps its distance there.
      const Vec3d centre = 0.25 * (q[0] + q[1] + q[2] + q[3]);
      C3DTransformation rotation;
      rotation.setAxisAngleRotation(Vector(0, 0, 1), degrees * pi / 180);
      for (Vec3d& corner : q) corner = centre + rotation.rotateVector(corner - centre);
    }
    const int first = faces->getNumberOfVertices();
    for (const Vec3d& corner : q) faces->addVertex(Point3f(corner));
    // The two quads mirror each other, so one needs the reverse order of corners to face the axis
    // as well. A face turned the wrong way would have the difference take the other part of the
    // ring.
    if (side > 0) {
      faces->addPolygon({first + 3, first + 2, first + 1, first});
    } else {
      faces->addPolygon({first, first + 1, first + 2, first + 3});
    }
  }
  return faces;
}

SleeveBodyResult failed(std::string reason) {
  return {SleeveBodyStatus::failed, std::move(reason)};
}

}  // namespace

// An ellipse at height c with half-axes a along x and a * b along y: b is a ratio, so a = 4 and b
// = 1.2 give 4.8 along y. The curve starts and ends at the same point on -y.
std::unique_ptr<NurbsSurf> makeEllipseCurve(double a, double b, double c) {
  const std::array<double, 12> sequence = {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
  auto curve = std::make_unique<NurbsSurf>(knots(sequence, 2, false));
  const double ab = a * b;
  const std::array<Vector, 9> corners = {Vector(0, -ab, c), Vector(a, -ab, c),  Vector(a, 0, c),
                                         Vector(a, ab, c),  Vector(0, ab, c),   Vector(-a, ab, c),
                                         Vector(-a, 0, c),  Vector(-a, -ab, c), Vector(0, -ab, c)};
  // The odd points are the corners of the surrounding rectangle. Their weight of sqrt(2)/2 makes
  // each quarter an exact arc and not an approximation.
  for (int i = 0; i < 9; ++i) {
    curve->setCtrlPtXyzW(i, 0, corners[i], i % 2 == 0 ? 1 : std::numbers::sqrt2 / 2);
  }
  return curve;
}

// The ring is made and trimmed in its own unturned position, appended to `support` and only then
// turned; windows and glue holes are cut after that, in the final position. The turn applies to
// all that `support` holds, so a caller's earlier content turns too. A failure in the later steps
// leaves `support` partly built.
SleeveBodyResult buildSleeveSupport(const SleeveBodySnapshot& implant,
                                    const SleeveBodyOptions& options, const SleeveDimensions& d,
                                    CFlatMesh& support, SupportFacts& facts) {
  auto working = std::make_unique<CFlatMesh>();
  const double turn = turnAngle(implant, options);
  if (isFaltrumKit(implant.kit)) {
    if (!implant.nestBody) {
      return failed("its nest body \"" + implant.sleeveName + "\" is missing from the resources");
    }
    working->appendMesh(*implant.nestBody);
    // The sleeve code serves as a height: a code of 3 lifts the nest body by 3.
    moveMesh(*working, {0, 0, static_cast<double>(implant.faltrumSleeveCode)});
    // A nest body has no section to count, so the fact takes the sleeve's kind instead.
    facts.lastProfileIndex = d.kind;
  } else {
    std::unique_ptr<NurbsSurf> profile = buildSleeveSurface(implant, d.Tt, d.Tb, d.catchBelow);
    if (!profile) profile = makeNurbsPolyline(supportProfile(implant, d), true);
    facts.lastProfileIndex = profile->getNumCtrlPtsU() - 1;
    const auto surface = options.ovality == 1
                             ? iTorv::revolve(*profile, Vector(0, 0, 0), Vector(0, 0, 1))
                             : loftedSupport(*profile, options.ovality);
    if (!surface) return failed("its support's surface cannot be made");
    meshFromNurbsSurfPerSpan(surface.get(), *working, 7, 4);
    // Neighbouring spans are meshed one by one, so the vertices on their common borders are joined
    // before the mesh goes into a boolean.
    working->mergeDuplicateVertices(1e-8);
    faceOutwards(*working);
  }

  if (options.has(SleeveBodyOptions::trimDistal) || options.has(SleeveBodyOptions::trimMesial)) {
    auto faces = trimFaces(implant, options, d, turn);
    // The faces can be empty although a trim was asked for, when neither side falls on the chosen
    // one.
    if (faces->getNumberOfPolygons() > 0) {
      for (int pass = 0; pass < 5; ++pass) faces->subdivide(true);
      if (!combineInto(*working, *faces, kDifference)) {
        return failed("its support could not be trimmed towards the neighbouring teeth");
      }
    }
  }
  support.appendMesh(*working, true);
  rotateMeshAboutZ(turn, support);

  // The ring for a template ends here, without windows and glue holes.
  if (options.has(SleeveBodyOptions::forTemplate)) return {};
  const double depth = d.C + d.T + d.Tt;
  // The first pass is the buccal window, the second the lingual one; both may be cut.
  for (const bool opposite : {false, true}) {
    if (!options.has(opposite ? SleeveBodyOptions::cutOutLingual
                              : SleeveBodyOptions::cutOutBuccal)) {
      continue;
    }
    const auto window = buildUCutoutMesh(implant, d.H, depth, opposite, options.sleeveRotation);
    if (!window || !combineInto(support, *window, kDifference)) {
      return failed("its support could not take the sleeve's side window");
    }
  }
  // The same cylinders that are united with the housing are subtracted here, because the last
  // argument is false.
  if (CSleeveDefinition(implant.definition).printSleeveHousing() &&
      !addSleeveGlueChannels(implant, support, options, false)) {
    return failed("its support could not take the glue holes");
  }
  return {};
}
