#include "guide/compute/guide_frame.h"

#include <QCoreApplication>

#include <algorithm>

#include "guide/compute/guide_checks.h"
#include "guide/compute/moved_design.h"
#include "guide/compute/scan_checks.h"
#include "guide/compute/template_file.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/repair/fine_facets.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/mesh/tools/vertices_apart.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

bool isIdentity(const C3DTransformation& motion) {
  const Matrix3 none;
  return motion.rotation.rows == none.rows && motion.transformVertex(Point3d()) == Point3d();
}

// The box about the corners of `box` moved.
Box3f movedBox(const Box3f& box, const C3DTransformation& motion) {
  if (box.isEmpty()) return box;
  Box3f moved;
  for (int corner = 0; corner < 8; ++corner) {
    const Point3f at(corner & 1 ? box.max[0] : box.min[0], corner & 2 ? box.max[1] : box.min[1],
                     corner & 4 ? box.max[2] : box.min[2]);
    moved.include(motion.transformVertex(at));
  }
  return moved;
}

/// Hands on what the computation in the frame reports, its meshes moved back into the case.
class ObserverInTheCase : public GuideObserver {
 public:
  ObserverInTheCase(GuideObserver& observer, const C3DTransformation& back)
      : m_observer(observer), m_back(back) {}

  void setProgressRange(int maximum) override { m_observer.setProgressRange(maximum); }
  void setProgressValue(int value) override { m_observer.setProgressValue(value); }
  void preview(const CFlatMesh& mesh) override { m_observer.preview(movedBack(mesh)); }
  void mucosaSolid(const CFlatMesh& mesh) override { m_observer.mucosaSolid(movedBack(mesh)); }
  bool isCancelled() const override { return m_observer.isCancelled(); }

 private:
  CFlatMesh movedBack(const CFlatMesh& mesh) const {
    CFlatMesh moved(mesh);
    transformMesh(moved, m_back);
    return moved;
  }

  GuideObserver& m_observer;
  const C3DTransformation& m_back;
};

// The boxes of the elements where the template lies in the case.
PlaceNaming namingInTheCase(const PlaceNaming* inFrame, const C3DTransformation& back) {
  if (!inFrame) return {};
  PlaceNaming naming = *inFrame;
  for (GuidePiece& piece : naming.pieces) {
    piece.box = movedBox(piece.box, back);
    for (Point3d& end : piece.ends) end = back.transformVertex(end);
  }
  naming.up = back.rotateVector(naming.up);
  return naming;
}

// Fine facets go where the floats are fine, by sound changes of a part that was judged, those
// finer than `coarser` times the usual measure, unless `noneFine` tells that it holds none; what
// rounding into the case still makes fine or folds is mended there, and judged. Empty, or why the
// part is no sound solid in the case's coordinates or keeps fine facets there.
QString settleInTheCase(CFlatMesh& part, const CFlatMesh& scanInFrame,
                        const C3DTransformation& back, const CFlatMesh& scan, bool onePart,
                        const QString& what, const PlaceNaming& naming, double coarser,
                        bool noneFine) {
  if (isIdentity(back)) {
    // The computation judged the part as it is: with no vertex to weld and no fine facet to take
    // out, judging it again would tell the same.
    const int vertices = part.getNumberOfVertices();
    part.mergeIdenticalVertices();
    if (part.getNumberOfVertices() == vertices &&
        (noneFine || countFineFacets(part, kFinestSide, kLeastCorner) == 0)) {
      return {};
    }
  } else {
    // The computation took out what it could while it checked the part.
    if (!noneFine && countFineFacets(part, coarser * kFinestSide, coarser * kLeastCorner) > 0)
      takeOutFineFacets(part, scanInFrame, coarser);
    transformMeshKeepingVerticesApart(part, back);
  }
  // At the origin no pair of the part's facets crosses: the computation judged it a solid.
  const Mesh::SolidFaults judged;
  const TemplateFacets settled =
      settleTemplateFacets(part, &scan, isIdentity(back) ? &judged : nullptr);
  // A facet that rounding would fold where a printer's software reads the file is no less the
  // program's fault than facets that cross: the same design gives it again, a small change of the
  // design near it may not.
  if (settled.isSound(onePart)) {
    const QString refusal = fineFacetsRefusal(settled.fineAt, scan, naming, what);
    return refusal.isEmpty() ? fillsStandOffRefusal(settled.fillsOff, scan, naming, what) : refusal;
  }
  const QString faults = describeSolidFaults(settled.faults);
  const std::optional<Point3d> at = placeOfFaults(part, settled.faults);
  if (!at) {
    return tr("The template could not be built: in the coordinates of the model scan %1 is no "
              "sound solid: %2. %3")
        .arg(what, faults, programFaultAdvice(false));
  }
  return tr("The template could not be built: in the coordinates of the model scan %1 is no sound "
            "solid: %2, %3. %4")
      .arg(what, faults, placeName(*at, scan, naming), programFaultAdvice());
}

