#pragma once

#include <cmath>
#include <memory>
#include <random>
#include <span>

#include "guide/compute/guide_snapshot.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"

/// Template designs on the phantom's lower jaw: wires along the teeth from molar to molar, clamps,
/// an arch and implants at the phantom's implant sites on both sides, with a generic sleeve.
namespace test {

inline constexpr SleeveSizes kPhantomSleeve{5, 6, 2.5, 0.5};  // outer radius 3, z 6 to 11
inline constexpr double kPhantomPrinterOffset = 0.033;

inline std::shared_ptr<CFlatMesh> phantomScan(int holes = 0, int islands = 0,
                                              int triangles = 20'000) {
  phantom::ScanOptions options;
  options.scanToVolume = phantom::Pose{};
  options.holes = holes;
  options.islands = islands;
  options.triangles = triangles;
  return std::make_shared<CFlatMesh>(meshOf(phantom::makeScan(options)));
}

inline Vec3d toVec3d(const phantom::Vec3& v) { return {v.x(), v.y(), v.z()}; }

/// The outward normal of the phantom's scan surface.
inline Vec3d scanNormal(const Vec3d& at) {
  constexpr double h = 0.05;
  Vec3d gradient;
  for (int axis = 0; axis < 3; ++axis) {
    phantom::Point plus{at[0], at[1], at[2]}, minus = plus;
    plus[axis] += h;
    minus[axis] -= h;
    gradient[axis] = (phantom::distanceToScanSurface(plus) - phantom::distanceToScanSurface(minus));
  }
  return gradient.normalized();
}

/// The point of the scan seen from the cheek (`side` 1) or the tongue (-1) at that place along
/// the arch and height; none when the ray misses.
inline std::optional<GuidePoint> pickOnScan(const CFlatMesh& scan, double along, int side,
                                            double z) {
  const phantom::ArchFrame frame = phantom::archFrame(along);
  const Vec3d outward = toVec3d(frame.outward);
  const Vec3d start = toVec3d(phantom::fromArch({along, 14.0 * side}, z));
  const auto hit = findNearestForwardHit(scan, Point3f(start), Vec3f(-side * outward));
  if (!hit) return std::nullopt;
  const Vec3d position{(*hit)[0], (*hit)[1], (*hit)[2]};
  return GuidePoint{position, scanNormal(position), false};
}

inline double alongOf(int fdi) {
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    if (tooth.fdi == fdi) return phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
  }
  return 0;
}

inline GuideElementSnapshot element(oxaListOfStentConstructionSubProcesses kind, std::string name,
                                    GuideElementParameters parameters) {
  return {kind, std::move(name), parameters, {}};
}

inline void addPick(const CFlatMesh& scan, GuideElementSnapshot& element, double along, int side,
                    double z) {
  if (auto point = pickOnScan(scan, along, side, z)) element.points.push_back(*point);
}

inline GuideXform placementAt(const phantom::ImplantSite& site) {
  const Vec3d z = Vec3d(site.axis[0], site.axis[1], site.axis[2]).normalized();
  const Vec3d x = cross(Vec3d{0, 1, 0}, z).normalized();
  const Vec3d y = cross(z, x);
  return {x[0], y[0], z[0], site.crest[0], x[1], y[1], z[1], site.crest[1],
          x[2], y[2], z[2], site.crest[2], 0,    0,    0,    1};
}

inline GuideImplantSnapshot phantomImplant(const phantom::ImplantSite& site) {
  GuideImplantSnapshot implant;
  implant.toothNumber = site.fdi;
  implant.sleeve.kit = 900;
  implant.sleeve.company = "My maker";
  implant.sleeve.diameter = 4;
  implant.sleeve.length = 10;
  implant.sleeve.sleeve = kPhantomSleeve;
  implant.options.flags = SleeveBodyOptions::forTemplate;
  implant.options.printerOffset = kPhantomPrinterOffset;
  implant.placement = placementAt(site);
  implant.sleeveInnerRadius = kPhantomSleeve.innerRadius;
  implant.sleeveOuterRadius = kPhantomSleeve.outerRadius();
  return implant;
}

/// The design's implant in place of that tooth.
inline GuideImplantSnapshot& implantOf(GuideSnapshot& design, int fdi) {
  const auto found = std::ranges::find(design.implants, fdi, &GuideImplantSnapshot::toothNumber);
  if (found == design.implants.end())
    throw std::runtime_error("no implant at " + std::to_string(fdi));
  return *found;
}

inline const phantom::ImplantSite* siteOf(int fdi) {
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    if (site.fdi == fdi) return &site;
  }
  return nullptr;
}

/// A point in the wall of the site's sleeve support, on the cheek's side or the tongue's.
inline GuidePoint besideSleeve(const phantom::ImplantSite& site, int side) {
  const double along = phantom::toArch(site.crest[0], site.crest[1]).along;
  const Vec3d outward = toVec3d(phantom::archFrame(along).outward);
  const Vec3d axis{site.axis[0], site.axis[1], site.axis[2]};
  const Vec3d crest{site.crest[0], site.crest[1], site.crest[2]};
  const double middle = kPhantomSleeve.distance + 0.5 * kPhantomSleeve.length;
  const double wall = kPhantomSleeve.outerRadius() + 0.5;
  return GuidePoint{crest + middle * axis + side * wall * outward, std::nullopt, true};
}

/// Where the phantom punches its holes into the gum on the cheek's side: along the arch, and the
/// point of the true surface there.
inline double holeAlong(int index) { return -49.5 + 9 * ((5 * index + 2) % 12); }

