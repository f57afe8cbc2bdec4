// The solid that the template loses at a sleeve: the seat, the drill channel below it and the
// opening above it.

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

#include "implants/bodies/mesh_steps.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/catalogue_text.h"
#include "implants/kits/kit_table.h"
#include "implants/sleeves/sleeve_definition.h"
#include "implants/sleeves/sleeve_mesh_builder.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/largest_part.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/construction/loft.h"
#include "kernel/nurbs/shapes/arcs.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/cylinder_mesh.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using namespace oxaSurgicalKit;
using std::numbers::pi;
using Profile = std::vector<double>;  // radius, height, radius, height, ...

SleeveBodyResult failed(std::string reason) {
  return {SleeveBodyStatus::failed, std::move(reason)};
}

/// A turned body closed at the axis at both ends, facing outwards.
std::unique_ptr<CFlatMesh> turnedBody(const Profile& profile, int perPointU, int perPointV) {
  // The profile may start and stop at a small radius such as 0.1, since the two flags close it to
  // the axis. A null surface is handed on as a null body, which the caller must test.
  const auto surface = coneSurfaceMulti(profile, true, true, false);
  if (!surface) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(surface.get(), *mesh, perPointU, perPointV);
  // Vertices of neighbouring spans are joined before the faces are turned outwards, so that the
  // facing is settled on a connected surface.
  mesh->mergeDuplicateVertices(1e-8);
  faceOutwards(*mesh);
  return mesh;
}

// Tolerates a few open edges, up to three for every ten polygons. The division is in integers: 100
// polygons allow 30 open edges, 4 allow one, and 3 or fewer allow none.
bool passesOpenEdgeTest(const CFlatMesh& body) {
  return body.countBoundaryEdges() <= 3 * body.getNumberOfPolygons() / 10;
}

/// The L-shaped sheet at distance b from the axis: a wall facing the axis up to height c and a
/// roof facing up beyond it. What lies beyond the wall and below the roof is inside it.
CFlatMesh flatCutter(double b, double r, double low, double c) {
  // The sheet runs from -w to w across and reaches out to b + r, so that it spans a bore of radius
  // r completely on its side of the axis.
  const double w = b + r;
  CFlatMesh sheet;
  for (const Point3f corner : {Point3f(b, -w, low), Point3f(b, -w, c), Point3f(b, w, c),
                               Point3f(b, w, low), Point3f(b + r, -w, c), Point3f(b + r, w, c)}) {
    sheet.addVertex(corner);
  }
  // The order of the corners decides which side counts as inside. This wall's normal points to the
  // axis and the next polygon's points up; reversing either would turn the cut around, because an
  // open sheet has no other inside.
  sheet.addPolygon({0, 1, 2, 3});
  sheet.addPolygon({1, 4, 5, 2});
  for (int pass = 0; pass < 3; ++pass) sheet.subdivide(true);
  return sheet;
}

// The quarter turn about x lays the cylinder along y. The stretch afterwards scales heights about
// z, so the centre stays put: with a stretch of 5, a point 2 above the centre ends 10 above it.
std::unique_ptr<CFlatMesh> horizontalCylinder(double radius, double z, double zStretch) {
  auto cylinder = makeCylinderMesh(radius, 5, true, 47, 7);
  C3DTransformation place;
  place.setAxisAngleRotation(Vector(1, 0, 0), pi / 2);
  place.translation = {0, -5, z};
  transformMesh(*cylinder, place);
  if (zStretch != 1) {
    for (int vertex = 0; vertex < cylinder->getNumberOfVertices(); ++vertex) {
      Point3f point = cylinder->getVertex(vertex);
      point[2] = static_cast<float>((point[2] - z) * zStretch + z);
      cylinder->setVertex(vertex, point);
    }
  }
  return cylinder;
}

}  // namespace

