#include "guide/compute/template_file.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "guide/compute/facet_clearance.h"
#include "guide/compute/facet_distances.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/scan_checks.h"
#include "guide/compute/scan_preparation.h"
#include "kernel/boolean/repair/fine_facet_changes.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr double kSlack = 0.0005;
constexpr double kRimZone = 0.5;
// Around a patch, the template as it was tells what it kept from the scan.
constexpr float kAround = 0.2f;
// Taking out fine facets and mending what still folds, in turn.
constexpr int kRounds = 3;

// What a user can do where the file's coordinates fold a template that the computation settled:
// the same design gives the same facets there, so calculating it again changes nothing. Near the
// places that the refusal names, of which there are `placesNamed`.
QString programsFaultInTheFile(int placesNamed) {
  if (placesNamed == 0) {
    return QCoreApplication::translate(
        "StentConstruction",
        "The fault is the program's, not the design's, and the same design gives the same file: a "
        "small change of the design, such as moving an element by 0.1 mm, gives the template "
        "other facets, which may let it be written.");
  }
  if (placesNamed > 1) {
    return QCoreApplication::translate(
        "StentConstruction",
        "The fault is the program's, not the design's, and the same design gives the same file: a "
        "small change of the design, such as moving an element near those places by 0.1 mm, gives "
        "the template other facets there, which may let it be written.");
  }
  return QCoreApplication::translate(
      "StentConstruction",
      "The fault is the program's, not the design's, and the same design gives the same file: a "
      "small change of the design, such as moving an element near that place by 0.1 mm, gives the "
      "template other facets there, which may let it be written.");
}

// A template read from a file holds the mesh that its maker gave it: no design of this program
// made its facets, and no change of one changes them.
QString filesFaultInTheFile(int placesNamed) {
  if (placesNamed == 0) {
    return QCoreApplication::translate(
        "StentConstruction",
        "The template was read from a file, not computed here: the fault is in the mesh of that "
        "file, which must be mended, or the template computed here, before it can be written.");
  }
  if (placesNamed > 1) {
    return QCoreApplication::translate(
        "StentConstruction",
        "The template was read from a file, not computed here: the fault is in the mesh of that "
        "file, which must be mended near those places, or the template computed here, before it "
        "can be written.");
  }
  return QCoreApplication::translate(
      "StentConstruction",
      "The template was read from a file, not computed here: the fault is in the mesh of that "
      "file, which must be mended near that place, or the template computed here, before it can "
      "be written.");
}

QString adviceInTheFile(TemplateSource source, int placesNamed) {
  return source == TemplateSource::File ? filesFaultInTheFile(placesNamed)
                                        : programsFaultInTheFile(placesNamed);
}

// A place by where a user finds it: in the file.
QString placeInTheFile(const Point3d& at) {
  return QCoreApplication::translate("StentConstruction", "at (%1, %2, %3) mm in its file")
      .arg(at.x(), 0, 'f', 2)
      .arg(at.y(), 0, 'f', 2)
      .arg(at.z(), 0, 'f', 2);
}

// "at (x, y, z) mm in its file" where the faults have a place, else nothing.
QString faultsPlaceInTheFile(const CFlatMesh& guide, const Mesh::SolidFaults& faults) {
  const std::optional<Point3d> at = placeOfFaults(guide, faults);
  return at ? placeInTheFile(*at) : QString();
}

// The least that the polygons keep from the scan, up to `most`.
double nearestOf(const CFlatMesh& polygons, const CFlatMesh& scan, double most) {
  double least = most;
  for (const FacetApproach& facet : facetsNearerThan(polygons, scan, most, kRimZone)) {
    least = std::min(least, facet.place.distance);
  }
  return least;
}

// A mended patch keeps what the template kept round it before the mending.
MendCheck keepsWhatTheTemplateKept(const CFlatMesh& before, const CFlatMesh& scan) {
  return [&before, &scan](const CFlatMesh& mesh, std::span<const int> changed) {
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
    const double kept = nearestOf(was, scan, kScanClearance);
    return nearestOf(patch, scan, kept - kSlack) >= kept - kSlack;
  };
}

