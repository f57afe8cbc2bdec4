#include "guide/mucosa/mucosa_support.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>

#include "guide/compute/facet_distances.h"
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

// A pleat of the scan, where facets fold back under their neighbours, gives the lift no direction
// that keeps clear of both sheets. Its vertices are smoothed out in the copy that is lifted; the
// distance is still kept to the scan as it is.
void smoothPleats(CFlatMesh& mesh) {
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    mesh.buildDerivedData();
    std::vector<std::pair<int, Point3f>> moves;
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      const Vec3f normal = mesh.getVertexNormal(vertex);
      const auto around = mesh.getVertexNeighbours(vertex);
      if (std::ranges::none_of(around, [&](int polygon) {
            return dot(normal, mesh.getPolygonNormal(polygon)) < 0;
          })) {
        continue;
      }
      Vec3f sum;
      int count = 0;
      for (const int polygon : around) {
        for (int corner = 0; corner < mesh.getPolygonSize(polygon); ++corner) {
          const int other = mesh.getPolygonVertex(polygon, corner);
          if (other == vertex) continue;
          sum += mesh.getVertex(other) - Point3f();
          ++count;
        }
      }
      if (count > 0) moves.push_back({vertex, Point3f() + sum / float(count)});
    }
    mesh.clearDerivedData();
    if (moves.empty()) return;
    for (const auto& [vertex, to] : moves) mesh.setVertex(vertex, to);
  }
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

// The vertices of a mesh within the box and the middles of its edges there, which stand for the
// facets' insides where two meshes pass each other edge to edge.
struct Samples {
  std::vector<std::array<int, 2>> ends;  ///< A vertex twice, or an edge's two ends.

  Samples(const CFlatMesh& mesh, const Box3f& box) {
    for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
      if (box.contains(mesh.getVertex(vertex))) ends.push_back({vertex, vertex});
    }
    for (const Mesh::CPolygonEdge& edge : mesh.polygonEdges()) {
      if ((edge.from < edge.to || edge.isBoundary()) && box.contains(mesh.getVertex(edge.from))) {
        ends.push_back({edge.from, edge.to});
      }
    }
  }
  CFlatMesh points(const CFlatMesh& mesh) const {
    CFlatMesh at;
    for (const auto& [a, b] : ends) at.addVertex(0.5f * (mesh.getVertex(a) + mesh.getVertex(b)));
    return at;
  }
};

// Where the scan folds over itself or has a notch narrower than the distance, the lift leaves the
// lifted copy too near the scan. Each point of the copy that is too near moves away from the scan's
// nearest point, and each facet of the copy that is too near a point of the scan moves away from
// it: away from the nearest point the distance grows, also where a normal points through a fold.
// Only the part within `box` is kept clear.
void pushClear(CFlatMesh& lifted, const CFlatMesh& scan, double distance, const Box3f& box) {
  constexpr int kRounds = 12;
  const Samples ownSamples(lifted, box), scanSamples(scan, box);
  const CFlatMesh scanPoints = scanSamples.points(scan);
  const auto missing = [distance](double reached) {
    return reached < (1 - 1e-4) * distance && reached > 1e-6 * distance
               ? 1.05 * (distance - reached)
               : 0.0;
  };
  std::vector<Point3d> nearest;
  std::vector<int> polygons;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Vec3d> push(lifted.getNumberOfVertices());
    const auto further = [&push](int vertex, const Vec3d& move) {
      if (move.squaredLength() > push[vertex].squaredLength()) push[vertex] = move;
    };
    bool moved = false;
    const CFlatMesh ownPoints = ownSamples.points(lifted);
    const std::vector<double> reached = vertexDistances(ownPoints, scan, distance, &nearest);
    for (std::size_t k = 0; k < reached.size(); ++k) {
      const double gap = missing(reached[k]);
      if (gap == 0) continue;
      const Vec3d away = gap * (Point3d(ownPoints.getVertex(k)) - nearest[k]).normalized();
      for (const int vertex : ownSamples.ends[k]) further(vertex, away);
      moved = true;
    }
    const std::vector<double> beneath =
        vertexDistances(scanPoints, lifted, distance, &nearest, &polygons);
    for (std::size_t k = 0; k < beneath.size(); ++k) {
      const double gap = missing(beneath[k]);
      if (gap == 0) continue;
      const Vec3d away = gap * (nearest[k] - Point3d(scanPoints.getVertex(k))).normalized();
      for (int corner = 0; corner < lifted.getPolygonSize(polygons[k]); ++corner) {
        further(lifted.getPolygonVertex(polygons[k], corner), away);
      }
      moved = true;
    }
    if (!moved) return;
    for (int vertex = 0; vertex < lifted.getNumberOfVertices(); ++vertex) {
      if (push[vertex] != Vec3d()) {
        lifted.setVertex(vertex, Point3f(Point3d(lifted.getVertex(vertex)) + push[vertex]));
      }
    }
  }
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
  const CFlatMesh closed = lifted;
  smoothPleats(lifted);
  liftAlongNormals(lifted, kMucosaClearance);
  Box3f box = plate.getBoundingBox();
  box.widen(1.0f);
  pushClear(lifted, closed, kMucosaClearance, box);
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
  const double approach = nearestApproach(*trimmed, scan, kMucosaClearance);
  if (approach < 0.9 * kMucosaClearance) {
    result.warning = QCoreApplication::translate("StentDesign",
                                                 "The mucosal support comes as near as %1 mm to "
                                                 "the model scan, within its clearance of %2 mm: "
                                                 "check that it seats there.")
                         .arg(approach, 0, 'f', 3)
                         .arg(kMucosaClearance);
  }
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
  // Every half second of waiting is told.
  auto told = std::chrono::steady_clock::now();
  int passes = 0;
  for (std::size_t left = m_jobs.size(); left > 0;) {
    if (observer.isCancelled()) return std::nullopt;
    if (std::chrono::steady_clock::now() - told >= std::chrono::milliseconds(500)) {
      told = std::chrono::steady_clock::now();
      logfile::diagnostics() << "waiting for mucosa threads to terminate (" << ++passes << ")\n";
    }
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
        observer.mucosaSolid(*done[k]->solid);
      }
    }
  }
  std::vector<MucosaSupportResult> results;
  for (auto& result : done) results.push_back(std::move(*result));
  return results;
}
