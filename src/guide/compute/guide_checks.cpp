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

QString capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

QString sleeveSupportName(int tooth) { return tr("the sleeve support of tooth %1").arg(tooth); }

QString supportWithinScanWarning(int tooth) {
  return tr("%1 lies within the model scan and was taken away with it: check that the sleeve sits "
            "on the model scan.")
      .arg(capitalised(sleeveSupportName(tooth)));
}

QString sleeveInScanWarning(int tooth, double depth) {
  return tr("The sleeve of tooth %1 reaches %2 mm into the model scan, so the template cannot be "
            "seated with it: raise the sleeve, or check the implant's height and that the scan "
            "lies on the CT.")
      .arg(tooth)
      .arg(depth, 0, 'f', 1);
}

QString supportOnASliverWarning(int tooth, double seat) {
  return tr("%1 lies for the most part within the model scan: the template keeps %2 % of the wall "
            "that its sleeve sits in, too little to hold the sleeve, which is left out: check "
            "that the sleeve sits on the model scan.")
      .arg(capitalised(sleeveSupportName(tooth)))
      .arg(std::floor(100 * seat));
}

QString programFaultAdvice() {
  return tr("The fault is the program's, not the design's: no change of the design is needed.");
}

namespace {

constexpr double kRimZone = 0.5;
// What the exact judge of facet against facet allows below the clearance.
constexpr double kExactSlack = 0.0005;
// The facets of the template are looked at between their corners too; the offset that they were
// cut from has had its own facets checked already.
constexpr double kSpacing = 0.25;
// Places nearer together than this are one, named by the nearest of them.
constexpr double kPlaceSize = 3.0;
constexpr int kNamedPlaces = 3;

// The smallest element whose solid was there; a sleeve support names its tooth.
QString elementAt(const Point3d& at, const PlaceNaming& naming) {
  const GuidePiece* best = nullptr;
  for (const GuidePiece& piece : naming.pieces) {
    Box3f around = piece.box;
    around.widen(0.5f);
    if (!around.contains(Point3f(at))) continue;
    if (!best || piece.box.diagonal() < best->box.diagonal()) best = &piece;
  }
  return best ? best->name : tr("the template");
}

// Below the highest point of the scan within 4 mm across.
double depthBelowTips(const Point3d& at, const CFlatMesh& scan, const Vec3d& up) {
  const double height = dot(Vec3d(at), up);
  double tips = height;
  for (const Point3f& v : scan.vertices()) {
    const Vec3d offset = Point3d(v) - at;
    const double rise = dot(offset, up);
    if ((offset - rise * up).length() < 4) tips = std::max(tips, height + rise);
  }
  return tips - height;
}

// The least that the elements there keep from the scan.
double clearanceAt(const Point3d& at, const PlaceNaming& naming) {
  double least = kScanClearance;
  for (const GuidePiece& piece : naming.pieces) {
    Box3f around = piece.box;
    around.widen(0.5f);
    if (around.contains(Point3f(at))) least = std::min(least, piece.clearance);
  }
  return least;
}

QString placeName(const Point3d& at, const CFlatMesh& scan, const PlaceNaming& naming) {
  return tr("at %1, %2 mm below the tips of the teeth")
      .arg(elementAt(at, naming))
      .arg(depthBelowTips(at, scan, naming.up), 0, 'f', 1);
}

}  // namespace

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

