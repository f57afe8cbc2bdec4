#include "analysis/post_scan_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/pin_check.h"
#include "kernel/base/log.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "registration/mesh_fit.h"

namespace {

// A turn is judged by one pass over 400 places within 2 mm, and counts with 10 pairs or more.
constexpr MeshFitOptions kRoughFit{.sampleBudget = 400,
                                   .pairingDistance = 2.0,
                                   .passLimit = 5,
                                   .normalCheck = true,
                                   .pointToPoint = false,
                                   .minPoints = 10};
// The fine fit must see the abutment over much of its side to count.
constexpr MeshFitOptions kFineFit{.sampleBudget = 750,
                                  .pairingDistance = 1.0,
                                  .passLimit = 12,
                                  .normalCheck = true,
                                  .pointToPoint = false,
                                  .minPoints = 100};
constexpr MeshFitOptions kImplantFit{.sampleBudget = 200,
                                     .pairingDistance = 0.5,
                                     .passLimit = 100,
                                     .normalCheck = true,
                                     .pointToPoint = false,
                                     .minPoints = 20};

struct MakerRule {
  const char* company;
  bool (*applies)(double diameter, int cylindrical);
  ScanAbutmentGeometry geometry;
};

// The first rule whose maker the company contains and whose test passes; Astra's come first.
const MakerRule kRules[] = {
    {"Astra", [](double d, int c) { return d < 4.499 && c != 0; }, {5, 5, 9, 3, false, 1}},
    {"Astra", [](double d, int) { return d < 4.499; }, {6, 5, 9, 3, true, 12}},
    {"Astra", [](double, int) { return true; }, {6, 5, 9, 3, true, 10}},
    {"Straumann",
     [](double d, int) { return std::abs(d - 4.8) < 0.001; },
     {5, 4.5, 9, 4, true, 10}},
    {"Straumann", [](double, int) { return true; }, {5, 4.5, 9, 3, true, 10}},
    // The sample catalogue's scan body on the implant: 3.4 mm across, 8 mm high, its flat 0.6 mm
    // deep. Made up like the sample itself, so that the study can be tried with it.
    {"Sample", [](double, int) { return true; }, {3.4, 2.8, 8, 0, false, 12}},
};

C3DTransformation turnAboutAxis(double degrees) {
  C3DTransformation turn;
  turn.setAxisAngleRotation(Vector(0.0, 0.0, 1.0), degrees * std::numbers::pi / 180);
  return turn;
}

// The abutment turned about the implant's axis and put where the plan, and then `motion`, put it.
CFlatMesh placed(const CFlatMesh& abutment, double degrees, const C3DTransformation& planned,
                 const C3DTransformation& motion) {
  CFlatMesh copy = abutment;
  C3DTransformation placement = turnAboutAxis(degrees);
  placement.combineWith(planned).combineWith(motion);
  transformMesh(copy, placement);
  copy.buildDerivedData();
  return copy;
}

}  // namespace

std::optional<ScanAbutmentGeometry> scanAbutmentGeometryOf(const std::string& company,
                                                           double diameter, int cylindrical) {
  // The first maker that the name holds decides, even where its rules then give nothing.
  const auto maker = std::ranges::find_if(kRules, [&](const MakerRule& rule) {
    return company.find(rule.company) != std::string::npos;
  });
  if (maker == std::end(kRules)) return std::nullopt;
  for (auto rule = maker; rule != std::end(kRules); ++rule) {
    if (std::string_view(rule->company) == maker->company && rule->applies(diameter, cylindrical))
      return rule->geometry;
  }
  return std::nullopt;
}

