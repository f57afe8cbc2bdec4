/*
 * Turns a sleeve's measures into a closed mesh, either the sleeve itself or, in cut mode, the body
 * enlarged by a clearance. JSON is checked by CSleeveDefinition and copied into
 * SleeveMeshParameters, from which SleeveMeshBuilder works. It turns a profile about z, cuts the
 * facets, and in cut mode adds the rim's recess and the key guides. Polygons left hanging on a
 * single neighbour go last. A failure at any of these steps yields null, with its reason in the
 * caller's string if one was passed.
 */
#include "implants/sleeves/sleeve_mesh_builder.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <vector>

#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/log.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/cylinder_mesh.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

using std::numbers::pi;

// Heights a little off the round ones, so that the caps of neighbouring bodies never coincide.
constexpr double k17 = 1.0 / 17;
constexpr double k19 = 1.0 / 19;

using Profile = std::vector<double>;  // radius, height, radius, height, ...

void turnAboutZ(CFlatMesh& mesh, double radians) {
  C3DTransformation turn;
  turn.setAxisAngleRotation(Vector(0, 0, 1), radians);
  transformMesh(mesh, turn);
}

void moveBy(CFlatMesh& mesh, double x, double y, double z) {
  C3DTransformation move;
  move.translation = {x, y, z};
  transformMesh(mesh, move);
}

/// Distinct values of [lo, hi) in an order that repeats from run to run.
std::vector<int> randomDistinctIntegers(int count, int lo, int hi) {
  std::vector<int> values;
  for (int value = lo; value < hi; ++value) values.push_back(value);
  // The fixed seed makes the order repeat. The standard leaves the way std::shuffle draws to the
  // library, so another library may give another order.
  std::mt19937 generator(17);
  std::shuffle(values.begin(), values.end(), generator);
  values.resize(std::min<std::size_t>(values.size(), count));
  return values;
}

class SleeveMeshBuilder {
 public:
  SleeveMeshBuilder(const SleeveMeshParameters& parameters, std::string* failure)
      : p(parameters), m_failure(failure) {
    d = 0;
    // Cut mode never works with a clearance of zero, so its surfaces stay off the sleeve's own: 0
    // and -0.0005 both become 0.001, while -0.2 stays.
    if (p.cutMode) d = std::abs(p.offset) < 0.001 ? 0.001 : p.offset;
  }

  std::unique_ptr<CFlatMesh> build();

 private:
  Profile bodyProfile() const;
  Profile cutProfile() const;
  std::vector<std::unique_ptr<CFlatMesh>> addFacetCutters(double x, bool rim) const;
  std::unique_ptr<CFlatMesh> keyGuides() const;
  bool combine(std::unique_ptr<CFlatMesh>& mesh, const CFlatMesh& tool, int op,
               const char* what) const;
  // Returns null so that a caller can report and leave in one statement.
  std::unique_ptr<CFlatMesh> fail(const std::string& reason) const {
    if (m_failure) *m_failure = reason;
    return nullptr;
  }

  // Only a reference: the parameters must outlive the builder.
  const SleeveMeshParameters& p;
  std::string* m_failure;
  // The clearance added to the cut body's radii; 0 when the sleeve itself is built.
  double d;
};

