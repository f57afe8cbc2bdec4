#include "guide/compute/template_parts.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "guide/compute/facet_distances.h"
#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

QString capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

QString implantAtTooth(int tooth, int order, int count) {
  if (count < 2) return tr("tooth %1").arg(tooth);
  return tr("implant %1 of %2 at tooth %3").arg(order).arg(count).arg(tooth);
}

QString sleeveSupportName(const QString& implant) {
  return tr("the sleeve support of %1").arg(implant);
}

QString supportWithinScanWarning(const QString& implant) {
  return tr("%1 lies within the model scan and was taken away with it: check that the sleeve sits "
            "on the model scan.")
      .arg(capitalised(sleeveSupportName(implant)));
}

QString sleeveInScanWarning(const QString& implant, double depth) {
  return tr("The sleeve of %1 reaches %2 mm into the model scan, so the template cannot be "
            "seated with it: raise the sleeve, or check the implant's height and that the scan "
            "lies on the CT.")
      .arg(implant)
      .arg(depth, 0, 'f', 1);
}

QString supportOnASliverWarning(const QString& implant, double seat) {
  return tr("%1 lies for the most part within the model scan: the template keeps %2 % of the wall "
            "that its sleeve sits in, too little to hold the sleeve, which is left out: check "
            "that the sleeve sits on the model scan.")
      .arg(capitalised(sleeveSupportName(implant)))
      .arg(std::floor(100 * seat));
}

