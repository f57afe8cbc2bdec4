#include "guide/compute/guide_run.h"

#include "guide/compute/clearance_cut.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/clean_mesh.h"

namespace guide_run {

void Run::startOffset() {
  if (!m_cleanScan.valid()) return;
  std::vector<const CFlatMesh*> parts;
  for (const Body& body : m_bodies) parts.push_back(body.mesh.get());
  m_offset = std::async(std::launch::async, [this, parts = std::move(parts)] {
    EarlyOffset early;
    // Where the offset can meet the parts is laid out while the scan is still being cleaned.
    const OffsetReach reach(parts);
    CFlatMesh all;
    for (const CFlatMesh* part : parts) all.appendMesh(*part);
    PreparedScan cleaned = m_cleanScan.get();
    // The test of the border reads the cleaned scan, which the offset keeps as its surface: it
    // runs beside the offset, and the operand, which it is seldom thrown away for, after both.
    early.prepared =
        offsetCleanedScan(std::move(cleaned), reach, kScanClearance, [&](const CFlatMesh& surface) {
          early.partsReachOver = reachesOverTheBorder(surface, all, m_snapshot.workingDirection);
        });
    // Welded and measured here, while the elements are united, rather than beside the body.
    if (!m_snapshot.reductionSurface && !early.partsReachOver)
      early.operand.emplace(*early.prepared.mesh);
    return early;
  });
}

PreparedScan Run::scanToTakeAway(const CFlatMesh& body, EarlyOffset& offset) {
  PreparedScan prepared = std::move(offset.prepared);
  if (offset.partsReachOver &&
      reachesOverTheBorder(*prepared.surface, body, m_snapshot.workingDirection)) {
    // The curtain changes the scan, which moves out again from there.
    prepared.mesh = std::move(prepared.surface);
    prepared = finishScanForDifference(std::move(prepared), body, m_snapshot.workingDirection,
                                       kScanClearance);
    offset.operand.reset();
  }
  for (const QString& note : prepared.notes) m_warnings.push_back(note);
  m_gaps = std::move(prepared.gaps);
  m_slits = std::move(prepared.slits);
  m_ignored = std::move(prepared.ignored);
  return prepared;
}

std::unique_ptr<CFlatMesh> Run::subtractScan(const CFlatMesh& body,
                                             std::optional<BooleanOperand> readyBody,
                                             EarlyOffset offset) {
  print(" *** starting final Diff-Operation *** \n");
  if (!m_snapshot.scan || m_snapshot.scan->getNumberOfPolygons() == 0) {
    throw Stop{GuideStatus::noScan,
               tr("The template could not be built: the jaw has no model scan.")};
  }
  PreparedScan prepared = scanToTakeAway(body, offset);
  print(" *** computePolygonEdges pDiff *** \n");
  stopTest();
  print(" *** computePolygonEdges pBody *** \n");
  print(" *** logging pBody *** \n");
  dump(&body, "Body-Diff-A.pol");
  dump(prepared.mesh.get(), "Body-Diff-B.pol");

  std::unique_ptr<CFlatMesh> guide;
  std::string failure;
  bool closed = false;
  if (m_snapshot.reductionSurface) {
    // Parts of 50 polygons or fewer are ignored, as the split keeps only what it cuts.
    auto parts = prepared.mesh->splitIntoComponents();
    if (parts.empty()) parts.push_back(std::move(prepared.mesh));
    for (const auto& part : parts) {
      if (part->getNumberOfPolygons() <= 50) continue;
      guide = meshBoolean(guide ? guide.get() : &body, part.get(), kDifference, nullptr, 1.75,
                          kKeepStrays, &failure);
      if (!guide) break;
    }
  } else {
    if (!readyBody) readyBody.emplace(body);
    guide = offset.operand ? meshBoolean(*readyBody, *offset.operand, kDifference, nullptr,
                                         kKeepStrays, &failure, &closed)
                           : meshBoolean(*readyBody, BooleanOperand(*prepared.mesh), kDifference,
                                         nullptr, kKeepStrays, &failure);
    readyBody.reset();
  }
  if (!guide || guide->getNumberOfPolygons() == 0) {
    fail(tr("The template could not be built: the model scan could not be taken away from it: %1")
             .arg(QString::fromStdString(guide ? "nothing was left" : failure)));
  }
  dumpLogged(guide.get(), "Diff-Result-Raw.pol");
  print(" *** start repair pBody *** \n");
  // A closed difference has no boundary for the cleaning to mend.
  if (!closed) cleanMesh(guide.get());
  // What still comes too near is cut back; where that fails and the template stays too near,
  // the checks refuse it and name the places.
  m_cutFailure =
      QString::fromStdString(cutBackToClearance(guide, *prepared.surface, kScanClearance).failure);
  dumpLogged(guide.get(), "Diff-Result.pol");
  m_surface = std::move(prepared.surface);
  preview(guide.get());
  stopTest();
  step();
  return guide;
}

}  // namespace guide_run
