#pragma once

// What a computed template is checked for against the model scan before it is handed on: a
// template that comes nearer to the scan than its clearance is refused; each other finding is a
// warning for the user, who decides whether the template can be used.

#include <QString>

#include <functional>
#include <vector>

#include "guide/compute/place_naming.h"
#include "guide/compute/scan_preparation.h"
#include "kernel/base/box.h"
#include "kernel/boolean/repair/mend_solid.h"

class CFlatMesh;

/// Warns of the places where `guide`, named `what`, comes nearer to the scan than its clearance
/// less 2 µm, judged at its vertices and at points over its facets, each by its element, its depth
/// and why; the scan's open rim, where the curtain decides, is left out.
void warnWhereTooNear(const CFlatMesh& guide, const CFlatMesh& scan,
                      const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                      const QString& what, std::vector<QString>& warnings);
/// Where a template comes nearer to the scan than its clearance.
struct TooNear {
  /// For the user, each by its distance, its element, its depth and why; empty where it keeps its
  /// clearance.
  QString places;
  /// Whether some of them lie at loose fragments of the scan that the template was not cut from,
  /// whether some lie at its fins (`finFacets`), and whether some lie elsewhere.
  bool atIgnoredFragments = false;
  bool atFins = false;
  bool elsewhere = false;

  bool isEmpty() const { return places.isEmpty(); }
};

/// The places where `guide` comes nearer to the scan than the clearance of its elements there
/// less the exact judge's 0.5 µm, facet measured against facet, away from the scan's open rim and
/// from the sleeve supports in `untrimmed`, which the scan was not taken away from. `ignored` holds
/// the boxes of the scan's loose fragments that were left out of the cut.
TooNear placesTooNear(const CFlatMesh& guide, const CFlatMesh& scan,
                      const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                      const std::vector<Box3f>& untrimmed = {},
                      const std::vector<Box3f>& ignored = {});
/// Warns of the slits narrower than twice the clearance that `guide` passes over: it keeps out of
/// them, at its clearance from both walls, and so does not follow the teeth there.
void warnWhereSlitsAreBridged(const CFlatMesh& guide, const CFlatMesh& scan,
                              const std::vector<ScanSlit>& slits, const PlaceNaming& naming,
                              std::vector<QString>& warnings);
/// Warns where it rests on the closing of one of the scan's wide holes rather than on the scan.
void warnWhereOverGaps(const CFlatMesh& guide, const CFlatMesh& scan,
                       const std::vector<ScanGap>& gaps, const QString& what,
                       std::vector<QString>& warnings);
/// Where patches that the mending closed anew lie off the surface that they replaced, for the
/// user: the places, farthest first, each named by `nameOf`, and in `most` how far off the farthest
/// lies ("up to 0.014 mm", "0.1 mm or more"), and in `gathered`, where given, how many places the
/// fills make. Empty with none.
QString fillsOffPlaces(const std::vector<FillOff>& fills,
                       const std::function<QString(const Point3d&)>& nameOf, QString& most,
                       std::size_t* gathered = nullptr);
/// Why `what` is not handed on where patches that the mending closed anew on its fitting side lie
/// off the surface that they replaced: there it would seat looser or tighter than designed; where
/// they lie beside a fin of the scan (`finFacets`), the fin is named as the cause. Empty with none.
QString fillsStandOffRefusal(const std::vector<FillOff>& fills, const CFlatMesh& scan,
                             const PlaceNaming& naming, const QString& what);