inline GuidePoint onTrueSurface(double along, double z) {
  Vec3d point = toVec3d(phantom::fromArch({along, 0}, z));
  const Vec3d outward = toVec3d(phantom::archFrame(along).outward);
  while (phantom::distanceToScanSurface({point[0], point[1], point[2]}) < 0)
    point += 0.01 * outward;
  return {point, scanNormal(point), false};
}

/// A buccal wire over the gum whose feet stand on the scan's holes 3, 8, 10 and 1.
inline GuideSnapshot wireOverHoles(std::shared_ptr<CFlatMesh> scan) {
  GuideSnapshot snapshot;
  GuideElementSnapshot wire = element(BuccalWire, "BuccalWire-1", {1.6, 0, 1.8, 1});
  for (int hole : {10, 3, 8, 1}) wire.points.push_back(onTrueSurface(holeAlong(hole), -13.5));
  snapshot.elements.push_back(std::move(wire));
  snapshot.scan = std::move(scan);
  snapshot.workingDirection = Vec3d{0, 0, 1};
  return snapshot;
}

/// Values of a design that a seed varies: heights, radii and which teeth carry clamps.
struct PhantomDesignOptions {
  double wireHeight = -3.5;
  double footRadius = 1.6;
  double tubeRadius = 1.8;
  bool clamp = true;
  bool arch = true;
  bool implants = true;
  int holes = 0;
  int islands = 0;
};

inline PhantomDesignOptions seededDesign(unsigned seed) {
  std::mt19937 random(seed);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  PhantomDesignOptions options;
  options.wireHeight = uniform(-4.5, -2.5);
  options.footRadius = uniform(1.2, 2.0);
  options.tubeRadius = uniform(1.5, 2.2);
  options.clamp = random() % 2 == 0;
  options.arch = random() % 3 != 0;
  return options;
}

inline GuideSnapshot phantomDesign(std::shared_ptr<CFlatMesh> scan,
                                   const PhantomDesignOptions& options = {}) {
  GuideSnapshot snapshot;
  const GuideElementParameters wire{options.footRadius, 0, options.tubeRadius, 1};
  GuideElementSnapshot buccal = element(BuccalWire, "BuccalWire-1", wire);
  GuideElementSnapshot lingual = element(LingualWire, "LingualWire-1", wire);
  for (int fdi : {47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37}) {
    if (const phantom::ImplantSite* site = siteOf(fdi)) {
      // Over a gap the wires pass through the wall of the sleeve support.
      if (!options.implants) continue;
      buccal.points.push_back(besideSleeve(*site, 1));
      lingual.points.push_back(besideSleeve(*site, -1));
      continue;
    }
    addPick(*scan, buccal, alongOf(fdi), 1, options.wireHeight);
    addPick(*scan, lingual, alongOf(fdi), -1, options.wireHeight);
  }
  snapshot.elements.push_back(std::move(buccal));
  snapshot.elements.push_back(std::move(lingual));
  if (options.clamp) {
    GuideElementSnapshot clamp = element(Clamp, "Clamp-1", {1.7, 0, 1.8, 1});
    addPick(*scan, clamp, alongOf(42), 1, options.wireHeight + 1);
    addPick(*scan, clamp, alongOf(41), 1, options.wireHeight + 1);
    addPick(*scan, clamp, alongOf(41), 1, options.wireHeight - 0.5);
    addPick(*scan, clamp, alongOf(42), 1, options.wireHeight - 0.5);
    snapshot.elements.push_back(std::move(clamp));
  }
  if (options.arch) {
    GuideElementSnapshot arch = element(Bridge, "Bridge-1", {2.0, 0, 2.0, 1});
    addPick(*scan, arch, alongOf(33), -1, options.wireHeight);
    addPick(*scan, arch, alongOf(33), 1, options.wireHeight);
    snapshot.elements.push_back(std::move(arch));
  }
  if (options.implants) {
    for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
      snapshot.implants.push_back(phantomImplant(site));
    }
  }
  snapshot.scan = std::move(scan);
  snapshot.workingDirection = Vec3d{0, 0, 1};
  snapshot.lowerJaw = true;
  // Without a label or a case id: the arch is too short to carry them, and is told so.
  return snapshot;
}

/// The design on its scan with a fin: a vertex `height` mm out of the scan along the normal at
/// the first element's point `point`, over the middle of an edge of the scan's vertex nearest
/// there, and the facet from that edge to it, or with `doubled` two, one each way round: a sheet of
/// no thickness standing out of the surface.
inline GuideSnapshot withAFin(GuideSnapshot design, int point, double height, bool doubled) {
  const GuidePoint& under = design.elements[0].points[point];
  const Vec3d normal = under.normal.value().normalized();
  auto scan = std::make_shared<CFlatMesh>(*design.scan);
  scan->buildDerivedData();
  const int vertex = scan->findClosestVertex(Point3f(under.position));
  const std::span<const int> corners =
      scan->getPolygonVertices(scan->getVertexNeighbours(vertex)[0]);
  const int other = corners[0] == vertex ? corners[1] : corners[0];
  const Vec3d tip =
      0.5 * (Vec3d(scan->getVertex(vertex)) + Vec3d(scan->getVertex(other))) + height * normal;
  const int top = scan->addVertex(Point3f(tip));
  scan->addPolygon({vertex, other, top});
  if (doubled) scan->addPolygon({other, vertex, top});
  scan->buildDerivedData();
  design.scan = std::move(scan);
  return design;
}

}  // namespace test