void noteFineFacets(const CFlatMesh& guide, TemplateFacets& facets) {
  facets.fineAt.clear();
  for (const int polygon : findFineFacets(guide, kFinestSide, kLeastCorner)) {
    facets.fineAt.push_back(Point3d(guide.getPolygonCentroid(polygon)));
  }
  facets.fineFacets = static_cast<int>(facets.fineAt.size());
}

// Why nothing is written where rounding into the file's coordinates left fine facets, by their
// place in the file: that is where a user looks for them.
QString fineFacetsInTheFile(const std::vector<Point3d>& at, bool reductionGuide,
                            TemplateSource source) {
  if (at.empty()) return {};
  constexpr std::size_t kNamed = 3;
  QStringList places;
  for (std::size_t k = 0; k < at.size() && k < kNamed; ++k) {
    places << QStringLiteral("(%1, %2, %3)")
                  .arg(at[k].x(), 0, 'f', 2)
                  .arg(at[k].y(), 0, 'f', 2)
                  .arg(at[k].z(), 0, 'f', 2);
  }
  QString text = places.join(QStringLiteral("; "));
  if (at.size() > kNamed) {
    text += QCoreApplication::translate("StentConstruction", " and %n more", nullptr,
                                        static_cast<int>(at.size() - kNamed));
  }
  const int count = static_cast<int>(at.size());
  const QString advice = adviceInTheFile(source, count);
  if (reductionGuide) {
    return QCoreApplication::translate(
               "StentConstruction",
               "The reduction guide's file would keep %n facet(s) finer than 1 µm or 0.1° in its "
               "coordinates, at %1 mm, which no change could take out without coming nearer to the "
               "model scan, moving the surface by more than 0.01 mm or folding it, and which a "
               "printer's software may refuse or mend. Nothing was written. %2",
               nullptr, count)
        .arg(text, advice);
  }
  return QCoreApplication::translate(
             "StentConstruction",
             "The template file would keep %n facet(s) finer than 1 µm or 0.1° in its coordinates, "
             "at %1 mm, which no change could take out without coming nearer to the model scan, "
             "moving the surface by more than 0.01 mm or folding it, and which a printer's "
             "software "
             "may refuse or mend. Nothing was written. %2",
             nullptr, count)
      .arg(text, advice);
}

// Why nothing is written where settling in the file's coordinates closed patches off the fitting
// side, by their place in the file; empty with none.
QString fillsOffInTheFile(const std::vector<FillOff>& fills, bool reductionGuide,
                          TemplateSource source) {
  QString most;
  std::size_t gathered = 0;
  const QString places = fillsOffPlaces(fills, placeInTheFile, most, &gathered);
  if (places.isEmpty()) return {};
  const QString advice = adviceInTheFile(source, static_cast<int>(gathered));
  if (reductionGuide) {
    return QCoreApplication::translate(
               "StentConstruction",
               "Where the reduction guide should fit the model scan, its file would stand %1 off "
               "%2: faults of its surface in the file's coordinates could be closed only anew and "
               "off the surface they replaced. Nothing was written. %3")
        .arg(most, places, advice);
  }
  return QCoreApplication::translate(
             "StentConstruction",
             "Where the template should fit the model scan, its file would stand %1 off %2: faults "
             "of its surface in the file's coordinates could be closed only anew and off the "
             "surface they replaced, so that it would seat looser or tighter there. Nothing was "
             "written. %3")
      .arg(most, places, advice);
}

