#include "guide/compute/guide_run.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <span>

#include "guide/compute/clearance_cut.h"
#include "guide/compute/facet_clearance.h"
#include "guide/compute/template_file.h"
#include "kernel/mesh/geometry/solid_faults.h"

namespace guide_run {

namespace {

// How often a template is cut back to its clearance after its faults were mended.
constexpr int kMendRounds = 3;
// The first mending, the cuts of the folds before any patch, and the two kinds of rounds after.
static_assert(kMendingSteps == 1 + 3 * kMendRounds);
// A mended patch may come this much nearer to the scan than the clearance, as the judge allows.
constexpr double kMendSlack = 0.0005;
constexpr double kRimZone = 0.5;
// A fold that lies this near the scan is in the clearance's shell and can be cut out; the cut
// surface lies this far beyond the fold's deepest facet.
constexpr double kDeepestFold = 0.3;
constexpr double kBeyondFold = 0.01;
// The clearance of a mended place is checked this far around it.
constexpr float kAroundMended = 0.3f;
// The mending stops once a part has grown beyond this many times its size and this many polygons:
// by then each round takes seconds and seldom mends more than it folds.
constexpr int kMostGrowth = 3;
constexpr int kLargePart = 150'000;

// What keeps the part from being one solid, counted by the polygons and edges at fault; with
// `onePart`, of what hangs loose only the faults of its edges, for the loose parts are dropped.
int faultsLeft(const CFlatMesh& part, const Mesh::SolidFaults& faults, bool onePart) {
  const int edges =
      faults.openEdges + faults.overfullEdges + faults.misorientedEdges + faults.pinchedVertices;
  if (!onePart || faults.parts < 2) return edges + static_cast<int>(faults.faultyPolygons.size());
  const std::vector<std::vector<int>> parts = Mesh::partsBySharedSides(part);
  const auto largest = std::ranges::max_element(parts, {}, &std::vector<int>::size);
  std::vector<char> kept(part.getNumberOfPolygons(), 0);
  for (const int polygon : *largest) kept[polygon] = 1;
  return edges + static_cast<int>(std::ranges::count_if(
                     faults.faultyPolygons, [&](int polygon) { return kept[polygon] != 0; }));
}

bool isManifold(const Mesh::SolidFaults& faults) {
  return faults.openEdges == 0 && faults.overfullEdges == 0 && faults.misorientedEdges == 0 &&
         faults.pinchedVertices == 0;
}

}  // namespace

MendCheck Run::keepsClearance(std::optional<double> clearance) const {
  return [this, clearance](const CFlatMesh& mesh, std::span<const int> changed) {
    if (changed.empty()) return true;
    CFlatMesh patch;
    mesh.copyPolygonsTo(changed, patch);
    double least = clearance.value_or(kScanClearance);
    if (!clearance) {
      for (const GuidePiece& piece : m_pieces) {
        Box3f around = piece.box;
        around.widen(0.5f);
        if (around.intersects(patch.getBoundingBox())) least = std::min(least, piece.clearance);
      }
    }
    return facetsNearerThan(patch, *m_snapshot.scan, least - kMendSlack, kRimZone).empty();
  };
}

// The exact cuts are rounded into floats, which folds facets finer than the floats' grid where two
// surfaces pass each other at a grazing angle, as a cut to the clearance passes a fitting side that
// lay at it; which of them fold depends on where the template lies. Changes of those facets, none
// with a side of 10 µm, take such a fold out and move the surface by no more than their sides; a
// patch round it moved the fitting side of the upper cast's design 13 by 30 µm, in one placement
// and not in the other.
//
// Those changes keep a surface manifold and wait while it is not anywhere. Where the part held a
// pinched vertex in one placement and not in another, its folds were cut 10 µm deeper there alone:
// the joined crowns' design 3 stood 69 µm apart as given and at the origin, with 179,662 against
// 95,196 facets. Rounding of the cuts welds two sheets at a vertex in one placement and leaves
// them a hair apart in another: where a pinch is all that keeps the part from being manifold, it
// is parted first, as the patches part it, and the folds go by their changes as where rounding
// left none. Left to the patches, the folds beside such a vertex stood 24 µm off at the oral wire
// in the joined crowns' design 1 moved to the origin by a move rounded to the micrometre, and 7 µm
// far away, where the first move left none. Once the patches have mended what was not manifold,
// the folds go as they would have gone without it.
Mesh::SolidFaults Run::mendFaults(CFlatMesh& part, const MendCheck& keeps,
                                  std::vector<Box3f>* mended,
                                  std::vector<FillOff>* fillsOff) const {
  const auto foldsOut = [&] {
    return removeFoldedFacets(part, kFinestSide, kLeastCorner, keepsTheClearance(*m_snapshot.scan));
  };
  Mesh::SolidFaults faults = foldsOut();
  if (faults.isClosedSolids()) return faults;
  if (faults.pinchedVertices > 0 && faults.openEdges == 0 && faults.overfullEdges == 0 &&
      faults.misorientedEdges == 0) {
    faults = partPinchedSheets(part, faults, keeps, mended);
    if (isManifold(faults)) faults = foldsOut();
    if (faults.isClosedSolids()) return faults;
  }
  const bool waited = !isManifold(faults) && faults.intersectingPairs > 0;
  // A mend that a cancel ended leaves faults that are no refusal: the cancel ends the run.
  const MendStop cancelled = [this] { return m_observer.isCancelled(); };
  faults = mendSolidFaults(part, kMendRings, keeps, mended, fitsTheScan(), fillsOff, cancelled);
  stopTest();
  if (!waited || faults.intersectingPairs == 0 || !isManifold(faults)) return faults;
  faults = foldsOut();
  if (faults.isClosedSolids()) return faults;
  faults = mendSolidFaults(part, kMendRings, keeps, mended, fitsTheScan(), fillsOff, cancelled);
  stopTest();
  return faults;
}

FillBound Run::fitsTheScan() const { return fillsOnTheFit(*m_snapshot.scan); }

double Run::leastClearanceIn(const std::vector<Box3f>& boxes) const {
  double least = kScanClearance;
  for (const GuidePiece& piece : m_pieces) {
    Box3f around = piece.box;
    around.widen(0.5f);
    if (std::ranges::any_of(boxes, [&](const Box3f& box) { return around.intersects(box); })) {
      least = std::min(least, piece.clearance);
    }
  }
  return least;
}

namespace {

// The polygons of the part whose middles lie in the boxes or just about them.
std::vector<int> polygonsAbout(const CFlatMesh& part, std::span<const Box3f> boxes) {
  std::vector<int> inside;
  for (int polygon = 0; polygon < part.getNumberOfPolygons(); ++polygon) {
    const Point3f centre = part.getPolygonCentroid(polygon);
    if (std::ranges::any_of(boxes, [&](Box3f box) {
          box.widen(kAroundMended);
          return box.contains(centre);
        })) {
      inside.push_back(polygon);
    }
  }
  return inside;
}

}  // namespace

// Judged at once; a place is looked for only where that fails. The elements about one box alone
// keep no less than those about all of them, so one of the boxes fails alone too.
std::optional<Point3d> Run::placeTooNearIn(const CFlatMesh& part,
                                           const std::vector<Box3f>& boxes) const {
  if (keepsClearance()(part, polygonsAbout(part, boxes))) return std::nullopt;
  for (const Box3f& box : boxes) {
    if (!keepsClearance()(part, polygonsAbout(part, std::span(&box, 1))))
      return Point3d(box.centre());
  }
  return Point3d(boxes.front().centre());
}

void Run::cutFoldsAway(std::unique_ptr<CFlatMesh>& part, const Mesh::SolidFaults& faults,
                       std::vector<Box3f>& places) {
  std::vector<int> polygons = faults.faultyPolygons;
  if (!faults.pinches.empty()) {
    part->buildDerivedData();
    for (int vertex = 0; vertex < part->getNumberOfVertices(); ++vertex) {
      const Point3d at(part->getVertex(vertex));
      if (std::ranges::find(faults.pinches, at) == faults.pinches.end()) continue;
      for (const int polygon : part->getVertexNeighbours(vertex)) polygons.push_back(polygon);
    }
  }
  if (polygons.empty()) return;
  CFlatMesh faulty;
  part->copyPolygonsTo(polygons, faulty);
  const std::vector<FacetApproach> near =
      facetsNearerThan(faulty, *m_surface, kDeepestFold, kRimZone);
  if (near.size() < static_cast<std::size_t>(faulty.getNumberOfPolygons())) return;
  std::vector<FoldPlace> folds;
  for (const FacetApproach& facet : near) {
    FoldPlace fold{{}, facet.place.distance};
    for (const int corner : faulty.getPolygonVertices(facet.polygon)) {
      fold.box.include(faulty.getVertex(corner));
    }
    folds.push_back(fold);
  }
  std::vector<Box3f> boxes;
  for (const FoldPlace& fold : folds) boxes.push_back(fold.box);
  // A cut deeper than the clearance moves the fitting side out, as a patch off it would.
  std::vector<FoldCutOff> movedOff;
  const std::vector<Box3f> cut = cutFoldsBack(part, *m_surface, std::move(folds), kBeyondFold,
                                              &movedOff, leastClearanceIn(boxes), kMostOffTheFit);
  places.insert(places.end(), cut.begin(), cut.end());
  for (const FoldCutOff& moved : movedOff) m_fillsOff.push_back({moved.at, moved.off});
}

// Each kind of round is tried while it changes the part and the part has not grown too large:
// mending what a cut folded can fold more, and each round takes longer than the last. A round may
// leave more faults on the way to none; the part of the fewest is kept to be told of if none is
// reached.
Run::MendedPart Run::mendInRounds(std::unique_ptr<CFlatMesh>& part, Mesh::SolidFaults& faults,
                                  std::vector<Box3f>& uncheckedPlaces, bool onePart) {
  std::vector<Box3f> mended;
  const auto mend = [&](bool checked) {
    return mendFaults(*part, checked ? keepsClearance() : MendCheck(), &mended, &m_fillsOff);
  };
  const int start = part->getNumberOfPolygons();
  MendedPart best{std::make_unique<CFlatMesh>(*part), faults, faultsLeft(*part, faults, onePart),
                  uncheckedPlaces.size(), m_fillsOff.size()};
  const auto rounds = [&](const auto& round) {
    for (int k = 0; k < kMendRounds && !faults.isClosedSolids() && m_surface; ++k) {
      const int size = part->getNumberOfPolygons();
      if (size > kMostGrowth * start && size > kLargePart) return;
      const int leftBefore = faultsLeft(*part, faults, onePart);
      const bool changed = round();
      mendingStep();
      if (!changed) return;
      const int left = faultsLeft(*part, faults, onePart);
      if (left < best.left) {
        best = {std::make_unique<CFlatMesh>(*part), faults, left, uncheckedPlaces.size(),
                m_fillsOff.size()};
      }
      if (left == leftBefore && part->getNumberOfPolygons() == size) return;
    }
  };
  const auto takeBest = [&] {
    if (best.left >= faultsLeft(*part, faults, onePart)) return;
    part = std::move(best.part);
    faults = best.faults;
    uncheckedPlaces.resize(best.places);
    // The fillings of the rounds after it are no longer in the part: told of, they would refuse
    // a template that keeps to its fitting side.
    m_fillsOff.resize(best.fills);
    best.part = std::make_unique<CFlatMesh>(*part);
  };
  // Where no patch keeps the clearance, one is taken that does not, and cut back to it.
  rounds([&] {
    mended.clear();
    faults = mend(false);
    if (mended.empty()) return false;
    uncheckedPlaces.insert(uncheckedPlaces.end(), mended.begin(), mended.end());
    const ClearanceCut cut =
        cutBackToClearance(part, *m_surface, leastClearanceIn(mended), &mended);
    if (!cut.failure.empty()) return false;
    mended.clear();
    faults = mend(true);
    return true;
  });
  // The cuts of the folds start from the best that the patches gave.
  if (!faults.isClosedSolids()) takeBest();
  rounds([&] {
    cutFoldsAway(part, faults, uncheckedPlaces);
    faults = mend(true);
    return true;
  });
  return best;
}

void Run::cutFoldsFirst(std::unique_ptr<CFlatMesh>& part, Mesh::SolidFaults& faults,
                        std::vector<Box3f>& places) {
  if (faults.isClosedSolids() || !m_surface) return;
  const CFlatMesh before(*part);
  const Mesh::SolidFaults faultsBefore = faults;
  const std::size_t placesBefore = places.size(), fillsBefore = m_fillsOff.size();
  for (int k = 0; k < kMendRounds && !faults.isClosedSolids(); ++k) {
    const int size = part->getNumberOfPolygons();
    const std::size_t cut = places.size();
    cutFoldsAway(part, faults, places);
    const bool changed = places.size() != cut || part->getNumberOfPolygons() != size;
    if (changed) faults = mendFaults(*part, keepsClearance());
    mendingStep();
    if (!changed) break;
  }
  // A cut that parts a piece from the template is left to the patches.
  if (faults.parts > faultsBefore.parts) {
    *part = before;
    faults = faultsBefore;
    places.resize(placesBefore);
    m_fillsOff.resize(fillsBefore);
  }
}

void Run::makeSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart) {
  m_mendingEnd = m_progress + kMendingSteps;
  mendIntoSolid(part, what, onePart);
}

