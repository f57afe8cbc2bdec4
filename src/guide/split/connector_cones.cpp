/*
 * Joins the two parts of a split template with conical pins on the template and matching sockets
 * in the reduction guide, and words the messages about it. A line across each implant is sampled,
 * every unbroken run of samples that finds both parts offers one place, and places where the pin
 * would reach the scan are dropped. Pins and sockets are united separately, and the two parts are
 * replaced at the very end, once both booleans gave closed meshes. The outcome refers to implants
 * by index, so the text functions need the same implant list that produced it.
 */
#include "guide/split/connector_cones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/log.h"
#include "kernel/base/vector.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/search/forward_hit.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

// (radius, height) pairs about the connector's axis.
constexpr std::array<double, 6> kPinProfile{0.85, -2.1, 1.15, 0, 1.15, 2.1};
// Same three stations as the pin: 0.89 - 0.85 and 1.19 - 1.15 leave a radial gap of 0.04, and
// -2.15 against -2.1 leaves 0.05 under the tip. The upper ends coincide at 2.1.
constexpr std::array<double, 6> kSocketProfile{0.89, -2.15, 1.19, 0, 1.19, 2.1};

// How far the pin reaches below the reduction surface, and its radius there.
constexpr double kPinDepth = 2.1;
// These two repeat the first pair of kPinProfile. Change them together, or reachesScan tests a pin
// other than the one that is built.
constexpr double kPinTipRadius = 0.85;
constexpr int kRimRays = 8;

// Half the length of the line across an implant, and its samples.
constexpr double kReach = 17;
// 51 samples over 34 mm, so neighbours stand 0.68 mm apart.
constexpr int kSteps = 50;
// In cells of the facet hash.
constexpr double kNear = 0.6;

// An orthonormal frame; place() is a rigid motion only while x, y and z are unit vectors at right
// angles.
struct Frame {
  Vec3d origin, x, y, z;
  Point3f place(const Point3f& p) const {
    return Point3f(origin + double(p.x()) * x + double(p.y()) * y + double(p.z()) * z);
  }
};

// The direction must not be zero. Which way x points round the axis does not matter, as the bodies
// are turned about z, but y = z cross x keeps the frame right-handed, so that placing a body does
// not mirror it and turn its facets inside out.
Frame frameAt(const Point3f& origin, const Vec3d& direction) {
  const Vec3d z = direction.normalized();
  const Vector across = orthogonalVector(Vector(z));
  const Vec3d x = Vec3d(across[0], across[1], across[2]).normalized();
  return {Vec3d(origin), x, cross(z, x).normalized(), z};
}

// Builds the body about its own axis first and moves its vertices afterwards; null when the
// profile gives no surface.
std::unique_ptr<CFlatMesh> placedBody(std::span<const double> profile, const Frame& frame) {
  const auto surface = coneSurfaceMulti(profile, true, true, false);
  if (!surface) return nullptr;
  auto body = std::make_unique<CFlatMesh>();
  meshFromNurbsSurfPerSpan(surface.get(), *body, 7, 7);
  // Coinciding vertices are merged while the body is still in the profile's coordinates: place()
  // rounds to float, and at a tolerance this small the merge should not depend on where the body
  // ends up.
  body->mergeDuplicateVertices(1e-8);
  for (int vertex = 0; vertex < body->getNumberOfVertices(); ++vertex)
    body->setVertex(vertex, frame.place(body->getVertex(vertex)));
  return body;
}

// Whether the pin at that frame comes nearer to the model scan than the clearance, along its axis
// or round its narrow end: where the reduction guide below the surface is thinner than the pin is
// long, the pin reaches through the guide's fitting side into the scan.
bool reachesScan(const CFlatMesh& scan, const Frame& frame, double clearance) {
  const Vec3f down = Vec3f(-1.0 * frame.z);
  // Ray 0 runs down the axis and rays 1 to 8 start on the tip's circle, 45 degrees apart; ray 8
  // lies at the full turn, so no direction is tested twice.
  for (int ray = 0; ray <= kRimRays; ++ray) {
    const double around = 2 * std::numbers::pi * ray / kRimRays;
    const double radius = ray == 0 ? 0 : kPinTipRadius;
    const Point3f start = frame.place(
        Point3f(float(radius * std::cos(around)), float(radius * std::sin(around)), 0.f));
    // Rays start at the pin's height 0, not at its tip, so the limit is the whole depth plus the
    // clearance: with 0.055 a hit at 2.15 rejects the place and one at 2.16 does not.
    const auto hit = findNearestForwardHit(scan, start, down);
    if (hit && (Point3d(*hit) - Point3d(start)).length() < kPinDepth + clearance) return true;
  }
  return false;
}