// Turns the profile into a body, then cuts count flats into it at distance b, evenly spread from
// angle and reaching up to height c. The list holds pairs of radius and height from the bottom up,
// at least two of them. The last radius sets the cutter's reach, so it should be the widest. Null
// means a bad list, no surface or a failed cut.
std::unique_ptr<CFlatMesh> buildFlattedBore(const std::vector<double>& list, double b, double c,
                                            int count, double angle, bool capped, bool closed) {
  if (list.size() < 4 || list.size() % 2 != 0) return nullptr;
  // A body capped at the axis is never closed as a ring as well, so closed counts only when capped
  // is false.
  const auto surface = coneSurfaceMulti(list, capped, capped, capped ? false : closed);
  if (!surface) return nullptr;
  auto result = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(surface.get(), *result, 7, 2);
  result->mergeDuplicateVertices(1e-8);
  faceOutwards(*result);
  // The wall starts 0.1 below the profile's first height, so that the cut passes right through the
  // bottom instead of ending level with it.
  const CFlatMesh cutter = flatCutter(b, list[list.size() - 2], list[1] - 0.1, c);
  for (int i = 0; i < count; ++i) {
    // Each flat turns a fresh copy by its full angle. Turning the same sheet again would add the
    // angles up.
    CFlatMesh turned = cutter;
    rotateMeshAboutZ(angle + 2 * pi * i / count, turned);
    if (!combineInto(*result, turned, kDifference)) return nullptr;
  }
  return result;
}

namespace {

// The outcome of one builder. With done the bore is complete and skips the shared finishing steps,
// with goOn the next builder or step takes over, and with failed the work stops and the failure
// text is reported.
enum class Stage { done, goOn, failed };

// The state the builders share during one call. It refers to the caller's implant, options and
// bore, so it must not outlive them, while the dimensions are a copy that a builder may change.
struct BoreWork {
  const SleeveBodySnapshot& implant;
  const SleeveBodyOptions& options;
  SleeveDimensions d;  // the bore stage may change the seat of a few kits
  /// The last index of the support's profile, which chooses the bore's.
  int n;
  CFlatMesh& bore;
  std::string failure;

  double D() const { return implant.sleeve.distance; }
  double t() const { return d.t; }

  // A missing or too open body leaves the bore untouched and gives goOn, so a kit's failed shape
  // falls back to a later builder rather than ending in an error.
  Stage appendIfSound(std::unique_ptr<CFlatMesh> body) {
    if (!body || !passesOpenEdgeTest(*body)) return Stage::goOn;
    bore.appendMesh(*body, true);
    return Stage::done;
  }