// A mended patch spans its hole from the rim and may dip nearer to the scan than the clearance:
// there it is cut back, and what that cut leaves is mended again. Patches that keep to the
// surface they replace come first, then the cuts of the folds, which lie on the clearance's
// surface; only what neither mends is closed by patches that may stand off the fitting side.
void Run::mendIntoSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart) {
  m_fillsOff.clear();
  std::vector<FillOff>* fillsOff = nullptr;
  Mesh::SolidFaults faults = mendFaults(*part, keepsClearance(), nullptr, fillsOff);
  // What the split, the mending or a cut left hanging on the part by a vertex, or loose.
  const auto dropLoose = [&] {
    if (faults.parts < 2 || !onePart) return;
    keepJoinedPart(part);
    faults = mendFaults(*part, keepsClearance(), nullptr, fillsOff);
  };
  dropLoose();
  mendingStep();
  std::vector<Box3f> uncheckedPlaces;
  cutFoldsFirst(part, faults, uncheckedPlaces);
  fillsOff = &m_fillsOff;
  MendedPart best = mendInRounds(part, faults, uncheckedPlaces, onePart);
  dropLoose();
  stopTest();
  if (!uncheckedPlaces.empty() && faults.isClosedSolids()) {
    if (const auto at = placeTooNearIn(*part, uncheckedPlaces)) {
      fail(tr("The template could not be built: %1 could not be mended where it folds %2, without "
              "coming nearer to the model scan than its clearance. %3")
               .arg(what, placeName(*at, *m_snapshot.scan, PlaceNaming{m_pieces, labelUp()}),
                    programFaultAdvice()));
    }
  }
  if (onePart ? faults.isClosedSolid() : faults.isClosedSolids()) {
    const QString off =
        fillsStandOffRefusal(m_fillsOff, *m_snapshot.scan, PlaceNaming{m_pieces, labelUp()}, what);
    if (!off.isEmpty()) fail(off);
    skipTo(m_mendingEnd);
    return;
  }
  // The refusal tells of the part of the fewest faults.
  if (best.left < faultsLeft(*part, faults, onePart)) {
    part = std::move(best.part);
    faults = best.faults;
  }
  const PlaceNaming naming{m_pieces, labelUp()};
  fail(tr("The template could not be built: %1 is not one closed solid and cannot be printed: %2")
           .arg(what, unprintableReason(*part, faults, m_surface.get(), naming)));
}

