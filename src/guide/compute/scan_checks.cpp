#include "guide/compute/scan_checks.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

#include "guide/compute/clearance.h"
#include "guide/compute/facet_clearance.h"
#include "guide/compute/facet_distances.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/scan_rim.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

constexpr double kRimZone = 0.5;
// A patch that the mending closed this near a fin's facets closes the slot round the fin: the cut
// of the slot reaches 0.35 mm beyond the template's facets too near the fin, and a patch spans a
// few facets beyond what it mends (one of a fin 0.2 mm high lay 0.56 mm from the fin's facet).
constexpr double kBesideAFin = 1.0;
// What the exact judge of facet against facet allows below the clearance.
constexpr double kExactSlack = 0.0005;
// The facets of the template are looked at between their corners too; the offset that they were
// cut from has had its own facets checked already.
constexpr double kSpacing = 0.25;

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

// Whether the place of the scan lies in one of the boxes: of the loose fragments that were left
// out of the cut, or of the facets of its fins.
bool onOneOf(const ScanApproach& place, const std::vector<Box3f>& boxes) {
  return std::ranges::any_of(boxes, [&](Box3f box) {
    box.widen(0.01f);
    return box.contains(Point3f(place.onScan));
  });
}

// The nearest places, each by its distance, its element, its depth and why it came so near.
QString describedPlaces(const std::vector<ScanApproach>& near, const CFlatMesh& scan,
                        const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                        const std::vector<Box3f>& fins, const std::vector<Box3f>& ignored = {}) {
  const auto places = gatherPlaces(near, &ScanApproach::distance);
  std::vector<QString> names;
  for (const ScanApproach* place : places) {
    if (names.size() == kNamedPlaces) break;
    const ScanSlit* slit = slitNear(place->onScan, slits, 2 * kScanClearance);
    const QString why =
        onOneOf(*place, ignored)
            ? tr("at a loose fragment of the model scan, which it was not cut from")
        : onOneOf(*place, fins)
            ? tr("at a fin of the model scan, a sheet of no thickness that stands out of it")
        : slit ? tr("in a slit of %1 mm").arg(slit->width, 0, 'f', 2)
               : tr("where the scan folds or has a sharp edge");
    names.push_back(tr("%1 mm %2, %3")
                        .arg(place->distance, 0, 'f', 3)
                        .arg(placeName(place->at, scan, naming), why));
  }
  return listedPlaces(names, places.size());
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
                         .arg(describedPlaces(near, scan, slits, naming, finFacets(scan))));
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
  const std::vector<Box3f> fins = finFacets(scan);
  tooNear.places = describedPlaces(near, scan, slits, naming, fins, ignored);
  for (const ScanApproach& place : near) {
    (onOneOf(place, ignored) ? tooNear.atIgnoredFragments
     : onOneOf(place, fins)  ? tooNear.atFins
                             : tooNear.elsewhere) = true;
  }
  return tooNear;
}

QString fillsOffPlaces(const std::vector<FillOff>& fills,
                       const std::function<QString(const Point3d&)>& nameOf, QString& most,
                       std::size_t* gathered) {
  if (fills.empty()) return {};
  const auto places = gatherPlaces(fills, [](const FillOff* fill) { return -fill->off; });
  if (gathered) *gathered = places.size();
  std::vector<QString> names;
  for (std::size_t k = 0; k < places.size() && k < kNamedPlaces; ++k) {
    names.push_back(nameOf(places[k]->at));
  }
  // The mending tells apart how far a filling lies off up to a tenth of a millimetre.
  const double off = places.front()->off;
  most = off < 0.0995 ? tr("up to %1 mm").arg(off, 0, 'f', 3) : tr("0.1 mm or more");
  return listedPlaces(names, places.size());
}

// A sound design leaves the fitting side where the scan's offset lies: where the mending could not
// keep to it, the program failed, unless it was beside a fin of the scan, whose clearance leaves
// the template a slot as narrow as twice its own.
QString fillsStandOffRefusal(const std::vector<FillOff>& fills, const CFlatMesh& scan,
                             const PlaceNaming& naming, const QString& what) {
  QString most;
  const QString places = fillsOffPlaces(
      fills, [&](const Point3d& at) { return placeName(at, scan, naming); }, most);
  if (places.isEmpty()) return {};
  const std::vector<Box3f> fins = finFacets(scan);
  bool besideAFin = false, elsewhere = false;
  for (const FillOff& fill : fills) {
    const bool beside = std::ranges::any_of(fins, [&](Box3f box) {
      box.widen(static_cast<float>(kBesideAFin));
      return box.contains(Point3f(fill.at));
    });
    (beside ? besideAFin : elsewhere) = true;
  }
  QStringList advice;
  if (besideAFin) {
    advice.push_back(
        tr("There the model scan has a fin, a sheet of no thickness that stands out "
           "of it. Take the fins out of the model scan, or move the elements there "
           "away from them."));
  }
  if (elsewhere) advice.push_back(programFaultAdvice());
  return tr("The template could not be built: where it should fit the model scan, %1 would stand "
            "%2 off %3: faults of its surface there could be closed only anew and off the surface "
            "they replaced, so that it would seat looser or tighter there. %4")
      .arg(what, most, places, advice.join(' '));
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
  const auto places = gatherPlaces(under, &ScanSlit::width);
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
                         .arg(listedPlaces(names, places.size())));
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