// Holds references, so the three meshes must outlive it and stay unchanged while it is asked.
// Their spatial hashes are built by prepare() beforehand, since kNear is measured in cells.
class ConnectorSearch {
 public:
  ConnectorSearch(const CFlatMesh& templateMesh, const CFlatMesh& reductionGuide,
                  const CFlatMesh& surface)
      : m_template(templateMesh), m_guide(reductionGuide), m_surface(surface) {}

  // The point on the template where a connector stands for each stretch of the line across the
  // implant that finds both parts.
  std::vector<Point3f> connectorPoints(const ConnectorImplant& implant, double offset) const {
    const Vec3d centre = implant.origin + offset * implant.axis;
    // Without its part along the axis the line runs square to the implant, and all its samples lie
    // at the same offset up the axis.
    Vec3d buccal = implant.buccal - dot(implant.buccal, implant.axis) * implant.axis;
    buccal = buccal.normalized();
    // Step 0 lies 17 mm to the buccal side, step 25 on the axis and step 50 at 17 mm on the other
    // side. The step is a double because the middle of a run may fall between two samples.
    const auto sample = [&](double step) {
      return Point3f(centre + kReach * (1 - 2 * step / kSteps) * buccal);
    };
    std::vector<int> counted;
    for (int i = 0; i <= kSteps; ++i) {
      if (findsBothParts(sample(i))) counted.push_back(i);
    }
    std::vector<Point3f> points;
    // A single sample on the whole line is too little to place a pin on.
    if (counted.size() < 2) return points;
    // Splits the ascending indices into runs of consecutive ones. With 10, 11, 12, 30, 31 the runs
    // give steps 11 and 30.5, which lie at 9.52 and -3.74 mm along the buccal direction.
    for (std::size_t first = 0; first < counted.size();) {
      std::size_t last = first;
      while (last + 1 < counted.size() && counted[last + 1] == counted[last] + 1) ++last;
      // The middle is looked up afresh, as it may be no sample itself; if it finds no template
      // there, the run gives no point.
      if (const auto point = templatePoint(sample((counted[first] + counted[last]) / 2.0))) {
        points.push_back(*point);
      }
      first = last + 1;
    }
    return points;
  }

  // Where the template lies wholly on one side of the surface along the line across the implant:
  // how far up the implant's axis, as the elevation goes, the middle of its thickest stretch lies.
  std::optional<double> shiftIntoTemplate(const ConnectorImplant& implant, double offset) const {
    const Vec3d centre = implant.origin + offset * implant.axis;
    const Vec3d buccal = perpendicularTo(implant.buccal, implant.axis);
    std::optional<double> shift;
    double thickest = 0;
    for (int i = 0; i <= kSteps; ++i) {
      const auto hit = surfaceHit(Point3f(centre + kReach * (1 - 2.0 * i / kSteps) * buccal));
      if (!hit) continue;
      std::vector<double> t;
      // Distances are signed from the point on the surface, positive up the implant's axis, so
      // their signs tell on which side the template lies.
      for (const Mesh::CBaseHitInfo& h :
           m_template.findLineHits(hit->position(), Vec3f(implant.axis)))
        t.push_back(h.signedT);
      // One crossing does not bound a stretch, so it has no thickness or middle.
      if (t.size() < 2) continue;
      std::ranges::sort(t);
      // The template lies on both sides here, so this sample asks for no shift.
      if (t.front() < 0 && t.back() > 0) continue;
      // The stretch nearest the surface, entered and left.
      const double enter = t.front() > 0 ? t[0] : t[t.size() - 2];
      // For crossings 0.8, 2.4, 5, 6 the stretch is 0.8 to 2.4 and the shift 1.6; for -6, -5,
      // -2.4, -0.8 it is -2.4 to -0.8 and the shift -1.6.
      const double leave = t.front() > 0 ? t[1] : t.back();
      // Both assignments hang on the condition, so the shift belongs to the thickest stretch so
      // far; among equals the first sample wins.
      if (leave - enter > thickest) thickest = leave - enter, shift = (enter + leave) / 2;
    }
    return shift;
  }