// The template is one solid but where it was split from its reduction guide; the reduction guide
// may be several.
QString makeSolidForFile(CFlatMesh& guide, const CFlatMesh* scan, bool reductionGuide, bool onePart,
                         TemplateSource source) {
  const TemplateFacets settled = settleTemplateFacets(guide, scan);
  // A facet that rounding into the file folds where a printer's software reads it is refused as
  // the computation refuses it: a file that the checks would refuse is no success.
  if (settled.isSound(onePart)) {
    const QString fine = fineFacetsInTheFile(settled.fineAt, reductionGuide, source);
    return fine.isEmpty() ? fillsOffInTheFile(settled.fillsOff, reductionGuide, source) : fine;
  }
  const QString where = faultsPlaceInTheFile(guide, settled.faults);
  const QString faults = describeSolidFaults(settled.faults, where);
  const QString advice = adviceInTheFile(source, where.isEmpty() ? 0 : 1);
  if (reductionGuide) {
    return QCoreApplication::translate("StentConstruction",
                                       "The reduction guide is no closed solid in the coordinates "
                                       "of its file: %1. Nothing was written. %2")
        .arg(faults, advice);
  }
  if (!onePart) {
    return QCoreApplication::translate("StentConstruction",
                                       "The template is no closed solid in the coordinates of its "
                                       "file: %1. Nothing was written. %2")
        .arg(faults, advice);
  }
  return QCoreApplication::translate("StentConstruction",
                                     "The template is not one closed solid in the coordinates of "
                                     "the file: %1. Nothing was written. %2")
      .arg(faults, advice);
}

}  // namespace

// A fine facet goes where the facets that replace it keep the clearance, less what the judge
// allows, or else what those before kept: changes one after the other cannot come nearer. Those
// before are measured only where those after come that near.
FacetChangeCheck keepsTheClearance(const CFlatMesh& scan) {
  return [&scan](std::span<const std::array<Point3f, 3>> before,
                 std::span<const std::array<Point3f, 3>> after) {
    if (after.empty()) return true;
    const double most = kScanClearance - kSlack;
    const double kept = nearestOfTriangles(after, scan, most, kRimZone);
    return kept >= most || kept >= nearestOfTriangles(before, scan, most, kRimZone);
  };
}

int takeOutFineFacets(CFlatMesh& guide, const CFlatMesh& scan, double coarser) {
  return removeFineFacets(guide, coarser * kFinestSide, coarser * kLeastCorner,
                          keepsTheClearance(scan), fillsOnTheFit(scan))
      .left;
}

double gridCoarseness(const Box3f& box) {
  float farthest = 0;
  for (const Point3f& corner : {box.min, box.max}) {
    for (int k = 0; k < 3; ++k) farthest = std::max(farthest, std::abs(corner[k]));
  }
  constexpr float kAt200 = 200;
  const float spacing = std::nextafter(farthest, 2 * farthest + 1) - farthest;
  return std::max(1.0, double(spacing) / double(std::nextafter(kAt200, 1000.f) - kAt200));
}

bool takeOutFineFacetsOfSolid(CFlatMesh& guide, const CFlatMesh& scan, bool onePart) {
  // Without a fine triangle no change is made, and the template stays as it is.
  if (countFineFacets(guide, kFinestSide, kLeastCorner) == 0) return true;
  CFlatMesh changed(guide);
  // The local changes alone mostly take them all out, and a sound solid then needs no judge
  // beside them; where some are left, the whole step runs from the start and may put patches in.
  FineFacets fine = changeFineFacets(changed, kFinestSide, kLeastCorner, keepsTheClearance(scan));
  if (fine.left > 0) {
    changed = guide;
    fine = removeFineFacets(changed, kFinestSide, kLeastCorner, keepsTheClearance(scan));
  }
  if (fine.replaced > 0 || fine.remap.empty()) return false;
  const Mesh::SolidFaults faults =
      Mesh::findSolidFaultsAfter(changed, Mesh::SolidFaults{}, fine.changed, fine.remap);
  if (onePart ? faults.isClosedSolid() : faults.isClosedSolids()) guide = std::move(changed);
  return false;
}

