#include "guide/compute/template_file.h"

#include <QCoreApplication>

#include <algorithm>

#include "guide/compute/clearance.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/scan_preparation.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr double kSlack = 0.0005;
constexpr double kRimZone = 0.5;
// Around a patch, the template as it was tells what it kept from the scan.
constexpr float kAround = 0.2f;

// The least that the polygons keep from the scan, up to `most`.
double nearestOf(const CFlatMesh& polygons, const CFlatMesh& scan, double most) {
  double least = most;
  for (const FacetApproach& facet : facetsNearerThan(polygons, scan, most, kRimZone)) {
    least = std::min(least, facet.place.distance);
  }
  return least;
}

}  // namespace

QString makeTemplateSolidForFile(CFlatMesh& guide, const CFlatMesh* scan) {
  const CFlatMesh before(guide);
  const auto keeps = [&](const CFlatMesh& mesh, std::span<const int> changed) {
    if (!scan) return false;
    if (changed.empty()) return true;
    CFlatMesh patch;
    mesh.copyPolygonsTo(changed, patch);
    Box3f around = patch.getBoundingBox();
    around.widen(kAround);
    std::vector<int> beside;
    for (int polygon = 0; polygon < before.getNumberOfPolygons(); ++polygon) {
      const auto corners = before.getPolygonVertices(polygon);
      if (std::ranges::any_of(corners, [&](int c) { return around.contains(before.getVertex(c)); }))
        beside.push_back(polygon);
    }
    CFlatMesh was;
    if (!beside.empty()) before.copyPolygonsTo(beside, was);
    const double kept = nearestOf(was, *scan, kScanClearance);
    return nearestOf(patch, *scan, kept - kSlack) >= kept - kSlack;
  };
  const Mesh::SolidFaults faults = mendSolidFaults(guide, 4, keeps);
  if (faults.isClosedSolid()) return {};
  return QCoreApplication::translate("StentConstruction",
                                     "The template is not one closed solid in the coordinates of "
                                     "the file: %1. Nothing was written: calculate the template "
                                     "again.")
      .arg(describeSolidFaults(faults));
}
