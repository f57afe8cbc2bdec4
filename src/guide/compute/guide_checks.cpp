#include "guide/compute/guide_checks.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

#include "guide/compute/facet_distances.h"
#include "guide/split/template_split.h"
#include "kernel/base/disjoint_sets.h"
#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

}  // namespace

// The same design gives the same facets, so calculating it again changes nothing; moving an
// element a little changes where the cuts and the rounding fall.
QString programFaultAdvice(bool placeNamed) {
  if (!placeNamed) {
    return tr(
        "The fault is the program's, not the design's, and the same design gives the same "
        "template: a small change of the design, such as moving an element by 0.1 mm, gives "
        "the template other facets, which may let it be built.");
  }
  return tr(
      "The fault is the program's, not the design's, and the same design gives the same "
      "template: a small change of the design, such as moving an element near that place by "
      "0.1 mm, gives the template other facets there, which may let it be built.");
}

std::optional<Point3d> placeOfFaults(const CFlatMesh& part, const Mesh::SolidFaults& faults) {
  if (!faults.pinches.empty()) return faults.pinches.front();
  if (faults.faultyPolygons.empty()) return std::nullopt;
  return Point3d(part.getPolygonCentroid(faults.faultyPolygons.front()));
}

namespace {

// Where a surface that ends within the template leaves it uncut, the uncut corners lie beyond an
// end of it along the arch or beside its buccal or lingual border. The jaw's arch tells which: a
// corner whose foot on the arch lies beyond the feet of all of the surface's border lies beyond an
// end, one among them beside a side. The implants say nothing of it: beyond the last one, or
// between two far apart, the arch turns away from their buccal sides, and at a corner of the
// surface the way out from its border runs as much along the arch as across it. Of those corners,
// how many lie beyond an end and how many beside a side; empty where that cannot be told.
struct BordersReached {
  int end = 0;
  int side = 0;
};

/// How far along the arch, from its start, its point nearest to `at` lies.
double distanceAlongArch(const Point3d& at, std::span<const Point3d> arch) {
  double nearest = std::numeric_limits<double>::infinity(), along = 0, before = 0;
  for (std::size_t k = 1; k < arch.size(); ++k) {
    const Vec3d run = arch[k] - arch[k - 1];
    const double length = run.length();
    if (!(length > 0)) continue;
    const double t = std::clamp(dot(at - arch[k - 1], run) / (length * length), 0.0, 1.0);
    const double distance = (at - (arch[k - 1] + t * run)).length();
    if (distance < nearest) nearest = distance, along = before + t * length;
    before += length;
  }
  return along;
}

// A corner less than this beyond the surface's reach along the arch may still lie beside it.
constexpr double kBeyond = 0.5;

// How far along the arch the surface's border reaches, from its first point to its last.
std::optional<std::pair<double, double>> borderAlongArch(const CFlatMesh& surface,
                                                         std::span<const Point3d> arch) {
  if (arch.size() < 2 || surface.boundaryEdges().empty()) return std::nullopt;
  double first = std::numeric_limits<double>::infinity();
  double last = -first;
  for (const int side : surface.boundaryEdges()) {
    const double along =
        distanceAlongArch(Point3d(surface.getVertex(surface.polygonEdges()[side].from)), arch);
    first = std::min(first, along), last = std::max(last, along);
  }
  return std::pair{first, last};
}

std::optional<BordersReached> bordersAt(std::span<const Point3d> uncut, const CFlatMesh& surface,
                                        std::span<const Point3d> arch) {
  const auto border = borderAlongArch(surface, arch);
  if (uncut.empty() || !border) return std::nullopt;
  const auto [first, last] = *border;
  BordersReached reached;
  for (const Point3d& at : uncut) {
    const double along = distanceAlongArch(at, arch);
    ++(along < first - kBeyond || along > last + kBeyond ? reached.end : reached.side);
  }
  logfile::diagnostics() << "left uncut beyond the reduction surface's ends " << reached.end
                         << ", beside its sides " << reached.side << '\n';
  return reached;
}

}  // namespace

