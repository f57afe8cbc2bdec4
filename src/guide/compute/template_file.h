#pragma once

#include <QString>

#include <future>
#include <memory>
#include <vector>

#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"

/// Facets finer than these fold when their corners are rounded to float far from the origin, where
/// floats lie 15 nm apart at 200 mm: no template keeps a side under 1 µm or a corner under 0.1°.
inline constexpr double kFinestSide = 0.001;
inline constexpr double kLeastCorner = 0.1 * 3.14159265358979323846 / 180;

/// How far the template's fitting side may move, as a patch or a cut changes it, without changing
/// how it seats.
inline constexpr double kMostOffTheFit = 0.005;

/// How far a patch closed anew may lie from the surface of the template that it replaces: where
/// that surface comes within twice the clearance of `scan`, it is the fitting side, and the patch
/// lies no farther from it than would change how the template seats; elsewhere it may cut the edge
/// that runs through a crossing of two parts. `scan` must outlive the bound.
FillBound fillsOnTheFit(const CFlatMesh& scan);

/// Mends the faults of a mucosal plate before it joins the template, with `rings` rounds of
/// patches that `keeps` accepts. Its fitting side lies nearer to `scan` than any other part of the
/// template, and what the plate's mending closes is surface of the template that no later mending
/// sees: a patch there lies on the surface it replaces as `fillsOnTheFit` bounds it. Where none
/// does, the plate is mended again with patches that may not, and `off` receives where those
/// were kept, for the caller to refuse. Returns the faults that are left.
Mesh::SolidFaults mendMucosaPlate(CFlatMesh& plate, int rings, const MendCheck& keeps,
                                  const CFlatMesh& scan, std::vector<FillOff>& off,
                                  const MendStop& stopped = {});

/// Accepts a change of fine facets where the facets in their place keep the clearance from `scan`
/// less 0.5 µm, or else no less than those before kept. `scan` must outlive the check.
FacetChangeCheck keepsTheClearance(const CFlatMesh& scan);

/// Whether the program computed a template, or it was read from a file.
enum class TemplateSource { Computed, File };

/// What keeps a template from being written as it is, its faults as a solid, and the facets finer
/// than `kFinestSide` or `kLeastCorner` that are left in it: no change that keeps the surface
/// sound and the clearance took them out.
struct TemplateFacets {
  Mesh::SolidFaults faults;
  int fineFacets = 0;
  std::vector<Point3d> fineAt;  ///< The middle of each.
  /// Where patches that settling closed on the fitting side lie off the surface they replaced.
  std::vector<FillOff> fillsOff;

  bool isSound(bool onePart) const {
    return onePart ? faults.isClosedSolid() : faults.isClosedSolids();
  }
};

/// Takes the fine facets out of the template where the facets in their place keep the clearance
/// from `scan` less 0.5 µm, or else no less than those before kept. Returns how many are left.
/// With `coarser`, the facets finer than that many times `kFinestSide` or `kLeastCorner` go: those
/// that rounding to a grid so much coarser than the floats' at 200 mm folds.
int takeOutFineFacets(CFlatMesh& guide, const CFlatMesh& scan, double coarser = 1);

/// How many times coarser than the floats' spacing at 200 mm it is where the box lies, at least 1.
double gridCoarseness(const Box3f& box);

/// Takes the fine facets out of the template as `takeOutFineFacets` does, where it is a sound solid
/// (one with `onePart`) that no pair of facets crosses and the local changes leave it one, judged
/// where they changed it; else, and where a patch had to go in, it stays as it was. Returns whether
/// it held none, and so stays as it was.
bool takeOutFineFacetsOfSolid(CFlatMesh& guide, const CFlatMesh& scan, bool onePart);

/// Takes the fine facets out of the template in the coordinates that it has, and mends where
/// rounding to them made it fold; `scan` is in the same coordinates. A fine facet goes only where
/// the facets in its place keep the clearance less 0.5 µm, or else no less than those before kept;
/// a mended patch, where it keeps what the template kept there less 0.5 µm and, on the fitting
/// side, to the surface it replaces as `fillsOnTheFit` bounds it; where none does, one that does
/// not, which `fillsOff` then names. Without a scan nothing
/// changes. Judged as a file of these coordinates holds it; where the template is then no closed
/// solid and was one as it was given, it stays as it was.
/// `judged`, where given, holds the crossings of the facets of `guide` as it is given, welded:
/// where only local changes change it, crossings are looked for where they did, and all else is
/// counted anew.
TemplateFacets settleTemplateFacets(CFlatMesh& guide, const CFlatMesh* scan,
                                    const Mesh::SolidFaults* judged = nullptr);

/// Makes the template one closed solid without fine facets in the coordinates of the file that it
/// goes into, as `settleTemplateFacets` does: `guide` is in those coordinates already, and so is
/// `scan`. Returns why the template is no such solid there, keeps fine facets that no sound change
/// took out there, or had patches closed off its fitting side there, for the user, naming them by
/// their place in the file; empty when it is none of these: a file that is written keeps nothing
/// to warn of. With `inPieces`, as a template split from its reduction guide, which its pins may
/// hold in several pieces, it may be several closed solids.
/// `source` says whose the faults are: a computed template's are the program's, one read from a
/// file has them from its maker.
QString makeTemplateSolidForFile(CFlatMesh& guide, const CFlatMesh* scan, TemplateSource source,
                                 bool inPieces = false);

/// The same for the reduction guide that goes into a file of its own beside the template's: closed
/// solids, in one part or several, and messages that name it.
QString makeReductionGuideSolidForFile(CFlatMesh& guide, const CFlatMesh* scan);