 private:
  static Vec3d perpendicularTo(const Vec3d& v, const Vec3d& axis) {
    return (v - dot(v, axis) * axis).normalized();
  }
  std::optional<Mesh::CBaseHitInfo> surfaceHit(const Point3f& point) const {
    const Mesh::HitList hits = m_surface.findClosestHits(point, kNear);
    if (hits.empty()) return std::nullopt;
    return hits.front();
  }
  // Looks along the surface's normal from the point nearest the sample, not along the implant's
  // axis as shiftIntoTemplate does. It asks that both parts are near, not on which side each one
  // lies.
  bool findsBothParts(const Point3f& point) const {
    const auto hit = surfaceHit(point);
    return hit && !m_template.intersectLine(hit->position(), hit->normal, kNear).empty() &&
           !m_guide.intersectLine(hit->position(), hit->normal, kNear).empty();
  }
  // The result lies on the template's own mesh rather than on the reduction surface; it becomes
  // height 0 of pin and socket.
  std::optional<Point3f> templatePoint(const Point3f& point) const {
    const auto hit = surfaceHit(point);
    if (!hit) return std::nullopt;
    const Mesh::HitList onTemplate = m_template.intersectLine(hit->position(), hit->normal, kNear);
    if (onTemplate.empty()) return std::nullopt;
    return onTemplate.front().position();
  }

  const CFlatMesh& m_template;
  const CFlatMesh& m_guide;
  const CFlatMesh& m_surface;
};

void prepare(const CFlatMesh& mesh) { mesh.buildSpatialHash(350, -1); }

}  // namespace

std::optional<ConnectorImplant> connectorImplantOf(const oxaImplant& implant) {
  // The search for "screw" is case-sensitive.
  if (implant.isFixationPinOrMini() || implant.getSeries().find("screw") != std::string::npos) {
    return std::nullopt;
  }
  const auto arch = implant.getArchDirections();
  if (!arch) return std::nullopt;
  const ON_Xform placement = implant.getPlacement();
  const ON_3dPoint origin = placement * ON_3dPoint(0, 0, 0);
  // A transformed vector takes the placement's rotation but not its translation; Unitize then
  // removes any scale, as offsets along the axis are in millimetres.
  ON_3dVector axis = placement * ON_3dVector(0, 0, 1);
  axis.Unitize();
  return ConnectorImplant{{origin.x, origin.y, origin.z},
                          {axis.x, axis.y, axis.z},
                          {arch->buccal.x, arch->buccal.y, arch->buccal.z},
                          implant.getFdiNumber()};
}