FillBound fillsOnTheFit(const CFlatMesh& scan) {
  // As far as the template would seat otherwise: well below what it keeps from the scan.
  constexpr double kNearTheFit = 2 * kScanClearance;
  return [&scan](std::span<const Point3d> onSurface) {
    CFlatMesh points;
    for (const Point3d& at : onSurface) points.addVertex(Point3f(at));
    std::vector<double> bounds = vertexDistances(points, scan, kNearTheFit);
    for (double& bound : bounds) {
      bound = bound < kNearTheFit ? kMostOffTheFit : std::numeric_limits<double>::infinity();
    }
    return bounds;
  };
}

Mesh::SolidFaults mendMucosaPlate(CFlatMesh& plate, int rings, const MendCheck& keeps,
                                  const CFlatMesh& scan, std::vector<FillOff>& off,
                                  const MendStop& stopped) {
  const CFlatMesh given(plate);
  const Mesh::SolidFaults faults =
      mendSolidFaults(plate, rings, keeps, nullptr, fillsOnTheFit(scan), nullptr, stopped);
  if (faults.isClosedSolids() || (stopped && stopped())) return faults;
  plate = given;
  return mendSolidFaults(plate, rings, keeps, nullptr, fillsOnTheFit(scan), &off, stopped);
}

TemplateFacets settleTemplateFacets(CFlatMesh& guide, const CFlatMesh* scan,
                                    const Mesh::SolidFaults* judged) {
  TemplateFacets result;
  if (!scan) {
    result.faults = Mesh::findSolidFaults(guide);
    noteFineFacets(guide, result);
    return result;
  }
  const CFlatMesh given(guide);
  // Where no patch keeps to the fitting side, the rounds go again and take one that does not,
  // which is told of.
  for (const bool tellOff : {false, true}) {
    if (tellOff && result.faults.isClosedSolids() && result.fineFacets == 0) break;
    for (int round = 0; round < kRounds; ++round) {
      // Where none is fine nothing changes; the judge below welds the corners as the step would.
      const FineFacets fine =
          countFineFacets(guide, kFinestSide, kLeastCorner) > 0
              ? removeFineFacets(guide, kFinestSide, kLeastCorner, keepsTheClearance(*scan),
                                 fillsOnTheFit(*scan), tellOff ? &result.fillsOff : nullptr)
              : FineFacets{};
      // A solid that was judged is judged again where local changes changed it.
      std::optional<Mesh::SolidFaults> after;
      if (round == 0 && !tellOff && judged && fine.replaced == 0 && !fine.remap.empty()) {
        after = Mesh::findSolidFaultsAfter(guide, *judged, fine.changed, fine.remap);
      }
      // Where rounding folded facets finer than the grid, those that cross go by the same changes.
      result.faults = removeFoldedFacets(guide, kFinestSide, kLeastCorner, keepsTheClearance(*scan),
                                         after ? &*after : nullptr);
      if (!result.faults.isClosedSolids()) {
        const CFlatMesh before(guide);
        result.faults = mendSolidFaults(guide, 4, keepsWhatTheTemplateKept(before, *scan), nullptr,
                                        fillsOnTheFit(*scan), tellOff ? &result.fillsOff : nullptr);
      }
      noteFineFacets(guide, result);
      // Mending what folds may leave fine facets, which the next round takes out.
      if (result.faults.isClosedSolids() && result.fineFacets == 0) break;
      if (round > 0 && fine.collapsed + fine.flipped + fine.stretched + fine.replaced == 0) break;
    }
  }
  // Nothing is made worse than it was given.
  if (!result.faults.isClosedSolids()) {
    const Mesh::SolidFaults faults = Mesh::findSolidFaults(given);
    if (faults.isClosedSolids()) {
      guide = given;
      result.faults = faults;
      result.fillsOff.clear();
      noteFineFacets(guide, result);
    }
  }
  return result;
}

QString makeTemplateSolidForFile(CFlatMesh& guide, const CFlatMesh* scan, TemplateSource source,
                                 bool inPieces) {
  return makeSolidForFile(guide, scan, false, !inPieces, source);
}

QString makeReductionGuideSolidForFile(CFlatMesh& guide, const CFlatMesh* scan) {
  return makeSolidForFile(guide, scan, true, false, TemplateSource::Computed);
}