// Beside a side, how far the corner lies from the border across the surface: in its plane, to the
// nearest point of the border.
std::optional<ReductionShortfall> reductionShortfall(std::span<const Point3d> uncut,
                                                     const CFlatMesh& surface,
                                                     std::span<const Point3d> arch) {
  const auto border = borderAlongArch(surface, arch);
  if (!border) return std::nullopt;
  const auto [first, last] = *border;
  const Vec3d normal(meanNormal(surface));
  std::vector<Point3d> borderPoints;
  for (const int side : surface.boundaryEdges())
    borderPoints.emplace_back(surface.getVertex(surface.polygonEdges()[side].from));
  ReductionShortfall shortfall;
  for (const Point3d& at : uncut) {
    const double along = distanceAlongArch(at, arch);
    if (along < first - kBeyond || along > last + kBeyond) {
      shortfall.alongArch = std::max(shortfall.alongArch, std::max(first - along, along - last));
      continue;
    }
    double nearest = std::numeric_limits<double>::infinity();
    for (const Point3d& point : borderPoints) {
      const Vec3d apart = at - point;
      nearest = std::min(nearest, (apart - dot(apart, normal) * normal).length());
    }
    shortfall.across = std::max(shortfall.across, nearest);
  }
  return shortfall;
}

QString offsetsText(const std::vector<std::pair<double, double>>& offsets) {
  QStringList numbers;
  for (const auto& [offset, height] : offsets)
    numbers << QString::number(offset, 'g', 6) << QString::number(height, 'g', 6);
  return numbers.isEmpty() ? QStringLiteral("none") : numbers.join(' ');
}

namespace {

// Uncut corners nearer than this to one another lie in one uncut place.
constexpr double kUncutPlaceLink = 5.0;

struct UncutPlace {
  std::vector<Point3d> corners;
  Point3d at;  ///< The corner nearest to their middle, which names the place.
};

// The uncut corners in places of their own, the largest first: a surface that stops short at both
// ends of the arch and beside the front teeth leaves three, whose middle lies in none of them.
std::vector<UncutPlace> uncutPlaces(std::span<const Point3d> uncut) {
  DisjointSets sets(uncut.size());
  for (std::size_t a = 0; a < uncut.size(); ++a) {
    for (std::size_t b = a + 1; b < uncut.size(); ++b) {
      if ((uncut[a] - uncut[b]).length() < kUncutPlaceLink) sets.unite(int(a), int(b));
    }
  }
  std::vector<UncutPlace> places;
  std::vector<int> placeOf(uncut.size(), -1);
  for (std::size_t k = 0; k < uncut.size(); ++k) {
    int& place = placeOf[sets.root(int(k))];
    if (place < 0) place = static_cast<int>(places.size()), places.emplace_back();
    places[place].corners.push_back(uncut[k]);
  }
  for (UncutPlace& place : places) {
    Vec3d sum;
    for (const Point3d& corner : place.corners) sum += Vec3d(corner);
    const Point3d middle(sum / static_cast<double>(place.corners.size()));
    place.at = *std::ranges::min_element(
        place.corners, {}, [&](const Point3d& corner) { return (corner - middle).length(); });
  }
  std::ranges::stable_sort(places, std::greater{},
                           [](const UncutPlace& place) { return place.corners.size(); });
  return places;
}

}  // namespace

QString reductionSurfaceShortAdvice(std::span<const Point3d> uncut, const CFlatMesh& surface,
                                    std::span<const Point3d> arch, const CFlatMesh& scan,
                                    const PlaceNaming& naming, const ReachingValues* reaching) {
  const std::vector<UncutPlace> places = uncutPlaces(uncut);
  // Each place by what most of the template that it leaves uncut there tells: the border to move.
  bool beyondAnEnd = false, besideASide = false, untold = places.empty();
  std::vector<QString> names;
  for (std::size_t k = 0; k < places.size(); ++k) {
    const std::optional<BordersReached> border = bordersAt(places[k].corners, surface, arch);
    const bool end = border && border->end > border->side;
    const bool side = border && border->side > border->end;
    beyondAnEnd |= end, besideASide |= side, untold |= !end && !side;
    if (k >= kNamedPlaces) continue;
    const QString name = placeName(places[k].at, scan, naming);
    names.push_back(end    ? tr("%1, beyond its end along the arch").arg(name)
                    : side ? tr("%1, beside the arch").arg(name)
                           : name);
  }
  const QString where = names.empty() ? QString() : ' ' + listedPlaces(names, places.size());
  const QString offsets = tr("a list of offsets that prolongs it further along the arch");
  const QString extension = tr("a larger extension");
  // Named, both values are given: the prompt offers the version's offsets, which need not be
  // those of this surface.
  const QString change =
      reaching ? tr("an extension of %1 mm (%2 µm) and the offsets \"%3\"")
                     .arg(reaching->extensionMicrons / 1000.0, 0, 'g', 6)
                     .arg(reaching->extensionMicrons)
                     .arg(offsetsText(reaching->offsets))
      : untold || (beyondAnEnd && besideASide)
          ? (untold ? tr("%1, or with %2") : tr("%1 and with %2")).arg(extension, offsets)
      : beyondAnEnd ? offsets
                    : extension;
  return tr("The reduction surface ends within the template and leaves it uncut%1: insert the "
            "reduction surface anew with %2, so that it reaches across the whole template, or "
            "delete it to compute the template without a reduction guide.")
      .arg(where, change);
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
            "which a printer's software may refuse or mend. %3",
            nullptr, static_cast<int>(at.size()))
      .arg(what, listedPlaces(names, places.size()), programFaultAdvice());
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
  return describeSolidFaults(faults, QString());
}