namespace {

// The slit whose wall is nearest to the point, within `reach`.
const ScanSlit* slitNear(const Point3d& at, const std::vector<ScanSlit>& slits, double reach) {
  const ScanSlit* best = nullptr;
  double least = reach;
  for (const ScanSlit& slit : slits) {
    const double distance = (slit.at - at).length();
    if (distance < least) {
      least = distance;
      best = &slit;
    }
  }
  return best;
}

// Greedy: the nearest place first, and all within `kPlaceSize` of it go with it.
template <class Place, class Key>
std::vector<const Place*> gather(const std::vector<Place>& all, Key key) {
  std::vector<const Place*> sorted;
  for (const Place& place : all) sorted.push_back(&place);
  std::ranges::stable_sort(sorted, {}, key);
  std::vector<const Place*> chosen;
  for (const Place* place : sorted) {
    const bool taken = std::ranges::any_of(chosen, [&](const Place* other) {
      return (Point3d(place->at) - Point3d(other->at)).length() < kPlaceSize;
    });
    if (!taken) chosen.push_back(place);
  }
  return chosen;
}

QString listed(const std::vector<QString>& names, std::size_t total) {
  QString text = names.front();
  for (std::size_t k = 1; k < names.size(); ++k) text += tr("; ") + names[k];
  if (total > names.size()) {
    text += tr(" and %n more place(s)", nullptr, static_cast<int>(total - names.size()));
  }
  return text;
}

// Whether the place of the scan lies on one of the loose fragments that were left out of the cut.
bool onIgnoredFragment(const ScanApproach& place, const std::vector<Box3f>& ignored) {
  return std::ranges::any_of(ignored, [&](Box3f box) {
    box.widen(0.01f);
    return box.contains(Point3f(place.onScan));
  });
}

// The nearest places, each by its distance, its element, its depth and why it came so near.
QString describedPlaces(const std::vector<ScanApproach>& near, const CFlatMesh& scan,
                        const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                        const std::vector<Box3f>& ignored = {}) {
  const auto places = gather(near, &ScanApproach::distance);
  std::vector<QString> names;
  for (const ScanApproach* place : places) {
    if (names.size() == kNamedPlaces) break;
    const ScanSlit* slit = slitNear(place->onScan, slits, 2 * kScanClearance);
    const QString why = onIgnoredFragment(*place, ignored)
                            ? tr("at a loose fragment of the model scan, which it was not cut from")
                        : slit ? tr("in a slit of %1 mm").arg(slit->width, 0, 'f', 2)
                               : tr("where the scan folds or has a sharp edge");
    names.push_back(tr("%1 mm %2, %3")
                        .arg(place->distance, 0, 'f', 3)
                        .arg(placeName(place->at, scan, naming), why));
  }
  return listed(names, places.size());
}

}  // namespace

// Where the scan folds or has edges sharper than its offset can follow, the template may come
// too near it; the user is told where, how near, and why. The mucosal plates keep a clearance of
// their own, which their computation checks, and are held to that.
void warnWhereTooNear(const CFlatMesh& guide, const CFlatMesh& scan,
                      const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                      const QString& what, std::vector<QString>& warnings) {
  std::vector<ScanApproach> near =
      placesNearerThan(guide, scan, kScanClearance - 0.002, kSpacing, kRimZone);
  std::erase_if(near, [&](const ScanApproach& place) {
    return place.distance >= clearanceAt(place.at, naming) - 0.002;
  });
  if (near.empty()) return;
  warnings.push_back(tr("%1 comes nearer to the model scan than its clearance of %2 mm: %3. Check "
                        "that it seats there.")
                         .arg(what)
                         .arg(kScanClearance)
                         .arg(describedPlaces(near, scan, slits, naming)));
}

TooNear placesTooNear(const CFlatMesh& guide, const CFlatMesh& scan,
                      const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                      const std::vector<Box3f>& untrimmed, const std::vector<Box3f>& ignored) {
  std::vector<ScanApproach> near;
  for (const FacetApproach& facet :
       facetsNearerThan(guide, scan, kScanClearance - kExactSlack, kRimZone)) {
    const Point3f at(facet.place.at);
    const bool ownChoice = std::ranges::any_of(untrimmed, [&](Box3f box) {
      box.widen(0.5f);
      return box.contains(at);
    });
    if (!ownChoice && facet.place.distance < clearanceAt(facet.place.at, naming) - kExactSlack) {
      near.push_back(facet.place);
    }
  }
  TooNear tooNear;
  if (near.empty()) return tooNear;
  tooNear.places = describedPlaces(near, scan, slits, naming, ignored);
  for (const ScanApproach& place : near) {
    (onIgnoredFragment(place, ignored) ? tooNear.atIgnoredFragments : tooNear.elsewhere) = true;
  }
  return tooNear;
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
      .arg(what, listed(names, places.size()));
}

void warnWhereFillsStandOff(const std::vector<FillOff>& fills, const CFlatMesh& scan,
                            const PlaceNaming& naming, const QString& what,
                            std::vector<QString>& warnings) {
  if (fills.empty()) return;
  const auto places = gather(fills, [](const FillOff* fill) { return -fill->off; });
  std::vector<QString> names;
  for (std::size_t k = 0; k < places.size() && k < kNamedPlaces; ++k) {
    names.push_back(placeName(places[k]->at, scan, naming));
  }
  // The mending tells apart how far a filling lies off up to a tenth of a millimetre.
  const double off = places.front()->off;
  const QString most = off < 0.0995 ? tr("up to %1 mm").arg(off, 0, 'f', 3) : tr("0.1 mm or more");
  warnings.push_back(
      tr("Where it should fit the model scan, %1 may stand %2 off %3: faults of its surface there "
         "were closed anew and could not be kept to the surface they replaced, so that it may "
         "seat looser or tighter there. This is a fault of the program, not of the design.")
          .arg(what, most, listed(names, places.size())));
}