namespace {

// The polygons of `mesh` as a mesh of their own, with the vertices that they use.
std::unique_ptr<CFlatMesh> meshOf(const CFlatMesh& mesh, const std::vector<int>& polygons) {
  auto part = std::make_unique<CFlatMesh>();
  std::vector<int> index(mesh.getNumberOfVertices(), -1);
  std::vector<int> corners;
  for (const int polygon : polygons) {
    corners.clear();
    for (const int vertex : mesh.getPolygonVertices(polygon)) {
      if (index[vertex] < 0) index[vertex] = part->addVertex(mesh.getVertex(vertex));
      corners.push_back(index[vertex]);
    }
    part->addPolygon(corners);
  }
  return part;
}

// A facet of the template that lies on a support's surface is part of the support's: the union
// keeps those facets where they were, split along where the other solids cross them.
constexpr double kOnSupport = 0.01;

// The area of the part's facets whose middles lie on the surface of `solid`.
double areaOnSurface(const CFlatMesh& part, const CFlatMesh& solid) {
  if (!part.getBoundingBox().intersects(solid.getBoundingBox())) return 0;
  CFlatMesh centres;
  for (int polygon = 0; polygon < part.getNumberOfPolygons(); ++polygon) {
    centres.addVertex(part.getPolygonCentroid(polygon));
  }
  const std::vector<double> distances = vertexDistances(centres, solid, kOnSupport);
  double area = 0;
  for (int polygon = 0; polygon < part.getNumberOfPolygons(); ++polygon) {
    if (distances[polygon] < kOnSupport) area += part.getPolygonArea(polygon);
  }
  return area;
}

// A piece of a wire's end that the scan cut off lies about the end's picked point and has the
// scan at its clearance: the wire runs through a tooth or the gum before it ends, most often to a
// last point picked on the other side of the teeth. Empty for any other part.
QString cutOffWireEnd(const CFlatMesh& part, double volume, const CFlatMesh& scan,
                      const PlaceNaming& naming) {
  // Smaller ones are slivers of the cut, told of together with the other loose parts.
  constexpr double kLeastEnd = 1.0;
  // How far a wire's solid reaches from its picked point: foot, tube and a margin.
  constexpr float kEndReach = 6;
  if (volume < kLeastEnd) return {};
  Box3f around = part.getBoundingBox();
  around.widen(kEndReach);
  for (const GuidePiece& piece : naming.pieces) {
    const auto end = std::ranges::find_if(
        piece.ends, [&](const Point3d& at) { return around.contains(Point3f(at)); });
    if (end == piece.ends.end()) continue;
    const double reach = piece.clearance + 0.05;
    const std::vector<double> distances = vertexDistances(part, scan, reach);
    if (std::ranges::none_of(distances, [&](double d) { return d < reach; })) continue;
    return tr("The end of %1, %2 mm below the tips of the teeth, is cut off from the template "
              "where the wire runs through the model scan, and was left out (%3 mm³): move the "
              "wire's last points so that the wire keeps to one side of the teeth and clear of "
              "the scan between them.")
        .arg(piece.name)
        .arg(depthBelowTips(*end, scan, naming.up), 0, 'f', 1)
        .arg(volume, 0, 'f', 1);
  }
  return {};
}

// Where a wire runs through a tooth, the scan cuts it in two: a support that the piece beyond
// reaches goes with that piece, though it sits on the scan and is joined above it. What to change
// is the wire: a warning of the support left out, or as a clause about it, what was not joined.
// Empty where no wire is cut so, between the parts.
QString onCutOffWire(const QString& support, const CFlatMesh& holder, const CFlatMesh& kept,
                     const std::vector<WireSolid>& wires, const CFlatMesh& scan,
                     const PlaceNaming& naming, bool warning) {
  // How far a wire's solid reaches from its picked point: foot, tube and a margin.
  constexpr float kEndReach = 6;
  // Less of a wire's surface, in mm², is the seam where it meets the support, not a piece of it.
  constexpr double kLeastPiece = 1;
  for (const WireSolid& wire : wires) {
    if (!wire.solid || areaOnSurface(holder, *wire.solid) < kLeastPiece ||
        areaOnSurface(kept, *wire.solid) < kLeastPiece) {
      continue;
    }
    Box3f around = holder.getBoundingBox();
    around.widen(kEndReach);
    const Point3d* end = nullptr;
    for (const GuidePiece& piece : naming.pieces) {
      if (piece.name != wire.name) continue;
      for (const Point3d& at : piece.ends) {
        if (!end && around.contains(Point3f(at))) end = &at;
      }
    }
    if (end) {
      return (warning ? tr("%1 is joined only to the end of %2, %3 mm below the tips of the "
                           "teeth, which is cut off from the template where the wire runs through "
                           "the model scan, and was left out with it: move the wire's last points "
                           "so that the wire keeps to one side of the teeth and clear of the scan "
                           "between them.")
                      : tr("%1 is joined only to the end of %2, %3 mm below the tips of the "
                           "teeth, which is cut off from the template where the wire runs through "
                           "the model scan: move the wire's last points so that the wire keeps to "
                           "one side of the teeth and clear of the scan between them."))
          .arg(support, wire.name)
          .arg(depthBelowTips(*end, scan, naming.up), 0, 'f', 1);
    }
    return (warning ? tr("%1 is joined only to a piece of %2 that is cut off from the template "
                         "on both sides where the wire runs through the model scan, and was left "
                         "out with it: move the wire's points beside the support so that the wire "
                         "keeps to one side of the teeth and clear of the scan between them.")
                    : tr("%1 is joined only to a piece of %2 that is cut off from the template "
                         "on both sides where the wire runs through the model scan: move the "
                         "wire's points beside the support so that the wire keeps to one side of "
                         "the teeth and clear of the scan between them."))
        .arg(support, wire.name);
  }
  return {};
}

// Parts joined through shared sides: a piece that touches the template at a vertex only is loose
// in print, and the vertex where it touched would pinch the surface.
std::vector<std::unique_ptr<CFlatMesh>> partsOf(const CFlatMesh& mesh) {
  std::vector<std::unique_ptr<CFlatMesh>> parts;
  const auto polygonsOfParts = Mesh::partsBySharedSides(mesh);
  if (polygonsOfParts.size() < 2) return parts;
  for (const auto& polygons : polygonsOfParts) parts.push_back(meshOf(mesh, polygons));
  return parts;
}

}  // namespace

// Half the last place of the volume that the warning of loose parts gives.
constexpr double kLeastToldVolume = 0.0005;