namespace {

// Which of the faults holds the place that `placeOfFaults` finds.
enum class PlacedFault { Pinch, Degenerate, Crossing };

PlacedFault faultAtPlace(const Mesh::SolidFaults& faults) {
  if (!faults.pinches.empty() || faults.faultyPolygons.empty()) return PlacedFault::Pinch;
  const int first = faults.faultyPolygons.front();
  const bool crosses = std::ranges::any_of(
      faults.crossings,
      [first](const std::array<int, 2>& pair) { return pair[0] == first || pair[1] == first; });
  return crosses ? PlacedFault::Crossing : PlacedFault::Degenerate;
}

}  // namespace

QString describeSolidFaults(const Mesh::SolidFaults& faults, const QString& place) {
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
  const PlacedFault placed = faultAtPlace(faults);
  // The place follows the fault that lies there, whichever comes last in the list.
  const auto addPlaced = [&](int count, const char* text, PlacedFault kind) {
    add(count, text);
    if (count > 0 && kind == placed && !place.isEmpty()) found.back() += ' ' + place;
  };
  addPlaced(faults.pinchedVertices, "%n vertex(es) where the surface touches itself",
            PlacedFault::Pinch);
  addPlaced(faults.degenerateFacets, "%n facet(s) without area", PlacedFault::Degenerate);
  addPlaced(faults.intersectingPairs, "%n pair(s) of facets that cross each other",
            PlacedFault::Crossing);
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
  const auto& sides = part.polygonEdges();
  for (int k = 0; k < sides.count(); ++k) {
    if (sides[k].sideCount != 2) polygons.push_back(sides[k].polygon);
    // The two sides of an edge follow each other; they run the same way where the facets face
    // opposite ways.
    if (k + 1 < sides.count() && sides[k].from == sides[k + 1].from &&
        sides[k].to == sides[k + 1].to) {
      polygons.push_back(sides[k].polygon);
      polygons.push_back(sides[k + 1].polygon);
    }
  }
  std::ranges::sort(polygons);
  polygons.erase(std::ranges::unique(polygons).begin(), polygons.end());
  return polygons;
}

// The scan's edges of more than two facets with an end within `reach` of the place.
int overfullEdgesNear(const CFlatMesh& scan, const Point3d& at, double reach) {
  const auto& sides = scan.polygonEdges();
  int count = 0;
  for (int k = 0; k < sides.count(); k += std::max(sides[k].sideCount, 1)) {
    if (sides[k].sideCount <= 2) continue;
    const double near = std::min((Point3d(scan.getVertex(sides[k].from)) - at).length(),
                                 (Point3d(scan.getVertex(sides[k].to)) - at).length());
    count += near < reach;
  }
  return count;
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
    // The scan's own edges of more than two facets there leave no side for the template to take.
    if (const int scanEdges = overfullEdgesNear(*scan, at, kNearScan)) {
      return tr("%1, %2, where the model scan has %n edge(s) of more than two facets. Mend the "
                "model scan there, or move the elements there away from that place.",
                nullptr, scanEdges)
          .arg(what, placeName(at, *scan, naming));
    }
    return tr("%1, %2. %3").arg(what, placeName(at, *scan, naming), programFaultAdvice());
  }
  return tr("%1, %2, away from the model scan. Change the elements there: move those that cross "
            "each other apart or further into each other, and ease bends tighter than their "
            "radius.")
      .arg(what, placeName(at, *scan, naming));
}
