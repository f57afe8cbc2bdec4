#include "tools/phantom/phantom.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <set>

#include "tests/support/test_files.h"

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
