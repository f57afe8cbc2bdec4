// Computes seeded template designs on a scan given on the command line, writes each template as the
// template export writes it (`writeTemplateFiles`, with the scan as the model scan, in the
// coordinates where the scan lies), and counts what the computation and the file refused, by
// reason, and how many of the files came out as one closed solid, judged with exact predicates
// (open edges, parts by shared edges, pinched vertices, crossing facets), and kept their clearance
// to the scan, judged by VTK, which also tells how far a template lies inside the scan; with
// `--show`, writes a picture of one to look at. Exits with 1 when a written file fails, also where
// it keeps a side under 1 µm or a corner under 0.1°.
//
//   guide_trial SCAN.stl [--designs 50] [--seed SEED] [--out FOLDER] [--show SEED] [--turn N]
//               [--cut MM] [--move X,Y,Z] [--rotate X,Y,Z,DEGREES] [--against FOLDER]
//   guide_trial SCAN.stl --apart FOLDER FOLDER
//
// `--seed` computes that design alone. The picture needs an X display (`xvfb-run` gives one);
// without one it is left out and said so.
// `--turn` turns N patches of facets on the crowns to face into the jaw, as scanners leave them;
// `--cut` takes away the scan beyond MM from one end of the arch, so that its open rim runs
// across a tooth. `--move` and `--rotate` carry each design, seeded on the scan as given, with its
// scan by the turn about the axis through the origin and then the move, so that the same designs
// can be computed wherever the scan lies. Each template is also written carried back onto the scan
// as given ("given-design-N.stl"); `--against` measures by VTK how far its fitting side, its
// vertices within 0.2 mm of the scan, lies from that of the same design in another trial's folder,
// both ways, and how many facets the two have; `--apart` does so for two trials' folders alone.

#include <QCoreApplication>

#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCellLocator.h>
#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkWindowToImageFilter.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "casefile/meshes/mesh_conversions.h"
#include "export/stl/template_files.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/moved_design.h"
#include "guide/compute/scan_preparation.h"
#include "guide/compute/template_file.h"
#include "kernel/base/allocator.h"
#include "kernel/base/point_fit.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/mesh/search/forward_hit.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "tests/guide/trial_designs.h"
#include "tests/support/vtk_clearance.h"

namespace {

using test::trial::ArchModel;
using test::trial::fitArch;
using test::trial::heightOf;
using test::trial::seededDesign;

/// Turns the facets within 1 mm of `count` seeded points near the tips of the teeth.
void turnPatches(CFlatMesh& scan, const ArchModel& m, int count) {
  std::mt19937 random(7);
  std::vector<int> tops;
  for (int v = 0; v < scan.getNumberOfVertices(); ++v) {
    if (heightOf(m, Point3d(scan.getVertex(v))) > m.tips - 3) tops.push_back(v);
  }
  if (tops.empty()) return;
  std::vector<int> turned;
  for (int k = 0; k < count; ++k) {
    const Point3f centre = scan.getVertex(tops[random() % tops.size()]);
    for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
      if ((scan.getPolygonCentroid(polygon) - centre).length() < 1) turned.push_back(polygon);
    }
  }
  std::ranges::sort(turned);
  turned.erase(std::unique(turned.begin(), turned.end()), turned.end());
  scan.flipPolygons(turned);
  std::cout << turned.size() << " facets turned in " << count << " patches\n";
}

/// Takes away the facets farther than `keep` along the arch from its low end.
void cutAcross(CFlatMesh& scan, const ArchModel& m, double keep) {
  std::vector<int> doomed;
  for (int polygon = 0; polygon < scan.getNumberOfPolygons(); ++polygon) {
    const Point3d centre(scan.getPolygonCentroid(polygon));
    if (dot(centre - m.centre, m.across) > m.low + keep) doomed.push_back(polygon);
  }
  scan.deletePolygons(doomed);
  scan.removeUnusedVertices();
  std::cout << doomed.size() << " facets beyond " << keep << " mm along the arch taken away\n";
}

/// Numbers given as "1,2,3".
std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> numbers;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) numbers.push_back(std::stod(item));
  return numbers;
}

/// A refusal by its kind: what the tables of the trials count.
std::string reasonOf(const QString& refusal) {
  const std::pair<const char*, const char*> kinds[] = {
      {"no sleeve support is joined", "no support joined"},
      {"cross each other", "crossing facets"},
      {"finer than 1 µm", "fine facets"},
      {"closed only anew and off the surface", "patch off the fitting side"},
      {"nearer to the model scan than its clearance", "too near the scan"},
      {"not one closed solid", "no closed solid"},
      {"no closed solid", "no closed solid"},
      {"no sound solid", "no closed solid"},
  };
  for (const auto& [words, kind] : kinds) {
    if (refusal.contains(QString::fromUtf8(words))) return kind;
  }
  return "other";
}

