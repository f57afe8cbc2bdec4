#include "guide/mucosa/mucosa_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

#include "guide/compute/guide_computation.h"
#include "kernel/base/log.h"
#include "kernel/boolean/curtain.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/modelling/curve_split.h"
#include "kernel/modelling/mesh_offset_fillet.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/geometry/measures.h"

using iTorv::NurbsSurf;

namespace {

// Holes in the scan below this many sides are closed before a curtain hangs from its border, so
// that no curtain hangs into the jaw from them.
constexpr int kSmallHole = 200;

QString couldNotBeCalculated() {
  return QCoreApplication::translate(
      "StentDesign",
      "The mucosal support could not be calculated. Please design a smooth boundary curve without "
      "sharp angles and restart the calculation.");
}

MucosaSupportResult failure(std::string reason) {
  MucosaSupportResult result;
  result.message = couldNotBeCalculated();
  result.reason = std::move(reason);
  return result;
}

void dumpPol(const CFlatMesh& mesh, const char* name) {
  if (logfile::isLogging()) mesh.writePolFile(logfile::debugPath(name));
}

int countOwnControlPoints(const NurbsSurf& curve) { return curve.getNumCtrlPtsU(); }

// The piece of the scan that the plate is made of: its largest part, without the holes of the scan
// inside it, so that the plate is whole.
void prepareCutPiece(std::unique_ptr<CFlatMesh>& piece) {
  auto parts = piece->splitIntoComponents();
  if (!parts.empty()) {
    piece = std::move(*std::ranges::max_element(
        parts, {}, [](const auto& part) { return part->getNumberOfPolygons(); }));
  }
  int rim = 0;
  for (const Mesh::EdgeList& loop : piece->getBoundaryLoops()) rim = std::max(rim, loop.count());
  closeHoles(*piece, rim);
}

// Moves each vertex so far along its normal that the planes of its polygons move by the distance:
// over a ridge a plain move along the normal would come closer to them.
void liftAlongNormals(CFlatMesh& mesh, double distance) {
  mesh.buildDerivedData();
  std::vector<Point3f> moved(mesh.getNumberOfVertices());
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    const Vec3f normal = mesh.getVertexNormal(vertex);
    double least = 1;
    for (const int polygon : mesh.getVertexNeighbours(vertex)) {
      least = std::min(least, double(dot(normal, mesh.getPolygonNormal(polygon))));
    }
    moved[vertex] = mesh.getVertex(vertex) + float(distance / std::max(least, 0.5)) * normal;
  }
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex)
    mesh.setVertex(vertex, moved[vertex]);
  mesh.clearDerivedData();
}

// Whether the plate meets the scan's border or comes so near it that its rim may reach past it.
bool reachesBorder(const CFlatMesh& plate, const CFlatMesh& scan) {
  if (boundaryStripIntersects(&plate, &scan)) return true;
  Box3f box = plate.getBoundingBox();
  box.widen(0.5f);
  return std::ranges::any_of(scan.boundaryEdges(), [&](int index) {
    return box.contains(scan.getVertex(scan.polygonEdges()[index].from));
  });
}

// The scan as the plate must keep clear of it: small holes closed, a curtain against the working
// direction where the plate reaches its border, and lifted by the clearance.
CFlatMesh liftedScan(const CFlatMesh& scan, const CFlatMesh& plate,
                     const std::optional<Vec3d>& direction) {
  CFlatMesh lifted = scan;
  lifted.removeUnusedVertices();
  // The rim of a hole that passes through the plate would leave it open.
  closeHoles(lifted, kSmallHole);
  if (direction && reachesBorder(plate, lifted)) {
    setOuterAngleOnBoundaries(lifted, 0.75);
    addCurtainToBoundary(lifted, -*direction, 0.3);
  }
  liftAlongNormals(lifted, kMucosaClearance);
  return lifted;
}

}  // namespace

std::unique_ptr<NurbsSurf> buildMucosaBoundaryCurve(const GuideElementSnapshot& element) {
  if (element.points.size() < 3) return nullptr;
  CDataPointList points;
  for (const GuidePoint& point : element.points) {
    points.append(CDataPoint(Vector(point.position), Vector{0, 0},
                             point.normal ? Vector(*point.normal) : Vector()));
  }
  return interpolPoints(CDataPointSubset(points), kCentripetalParams, 3, false, true);
}

