#include "guide/compute/guide_checks.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "guide/compute/clearance.h"
#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

}  // namespace

QString programFaultAdvice() {
  return tr("The fault is the program's, not the design's: no change of the design is needed.");
}

namespace {

// Where a surface that ends within the template leaves it uncut, the uncut corners nearest to its
// border lie beside the border that ends there: an end, a copy of the bucco-lingual segments that
// the surface is skinned through, runs across the arch at the implant nearest to it; a buccal or
// lingual border runs along it. Of those corners, how many lie by an end and how many by a side:
// about a corner of the surface both are near. Empty where that cannot be told.
struct BordersReached {
  int end = 0;
  int side = 0;
};

std::optional<BordersReached> bordersAt(std::span<const Point3d> uncut, const CFlatMesh& surface,
                                        const std::vector<ConnectorImplant>& implants) {
  // The uncut corners within this much of the nearest of them to the border stand for it.
  constexpr double kAtTheBorder = 2.0;
  if (implants.empty() || uncut.empty() || surface.boundaryEdges().empty()) return std::nullopt;
  struct Near {
    double distance;
    Vec3d along;
    const ConnectorImplant* implant;
  };
  std::vector<Near> near;
  for (const Point3d& at : uncut) {
    Near best{std::numeric_limits<double>::infinity(), {}, nullptr};
    for (const int side : surface.boundaryEdges()) {
      const Mesh::CPolygonEdge& edge = surface.polygonEdges()[side];
      const Point3d from(surface.getVertex(edge.from)), to(surface.getVertex(edge.to));
      const Vec3d run = to - from;
      const double length2 = dot(run, run);
      const double t = length2 > 0 ? std::clamp(dot(at - from, run) / length2, 0.0, 1.0) : 0;
      const double distance = (at - (from + t * run)).length();
      if (distance < best.distance) best = {distance, run, nullptr};
    }
    best.implant = &*std::ranges::min_element(
        implants, {}, [&](const ConnectorImplant& each) { return (each.origin - at).length(); });
    near.push_back(best);
  }
  const double nearest = std::ranges::min(near, {}, &Near::distance).distance;
  BordersReached reached;
  for (const Near& each : near) {
    if (each.distance > nearest + kAtTheBorder) continue;
    const Vec3d& axis = each.implant->axis;
    const auto across = [&](const Vec3d& v) { return v - dot(v, axis) * axis; };
    const Vec3d border = across(each.along), buccal = across(each.implant->buccal);
    if (border.length() <= 0 || buccal.length() <= 0) continue;
    ++(std::abs(dot(border.normalized(), buccal.normalized())) > std::sqrt(0.5) ? reached.end
                                                                                : reached.side);
  }
  if (reached.end + reached.side == 0) return std::nullopt;
  logfile::diagnostics() << "left uncut by the reduction surface's ends " << reached.end
                         << ", by its sides " << reached.side << '\n';
  return reached;
}

}  // namespace

QString reductionSurfaceShortAdvice(const Point3d& at, std::span<const Point3d> uncut,
                                    const CFlatMesh& surface,
                                    const std::vector<ConnectorImplant>& implants,
                                    const CFlatMesh& scan, const PlaceNaming& naming) {
  const std::optional<BordersReached> border = bordersAt(uncut, surface, implants);
  // Most of the template that it leaves uncut tells which border to move.
  if (border && border->end > border->side) {
    return tr("The reduction surface ends within the template and leaves it uncut %1, beyond its "
              "end along the arch: insert the reduction surface anew with a list of offsets that "
              "prolongs it further along the arch, so that it reaches across the whole template, "
              "or delete it to compute the template without a reduction guide.")
        .arg(placeName(at, scan, naming));
  }
  if (border && border->side > border->end) {
    return tr("The reduction surface ends within the template and leaves it uncut %1, beside the "
              "arch: insert the reduction surface anew with a larger extension, so that it "
              "reaches across the whole template, or delete it to compute the template without "
              "a reduction guide.")
        .arg(placeName(at, scan, naming));
  }
  return tr("The reduction surface ends within the template and leaves it uncut %1: insert the "
            "reduction surface anew with a larger extension, or with a list of offsets that "
            "prolongs it further along the arch, so that it reaches across the whole template, "
            "or delete it to compute the template without a reduction guide.")
      .arg(placeName(at, scan, naming));
}

QString fineFacetsRefusal(const std::vector<Point3d>& at, const CFlatMesh& scan,
                          const PlaceNaming& naming, const QString& what) {
  if (at.empty()) return {};
  std::vector<Point3d> places;
  for (const Point3d& point : at) {
    const bool near = std::ranges::any_of(
        places, [&](const Point3d& other) { return (point - other).length() < kPlaceSize; });
    if (!near) places.push_back(point);
  }
  std::vector<QString> names;
  for (std::size_t k = 0; k < places.size() && k < kNamedPlaces; ++k) {
    names.push_back(placeName(places[k], scan, naming));
  }
  return tr("The template could not be built: in the coordinates of the model scan %1 keeps %n "
            "facet(s) finer than 1 µm or 0.1° %2, which no change could take out without coming "
            "nearer to the model scan, moving the surface by more than 0.01 mm or folding it, and "
            "which a printer's software may refuse or mend. This is a fault of the program, not "
            "of the design.",
            nullptr, static_cast<int>(at.size()))
      .arg(what, listedPlaces(names, places.size()));
}