  Stage bego();
  Stage dentiumRim();
  Stage dentium();
  Stage bioHorizonsPilot();
  Stage faltrumKnife();
  void neossSeat();
  void straumannSeat();
  Stage generic();
  Profile genericProfile() const;
};

// A round channel with four flats at 45, 135, 225 and 315 degrees. With the narrow sleeve and t =
// 0.1 the flats lie at 2.6054, inside the channel's radius of 2.69. They stop at D + 3, one below
// the step to the wide opening, so the last stretch stays round.
Stage BoreWork::bego() {
  const bool narrow = implant.sleeveName == "bego-42-sleeve";
  const double r0 = narrow ? 2.69 : 2.918;
  const double d = narrow ? 5.0108 : 5.4428;
  const Profile list = {r0, -25, r0, D() + 4, 1.85 * r0, D() + 4, 1.85 * r0, D() + 25};
  return appendIfSound(buildFlattedBore(list, d / 2 + t(), D() + 3, 4, pi / 4, true, false));
}

Stage BoreWork::dentiumRim() {
  if (!implant.rimSleeveBore) return Stage::goOn;
  // The snapshot is const and its stored body may be needed again, so a copy is lifted to the
  // sleeve's distance.
  CFlatMesh body = *implant.rimSleeveBore;
  moveMesh(body, {0, 0, D()});
  bore.appendMesh(body, true);
  return Stage::done;
}

// Two opposite flats narrow the collar of radius r1. For the wide sleeve with t = 0.1 they lie at
// 3.4976, between the channel's 3.45 and the collar's 3.818, so the collar is flattened and the
// channel stays round.
Stage BoreWork::dentium() {
  const CatalogueText name(implant.sleeveName);
  const bool wide = name.has("dentium-fx50", "dentium-rim-sleeve");
  const double r0 = wide ? 2 * t() + 3.25 : 2.618;
  const double r1 = wide ? 3.818 : 3.118;
  const double d = wide ? 6.7952 : 5.3952;
  const double D = this->D();
  const Profile list = {r0, -25,   r0,        D + 3.8, r1,        D + 3.8,
                        r1, D + 5, 1.85 * r1, D + 5,   1.85 * r1, D + 25};
  // The flats end at D + 5.1, just above the collar's top at D + 5, so that no thin round slice of
  // collar is left over them.
  auto body = buildFlattedBore(list, d / 2 + t(), D + 5.1, 2, 0, true, false);
  if (body && (implant.kit == Dentium_slope_sleeve || implant.kit == Dentium_open_sleeve)) {
    // The side entry of the sloped sleeve, and the slot of the open one, five times as tall.
    const bool open = implant.kit == Dentium_open_sleeve;
    const auto entry = horizontalCylinder(0.8 * r0, open ? D + 2.5 : D + 4.25, open ? 5 : 1);
    // If the entry cannot be joined, the whole body is dropped. The null then makes appendIfSound
    // hand on, instead of giving a bore without its entry.
    if (!combineInto(*body, *entry, kUnion)) body.reset();
  }
  return appendIfSound(std::move(body));
}

Stage BoreWork::bioHorizonsPilot() {
  const double outer = implant.sleeve.outerRadius();
  // QString::number writes a decimal point whatever the user's locale, which the JSON text needs.
  const auto number = [](double value) { return QString::number(value, 'g', 6); };
  const QString text =
      QString(
          "{\"Sleeve\": {\"holeR\": %1, \"bodyR\": %2, \"L\": %3, \"H\": %4, \"rimHeight\": %5, "
          "\"rimR\": %6, \"xOnRimFacets\": %7, \"numRimFacets\": %8, \"keyGuideLength\": 0.0, "
          "\"keyGuideHeight\": 0.0, \"keyGuideWidth\": 0.0, \"printSleeveHousing\": 1}}")
          .arg(number(implant.sleeve.innerRadius), number(outer + 0.5 * t()),
               number(implant.sleeve.length), number(implant.sleeve.distance), number(1.8),
               number(0.5 * t() + 2.1), number(5))
          .arg(2);
  // Unlike the other kits' builders, this one does not fall back to the turned bore: without a
  // body the whole bore fails, with the reason passed through failure.
  auto body = buildSleeveCutFromText(text.toStdString(), t(), &failure);
  if (!body) return Stage::failed;
  bore.appendMesh(*body, true);
  return Stage::done;
}

Stage BoreWork::faltrumKnife() {
  if (!implant.knifeBody) return Stage::goOn;
  CFlatMesh body = *implant.knifeBody;
  moveMesh(body, {0, 0, static_cast<double>(implant.faltrumSleeveCode)});
  // The body closes its holes here because a bore that reports done never reaches the shared
  // closing in buildSleeveBore.
  closeHoles(body, 250);
  bore.appendMesh(body, true);
  return Stage::done;
}

/// The kits whose collar recess differs from the one their seat's kind gives.
struct KitCollar {
  // Tested only when the support's profile index is not 5, as genericProfile returns earlier for
  // that one.
  bool (*holds)(const SleeveBodySnapshot& implant);
  double (*radius)(const SleeveBodySnapshot& implant, const SleeveDimensions& d);
  double depth;
};

double collarRadius(const SleeveBodySnapshot&, const SleeveDimensions& d) { return d.C; }

constexpr KitCollar kKitCollars[] = {
    {[](const SleeveBodySnapshot& implant) {
       return implant.kit == Zarn_3i_Kit_Sleeve && CatalogueText(implant.company).has("BIOMET 3i");
     },
     [](const SleeveBodySnapshot& implant, const SleeveDimensions&) {
       return implant.sleeve.outerRadius() + 0.3;
     },
     0.25},
    {[](const SleeveBodySnapshot& implant) {
       return implant.kit == Steco_Ankylos_XiVE_ND || implant.kit == Steco_XiVE_WD ||
              implant.kit == Steco_Ankylos_WD;
     },
     collarRadius, 0.5},
    {[](const SleeveBodySnapshot& implant) { return implant.kit == Subst_Astra; }, collarRadius,
     1.5},
};

// Picks the outline by precedence: a catch below first, then the wide sleeves, the support's index
// 5, the kits of kKitCollars, index 4, and last a plain step. Moving a case changes which kits
// reach those after it. It reads H, C and n, so any change of seat must come before the call.
Profile BoreWork::genericProfile() const {
  const double z0 = d.z0;
  // The channel ends at least 17.33 below the seat and follows longer implants down. A length of
  // 10 gives 17.33, a length of 16 gives 19.32; the two are equal at 14.01.
  const double zLow = std::min(z0 - 17.33, z0 - (implant.length + 3.32));
  const double zTop = z0 + d.L;
  const double zHigh = zTop + 20.33;
  // The opening is half a unit wider than the sleeve's wall and the ring around it together, so
  // that it clears them.
  const double W = d.T + d.R + d.Tt + 0.5;
  const double H = d.H;
  const double C = d.C;
  // With z0 = 10, L = 5 and s = 0.5, the radius is H up to 14.5, the given radius from there to
  // 15, and W above.
  const auto collared = [&](double radius, double s) {
    return Profile{0.1,    zLow, H, zLow, H, zTop - s, radius, zTop - s,
                   radius, zTop, W, zTop, W, zHigh,    0.1,    zHigh};
  };
  // The lip narrows the channel to H - f at z0, then the seat steps back out to H, which leaves a
  // ledge under the sleeve. With a wall of 0.5 and H = 2.6 the radius is 2.66 up to z0 - 0.6,
  // tapers to 2.2 at z0 and is 2.6 above.
  if (d.catchBelow) {
    const SleeveCatch lip = sleeveCatch(implant);
    const double e = lip.boreDrop;
    const double f = lip.boreLip;
    return {0.1, zLow, H + 0.06, zLow, H + 0.06, z0 - e, H - f, z0,  H,
            z0,  H,    zTop,     W,    zTop,     W,      zHigh, 0.1, zHigh};
  }
  if (isKitWithWideSleeve(implant)) {
    return {0.1, zLow, 2.85, zLow, 2.85, zTop - 0.5, 3.2, zTop - 0.5,
            3.2, zTop, W,    zTop, W,    zHigh,      0.1, zHigh};
  }
  // The same recess as the support's, so that the sleeve's collar seats in the whole template.
  if (n == 5) return collared(C, d.collarDepth);
  for (const KitCollar& collar : kKitCollars) {
    if (collar.holds(implant)) return collared(collar.radius(implant, d), collar.depth);
  }
  // Here the recess is a cone: the radius grows from H to C over the last unit below the top.
  if (n == 4) {
    return {0.1, zLow, H, zLow, H, zTop - 1, C, zTop, W, zTop, W, zHigh, 0.1, zHigh};
  }
  return {0.1, zLow, H, zLow, H, zTop, C, zTop, C, zHigh, 0.1, zHigh};
}

// Builds the bore from the sleeve's definition, or by turning the profile when there is none, and
// unites it with the opening above. Success is goOn, not done, because the caller still has to
// merge, add the glue channel and close holes.
Stage BoreWork::generic() {
  if (implant.kit != Neoss_kit) {
    if (std::string reason = missingDefinitionReason(implant); !reason.empty()) {
      failure = std::move(reason);
      return Stage::failed;
    }
  }
  Profile profile = genericProfile();
  if (isKitWithWideSleeve(implant)) d.C = 3.2;

  const CSleeveDefinition definition(implant.definition);
  double Lc = d.L;
  if (definition.canBeTrimmedFromBelow()) definition.getDouble("L", Lc);

  CFlatMesh body;
  std::string housingFailure;
  if (!buildSleeveHousingMesh(implant, body, d.t, d.catchBelow, options, &housingFailure)) {
    // The turned profile stands in only for an empty definition. A definition that is present but
    // gives no housing is an error, so that a wrong seat is not cut silently.
    if (!implant.definition.empty()) {
      failure = "its sleeve definition gives no housing: " + housingFailure;
      return Stage::failed;
    }
    // Closed at the axis above and below; the opening covers its top.
    auto turned = turnedBody(profile, 13, 2);
    if (!turned) {
      failure = "its bore cannot be turned";
      return Stage::failed;
    }
    body = std::move(*turned);
  }

  Vec3d u = implant.tangent;
  u[2] = 0;
  u = u.normalized();
  // A tangent along z leaves nothing horizontal to normalise. The x axis then serves as the start
  // direction of the circles.
  if (u.length() < 0.5) u = {1, 0, 0};
  if (options.sleeveRotation != 0) {
    C3DTransformation turn;
    turn.setAxisAngleRotation(Vector(0, 0, 1), options.sleeveRotation * pi / 180);
    u = turn.rotateVector(u);
  }
  // The ends shrink to a point, so that the opening is closed.
  const double zHigh = d.z0 + d.L + 20.33;
  // The opening begins 0.005 below the top of the seat, so that the two bodies overlap rather than
  // touch in a shared plane, which a boolean handles badly.
  const Vector m(0, 0, Lc + d.z0 - 0.005);
  const Vector axis(0, 0, 1);
  const Vector start(u[0], u[1], u[2]);
  OwnedNurbsList ellipses;
  // The order matters: joined by straight lines, the four circles give a floor, a wall and a roof.
  // The wall lies 0.05 outside the collar's radius.
  ellipses.push_back(circleCurveCyclic(m, axis, start, 1.2, 1e-6));
  ellipses.push_back(circleCurveCyclic(m, axis, start, 1.2, d.C + 0.05));
  ellipses.push_back(circleCurveCyclic(m + Vector(0, 0, zHigh), axis, start, 1.2, d.C + 0.05));
  ellipses.push_back(circleCurveCyclic(m + Vector(0, 0, zHigh), axis, start, 1.2, 1e-6));
  const auto opening = interpolCurves(pointersTo(ellipses), {.degree = 1, .closed = false});
  CFlatMesh openingMesh;
  meshFromNurbsSurfPerSpan(opening.get(), openingMesh, 13, 2);
  openingMesh.mergeDuplicateVertices(1e-8);
  faceOutwards(openingMesh);

  std::string reason;
  auto united = meshBoolean(&body, &openingMesh, kUnion, nullptr, 1.75, kKeepStrays, &reason);
  if (!united || united->getNumberOfPolygons() == 0) {
    failure = "its bore could not be united with the opening above it: " + reason;
    return Stage::failed;
  }
  // The union keeps stray pieces, so the largest part is picked out here and the rest is dropped.
  bore.appendMesh(*keepLargestMeshPart(std::move(united)), true);
  return Stage::goOn;
}

// Only the bore takes these seats: it is cut out of the ring too, so the template's seat is the
// bore's whatever the ring's inner wall is.
void BoreWork::neossSeat() {
  d.kind = n = 5;
  const bool large = implant.sleeveName == "neoss-70493-sleeve";
  d.H = large ? 3.64 : 2.965;
  d.C = large ? 3.895 : 3.04;
}

// Replaces the seat from the dimensions. With t = 0.1, H is 2.655 and C is 3.855.
void BoreWork::straumannSeat() {
  d.H = t() + 2.525 + 0.03;
  d.C = d.H + 1.2;
}

/// The kits with a bore of their own, tried in this order; one that is not sound hands on to the
/// next that holds, and at last to the turned bore.
struct KitBore {
  bool (*holds)(int kit);
  Stage (BoreWork::*build)();
};

// The rim row stands before the Dentium set, so that a stored rim body wins over a turned one.
constexpr KitBore kKitBores[] = {
    {[](int kit) { return kit == Bego_sleeve; }, &BoreWork::bego},
    {[](int kit) { return kit == Dentium_rim_sleeve; }, &BoreWork::dentiumRim},
    {[](int kit) { return kDentiumKits.contains(kit); }, &BoreWork::dentium},
    {[](int kit) { return kit == BioHorizons_Pilot_Kit; }, &BoreWork::bioHorizonsPilot},
    {isFaltrumKit, &BoreWork::faltrumKnife},
};

/// The kits whose turned bore has a seat other than their sleeve's.
struct BoreSeat {
  int kit;
  void (BoreWork::*take)();
};

constexpr BoreSeat kBoreSeats[] = {
    {Neoss_kit, &BoreWork::neossSeat},
    {Straumann_Kit, &BoreWork::straumannSeat},
};

}  // namespace