std::unique_ptr<CFlatMesh> SleeveMeshBuilder::build() {
  // A cut body without housing follows the hole's radius alone, so it needs no valid wall. The
  // negated comparisons in the next test also refuse NaN.
  const bool housing = !p.cutMode || p.printSleeveHousing;
  if (!(p.holeR > 0) || !(p.L > 0) || (housing && !(p.bodyR > p.holeR))) {
    return fail("the sleeve definition gives no sleeve: its hole, length or wall is missing");
  }
  Profile profile = p.cutMode ? cutProfile() : bodyProfile();
  // The second entry is the height of the lowest point, so only the bottom end moves down. This
  // relies on cutProfile starting there.
  if (p.cutMode) profile[1] -= p.extraLengthForFixationPin;
  // The sleeve's profile is a ring around its wall, with the hole as the closing side. The cut
  // profile is an open line from bottom to top that needs caps at its ends, hence the opposite
  // flags.
  const auto surface = coneSurfaceMulti(profile, p.cutMode, p.cutMode, !p.cutMode);
  if (!surface) return fail("the sleeve's profile cannot be turned");
  logfile::dumpGeometry("rot-surface.out", surface.get());

  auto mesh = std::make_unique<CFlatMesh>();
  // A cut body's facets lie inside its circles by the chord error, which at 7 points a span would
  // take up to 6 micrometres of the printer's offset; 14 leave less than 2.
  meshFromNurbsSurfPerSpan(surface.get(), *mesh, p.cutMode ? 14 : 7, 2);
  mesh->triangulate();
  mesh->mergeDuplicateVertices(1e-8);

  // numRimFacets governs the body's facets too: without it xOnBodyFacets has no effect. A distance
  // of 0 or less gives no cutters for its own group.
  if (p.numRimFacets >= 1) {
    auto cutters = addFacetCutters(p.xOnRimFacets, true);
    for (auto& cutter : addFacetCutters(p.xOnBodyFacets, false))
      cutters.push_back(std::move(cutter));
    for (auto& cutter : cutters) {
      for (int pass = 0; pass < (p.cutMode ? 5 : 4); ++pass) cutter->subdivide(true);
      if (!combine(mesh, *cutter, kDifference, "a facet")) return nullptr;
    }
  }
  // Follows the facet cuts because it gives back round room which they took away; cut before them,
  // the recess would lose its sides again. It matters only where its radius exceeds the facets'
  // distance.
  if (p.cutMode && p.numRimFacets >= 1 && p.xOnRimCircularCutout > p.xOnRimFacets &&
      p.rimHeight > 0) {
    auto recess =
        makeCylinderMesh(p.xOnRimCircularCutout + d, p.rimHeight + d + 0.015, true, 47, 3);
    moveBy(*recess, 0, 0, p.H + p.L - 0.01);
    if (!combine(mesh, *recess, kUnion, "the rim's recess")) return nullptr;
  }
  if (p.cutMode) {
    // Null from keyGuides means that none are wanted, not that something failed.
    if (const auto guides = keyGuides(); guides && !combine(mesh, *guides, kUnion, "a key guide")) {
      return nullptr;
    }
  }
  // The booleans run with kKeepStrays, so their leftovers are cleared here, once all bodies are
  // joined.
  removeSingleNeighbourPolygons(mesh.get());
  return mesh;
}

// An empty result counts as a failure like a null one. The mesh is replaced only on success, and
// the boolean's own reason is passed on.
bool SleeveMeshBuilder::combine(std::unique_ptr<CFlatMesh>& mesh, const CFlatMesh& tool, int op,
                                const char* what) const {
  std::string reason;
  auto result = meshBoolean(mesh.get(), &tool, op, nullptr, 1.75, kKeepStrays, &reason);
  if (!result || result->getNumberOfPolygons() == 0) {
    fail(std::string("the sleeve's body could not take ") + what + ": " + reason);
    return false;
  }
  mesh = std::move(result);
  return true;
}