/// The shortest edge and the least corner angle of the template's triangles, in double from its
/// float coordinates.
std::pair<double, double> finestFacets(const CFlatMesh& guide) {
  double edge = 1e9, angle = 180;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    guide.forEachTriangle(polygon, [&](const Point3f& a, const Point3f& b, const Point3f& c) {
      const std::array<Point3d, 3> p{Point3d(a), Point3d(b), Point3d(c)};
      for (int k = 0; k < 3; ++k) {
        const Vec3d along = p[(k + 1) % 3] - p[k], back = p[(k + 2) % 3] - p[k];
        edge = std::min(edge, along.length());
        angle = std::min(angle, std::atan2(cross(along, back).length(), dot(along, back)));
      }
    });
  }
  return {edge, angle * 180 / std::numbers::pi};
}

void render(const CFlatMesh& scan, const CFlatMesh& guide, const ArchModel& m,
            const std::filesystem::path& file) {
  vtkNew<vtkRenderer> renderer;
  renderer->SetBackground(1, 1, 1);
  for (const auto& [mesh, colour] :
       {std::pair{&scan, std::array{0.85, 0.8, 0.75}}, {&guide, std::array{0.1, 0.55, 0.6}}}) {
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(meshToPolyData(mesh));
    vtkNew<vtkActor> actor;
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(colour[0], colour[1], colour[2]);
    renderer->AddActor(actor);
  }
  vtkCamera* camera = renderer->GetActiveCamera();
  const Point3d eye = m.centre + 120 * m.occlusal - 60 * m.back;
  camera->SetPosition(eye[0], eye[1], eye[2]);
  camera->SetFocalPoint(m.centre[0], m.centre[1], m.centre[2]);
  camera->SetViewUp(m.back[0], m.back[1], m.back[2]);
  renderer->ResetCamera();
  vtkNew<vtkRenderWindow> window;
  window->SetOffScreenRendering(1);
  window->AddRenderer(renderer);
  window->SetSize(1200, 900);
  window->Render();
  vtkNew<vtkWindowToImageFilter> image;
  image->SetInput(window);
  vtkNew<vtkPNGWriter> writer;
  writer->SetFileName(file.c_str());
  writer->SetInputConnection(image->GetOutputPort());
  writer->Write();
}

/// How far apart the fitting sides of the templates that two trials on one scan wrote for the same
/// designs lie, both ways, by VTK.
struct TrialComparison {
  int compared = 0;
  int apart = 0;
  double farthest = 0;

  /// Counts one design's pair and says, after `lead`, where they lie farthest apart.
  void compare(const std::string& lead, const CFlatMesh& one, vtkCellLocator& scanCells,
               const CFlatMesh& other) {
    const auto there = test::fittingSideApart(one, scanCells, other);
    const auto back = test::fittingSideApart(other, scanCells, one);
    const auto& [distance, at] = there.first >= back.first ? there : back;
    ++compared;
    apart += distance > 0.005;
    farthest = std::max(farthest, distance);
    std::cout << lead << ": fitting sides " << distance * 1000 << " µm apart at (" << at[0] << ", "
              << at[1] << ", " << at[2] << "), " << one.getNumberOfPolygons() << " against "
              << other.getNumberOfPolygons() << " facets\n";
  }

  void summarise() const {
    std::cout << compared << " compared: " << apart
              << " with fitting sides over 5 µm apart, at most " << farthest * 1000 << " µm\n";
  }
};