// A part that does not hang together with the template would fall off when it is printed. The
// template is the part of the most volume: a loose plate may have more polygons than all of it.
std::set<int> keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                              const std::vector<SupportSolid>& supports, const CFlatMesh& scan,
                              const PlaceNaming& naming, std::vector<QString>& warnings,
                              const std::function<bool(int implant)>& isReached,
                              const std::vector<WireSolid>& wires,
                              std::map<int, QString>* onCutOffWires) {
  std::set<int> sleevesLeftOut;
  auto parts = partsOf(*guide);
  if (parts.size() < 2) return sleevesLeftOut;
  std::vector<double> volumes;
  for (const auto& part : parts) volumes.push_back(std::abs(meshVolume(*part)));
  const auto largest = parts.begin() + (std::ranges::max_element(volumes) - volumes.begin());
  // A support goes with the part kept unless those left out carry more of its surface together;
  // then it is told of with the loose part that carries the most of it, each support that a part
  // holds. Where the parts carry less than half of it, the scan took the rest away.
  std::vector<QStringList> holds(parts.size());
  const std::size_t kept = largest - parts.begin();
  for (const SupportSolid& support : supports) {
    if (!support.solid || support.solid->getNumberOfPolygons() == 0) continue;
    std::vector<double> carried;
    for (const auto& part : parts) carried.push_back(areaOnSurface(*part, *support.solid));
    const double all = std::accumulate(carried.begin(), carried.end(), 0.0);
    if (all - carried[kept] <= carried[kept]) continue;
    std::size_t holder = kept == 0 ? 1 : 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k != kept && carried[k] > carried[holder]) holder = k;
    }
    // A support that the scan took for the most part is told of as within it; of one that the
    // scan left, nothing reaching it, or what reaches it being cut away, is what to change.
    const QString at = support.at.isEmpty() ? implantAtTooth(support.toothNumber) : support.at;
    const QString name = sleeveSupportName(at);
    if (2 * all < support.solid->getTotalArea()) {
      holds[holder].push_back(supportWithinScanWarning(at));
    } else if (isReached && !isReached(support.implant)) {
      holds[holder].push_back(tr("Nothing of the design reaches %1, which was left out: join it to "
                                 "the wires with an arch or a clamp, or take a wire to it.")
                                  .arg(name));
    } else if (const QString warning = onCutOffWire(capitalised(name), *parts[holder], **largest,
                                                    wires, scan, naming, true);
               !warning.isEmpty()) {
      holds[holder].push_back(warning);
      if (onCutOffWires) {
        (*onCutOffWires)[support.implant] =
            onCutOffWire(name, *parts[holder], **largest, wires, scan, naming, false);
      }
    } else if (isReached) {
      // The elements' solids met it before the scan and the bores were taken away.
      holds[holder].push_back(
          tr("%1 is not joined to the template and was left out: the design meets it only where "
             "the model scan or a bore is taken away from the template. Join it to the wires with "
             "an arch or a clamp that reaches it clear of the scan.")
              .arg(capitalised(name)));
    } else {
      holds[holder].push_back(
          tr("%1 is not joined to the template and was left out.").arg(capitalised(name)));
    }
    sleevesLeftOut.insert(support.implant);
  }
  int loose = 0;
  double looseVolume = 0;
  double largestLoose = 0;
  Point3d largestAt;
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    if (part == largest) continue;
    if (const QStringList& held = holds[part - parts.begin()]; !held.isEmpty()) {
      warnings.insert(warnings.end(), held.begin(), held.end());
      continue;
    }
    const Box3f own = (*part)->getBoundingBox();
    QString held;
    // An element that joins nothing is left whole, or for the most part, by the scan and bores.
    const double volume = volumes[part - parts.begin()];
    for (const GuidePiece& piece : naming.pieces) {
      Box3f around = piece.box;
      around.widen(0.5f);
      if (held.isEmpty() && around.contains(own.min) && around.contains(own.max) &&
          volume > 0.25 * piece.volume) {
        held =
            tr("%1 is not joined to the template and was left out.").arg(capitalised(piece.name));
      }
    }
    if (held.isEmpty()) held = cutOffWireEnd(**part, volume, scan, naming);
    if (!held.isEmpty()) {
      warnings.push_back(held);
      continue;
    }
    ++loose;
    looseVolume += volume;
    if (volume >= largestLoose) {
      largestLoose = volume;
      largestAt = Point3d(own.centre());
    }
  }
  // How much and where tells the user whether a sliver went or something that should hold. Slivers
  // that the text would give as 0.000 mm³ are the cut's own and tell the user nothing.
  if (loose > 0 && looseVolume < kLeastToldVolume) {
    logfile::diagnostics() << loose << " loose sliver(s) of " << looseVolume
                           << " mm3 in all left out\n";
  } else if (loose > 0) {
    warnings.push_back(tr("%n loose part(s) of %1 mm³ in all are not joined to the template and "
                          "were left out, the largest %2.",
                          nullptr, loose)
                           .arg(looseVolume, 0, 'f', looseVolume < 1 ? 3 : 1)
                           .arg(placeName(largestAt, scan, naming)));
  }
  guide = std::move(*largest);
  return sleevesLeftOut;
}