namespace {

// The sides of one edge follow each other among the polygon edges.
int edgesOfMoreThanTwoFaces(const CFlatMesh& mesh) {
  const auto& sides = mesh.polygonEdges();
  int count = 0;
  for (int k = 0; k < sides.count(); k += std::max(sides[k].sideCount, 1)) {
    count += sides[k].sideCount > 2;
  }
  return count;
}

}  // namespace

// The repairs close what they can; an edge left open is named by its length, so that the user
// sees how far the part is from printable. A gap shorter than a twentieth of a millimetre still
// reads 0.1 mm: "0.0 mm of its edges are open" would say that nothing is. A part without an open
// edge is not closed where more than two faces meet at one.
void warnWhereOpen(const CFlatMesh& part, const QString& what, std::vector<QString>& warnings) {
  if (part.isClosed()) return;
  CFlatMesh edges(part);
  edges.computePolygonEdges();
  if (edges.boundaryEdges().empty()) {
    warnings.push_back(tr("%1 is not a closed body: at %2 of its edges more than two faces meet. "
                          "It is not suitable for production.")
                           .arg(what)
                           .arg(edgesOfMoreThanTwoFaces(edges)));
    return;
  }
  const double open = std::max(boundaryLength(&edges), 0.1);
  warnings.push_back(tr("%1 is not a closed body: %2 mm of its edges are open. It is not "
                        "suitable for production.")
                         .arg(what)
                         .arg(open, 0, 'f', 1));
}

QString describeSolidFaults(const Mesh::SolidFaults& faults) {
  if (faults.isClosedSolid()) return {};
  if (faults.triangles == 0) return tr("it has no facets");
  QStringList found;
  const auto add = [&found](int count, const char* text) {
    if (count > 0) found.push_back(tr(text, nullptr, count));
  };
  add(faults.openEdges, "%n open edge(s)");
  add(faults.overfullEdges, "%n edge(s) of more than two facets");
  add(faults.misorientedEdges, "%n edge(s) between facets that face opposite ways");
  if (faults.parts > 1) found.push_back(tr("%n part(s)", nullptr, faults.parts));
  add(faults.pinchedVertices, "%n vertex(es) where the surface touches itself");
  add(faults.degenerateFacets, "%n facet(s) without area");
  add(faults.intersectingPairs, "%n pair(s) of facets that cross each other");
  return found.join(tr(", "));
}

namespace {

// Nearer to the scan than this, a fault may come from the scan's own shape or from what was cut
// out of the template for it.
constexpr double kNearScan = 1.0;

// The polygons where the faults lie: those that cross or have no area, those round a pinched
// vertex and those along an open edge or one of more than two facets.
std::vector<int> polygonsAtFaults(const CFlatMesh& part, const Mesh::SolidFaults& faults) {
  std::vector<int> polygons = faults.faultyPolygons;
  for (const Point3d& pinch : faults.pinches) {
    for (int vertex = 0; vertex < part.getNumberOfVertices(); ++vertex) {
      if (Point3d(part.getVertex(vertex)) != pinch) continue;
      for (const int polygon : part.getVertexNeighbours(vertex)) polygons.push_back(polygon);
    }
  }
  for (const Mesh::CPolygonEdge& side : part.polygonEdges()) {
    if (side.sideCount != 2) polygons.push_back(side.polygon);
  }
  std::ranges::sort(polygons);
  polygons.erase(std::ranges::unique(polygons).begin(), polygons.end());
  return polygons;
}

}  // namespace

QString unprintableReason(const CFlatMesh& part, const Mesh::SolidFaults& faults,
                          const CFlatMesh* scan, const PlaceNaming& naming) {
  const QString what = describeSolidFaults(faults);
  const QString scanAdvice = tr("Change the design where it meets the model scan.");
  if (!scan || scan->getNumberOfPolygons() == 0) {
    return tr("%1. Change the design where its elements meet or bend.").arg(what);
  }
  const std::vector<int> polygons = polygonsAtFaults(part, faults);
  if (polygons.empty()) return tr("%1. %2").arg(what, scanAdvice);
  CFlatMesh faulty;
  part.copyPolygonsTo(polygons, faulty);
  const std::vector<double> distances = vertexDistances(faulty, *scan, kNearScan);
  const auto nearest = std::ranges::min_element(distances);
  const Point3d at(faulty.getVertex(static_cast<int>(nearest - distances.begin())));
  // Sound elements always leave a sound template where the scan is taken away from them: the
  // elements' own faults are refused when they are built.
  if (*nearest < kNearScan) {
    return tr("%1, %2. %3").arg(what, placeName(at, *scan, naming), programFaultAdvice());
  }
  return tr("%1, %2, away from the model scan. Change the elements there: move those that cross "
            "each other apart or further into each other, and ease bends tighter than their "
            "radius.")
      .arg(what, placeName(at, *scan, naming));
}