// Where two teeth stand nearer than twice the clearance, the template keeps its clearance from
// both by staying out of the slit between them. That is right, but it is not what the design shows.
void warnWhereSlitsAreBridged(const CFlatMesh& guide, const CFlatMesh& scan,
                              const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                              std::vector<QString>& warnings) {
  if (slits.empty()) return;
  CFlatMesh walls;
  for (const ScanSlit& slit : slits) walls.addVertex(Point3f(slit.at));
  const double reach = 4 * kScanClearance;
  const std::vector<double> toGuide = vertexDistances(walls, guide, reach);
  std::vector<ScanSlit> under;
  for (std::size_t k = 0; k < slits.size(); ++k) {
    if (toGuide[k] < kScanClearance + slits[k].width + 0.05) under.push_back(slits[k]);
  }
  if (under.empty()) return;
  const auto places = gather(under, &ScanSlit::width);
  std::vector<QString> names;
  for (const ScanSlit* slit : places) {
    if (names.size() == kNamedPlaces) break;
    names.push_back(
        tr("%1 mm wide %2").arg(slit->width, 0, 'f', 2).arg(placeName(slit->at, scan, naming)));
  }
  warnings.push_back(tr("The template bridges %n slit(s) of the model scan narrower than twice its "
                        "clearance of %1 mm, where it cannot follow the teeth: %2.",
                        nullptr, static_cast<int>(places.size()))
                         .arg(kScanClearance)
                         .arg(listed(names, places.size())));
}

// Over a hole of the scan the template rests on the hole's flat closing, which may lie inside the
// tooth or gum that the scan missed. A facet that rests there and not on the scan tells it: the
// closing's facets span the hole, and so do the template's facets on them.
void warnWhereOverGaps(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<ScanGap>& gaps, const QString& what,
                       std::vector<QString>& warnings) {
  if (gaps.empty()) return;
  const double reach = 2 * kScanClearance;
  CFlatMesh centres;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    centres.addVertex(guide.getPolygonCentroid(polygon));
  }
  const std::vector<double> toScan = vertexDistances(centres, scan, reach);
  Box3f around = guide.getBoundingBox();
  around.widen(float(reach));
  double widest = 0;
  for (const ScanGap& gap : gaps) {
    if (gap.width <= widest || !around.intersects(gap.patch->getBoundingBox())) continue;
    const std::vector<double> toGap = vertexDistances(centres, *gap.patch, reach);
    for (std::size_t k = 0; k < toGap.size(); ++k) {
      if (toGap[k] < reach && toScan[k] >= reach) {
        widest = gap.width;
        break;
      }
    }
  }
  if (widest > 0) {
    warnings.push_back(tr("%1 rests on a hole of %2 mm in the model scan, where the scan has no "
                          "surface: there it may reach into the tooth or the gum. Check that it "
                          "seats there.")
                           .arg(what)
                           .arg(widest, 0, 'f', 1));
  }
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

// A part that does not hang together with the template would fall off when it is printed. The
// template is the part of the most volume: a loose plate may have more polygons than all of it.
std::set<int> keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                              const std::vector<SupportSolid>& supports, const CFlatMesh& scan,
                              const PlaceNaming& naming, std::vector<QString>& warnings,
                              const std::function<bool(int implant)>& isReached) {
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
    // scan left, nothing reaching it is what to change.
    const QString name = sleeveSupportName(support.toothNumber);
    if (2 * all < support.solid->getTotalArea()) {
      holds[holder].push_back(supportWithinScanWarning(support.toothNumber));
    } else if (isReached && !isReached(support.implant)) {
      holds[holder].push_back(tr("Nothing of the design reaches %1, which was left out: join it to "
                                 "the wires with an arch or a clamp, or take a wire to it.")
                                  .arg(name));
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
  // How much and where tells the user whether a sliver went or something that should hold.
  if (loose > 0) {
    warnings.push_back(tr("%n loose part(s) of %1 mm³ in all are not joined to the template and "
                          "were left out, the largest %2.",
                          nullptr, loose)
                           .arg(looseVolume, 0, 'f', looseVolume < 1 ? 3 : 1)
                           .arg(placeName(largestAt, scan, naming)));
  }
  guide = std::move(*largest);
  return sleevesLeftOut;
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