int compareTrials(const std::filesystem::path& scanFile, const std::filesystem::path& one,
                  const std::filesystem::path& other) {
  CFlatMesh scan;
  std::string reason;
  if (!scan.readStl(scanFile, true, &reason)) {
    std::cerr << "cannot read " << scanFile.string() << ": " << reason << '\n';
    return 1;
  }
  const auto scanCells = test::cellLocatorOf(scan);
  TrialComparison comparison;
  for (int seed = 1; seed <= 1000; ++seed) {
    const std::string name = "given-design-" + std::to_string(seed) + ".stl";
    CFlatMesh a, b;
    if (!std::filesystem::exists(one / name) || !std::filesystem::exists(other / name) ||
        !a.readStl(one / name, true, &reason) || !b.readStl(other / name, true, &reason)) {
      continue;
    }
    comparison.compare("design " + std::to_string(seed), a, *scanCells, b);
  }
  comparison.summarise();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tuneAllocator();
  QCoreApplication application(argc, argv);
  const bool help = argc == 2 && std::string(argv[1]) == "--help";
  if (argc < 2 || help) {
    (help ? std::cout : std::cerr)
        << "usage: guide_trial SCAN.stl [--designs N] [--seed SEED] [--out FOLDER] [--show SEED] "
           "[--turn N] [--cut MM] [--move X,Y,Z] [--rotate X,Y,Z,DEGREES] [--against FOLDER]\n"
           "       guide_trial SCAN.stl --apart FOLDER FOLDER\n";
    return help ? 0 : 2;
  }
  if (argc == 5 && std::string(argv[2]) == "--apart")
    return compareTrials(argv[1], argv[3], argv[4]);
  int designs = 50;
  int only = 0;
  int shown = 0;
  int turn = 0;
  double cut = 0;
  C3DTransformation motion;
  std::filesystem::path out = std::filesystem::temp_directory_path() / "guide_trial";
  std::filesystem::path against;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--designs") designs = std::stoi(argv[i + 1]);
    if (std::string(argv[i]) == "--seed") only = std::stoi(argv[i + 1]);
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
    if (std::string(argv[i]) == "--against") against = argv[i + 1];
    if (std::string(argv[i]) == "--show") shown = std::stoi(argv[i + 1]);
    if (std::string(argv[i]) == "--turn") turn = std::stoi(argv[i + 1]);
    if (std::string(argv[i]) == "--cut") cut = std::stod(argv[i + 1]);
    if (std::string(argv[i]) == "--move") {
      const std::vector<double> by = numbersOf(argv[i + 1]);
      if (by.size() == 3) motion.translation = Vec3d(by[0], by[1], by[2]);
    }
    if (std::string(argv[i]) == "--rotate") {
      const std::vector<double> turn = numbersOf(argv[i + 1]);
      if (turn.size() == 4) {
        motion.setAxisAngleRotation(Vec3d(turn[0], turn[1], turn[2]),
                                    turn[3] * std::numbers::pi / 180);
      }
    }
  }
  auto scan = std::make_shared<CFlatMesh>();
  std::string reason;
  if (!scan->readStl(argv[1], true, &reason)) {
    std::cerr << "cannot read " << argv[1] << ": " << reason << '\n';
    return 1;
  }
  scan->buildDerivedData();
  std::filesystem::create_directories(out);
  if (cut > 0) {
    cutAcross(*scan, fitArch(*scan), cut);
    scan->buildDerivedData();
  }
  const ArchModel arch = fitArch(*scan);
  if (turn > 0) turnPatches(*scan, arch, turn);
  GuideSnapshot scanAlone;
  scanAlone.scan = scan;
  const std::shared_ptr<const CFlatMesh> placed = movedDesign(scanAlone, motion).scan;
  test::ClearanceJudge judge(*placed, kScanClearance);
  test::ScanDistance signedScan(test::toVtkTriangles(*placed));
  // VTK's render window ends the process where it finds no X server.
  const char* display = std::getenv("DISPLAY");
  if (shown > 0 && (!display || !*display)) {
    std::cerr << "no picture of design " << shown << ": no X display (run under xvfb-run)\n";
    shown = 0;
  }
  if (only > 0) designs = 1;
  vtkNew<vtkCellLocator> scanCells;
  const auto scanData = test::toVtkTriangles(*scan);
  scanCells->SetDataSet(scanData);
  scanCells->BuildLocator();
  TrialComparison comparison;
  int closed = 0, built = 0, written = 0, whole = 0, kept = 0, solid = 0, fine = 0;
  std::map<std::string, int> refused, fileRefused;
  double computing = 0, writing = 0;
  GuideObserver quiet;
  const vtkSmartPointer<vtkPolyData> scanThere = meshToPolyData(placed.get());
  for (int k = 1; k <= designs; ++k) {
    const int seed = only > 0 ? only : k;
    const auto start = std::chrono::steady_clock::now();
    const GuideResult result =
        computeGuideMesh(movedDesign(seededDesign(scan, arch, seed), motion), quiet);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    computing += took.count();
    std::cout << "design " << seed << " (" << took.count() << " s): ";
    if (!result.ok()) {
      ++refused[reasonOf(result.message)];
      std::cout << "no template: " << result.message.toStdString() << '\n';
      continue;
    }
    ++built;
    // As the template export writes it, in the coordinates where the scan lies.
    TemplateFiles files;
    files.stent.mesh = meshToPolyData(result.templateMesh.get());
    if (result.reductionGuide)
      files.radiologicalGuide = PlacedSurface{.mesh = meshToPolyData(result.reductionGuide.get())};
    files.modelScan = PlacedSurface{.mesh = scanThere};
    const std::filesystem::path file = out / ("design-" + std::to_string(seed) + ".stl");
    const auto fileStart = std::chrono::steady_clock::now();
    const WrittenFiles writtenFiles = writeTemplateFiles(files, QString::fromStdString(file));
    const std::chrono::duration<double> fileTook = std::chrono::steady_clock::now() - fileStart;
    writing += fileTook.count();
    std::cout << "file in " << fileTook.count() << " s, ";
    CFlatMesh guide;
    if (!writtenFiles.ok() || !guide.readStl(file, true, &reason)) {
      ++fileRefused[writtenFiles.refused ? reasonOf(writtenFiles.error) : "not written"];
      std::cout << "no template file: "
                << (writtenFiles.ok() ? reason : writtenFiles.error.toStdString()) << '\n';
      continue;
    }
    ++written;
    const bool isClosed = guide.isClosed() && guide.splitIntoComponents().empty();
    closed += isClosed;
    const bool lostParts = std::ranges::any_of(
        result.warnings, [](const QString& warning) { return warning.contains("not joined"); });
    whole += isClosed && !lostParts;
    const test::ClearanceReport clearance = judge.judge(guide);
    kept += clearance.keeps();
    // As the file holds it: exact predicates on its float coordinates.
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(guide);
    solid += faults.isClosedSolid();
    std::cout << faults.openEdges << " open edges, " << faults.parts << " parts by edges, "
              << faults.pinchedVertices << " pinched vertices, " << faults.degenerateFacets
              << " degenerate facets, " << faults.intersectingPairs << " intersecting pairs, "
              << faults.misorientedEdges + faults.overfullEdges << " bad edges; ";

    const auto [edge, angle] = finestFacets(guide);
    fine += edge < kFinestSide || angle < kLeastCorner * 180 / std::numbers::pi;
    std::cout << (isClosed ? "closed" : "NOT closed") << ", " << guide.getNumberOfPolygons()
              << " polygons, volume " << meshVolume(guide) << " mm³, shortest edge " << edge
              << " mm, least angle " << angle << "°, " << result.warnings.size() << " warnings, "
              << clearance << ", " << test::insideTheScan(guide, signedScan);
    for (const QString& warning : result.warnings) {
      if (!warning.contains("fragments")) std::cout << "; " << warning.toStdString();
    }
    std::cout << '\n';
    CFlatMesh given(guide);
    transformMesh(given, motion.inverse());
    const std::string givenName = "given-design-" + std::to_string(seed) + ".stl";
    given.writeBinaryStl(out / givenName);
    CFlatMesh other;
    if (!against.empty() && std::filesystem::exists(against / givenName) &&
        other.readStl(against / givenName, true, &reason)) {
      comparison.compare("  against " + against.string(), given, *scanCells, other);
    }
    if (seed == shown)
      render(*placed, guide, fitArch(*placed), out / ("design-" + std::to_string(seed) + ".png"));
  }
  std::cout << built << " of " << designs << " designs built, " << written << " files written ("
            << closed << " closed, " << whole << " with nothing left out), " << kept
            << " kept their clearance away from the scan's rim, " << solid
            << " of them one closed solid without pinched vertices, degenerate or crossing facets, "
            << fine << " with a side under 1 µm or a corner under 0.1°\n";
  const auto tell = [](const char* lead, const std::map<std::string, int>& counts) {
    std::cout << lead;
    if (counts.empty()) std::cout << " none";
    for (const auto& [kind, count] : counts) std::cout << ' ' << count << ' ' << kind << ';';
    std::cout << '\n';
  };
  tell("refused by the computation:", refused);
  tell("refused by the template file:", fileRefused);
  std::cout << "seconds: " << computing << " computing, " << writing << " writing the files\n";
  if (comparison.compared > 0) comparison.summarise();
  // A template that the computation built and its file refused, or that was written and is no
  // sound solid, too near the scan or with facets that fold when rounded far from the origin, is
  // a failure.
  return written == built && solid == written && kept == written && fine == 0 ? 0 : 1;
}