// Where the case's floats are coarser than at 200 mm, as far from the origin, so are the facets
// that rounding into them folds into crossings. Those go before the move only where the part
// could not be settled without: taking them out everywhere moves the surface by micrometres and
// the template would differ from the same design's nearer the origin. `noneFine` where the part is
// known to hold no fine facet by the usual measure.
QString takeBack(CFlatMesh& part, const CFlatMesh& scanInFrame, const C3DTransformation& back,
                 const CFlatMesh& scan, bool onePart, const QString& what,
                 const PlaceNaming& naming, bool noneFine = false) {
  double coarser = 1;
  if (!isIdentity(back)) coarser = gridCoarseness(movedBox(part.getBoundingBox(), back));
  const CFlatMesh inFrame(part);
  const QString failure =
      settleInTheCase(part, scanInFrame, back, scan, onePart, what, naming, 1, noneFine);
  if (failure.isEmpty() || isIdentity(back)) return failure;
  // Turned, the floats are no coarser than at 200 mm, yet rounding folded facets fine at twice
  // the usual measure into crossings that no change mended: the joined crowns' design 5 was
  // refused there alone.
  CFlatMesh again(inFrame);
  if (settleInTheCase(again, scanInFrame, back, scan, onePart, what, naming, std::max(coarser, 2.0),
                      false)
          .isEmpty()) {
    part = std::move(again);
    return {};
  }
  return failure;
}

// The template's taking back, where the computation hands it over.
class TakingBack : public TemplateTakeBack {
 public:
  TakingBack(const CFlatMesh* scanInFrame, const C3DTransformation& back, const CFlatMesh* scan)
      : m_scanInFrame(scanInFrame), m_back(back), m_scan(scan) {}

  // Without a scan there is nothing to settle the template against.
  void now(CFlatMesh& guide, const PlaceNaming& naming, bool noneFine) override {
    if (!m_scan) return;
    m_failure = takeBack(guide, *m_scanInFrame, m_back, *m_scan, true, tr("the template"),
                         namingInTheCase(&naming, m_back), noneFine);
    m_done = true;
  }

  bool done() const { return m_done; }
  /// Why the template is no sound solid in the case, or empty.
  const QString& failure() const { return m_failure; }

 private:
  const CFlatMesh* m_scanInFrame;
  const C3DTransformation& m_back;
  const CFlatMesh* m_scan;
  bool m_done = false;
  QString m_failure;
};

}  // namespace

GuideResult computeInFrameNearOrigin(const GuideSnapshot& snapshot, GuideObserver& observer,
                                     const GuideComputation& compute) {
  const C3DTransformation toFrame = frameOfDesign(snapshot);
  const C3DTransformation back = toFrame.inverse();
  GuideResult result;
  // The design as the computation sees it; the taking back reads its scan.
  GuideSnapshot inFrame = isIdentity(toFrame) ? GuideSnapshot{} : movedDesign(snapshot, toFrame);
  const CFlatMesh* scanInFrame = isIdentity(toFrame) ? snapshot.scan.get() : inFrame.scan.get();
  TakingBack taking(scanInFrame, back, snapshot.scan.get());
  if (isIdentity(toFrame)) {
    result = compute(snapshot, observer, taking);
  } else {
    ObserverInTheCase inTheCase(observer, back);
    result = compute(inFrame, inTheCase, taking);
  }
  if (!result.ok() || !snapshot.scan) return result;
  const auto cancelled = [&] {
    return GuideResult{GuideStatus::cancelled,
                       nullptr,
                       nullptr,
                       tr("The template computation was cancelled."),
                       {},
                       {},
                       {}};
  };
  if (observer.isCancelled()) return cancelled();
  const PlaceNaming naming = namingInTheCase(result.naming.get(), back);
  QString failure;
  if (taking.done()) {
    failure = taking.failure();
  } else {
    failure = takeBack(*result.templateMesh, *scanInFrame, back, *snapshot.scan,
                       !result.reductionGuide, tr("the template"), naming);
  }
  if (failure.isEmpty() && result.reductionGuide) {
    failure = takeBack(*result.reductionGuide, *scanInFrame, back, *snapshot.scan, false,
                       tr("the reduction guide"), naming);
  }
  if (observer.isCancelled()) return cancelled();
  if (failure.isEmpty()) return result;
  return {GuideStatus::failed, nullptr, nullptr, failure, {}, {}, {}};
}