std::optional<FoundScanAbutment> findScanAbutment(const CFlatMesh& scan, const ON_Xform& planned,
                                                  const CFlatMesh& abutment, int rotations,
                                                  std::ostream& console,
                                                  const std::function<void()>& betweenTurns) {
  if (rotations < 1 || abutment.getNumberOfPolygons() == 0) return std::nullopt;
  const C3DTransformation plan = toTransformation(planned);
  const double step = 360.0 / rotations;
  int best = 0;
  C3DTransformation rough;
  double bestRms = std::numeric_limits<float>::max();
  for (int turn = 0; turn < rotations; ++turn) {
    if (betweenTurns) betweenTurns();
    CFlatMesh trial = placed(abutment, turn * step, plan, {});
    const std::optional<MeshFit> fit = MeshMeshBestFit(trial, scan, kRoughFit);
    if (!fit) continue;
    console << "*** MeshMeshBestfit " << turn << " iNumFitPoints=" << fit->pointCount
            << " rms=" << fit->rms << " ***\n";
    // Strictly smaller: of equal fits the earlier turn stays.
    if (fit->rms < bestRms) {
      bestRms = fit->rms;
      best = turn;
      rough = fit->motion;
    }
  }
  CFlatMesh fine = placed(abutment, best * step, plan, rough);
  const std::optional<MeshFit> fit = MeshMeshBestFit(fine, scan, kFineFit);
  if (!fit) return std::nullopt;

  C3DTransformation motion = rough;
  motion.combineWith(fit->motion);
  FoundScanAbutment found{
      .realised = toXform(motion) * planned, .abutment = std::move(fine), .rotation = best};
  return found;
}

std::optional<ON_Xform> fitImplantOnModel(const CFlatMesh& model, const ON_Xform& placement,
                                          double length, double diameter, std::ostream& console) {
  const ON_3dPoint platform = placement * ON_3dPoint(0, 0, 0);
  ON_3dVector down = placement * ON_3dPoint(0, 0, -length) - platform;
  if (!down.Unitize()) return std::nullopt;
  const Point3f from(platform.x, platform.y, platform.z);
  const Vec3f along(down.x, down.y, down.z);
  std::unique_ptr<CFlatMesh> piece;
  Mesh::HitList hits;
  auto components = model.splitIntoComponents();
  if (components.empty()) components.push_back(std::make_unique<CFlatMesh>(model));
  for (auto& component : components) {
    component->buildSpatialHash(350);
    hits = component->findLineHits(from, along);
    if (hits.size() == 2) {
      piece = std::move(component);
      break;
    }
  }
  if (!piece) return std::nullopt;
  Mesh::sortIndicesByKey(hits, [](const Mesh::CBaseHitInfo& a, const Mesh::CBaseHitInfo& b) {
    return a.signedT < b.signedT;
  });
  console << "fitting a cylinder on 2 hits\n";
  // While logging, each fit's segment between the hits and its fitted surface, one after another.
  constexpr const char* kHitFile = "cylhit.out";
  if (logfile::isLogging()) {
    const auto segment =
        makeNurbsLineFromVertices(Point3d(hits[0].position()), Point3d(hits[1].position()));
    logfile::dumpGeometry(kHitFile, segment.get(), std::ios::app);
  }

  const double r = diameter / 2, l = length;
  const double profile[] = {0.3 * r, -l,     0.75 * r, -l, r,       -0.85 * l,
                            r,       -0.025, 0.8 * r,  0,  0.3 * r, 0};
  const auto surface = coneSurfaceMulti(profile, false, false, false);
  if (!surface) return std::nullopt;
  const C3DTransformation planned = toTransformation(placement);
  transformNurbsSurf(surface.get(), planned);
  iTorv::NurbsSurf* moving[] = {surface.get()};
  const std::optional<MeshFit> fit = MeshNurbsBestFit(*piece, moving, kImplantFit);
  if (!fit) return std::nullopt;
  if (logfile::isLogging()) logfile::dumpGeometry(kHitFile, surface.get(), std::ios::app);

  C3DTransformation realised = planned;
  realised.combineWith(fit->motion);
  // The top of the fitted profile, in the implant's frame, sets how deep the implant sits.
  const Vector top = realised.inverse().transformVertex(
      surface->pointAt(surface->getRange(0).start, surface->getRange(1).end));
  return toXform(realised) * ON_Xform::Translation({0, 0, top[2] + 0.2});
}
