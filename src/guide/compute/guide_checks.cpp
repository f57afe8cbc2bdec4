#include "guide/compute/guide_checks.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

#include "guide/compute/clearance.h"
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

// Whether the place that the reduction surface leaves uncut lies beyond its end along the arch:
// beyond the implants that it passes over, whose segments it is skinned through, 1 mm mesially
// and distally of each axis, along the line from the one to the other farthest apart, or along
// the arch at the implant where it passes over one. Within that stretch it lies beside the
// surface. Empty where that cannot be told.
std::optional<bool> liesBeyondAnEnd(const Point3d& at,
                                    const std::vector<ConnectorImplant>& implants) {
  constexpr double kSegmentOffset = 1.0;
  if (implants.empty()) return std::nullopt;
  Point3d from = implants.front().origin, to = from;
  double widest = 0;
  for (const ConnectorImplant& one : implants) {
    for (const ConnectorImplant& other : implants) {
      if ((other.origin - one.origin).length() > widest) {
        widest = (other.origin - one.origin).length();
        from = one.origin;
        to = other.origin;
      }
    }
  }
  if (widest <= 2 * kSegmentOffset) {
    const ConnectorImplant& implant = implants.front();
    const Vec3d mesial = cross(implant.axis, implant.buccal);
    if (mesial.length() <= 0) return std::nullopt;
    return std::abs(dot(at - implant.origin, mesial.normalized())) > kSegmentOffset;
  }
  const Vec3d along = (to - from).normalized();
  const double t = dot(at - from, along);
  return t < -kSegmentOffset || t > widest + kSegmentOffset;
}

}  // namespace

QString reductionSurfaceShortAdvice(const Point3d& at,
                                    const std::vector<ConnectorImplant>& implants,
                                    const CFlatMesh& scan, const PlaceNaming& naming) {
  const std::optional<bool> end = liesBeyondAnEnd(at, implants);
  if (end && *end) {
    return tr("The reduction surface ends within the template and leaves it uncut %1, beyond its "
              "end along the arch: insert the reduction surface anew with a list of offsets that "
              "prolongs it further along the arch, so that it reaches across the whole template, "
              "or delete it to compute the template without a reduction guide.")
        .arg(placeName(at, scan, naming));
  }
  if (end) {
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