MucosaSupportResult computeMucosaSupport(const CFlatMesh& scan, const NurbsSurf& curve,
                                         double height,
                                         const std::optional<Vec3d>& workingDirection) {
  if (!isClosedU(curve) || countOwnControlPoints(curve) < 3) {
    return failure("the boundary curve is not closed");
  }
  if (!(height > 0 && height < 20)) return failure("the thickness is not set");
  dumpPol(scan, "mucosa.pol");
  logfile::dumpGeometry("mucosa-curve.out", &curve, std::ios::app);

  std::string reason;
  auto plate = splitMeshWithCurve(scan, &curve, height / 1.8 / 3, 0.01, &reason);
  if (!plate) return failure("the curve cannot be cut out of the scan: " + reason);
  prepareCutPiece(plate);
  dumpPol(*plate, "mucosa-trim.pol");
  const auto offset = offsetMesh(*plate, height);
  if (!offset) return failure("the piece of the scan cannot be made into a closed plate");
  dumpPol(*offset, "mucosa-offset.pol");

  const CFlatMesh lifted = liftedScan(scan, *plate, workingDirection);
  dumpPol(*plate, "mucosa-support-A.pol");
  dumpPol(lifted, "mucosa-Diff-B.pol");
  auto trimmed =
      meshBoolean(plate.get(), &lifted, kDifference, nullptr, 1.75, kKeepStrays, &reason);
  if (!trimmed || trimmed->getNumberOfPolygons() == 0 || !trimmed->isClosed() ||
      !trimmed->isManifold()) {
    return failure("the scan cannot be taken away from the plate: " + reason);
  }
  // The booleans can leave flat slivers beside the plate; a plate in pieces is no plate.
  auto parts = trimmed->splitIntoComponents();
  if (!parts.empty()) {
    std::ranges::sort(parts, std::greater(), [](const auto& part) { return meshVolume(*part); });
    const double volume = meshVolume(*parts.front());
    const auto pieces = std::ranges::count_if(
        parts, [volume](const auto& part) { return std::abs(meshVolume(*part)) > 1e-3 * volume; });
    if (pieces > 1) {
      return failure("the scan cuts the plate into " + std::to_string(pieces) + " pieces");
    }
    trimmed = std::move(parts.front());
  }
  MucosaSupportResult result;
  result.solid = std::move(trimmed);
  return result;
}

MucosaSupportJobs::MucosaSupportJobs(const GuideSnapshot& snapshot) {
  if (!snapshot.scan) return;
  for (const GuideElementSnapshot& element : snapshot.elements) {
    if (element.kind != MucosaSupport) continue;
    std::shared_ptr<const NurbsSurf> curve = buildMucosaBoundaryCurve(element);
    if (!curve) continue;
    m_jobs.push_back(std::async(
        std::launch::async, [scan = snapshot.scan, curve, height = element.parameters.height,
                             direction = snapshot.workingDirection, name = element.name] {
          MucosaSupportResult result = computeMucosaSupport(*scan, *curve, height, direction);
          result.element = name;
          return result;
        }));
  }
}

MucosaSupportJobs::~MucosaSupportJobs() {
  for (auto& job : m_jobs) {
    if (job.valid()) job.wait();
  }
}

std::optional<std::vector<MucosaSupportResult>> MucosaSupportJobs::collect(
    GuideObserver& observer) {
  std::vector<std::optional<MucosaSupportResult>> done(m_jobs.size());
  for (std::size_t left = m_jobs.size(); left > 0;) {
    if (observer.isCancelled()) return std::nullopt;
    for (std::size_t k = 0; k < m_jobs.size(); ++k) {
      if (done[k] ||
          m_jobs[k].wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        continue;
      }
      done[k] = m_jobs[k].get();
      --left;
      logfile::diagnostics() << "mucosa support thread finished \n";
      if (done[k]->solid) {
        dumpPol(*done[k]->solid, "mucosa-support-result.pol");
        observer.preview(*done[k]->solid);
      }
    }
  }
  std::vector<MucosaSupportResult> results;
  for (auto& result : done) results.push_back(std::move(*result));
  return results;
}