void Run::check(const CFlatMesh& guide, const CFlatMesh* reductionGuide) {
  const CFlatMesh& scan = *m_snapshot.scan;
  const PlaceNaming naming{m_pieces, labelUp()};
  // A template that does not keep its clearance does not seat as designed: it is not handed on.
  // The template is cut back to its clearance wherever the scan was taken away from it: where it
  // still comes too near, the program failed, unless it is at a fragment that was left out or at
  // a fin of the scan, which the cut may not reach round.
  const TooNear tooNear = placesTooNear(guide, scan, m_slits, naming, m_untrimmed, m_ignored);
  if (!tooNear.isEmpty()) {
    const QString cut = m_cutFailure.isEmpty()
                            ? QString()
                            : tr(" It could not be cut back there: %1.").arg(m_cutFailure);
    QStringList advice;
    if (tooNear.atIgnoredFragments) {
      advice.push_back(
          tr("Take the loose fragments out of the model scan, or move the elements "
             "there away from them."));
    }
    if (tooNear.atFins) {
      advice.push_back(
          tr("Take the fins out of the model scan, or move the elements there away from them."));
    }
    if (tooNear.elsewhere) advice.push_back(programFaultAdvice());
    fail(tr("The template could not be built: it comes nearer to the model scan than its "
            "clearance of %1 mm: %2.%3 %4")
             .arg(kScanClearance)
             .arg(tooNear.places, cut, advice.join(' ')));
  }
  if (reductionGuide) {
    warnWhereTooNear(*reductionGuide, scan, m_slits, naming, tr("The reduction guide"), m_warnings);
  }
  warnWhereSlitsAreBridged(guide, scan, m_slits, naming, m_warnings);
  warnWhereOverGaps(guide, scan, m_gaps, tr("The template"), m_warnings);
  if (reductionGuide) {
    warnWhereOverGaps(*reductionGuide, scan, m_gaps, tr("The reduction guide"), m_warnings);
  }
  warnWhereOpen(guide, tr("The template"), m_warnings);
  if (reductionGuide) warnWhereOpen(*reductionGuide, tr("The reduction guide"), m_warnings);
}

}  // namespace guide_run