ConnectorOutcome insertConnectorCones(CFlatMesh& templateMesh, CFlatMesh& reductionGuide,
                                      const CFlatMesh& reductionSurface,
                                      std::span<const ConnectorImplant> implants,
                                      double reductionOffset, const Vec3d& workingDirection,
                                      const CFlatMesh* modelScan, double clearance) {
  ConnectorOutcome outcome;
  prepare(reductionSurface);
  prepare(templateMesh);
  prepare(reductionGuide);
  const ConnectorSearch search(templateMesh, reductionGuide, reductionSurface);
  MeshList pins, sockets;
  std::vector<Point3d> pinsAt;
  int joinedImplants = 0;
  for (std::size_t index = 0; index < implants.size(); ++index) {
    const ConnectorImplant& implant = implants[index];
    // An implant may add several pins or none, so the list's growth tells whether it got one.
    const std::size_t before = pins.size();
    for (const Point3f& point : search.connectorPoints(implant, reductionOffset)) {
      const Frame frame = frameAt(point, workingDirection);
      // A place left out here adds no pin, so an implant that loses all its places this way is
      // also listed as unpinned.
      if (modelScan && reachesScan(*modelScan, frame, clearance)) {
        ++outcome.intoScan;
        continue;
      }
      pins.push_back(placedBody(kPinProfile, frame));
      sockets.push_back(placedBody(kSocketProfile, frame));
      pinsAt.push_back(Point3d(point));
    }
    if (pins.size() > before) {
      ++joinedImplants;
      continue;
    }
    outcome.unpinned.push_back(static_cast<int>(index));
    if (const auto shift = search.shiftIntoTemplate(implant, reductionOffset)) {
      // value_or lets the first shift set both bounds: 1.2 followed by 0.7 gives least 0.7 and
      // most 1.2.
      outcome.leastShift = std::min(outcome.leastShift.value_or(*shift), *shift);
      outcome.mostShift = std::max(outcome.mostShift.value_or(*shift), *shift);
    }
  }
  // No pin is not a failure: ok() stays true, both parts are unchanged, and unpinned and intoScan
  // tell why.
  if (pins.empty()) return outcome;
  const MeshUnion pinUnion = uniteMeshList(pins), socketUnion = uniteMeshList(sockets);
  if (!pinUnion.mesh || !socketUnion.mesh) {
    outcome.failure =
        "The connectors of the two parts overlap: " + pinUnion.failure + socketUnion.failure;
    return outcome;
  }
  // Written before the booleans, so the inputs are on disk even when one of them fails.
  if (logfile::isLogging()) {
    templateMesh.writePolFile(logfile::debugPath("stent-before.pol"));
    pinUnion.mesh->writePolFile(logfile::debugPath("maleMesh.pol"));
    reductionGuide.writePolFile(logfile::debugPath("rguide-before.pol"));
    socketUnion.mesh->writePolFile(logfile::debugPath("femaleMesh.pol"));
  }
  std::string reason;
  auto joined =
      meshBoolean(&templateMesh, pinUnion.mesh.get(), kUnion, nullptr, 1.75, kKeepStrays, &reason);
  auto cut = joined ? meshBoolean(&reductionGuide, socketUnion.mesh.get(), kDifference, nullptr,
                                  1.75, kKeepStrays, &reason)
                    : nullptr;
  // An open result counts as failure too. Until this check has passed the parts are untouched, so
  // a template with pins never goes with a guide without sockets.
  if (!joined || !cut || !joined->isClosed() || !cut->isClosed()) {
    outcome.failure = "The connectors cannot be joined to the two parts: " + reason;
    return outcome;
  }
  // The search still refers to both meshes, so it must not be asked after this.
  templateMesh = std::move(*joined);
  reductionGuide = std::move(*cut);
  outcome.connectors = static_cast<int>(pins.size());
  outcome.joinedImplants = joinedImplants;
  outcome.pinsAt = std::move(pinsAt);
  return outcome;
}

