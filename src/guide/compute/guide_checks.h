#pragma once

// Whether a template is one solid that can be printed, and what a refusal advises: the design's
// own change where it is the design's fault, none where the program's steps failed.

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "guide/compute/place_naming.h"

class CFlatMesh;
namespace Mesh {
struct SolidFaults;
}

/// The advice of a refusal where the design is sound and the program's own steps failed: the same
/// design gives the same template, and a small change of it gives other facets, near the place that
/// the refusal names where `placeNamed`.
QString programFaultAdvice(bool placeNamed = true);

/// A place of the faults for a refusal to name: a pinched vertex, else the middle of a facet that
/// crosses another or has no area; none where only its edges are at fault.
std::optional<Point3d> placeOfFaults(const CFlatMesh& part, const Mesh::SolidFaults& faults);

/// What keeps a part from being printed as one solid, for the user: "3 pairs of facets that cross
/// each other, 1 pinched vertex". Empty for a closed solid.
QString describeSolidFaults(const Mesh::SolidFaults& faults);
/// The same with `place`, the place of `placeOfFaults` in words, after the fault that lies there.
QString describeSolidFaults(const Mesh::SolidFaults& faults, const QString& place);
/// Why `part`, whose faults are `faults`, cannot be printed as one solid, where, and what to
/// change: where a fault lies near the model scan, nothing, for the program failed there; where all
/// lie away from it, the elements there. Faults that have no place get the scan's advice; without a
/// scan the advice is about the elements. `scan` is the scan as the template was cut from it, with
/// its holes closed and its curtain: the faults that those leave lie on them, and across a wide
/// hole or down a curtain that can be far from any facet of the scan itself.
QString unprintableReason(const CFlatMesh& part, const Mesh::SolidFaults& faults,
                          const CFlatMesh* scan, const PlaceNaming& naming);

/// Why a part, named `what`, is not written where facets finer than 1 µm or 0.1° stay in it at the
/// places `at`, as no change of them kept its clearance from the scan and the surface sound: a
/// printer's software may refuse them or mend them; a small change of the design near them gives
/// other facets. Empty without such facets.
QString fineFacetsRefusal(const std::vector<Point3d>& at, const CFlatMesh& scan,
                          const PlaceNaming& naming, const QString& what);
/// Warns when the part is not closed, with the length of its open edges.
void warnWhereOpen(const CFlatMesh& part, const QString& what, std::vector<QString>& warnings);

/// How far, in mm, the template's corners `uncut` lie past the border of a reduction surface that
/// ends within it, by the jaw's `arch`: beyond its ends along the arch, and beside its buccal or
/// lingual border across the surface. None without an arch or a border.
struct ReductionShortfall {
  double alongArch = 0;
  double across = 0;
};
std::optional<ReductionShortfall> reductionShortfall(std::span<const Point3d> uncut,
                                                     const CFlatMesh& surface,
                                                     std::span<const Point3d> arch);

/// The values of a reduction surface that reaches across the whole template.
struct ReachingValues {
  int extensionMicrons = 0;
  std::vector<std::pair<double, double>> offsets;
};
/// The offsets as the prompt takes them: numbers in pairs, or "none".
QString offsetsText(const std::vector<std::pair<double, double>>& offsets);

/// The advice for a reduction surface that ends within the template and leaves it uncut at the
/// corners `uncut`, named place by place: with `reaching`, its values; else a list of offsets that
/// prolongs it where most of those of a place nearest to its border lie beyond an end along the
/// arch, a larger extension where most lie beside its buccal or lingual border, judged by the
/// direction of the jaw's `arch` where each lies; both where places differ, where as many lie
/// either way, or without an arch.
QString reductionSurfaceShortAdvice(std::span<const Point3d> uncut, const CFlatMesh& surface,
                                    std::span<const Point3d> arch, const CFlatMesh& scan,
                                    const PlaceNaming& naming,
                                    const ReachingValues* reaching = nullptr);