// Walks around the wall: from the hole's lower edge outwards, up the outside and back to the hole
// at the top. Plain measures of holeR 2, bodyR 3, L 5 and H 0 give (2, 0), (3, 0), (3, 5), (2, 5).
// The optional features insert points in between, so their heights must rise in that order.
Profile SleeveMeshBuilder::bodyProfile() const {
  const double wall = p.bodyR - p.holeR;
  const double H = p.H;
  const double L = p.L;
  Profile profile{p.holeR, H};
  const auto add = [&](double radius, double height) {
    profile.push_back(radius);
    profile.push_back(height);
  };
  // Bevels the lower edge at 45 degrees: bodyR 3 and bottomRFase 2.6 give (2.6, H) and (3, H +
  // 0.4).
  if (p.bottomRFase > 0) {
    add(p.bottomRFase, H);
    add(p.bodyR, H + p.bodyR - p.bottomRFase);
  } else {
    add(p.bodyR, H);
  }
  if (p.tailleStart > 0 && p.tailleR > 0 && p.tailleH > 0) {
    add(p.bodyR, H + p.tailleStart);
    add(p.tailleR, H + p.tailleStart);
    add(p.tailleR, H + p.tailleStart + p.tailleH);
    add(p.bodyR, H + p.tailleStart + p.tailleH);
  }
  const bool hasSlope = 0 < p.heightOfStartOfSlope && p.heightOfStartOfSlope < L - p.rimHeight;
  double topRadius = p.bodyR;
  if (p.rimHeight > 0 && p.bodyR < p.rimR) {
    // With a slope the wall widens gradually from here to the rim's underside; without one both
    // points share a height and the rim juts out as a flat step.
    const double z1 = hasSlope ? p.heightOfStartOfSlope : L - p.rimHeight;
    add(p.bodyR, H + z1);
    add(p.rimR, H + L - p.rimHeight);
    topRadius = p.rimR;
  }
  add(topRadius, H + L);
  if (hasSlope && wall > 0) {
    // The slope's rise over its widening. With L 5, a start at 2, rimHeight 1, rimR 4, bodyR 3 and
    // holeR 2, k is 2. The lower bound on the divisor avoids dividing by zero when the rim is no
    // wider than the body.
    const double k = (L - p.heightOfStartOfSlope - p.rimHeight) / std::max(p.rimR - p.bodyR, 1e-16);
    // Places the inner edge at the top one wall, measured square to the slope, inside the slope's
    // extended line. In the same example this is 4 - 1.118 + 0.5 = 3.382. At least 0.05 of the rim
    // remains.
    const double x =
        k == 0 ? p.rimR - wall
               : std::min(p.rimR - wall / std::cos(pi / 2 - std::atan(k)) + p.rimHeight / k,
                          p.rimR - 0.05);
    add(x, H + L);
    add(p.holeR, H + p.heightOfStartOfSlope);
  } else {
    add(p.holeR, H + L);
  }
  return profile;
}

// Follows the outside only, from well below the sleeve to well above it, so that the body passes
// through what surrounds the sleeve. With H 0 and L 5 it begins at about -10.06 and ends near 10.
Profile SleeveMeshBuilder::cutProfile() const {
  const double H = p.H;
  const double L = p.L;
  Profile profile;
  const auto add = [&](double radius, double height) {
    profile.push_back(radius);
    profile.push_back(height);
  };
  const double bottom = H - 2 * L - k17;
  if (!p.catchSleeveBelow) {
    add((p.printSleeveHousing ? p.bodyR : p.holeR) + d, bottom);
  } else if (p.printSleeveHousing) {
    // Below the sleeve the body narrows by 95 % of the wall, which leaves a ledge under the
    // sleeve's lower end. With bodyR 3 and holeR 2 the radius below is 2.05 plus the clearance,
    // and the ledge lies one clearance lower than H.
    const double lip = std::max((p.bodyR - p.holeR) * 0.95, 0.1);
    add(p.bodyR - lip + d, bottom);
    add(p.bodyR - lip + d, H - d);
    add(p.bodyR + d, H - d);
  } else {
    add(p.holeR + d, bottom);
  }
  // Only the hole is opened, widening to 1.45 times its radius at the top. The step bore and the
  // rim play no part here.
  if (!p.printSleeveHousing) {
    add(p.holeR + d, H + L - k17);
    add(1.45 * p.holeR, H + L - 0.1 * d);
    add(1.45 * p.holeR, H + 2 * L + k19);
    return profile;
  }
  double R1 = p.bodyR;
  if (p.stepBoreOnBodyRadius > p.bodyR && p.stepBoreOnBodyHeight > 0) {
    add(p.bodyR + d, H + p.stepBoreOnBodyHeight - d);
    add(p.stepBoreOnBodyRadius + d, H + p.stepBoreOnBodyHeight - d);
    // The wall above the step goes on from the wider radius, so the later points must use R1 and
    // not bodyR.
    R1 = p.stepBoreOnBodyRadius;
  }
  if (p.rimHeight > 0 && p.bodyR < p.rimR) {
    const bool hasSlope = 0 < p.heightOfStartOfSlope && p.heightOfStartOfSlope < L - p.rimHeight;
    const double z1 = hasSlope ? p.heightOfStartOfSlope - d : L - p.rimHeight - d;
    // Here the body widens beyond the rim. With H 0, L 5, rimHeight 1 and a clearance of 0.05 this
    // is 4.995, or 3.995 with rimOnTop, just above the rim's underside at 3.95.
    const double top = H + L - 0.1 * d - (p.rimOnTop ? p.rimHeight : 0);
    add(R1 + d, H + z1);
    add(p.rimR + d, H + L - p.rimHeight - d);
    add(p.rimR + d, top);
    add(1.2 * (p.rimR + d), top);
    add(1.2 * (p.rimR + 0.1 * d), H + 2 * L - k19);
  } else {
    add(R1 + d, H + L - k17);
    add(1.2 * R1, H + L);
    add(1.2 * R1, H + 2 * L + k19);
  }
  return profile;
}