// Tries the kit's own builders, then the turned bore with its seat corrected, and adds the result
// to the caller's mesh. The sizes must already carry the printer offset in H, as
// computeSleeveDimensions leaves them.
SleeveBodyResult buildSleeveBore(const SleeveBodySnapshot& implant,
                                 const SleeveBodyOptions& options, const SleeveDimensions& sizes,
                                 const SupportFacts& facts, CFlatMesh& bore) {
  BoreWork work{implant, options, sizes, facts.lastProfileIndex, bore, {}};
  Stage stage = Stage::goOn;
  for (const KitBore& own : kKitBores) {
    // Once a builder answers done or failed, the remaining rows are passed over.
    if (stage == Stage::goOn && own.holds(implant.kit)) stage = (work.*own.build)();
  }
  if (stage == Stage::goOn) {
    const auto seat = std::ranges::find(kBoreSeats, implant.kit, &BoreSeat::kit);
    if (seat != std::end(kBoreSeats)) (work.*seat->take)();
    stage = work.generic();
  }
  if (stage == Stage::failed) return failed(work.failure);
  if (stage == Stage::done) return {};

  bore.mergeDuplicateVertices(1e-8);
  bore.computePolygonEdges();
  const double z0 = work.d.z0;
  const double zTop = z0 + work.d.L;
  // The length is tested because the direction is normalised below, and a vector near zero has
  // none.
  const bool glue = implant.needsSleeve && implant.useGlueHole && implant.across &&
                    implant.across->length() > 0.001;
  if (glue) {
    // The channel meets the seat at half its height: with z0 = 10 and L = 5, at 12.5.
    const Vec3d from(0, 0, (z0 + zTop) / 2);
    const Vec3d direction = -implant.across->normalized();
    auto channel = makeCylinderMesh(0.55, 10, true, 37, 7);
    C3DTransformation place;
    place.rotation =
        RotationMatrix(Vector(0, 0, 1), Vector(direction[0], direction[1], direction[2]));
    place.translation = from + 10.0 * direction;
    transformMesh(*channel, place);
    if (!combineInto(bore, *channel, kUnion)) {
      return failed("its bore could not take the glue channel");
    }
  }
  // Holes are closed last, so that those left by the glue channel's union are covered too.
  closeHoles(bore, 200);
  return {};
}
