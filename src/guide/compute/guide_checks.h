#pragma once

// What a computed template is checked for before it is handed on: a template that comes nearer to
// the scan than its clearance is refused; each other finding is a warning for the user, who
// decides whether the template can be used.

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "guide/compute/guide_snapshot.h"
#include "guide/compute/scan_preparation.h"
#include "guide/split/connector_cones.h"
#include "kernel/base/box.h"
#include "kernel/boolean/repair/mend_solid.h"

class CFlatMesh;
namespace Mesh {
struct SolidFaults;
}

/// Where an element's solid was and how large, to name a part of the template that is left out.
struct GuidePiece {
  Box3f box;
  double volume = 0;
  QString name;
  /// What it keeps from the scan: a mucosal plate keeps less than the rest.
  double clearance = kScanClearance;
  /// A wire's first and last picked points, where a piece cut off from it is its end.
  std::vector<Point3d> ends = {};
};

/// How the user is told of the support of the implant at the tooth (FDI number).
QString sleeveSupportName(int tooth);
/// The warning for a support that the scan took away from the template, whole or for the most part.
QString supportWithinScanWarning(int tooth);
/// The warning for a support of which the template keeps only a sliver: `seat` is the share of
/// the wall that its sleeve sits in.
QString supportOnASliverWarning(int tooth, double seat);
/// The warning for a sleeve that reaches `depth` millimetres into the model scan.
QString sleeveInScanWarning(int tooth, double depth);

/// How a place of the template is named to the user: by the element that it belongs to and by
/// how deep below the tips of the teeth it lies.
struct PlaceNaming {
  std::vector<GuidePiece> pieces;
  Vec3d up;  ///< Towards the tips of the teeth.
};

/// The advice for a reduction surface that ends within the template and leaves it uncut `at`: a
/// list of offsets that prolongs it where `at` lies beyond its end along the arch, a larger
/// extension where it lies beside it, judged by the implants that it passes over (`implants`);
/// either without them.
QString reductionSurfaceShortAdvice(const Point3d& at,
                                    const std::vector<ConnectorImplant>& implants,
                                    const CFlatMesh& scan, const PlaceNaming& naming);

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
  /// and whether some lie elsewhere.
  bool atIgnoredFragments = false;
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
/// Why a part, named `what`, is not written where facets finer than 1 µm or 0.1° stay in it at the
/// places `at`, as no change of them kept its clearance from the scan and the surface sound: a
/// printer's software may refuse them or mend them, and no design change is asked for. Empty
/// without such facets.
QString fineFacetsRefusal(const std::vector<Point3d>& at, const CFlatMesh& scan,
                          const PlaceNaming& naming, const QString& what);
/// Warns of the places where patches that the mending closed anew on the fitting side of `what`
/// lie off the surface that they replaced, farthest first: there it may seat looser or tighter.
void warnWhereFillsStandOff(const std::vector<FillOff>& fills, const CFlatMesh& scan,
                            const PlaceNaming& naming, const QString& what,
                            std::vector<QString>& warnings);
/// Warns when the part is not closed, with the length of its open edges.
void warnWhereOpen(const CFlatMesh& part, const QString& what, std::vector<QString>& warnings);
/// A sleeve support as it went into the template: its implant, by its place in the design, the
/// implant's tooth and the support's solid.
struct SupportSolid {
  int implant = 0;
  int toothNumber = 0;
  const CFlatMesh* solid = nullptr;
};
/// Keeps the template's part of the most volume and warns of each other part left out, named by
/// the implant's support or the element that it holds; the rest, loose bits, by their volume and
/// the place of the largest. A support goes with the parts that carry its surface: it is left out
/// when the parts left out carry more of it than the part kept. `isReached`, where given, tells
/// whether an element of the design reaches the support of an implant: one left out that nothing
/// reaches is told so. Returns the implants of the supports left out.
std::set<int> keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                              const std::vector<SupportSolid>& supports, const CFlatMesh& scan,
                              const PlaceNaming& naming, std::vector<QString>& warnings,
                              const std::function<bool(int implant)>& isReached = {});

/// The advice of a refusal where the design is sound and the program's own steps failed.
QString programFaultAdvice();

/// What keeps a part from being printed as one solid, for the user: "3 pairs of facets that cross
/// each other, 1 pinched vertex". Empty for a closed solid.
QString describeSolidFaults(const Mesh::SolidFaults& faults);
/// Why `part`, whose faults are `faults`, cannot be printed as one solid, where, and what to
/// change: where a fault lies near the model scan, nothing, for the program failed there; where all
/// lie away from it, the elements there. Faults that have no place get the scan's advice; without a
/// scan the advice is about the elements. `scan` is the scan as the template was cut from it, with
/// its holes closed and its curtain: the faults that those leave lie on them, and across a wide
/// hole or down a curtain that can be far from any facet of the scan itself.
QString unprintableReason(const CFlatMesh& part, const Mesh::SolidFaults& faults,
                          const CFlatMesh* scan, const PlaceNaming& naming);