// A facet is the plane at distance x from the axis, as a sheet facing the axis that cuts away what
// lies beyond it; in cut mode a roof above the sleeve stops the cut.
std::vector<std::unique_ptr<CFlatMesh>> SleeveMeshBuilder::addFacetCutters(double x,
                                                                           bool rim) const {
  std::vector<std::unique_ptr<CFlatMesh>> cutters;
  const int n = p.numRimFacets;
  if (n <= 0 || x <= 0) return cutters;
  Vec3d along(0, 1, 0);
  Vec3d axis(0, 0, 1);
  Vec3d outward(1, 0, 0);
  // The body's sheets start one rimHeight lower, so in cut mode their roof ends about at the rim's
  // underside: with H 0, L 5 and rimHeight 1 near 4, against 5 for the rim's.
  Vec3d base(d + x, 0, rim ? p.H : p.H - p.rimHeight);
  const auto turn = [](double radians) {
    C3DTransformation rotation;
    rotation.setAxisAngleRotation(Vector(0, 0, 1), radians);
    return rotation;
  };
  const C3DTransformation offset = turn(p.rimRotOffset);
  base = offset.rotateVector(base);
  along = offset.rotateVector(along);
  axis = offset.rotateVector(axis);
  outward = offset.rotateVector(outward);
  if (p.cutMode) base[0] += d;
  if (std::abs(x - p.bodyR) < 0.01) base[0] += 0.01;
  if (std::abs(x - p.tailleR) < 0.01) base[0] += 0.01;

  // The sheet must reach past the body on each side and below. With H 0, L 5 and bodyR 3, s is 8
  // and u about 20.4 in cut mode, beyond the cut body's bottom at -10.06; otherwise u is about
  // 6.9.
  const double s = p.H + p.L + p.bodyR;
  const double u = s * (p.cutMode ? 2.5526315789473686 : 0.8588235294117648);
  // In cut mode the tops differ a little, so that no two facets end in one line.
  std::vector<double> lifts(n, 1.0471975511965976);
  if (p.cutMode) {
    if (n >= 3) {
      // Distinct draws give distinct heights: for n = 6 they run from -6 to 5, which makes lifts
      // from -0.025 to about 0.021.
      const std::vector<int> draws = randomDistinctIntegers(n, -n, n);
      for (int i = 0; i < n; ++i) lifts[i] = 0.025 * draws[i] / n;
    } else {
      for (int i = 0; i < n; ++i) lifts[i] = i % 2 == 0 ? 0.01 : -0.01;
    }
  }
  const C3DTransformation step = turn(2 * pi / n);
  for (int i = 0; i < n; ++i) {
    const double w = lifts[i];
    const auto point = [](const Vec3d& v) { return Point3f(Point3d(v)); };
    auto cutter = std::make_unique<CFlatMesh>();
    const Vec3d p2 = base + s * along + (p.L + w) * axis;
    const Vec3d p3 = base - s * along + (p.L + w) * axis;
    cutter->addVertex(point(base - s * along - u * axis));
    cutter->addVertex(point(base + s * along - u * axis));
    cutter->addVertex(point(p2));
    cutter->addVertex(point(p3));
    // This order turns the sheet's face to the axis. Reversed, the difference would take the
    // inside and leave what lies beyond.
    cutter->addPolygon({3, 2, 1, 0});
    if (p.cutMode) {
      cutter->addVertex(point(p2 + s * outward));
      cutter->addVertex(point(p3 + s * outward));
      cutter->addPolygon({2, 3, 5, 4});
    }
    cutters.push_back(std::move(cutter));
    base = step.rotateVector(base);
    along = step.rotateVector(along);
    axis = step.rotateVector(axis);
    outward = step.rotateVector(outward);
  }
  return cutters;
}

