#include "tools/phantom/phantom.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "tests/support/polyline_distance.h"
#include "tests/support/test_files.h"
#include "tools/phantom/tooth_library.h"

namespace phantom {
namespace {

struct Topology {
  bool manifold = true;
  int borders = 0;
  int eulerNumber = 0;
};

Topology topologyOf(const Scan& scan) {
  Topology result;
  std::set<std::pair<int, int>> edges;
  for (const auto& t : scan.triangles) {
    for (int i = 0; i < 3; ++i) result.manifold &= edges.emplace(t[i], t[(i + 1) % 3]).second;
  }
  std::map<int, int> next;
  for (const auto& [from, to] : edges) {
    if (!edges.contains({to, from})) result.manifold &= next.emplace(from, to).second;
  }
  result.eulerNumber = static_cast<int>(scan.vertices.size() + scan.triangles.size() -
                                        (edges.size() + next.size()) / 2);
  for (; !next.empty(); ++result.borders) {
    for (int at = next.begin()->first; auto node = next.extract(at);) at = node.mapped();
  }
  return result;
}

TEST(Phantom, CtShowsWhatTheTruthSays) {
  const Volume ct = makeVolume({.voxelSize = 0.6, .noise = 0});
  for (const Tooth& tooth : truth().teeth) {
    const auto [x, y, z] = tooth.cusp;
    EXPECT_EQ(ct.at({x, y, z - 1.5}) > 1000, tooth.present) << tooth.fdi;
    EXPECT_EQ(ct.at({x, y, z + 1.5}), hounsfield::kAir) << tooth.fdi;
  }
  for (const auto& canal : {truth().leftCanal, truth().rightCanal}) {
    for (const Point& point : canal) EXPECT_LT(ct.at(point), 150);
  }
  EXPECT_GT(truth().leftCanal.front()[0], 0);
  const auto [x, y, z] = truth().marker;
  EXPECT_GT(x, 0);
  EXPECT_EQ(ct.at({x, y, z}), hounsfield::kMarker);
  EXPECT_EQ(ct.at({-x, y, z}), hounsfield::kSoftTissue);
}

// In trabecular bone the marrow is as grey as a canal's lumen: about a canal through it without a
// lining, the bone just beyond the lumen's wall reads the lumen's grey in many places, darker in
// some, and its rods as bright as a lining in others; where the canal has its lining, the lining
// reads brighter all round. The bone from about 220 below the lumen to 840 above it.
TEST(CanalThroughGreyMarrow, ThePhantomsMarrowIsAsGreyAsTheLumenWhereNoLiningShows) {
  VolumeOptions options{.voxelSize = 0.3, .low = {12, -29, -38}, .high = {50, 38, 6}, .noise = 0};
  throughGreyMarrow(options);
  const Volume ct = makeVolume(options);
  const auto& canal = truth().leftCanal;
  const double radius = truth().canalRadius;
  std::vector<double> unlined, lined;
  for (std::size_t i = 1; i + 1 < canal.size(); ++i) {
    const double along = alongCanal(true, canal[i]);
    const bool inStretch = along > 23 && along < 36;
    const bool walled = (along > 10 && along < 20) || (along > 39 && along < 50);
    if (!inStretch && !walled) continue;
    const Vec3d tangent = Vec3d(Point3d(canal[i + 1].data()) - Point3d(canal[i - 1].data()));
    const Vec3d u = orthogonalVector(tangent).normalized(), v = cross(tangent.normalized(), u);
    for (int k = 0; k < 12; ++k) {
      const double angle = k * std::numbers::pi / 6;
      const Point3d at =
          Point3d(canal[i].data()) + (radius + 0.25) * (std::cos(angle) * u + std::sin(angle) * v);
      if (distanceToBone({at[0], at[1], at[2]}) > -2) continue;
      (inStretch ? unlined : lined).push_back(ct.at({at[0], at[1], at[2]}));
    }
  }
  ASSERT_GT(unlined.size(), 100u);
  ASSERT_GT(lined.size(), 100u);
  const double lumen = hounsfield::kSoftTissue;
  const auto share = [](const std::vector<double>& values, auto&& test) {
    return static_cast<double>(std::ranges::count_if(values, test)) /
           static_cast<double>(values.size());
  };
  EXPECT_GT(share(unlined, [&](double grey) { return std::abs(grey - lumen) < 100; }), 0.3);
  EXPECT_GT(share(unlined, [&](double grey) { return grey < lumen - 50; }), 0.05);
  EXPECT_GT(share(unlined, [&](double grey) { return grey > lumen + 400; }), 0.03);
  EXPECT_EQ(share(lined, [&](double grey) { return grey < lumen + 400; }), 0);
  std::ranges::sort(unlined);
  EXPECT_GT(unlined[unlined.size() / 100], lumen - 260);
  EXPECT_LT(unlined.back(), lumen + 860);
}

/// From a point to the wall of a canal round a centre line.
double distanceToWall(const Point& point, const std::vector<Point>& line, double radius) {
  std::vector<Point3d> centre;
  for (const Point& p : line) centre.emplace_back(p[0], p[1], p[2]);
  return test::distanceToPolyline({point[0], point[1], point[2]}, centre) - radius;
}

// The way of a 4 mm implant, from where a crown would stand down into the bone, meets enamel or
// dentine only where a tooth stands.
TEST(Phantom, BothSidesHaveAGapWhoseImplantMeetsNoToothAndKnowsItsOwnCanal) {
  const auto touchesTooth = [](const Point& crest, const Point& axis) {
    const Volume ct = makeVolume({.voxelSize = 0.4,
                                  .low = {crest[0] - 9, crest[1] - 9, crest[2] - 13},
                                  .high = {crest[0] + 9, crest[1] + 9, crest[2] + 8},
                                  .noise = 0});
    // Two unit directions across the axis.
    const Point a = std::abs(axis[0]) < 0.9 ? Point{1, 0, 0} : Point{0, 1, 0};
    const auto cross = [](const Point& p, const Point& q) {
      return Point{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    Point u = cross(axis, a);
    const double norm = std::hypot(u[0], u[1], u[2]);
    for (double& each : u) each /= norm;
    const Point v = cross(axis, u);
    for (double along = -10; along <= 6; along += 0.4) {
      for (double radius : {0.0, 1.0, 2.0}) {
        for (int turn = 0; turn < 12; ++turn) {
          const double angle = turn * std::numbers::pi / 6;
          Point p;
          for (int k = 0; k < 3; ++k) {
            p[k] = crest[k] + along * axis[k] +
                   radius * (std::cos(angle) * u[k] + std::sin(angle) * v[k]);
          }
          if (ct.at(p) > (hounsfield::kCorticalBone + hounsfield::kDentine) / 2) return true;
        }
      }
    }
    return false;
  };
  std::set<int> gaps;
  for (const ImplantSite& site : truth().implantSites) {
    SCOPED_TRACE(site.fdi);
    gaps.insert(site.fdi);
    EXPECT_FALSE(touchesTooth(site.crest, site.axis));
    const bool left = site.crest[0] > 0;
    EXPECT_EQ(left, site.fdi / 10 == 3);
    const auto& canal = left ? truth().leftCanal : truth().rightCanal;
    // The line that the truth gives ends where the canal leaves the bone; the nerve goes on.
    const double toWall = distanceToWall(site.crest, canal, truth().canalRadius);
    EXPECT_LE(site.distanceToCanal, toWall + 1e-9);
    EXPECT_GT(site.distanceToCanal, toWall - 0.5);
  }
  EXPECT_EQ(gaps, (std::set<int>{35, 36, 46}));
  // Where a tooth stands, the same way meets it.
  for (const Tooth& tooth : truth().teeth) {
    if (tooth.fdi != 45 && tooth.fdi != 47) continue;
    Point axis;
    for (int k = 0; k < 3; ++k) axis[k] = tooth.neck[k] - tooth.apex[k];
    const double length = std::hypot(axis[0], axis[1], axis[2]);
    for (double& each : axis) each /= length;
    EXPECT_TRUE(touchesTooth(tooth.neck, axis)) << tooth.fdi;
  }
}

TEST(Phantom, ScanIsOneManifoldSheetThatThePosePutsOnTheJaw) {
  for (const int triangles : {5'000, 10'000, 20'000, 50'000, 100'000}) {
    SCOPED_TRACE(triangles);
    const ScanOptions options{.triangles = triangles};
    const Scan scan = makeScan(options);
    EXPECT_NEAR(static_cast<double>(scan.triangles.size()), triangles, triangles / 10.0);
    const Topology topology = topologyOf(scan);
    EXPECT_TRUE(topology.manifold);
    EXPECT_EQ(topology.borders, 1);

    double squares = 0;
    for (const auto& [x, y, z] : scan.vertices) {
      squares += std::pow(distanceToScanSurface(options.scanToVolume.apply({x, y, z})), 2);
    }
    EXPECT_LT(std::sqrt(squares / static_cast<double>(scan.vertices.size())), 0.03);
  }
}

TEST(Phantom, EveryHoleAndIslandAddsOneBorder) {
  const Topology clean = topologyOf(makeScan());
  const Topology dirty = topologyOf(makeScan({.holes = 5, .islands = 2}));
  EXPECT_TRUE(dirty.manifold);
  EXPECT_EQ(dirty.borders, 1 + 5 + 2);
  EXPECT_EQ(dirty.eulerNumber, clean.eulerNumber - 5 + 2);
}

/// The mean of the ends of the edges that only one triangle has.
std::array<double, 3> rimCentre(const Scan& scan) {
  std::set<std::pair<int, int>> edges;
  for (const auto& t : scan.triangles) {
    for (int i = 0; i < 3; ++i) edges.emplace(t[i], t[(i + 1) % 3]);
  }
  std::set<int> rim;
  for (const auto& [from, to] : edges) {
    if (!edges.contains({to, from})) rim.insert({from, to});
  }
  std::array<double, 3> sum{};
  for (const int vertex : rim) {
    for (int axis = 0; axis < 3; ++axis) sum[axis] += scan.vertices[vertex][axis] / rim.size();
  }
  return sum;
}

/// Of the triangles' area vectors: for a cup that faces outward, the way out of its opening.
double sumOfNormalsInZ(const Scan& scan) {
  double sum = 0;
  for (const auto& t : scan.triangles) {
    const auto& a = scan.vertices[t[0]];
    const auto& b = scan.vertices[t[1]];
    const auto& c = scan.vertices[t[2]];
    sum += ((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2;
  }
  return sum;
}

// Each crown is a cup open at the neck, where the phantom's tooth of that place has its neck; the
// upper jaw's are the lower ones turned cusps down.
TEST(Phantom, TheToothLibrarysCrownsAreOpenAtTheNeckOfTheirTooth) {
  const ToothLibrary library = makeToothLibrary(0.5);
  ASSERT_EQ(library.teeth.size(), 28u);
  EXPECT_LT(library.arch.front()[0], 0) << "from the patient's right";
  for (const ToothModel& tooth : library.teeth) {
    SCOPED_TRACE(10 * tooth.quadrant + tooth.position);
    const Topology topology = topologyOf(tooth.crown);
    EXPECT_TRUE(topology.manifold);
    EXPECT_EQ(topology.borders, 1);
    EXPECT_EQ(topology.eulerNumber, 1) << "a disc";

    const bool upper = tooth.quadrant <= 2;
    const int lowerFdi = 10 * (tooth.quadrant == 1   ? 4
                               : tooth.quadrant == 2 ? 3
                                                     : tooth.quadrant) +
                         tooth.position;
    const auto truth = std::ranges::find(phantom::truth().teeth, lowerFdi, &Tooth::fdi);
    ASSERT_NE(truth, phantom::truth().teeth.end());
    const auto rim = rimCentre(tooth.crown);
    const Point neck{truth->neck[0], truth->neck[1], upper ? -truth->neck[2] : truth->neck[2]};
    EXPECT_LT(std::hypot(rim[0] - neck[0], rim[1] - neck[1], rim[2] - neck[2]), 0.3);
    EXPECT_EQ(sumOfNormalsInZ(tooth.crown) > 0, !upper) << "the opening faces the root";
    EXPECT_EQ(tooth.along > 0, tooth.quadrant == 2 || tooth.quadrant == 3) << "on the left";
  }
}

/// The figure that admesh reports on the line that begins with `label`.
int admeshFigure(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  return at == std::string::npos ? -1 : std::stoi(report.substr(report.find(':', at) + 1));
}

TEST(Phantom, PydicomFindsTheMarkerWhereTheJsonSaysAndAdmeshReadsTheScan) {
  const test::ScratchFolder folder;
  ASSERT_EQ(
      test::runCommand(test::buildPath("bin/phantom").string() + " " + folder.path().string() +
                       " --voxel 1.5 --noise 0 --triangles 2000 --holes 2 --islands 3")
          .exitCode,
      0);
  // Only the checks of orientation: admesh's repairs would close the border.
  const std::string report =
      test::runCommand("admesh --exact --normal-directions --normal-values " +
                       (folder / "scan.stl").string())
          .output;
  EXPECT_NEAR(admeshFigure(report, "Number of facets"), 2000, 200);
  EXPECT_EQ(admeshFigure(report, "Number of parts"), 1 + 3);
  EXPECT_EQ(admeshFigure(report, "Degenerate facets"), 0);
  EXPECT_EQ(admeshFigure(report, "Facets reversed"), 0);
  EXPECT_EQ(admeshFigure(report, "Normals fixed"), 0);

  test::writeBytes(folder / "check.py", R"(
import glob, json, pydicom
x, y, z = json.load(open("truth.json"))["marker"]["centre"]
s = min(map(pydicom.dcmread, glob.glob("dicom/*")), key=lambda s: abs(s.ImagePositionPatient[2] - z))
x0, y0, _ = s.ImagePositionPatient
print(s.PatientName, int(s.pixel_array[round((y - y0) / 1.5), round((x - x0) / 1.5)] + s.RescaleIntercept))
)");
  EXPECT_EQ(
      test::runCommand("cd " + folder.path().string() + " && /usr/bin/python3 -X utf8 check.py")
          .output,
      "Phantom^Zoë 3000\n");
}

}  // namespace
}  // namespace phantom