namespace {

std::string millimetres(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// What moves the reduction surface into the template beside the implants without a pin. A
// surface that must rise along the implants passes on the jaw's side of the template: below it in
// a lower jaw, above it in an upper one.
std::string shiftAdvice(const ConnectorOutcome& outcome, bool lowerJaw) {
  if (!outcome.leastShift || !outcome.mostShift) return {};
  const double least = *outcome.leastShift, most = *outcome.mostShift;
  // Shifts of opposite sign mean that the surface passes below the template at one implant and
  // above it at another; no single change of elevation serves both, so no advice is given.
  if ((least > 0) != (most > 0)) return {};
  const bool larger = least > 0;
  // For negative shifts the least has the larger size: -1.6 and -0.4 read "0.4 to 1.6".
  const double from = std::min(std::abs(least), std::abs(most));
  const double to = std::max(std::abs(least), std::abs(most));
  const std::string by =
      to - from < 0.05 ? millimetres(from) : millimetres(from) + " to " + millimetres(to);
  // A larger elevation means "below" in a lower jaw and "above" in an upper one; a smaller
  // elevation means the reverse.
  return std::string(" Beside the implants without a pin the reduction surface passes ") +
         (larger == lowerJaw ? "below" : "above") +
         " the template and no part of it lies on both sides: for a pin there, insert the "
         "reduction surface anew with an elevation about " +
         by + " mm " + (larger ? "larger" : "smaller") +
         ", which takes it through the template beside them.";
}

}  // namespace

std::optional<std::pair<double, double>> shiftsIntoTemplate(
    const CFlatMesh& templateMesh, const CFlatMesh& reductionSurface,
    std::span<const ConnectorImplant> implants, double reductionOffset) {
  prepare(reductionSurface);
  prepare(templateMesh);
  // Only the template is asked of.
  const ConnectorSearch search(templateMesh, templateMesh, reductionSurface);
  std::optional<std::pair<double, double>> shifts;
  for (const ConnectorImplant& implant : implants) {
    const auto shift = search.shiftIntoTemplate(implant, reductionOffset);
    if (!shift) continue;
    // The first shift opens the range as both ends and later ones widen it.
    shifts = shifts ? std::pair(std::min(shifts->first, *shift), std::max(shifts->second, *shift))
                    : std::pair(*shift, *shift);
  }
  return shifts;
}

// Returns a clause without capital or full stop, to be set into a sentence as connectorWarning
// does with its elevation.
std::string elevationThroughTemplate(bool below,
                                     const std::optional<std::pair<double, double>>& shifts) {
  const std::string larger = below ? "larger" : "smaller";
  // A figure is given only when both ends point the same way as `below`: positive for a larger
  // elevation, not positive for a smaller one.
  if (!shifts || (shifts->first > 0) != below || (shifts->second > 0) != below)
    return "insert the reduction surface anew with a " + larger + " elevation";
  const double from = std::min(std::abs(shifts->first), std::abs(shifts->second));
  const double to = std::max(std::abs(shifts->first), std::abs(shifts->second));
  const std::string by =
      to - from < 0.05 ? millimetres(from) : millimetres(from) + " to " + millimetres(to);
  return "insert the reduction surface anew with an elevation about " + by + " mm " + larger;
}

namespace {

// "the implant at tooth 46", "the implants at teeth 35, 36 and 46".
std::string unpinnedImplants(const ConnectorOutcome& outcome,
                             std::span<const ConnectorImplant> implants) {
  std::vector<std::string> teeth;
  for (const int index : outcome.unpinned) {
    const int tooth = implants[index].tooth;
    if (tooth > 0) teeth.push_back(std::to_string(tooth));
  }
  const bool one = outcome.unpinned.size() == 1;
  // One implant without a tooth number drops all the numbers, as a partial list would pass over an
  // implant. The list of unpinned implants must not be empty, or front() below has nothing to
  // return.
  if (teeth.size() != outcome.unpinned.size()) return one ? "the implant" : "the implants";
  std::string listed = teeth.front();
  for (std::size_t k = 1; k < teeth.size(); ++k)
    listed += (k + 1 == teeth.size() ? " and " : ", ") + teeth[k];
  return one ? "the implant at tooth " + listed : "the implants at teeth " + listed;
}

}  // namespace

// The implants must be the list given to insertConnectorCones, in the same order.
std::string connectorWarning(const ConnectorOutcome& outcome,
                             std::span<const ConnectorImplant> implants, bool lowerJaw,
                             const std::string& elevation) {
  const int count = static_cast<int>(implants.size());
  std::string warning;
  if (count == 0) {
    warning =
        "No pin joins the template and the reduction guide: none of the implants takes one, as "
        "fixation pins, mini implants, screws and implants off the dental arch take none. For "
        "pins, plan an implant on the dental arch under the reduction surface, or delete the "
        "reduction surface to compute the template without a reduction guide.";
  } else if (outcome.joinedImplants < count) {
    warning = outcome.joinedImplants == 0
                  ? std::string("No pin joins the template and the reduction guide")
                  : std::to_string(outcome.joinedImplants) + " of " + std::to_string(count) +
                        " implants join the template and the reduction guide with a pin";
    const std::string where = unpinnedImplants(outcome, implants);
    warning += ": " + where + (outcome.unpinned.size() == 1 ? " has" : " have") + " none.";
    // A given elevation takes precedence over the shift advice. That advice brings its own leading
    // space and full stop, so it is appended as it stands.
    if (const std::string shift = shiftAdvice(outcome, lowerJaw); !elevation.empty()) {
      warning += " For a pin at every implant, " + elevation + ".";
    } else if (!shift.empty()) {
      warning += shift;
    } else {
      warning +=
          " There no stretch of the template lies on both sides of the reduction surface: "
          "insert the reduction surface anew with an elevation at which it passes through "
          "the sleeve support of " +
          where + ".";
    }
  }
  // Counts places, not implants, so this can appear although every implant has a pin on another
  // stretch.
  if (outcome.intoScan > 0) {
    if (!warning.empty()) warning += ' ';
    warning += "At " + std::to_string(outcome.intoScan) +
               " of the places for a pin the reduction guide is thinner than the pin is long, so "
               "the pin would reach into the model scan, and it is left out: " +
               (elevation.empty() ? std::string("insert the reduction surface anew with a larger "
                                                "elevation to have a pin there")
                                  : elevation) +
               ".";
  }
  return warning;
}