// Without a count this is one box across the axis, provided that it has length and width; with a
// count it is a ring of equal boxes at the hole's wall. The key rotation is in degrees and turns
// either form.
std::unique_ptr<CFlatMesh> SleeveMeshBuilder::keyGuides() const {
  const double keyTurn = p.keyRotationZ * pi / 180;
  const auto turnKey = [&](CFlatMesh& box) {
    if (p.keyRotationZ == 0) return;
    logfile::diagnostics() << "applying key rotation z=" << p.keyRotationZ << ' ' << keyTurn
                           << '\n';
    turnAboutZ(box, keyTurn);
  };
  if (p.keyGuideCount < 1) {
    if (!(p.keyGuideLength > 0 && p.keyGuideWidth > 0)) return nullptr;
    auto box = makeBoxMesh(
        {p.keyGuideLength + d, p.keyGuideWidth + d, p.keyGuideHeight + 0.02 + d + 0.75});
    // The shift contains half of the extra 0.75, so the added height sticks out at the top and the
    // lower face stays where keyGuideHeight puts it.
    moveBy(*box, 0, 0, p.H + p.L - p.keyGuideHeight * 0.5 + 0.01 + 0.375);
    turnKey(*box);
    return box;
  }
  auto box = makeBoxMesh({p.keyGuideWidth, p.keyGuideLength, p.keyGuideHeight * 2 + 0.75});
  box->subdivide(true);
  // The inner face reaches 0.2 into the hole so that the box overlaps the body: holeR 2.5 and a
  // length of 1 put it between y = -2.3 and -3.3.
  moveBy(*box, 0, -(p.holeR - 0.2) - p.keyGuideLength * 0.5,
         p.H + p.L - p.keyGuideHeight * 0.8 + 0.375);
  turnKey(*box);
  auto guides = std::make_unique<CFlatMesh>();
  for (int i = 0; i < p.keyGuideCount; ++i) {
    // Appending before turning leaves the first guide at the key rotation; three guides then stand
    // 120 degrees apart.
    guides->appendMesh(*box);
    turnAboutZ(*box, 2 * pi / p.keyGuideCount);
  }
  guides->mergeDuplicateVertices(1e-8);
  return guides;
}

}  // namespace

std::unique_ptr<CFlatMesh> buildSleeveMeshFromParameters(const SleeveMeshParameters& parameters,
                                                         std::string* failure) {
  return SleeveMeshBuilder(parameters, failure).build();
}

// The root must hold "Sleeve" directly. It is checked here too, as callers may come without having
// asked problem().
std::unique_ptr<CFlatMesh> sleeveMeshFromJson(const QJsonObject& root, bool cutMode, double offset,
                                              std::string* failure) {
  CSleeveDefinition definition("{}");
  definition.setJson(root);
  if (const std::string problem = definition.problem(); !problem.empty()) {
    if (failure) *failure = problem;
    return nullptr;
  }
  // Missing measures become 0, which switches the optional features off, as these ask for values
  // above 0.
  const auto n = [&](const char* key) { return definition.number(key); };
  SleeveMeshParameters p;
  p.holeR = n("holeR");
  p.bodyR = n("bodyR");
  p.L = n("L");
  p.H = n("H");
  p.tailleStart = n("tailleStart");
  p.tailleH = n("tailleH");
  p.tailleR = n("tailleR");
  p.rimHeight = n("rimHeight");
  p.rimR = n("rimR");
  p.bottomRFase = n("bottomRFase");
  p.cutMode = cutMode;
  p.numRimFacets = static_cast<int>(n("numRimFacets"));
  p.xOnRimFacets = n("xOnRimFacets");
  // Stored in radians, while keyRotationZ stays in degrees until keyGuides converts it.
  p.rimRotOffset = n("rimRotOffsetDeg") / 180 * std::numbers::pi;
  p.offset = offset;
  p.keyGuideLength = n("keyGuideLength");
  p.keyGuideHeight = n("keyGuideHeight");
  p.keyGuideWidth = n("keyGuideWidth");
  p.printSleeveHousing = definition.printSleeveHousing();
  p.xOnBodyFacets = n("xOnBodyFacets");
  p.heightOfStartOfSlope = n("heightOfStartOfSlope");
  p.catchSleeveBelow = definition.catchesSleeveBelow();
  p.stepBoreOnBodyRadius = definition.getStepBoreOnBodyRadius();
  p.stepBoreOnBodyHeight = definition.getStepBoreOnBodyHeight();
  p.xOnRimCircularCutout = n("xOnRimCircularCutout");
  p.keyRotationZ = definition.getKeyRotationZ();
  p.rimOnTop = definition.isRimOnTop();
  p.keyGuideCount = static_cast<int>(n("keyGuideCount"));
  p.extraLengthForFixationPin = definition.getExtraLengthForFixationPin();
  return buildSleeveMeshFromParameters(p, failure);
}

std::unique_ptr<CFlatMesh> sleeveMeshFromText(const std::string& json, bool cutMode, double offset,
                                              std::string* failure) {
  const CSleeveDefinition definition(json);
  if (const std::string problem = definition.problem(); !problem.empty()) {
    if (failure) *failure = problem;
    return nullptr;
  }
  // root() is already unwrapped, so a text with "SleeveDefinition" around its "Sleeve" works here.
  return sleeveMeshFromJson(definition.root(), cutMode, offset, failure);
}

std::unique_ptr<CFlatMesh> CSleeveDefinition::buildBodyMesh(double offset,
                                                            std::string* failure) const {
  if (const std::string reason = problem(); !reason.empty()) {
    if (failure) *failure = reason;
    return nullptr;
  }
  return sleeveMeshFromJson(m_root, true, offset, failure);
}

// False means only that there was no mesh; true does not tell whether anything was removed.
bool removeSingleNeighbourPolygons(CFlatMesh* mesh) {
  if (!mesh) return false;
  mesh->computePolygonEdges();
  // Sets, because two edges shared with the same polygon are still one neighbour.
  std::vector<std::set<int>> neighbours(mesh->getNumberOfPolygons());
  for (const Mesh::CPolygonEdge& edge : mesh->polygonEdges()) {
    if (edge.polygon >= 0 && edge.opposite >= 0) neighbours[edge.polygon].insert(edge.opposite);
  }
  std::vector<int> lonely;
  for (int polygon = 0; polygon < static_cast<int>(neighbours.size()); ++polygon) {
    // Polygons without a neighbour stay. There is one pass only, so a polygon that loses its
    // second neighbour through the deletion stays as well.
    if (neighbours[polygon].size() == 1) lonely.push_back(polygon);
  }
  if (!lonely.empty()) mesh->deletePolygons(lonely, true);
  return true;
}
