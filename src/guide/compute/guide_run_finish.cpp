#include "guide/compute/guide_run.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

#include "guide/compute/facet_distances.h"
#include "guide/compute/guide_label.h"
#include "guide/compute/sleeve_depth.h"
#include "guide/compute/template_file.h"
#include "guide/label/imprinted_label.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/intersection.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/sampling.h"

namespace guide_run {

void Run::addMucosaSupports(std::unique_ptr<CFlatMesh>& guide) {
  const int end =
      m_progress + static_cast<int>(std::ranges::count(m_snapshot.elements, MucosaSupport,
                                                       &GuideElementSnapshot::kind));
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind != MucosaSupport || buildMucosaBoundaryCurve(element)) continue;
    m_warnings.push_back(tr("%1 has too few points for its boundary and is not part of the "
                            "template.")
                             .arg(elementNameAtStart(element)));
  }
  if (m_mucosa.count() == 0) return skipTo(end);
  auto results = m_mucosa.collect(m_observer);
  stopTest();
  if (!results) fail(tr("The template could not be built: the mucosal supports did not finish."));
  std::vector<Body> bodies;
  bodies.push_back({std::move(guide), tr("the template")});
  for (MucosaSupportResult& result : *results) {
    step();
    const QString name = QString::fromStdString(result.element);
    if (!result.solid) {
      logfile::diagnostics() << result.element << ": " << result.reason << '\n';
      m_warnings.push_back(
          tr("%1: %2 (%3)").arg(name, result.message, QString::fromStdString(result.reason)));
      continue;
    }
    if (!result.warning.isEmpty()) m_warnings.push_back(tr("%1: %2").arg(name, result.warning));
    // The plate's own faults are mended before it joins, where its clearance is known.
    std::vector<FillOff> off;
    mendMucosaPlate(*result.solid, kMendRings, keepsClearance(kMucosaClearance), *m_snapshot.scan,
                    off, [this] { return m_observer.isCancelled(); });
    stopTest();
    if (const QString refusal =
            fillsStandOffRefusal(off, *m_snapshot.scan, PlaceNaming{m_pieces, labelUp()}, name);
        !refusal.isEmpty()) {
      fail(refusal);
    }
    bodies.push_back({std::move(result.solid), name});
    remember(bodies.back(), kMucosaClearance);
  }
  guide = unite(bodies, tr("The template could not be built: %1 could not be united with the "
                           "template: %2"));
  preview(guide.get());
  skipTo(end);
  stopTest();
}

// The arch that carries the label: the longest of the design's.
const iTorv::NurbsSurf* Run::longestArch(double* length) const {
  const iTorv::NurbsSurf* longest = nullptr;
  double best = 0;
  for (const auto& arch : m_arches) {
    const double along = iTorv::getLengthU(*arch);
    if (along > best) {
      best = along;
      longest = arch.get();
    }
  }
  *length = best;
  return longest;
}

// Every solid and bore as they go into the booleans, with the label when the arch can carry it
// and the model scan, in one file; it changes nothing of the template.
void Run::logAllSolids() {
  if (!logfile::isLogging()) return;
  print(" *** starting LOG-Operations *** \n");
  auto all = std::make_unique<CFlatMesh>();
  for (const std::vector<Body>* list : {&m_bodies, &m_after, &m_bores}) {
    for (const Body& body : *list) {
      if (m_observer.isCancelled()) break;
      all->appendMesh(*body.mesh);
    }
  }
  all->mergeDuplicateVertices(1e-8);
  double length = 0;
  const iTorv::NurbsSurf* arch = longestArch(&length);
  if (arch && length >= 30) {
    print("applying text to pAll \n");
    const auto text =
        composeGuideLabel(m_snapshot.label, m_snapshot.caseId, m_snapshot.printerOffset, length);
    dumpLogged(all.get(), "Text-A0.pol");
    LabelEngraving engraving = imprintLabel(*all, text->toStdU16String(), *arch, 2, kLabelDepth,
                                            m_snapshot.lowerJaw, labelUp());
    if (engraving.mesh) {
      cleanMesh(engraving.mesh.get());
      all = std::move(engraving.mesh);
    }
  }
  if (m_snapshot.scan) all->appendMesh(*m_snapshot.scan);
  dumpLogged(all.get(), "boolean.pol");
}

void Run::engraveLabel(std::unique_ptr<CFlatMesh>& guide) {
  double best = 0;
  const iTorv::NurbsSurf* longest = longestArch(&best);
  const auto text = composeGuideLabel(m_snapshot.label, m_snapshot.caseId, m_snapshot.printerOffset,
                                      longest ? best : 0);
  if (!text) {
    if (!m_snapshot.label.isEmpty() || !m_snapshot.caseId.isEmpty()) {
      m_warnings.push_back(
          tr("The label is not engraved: the design has no arch of 8 mm or more "
             "to carry it."));
    }
    step();
    return;
  }
  if (!text->startsWith(m_snapshot.label)) {
    m_warnings.push_back(
        tr("The label is cut to \"%1\" to fit the longest arch, of %2 mm: to engrave \"%3\" "
           "whole, give the design an arch of %4 mm or more, or a shorter label.")
            .arg(*text)
            .arg(best, 0, 'f', 1)
            .arg(m_snapshot.label)
            .arg(archLengthForWholeLabel(m_snapshot.label, m_snapshot.caseId)));
  }
  dumpLogged(guide.get(), "Text-A.pol");
  LabelEngraving engraving = imprintLabel(*guide, text->toStdU16String(), *longest, 2, kLabelDepth,
                                          m_snapshot.lowerJaw, labelUp());
  if (engraving.mesh) {
    cleanMesh(engraving.mesh.get());
    guide = std::move(engraving.mesh);
    preview(guide.get());
  } else {
    m_warnings.push_back(tr("The label \"%1\" is not engraved: %2")
                             .arg(*text, QString::fromStdString(engraving.failure)));
  }
  step();
  stopTest();
}

std::unique_ptr<CFlatMesh> Run::cutBores(std::unique_ptr<CFlatMesh> guide) {
  if (m_bores.empty()) {
    skipTo(m_progress + 2);
    return guide;
  }
  print(" *** starting bore Diff-Operations ***\n");
  BoreUnion bores = m_boreUnion.get();
  const auto united =
      unitedOrFail(std::move(bores.united), m_bores,
                   tr("The template could not be built: %1 could not be united with the other "
                      "bores: %2"));
  step();
  stopTest();
  dump(guide.get(), "Bore-A-Stent.pol");
  dump(united.get(), "Bore-B-Bores.pol");
  std::string failure;
  // Made ready where they were united.
  auto cut = meshBoolean(guide.get(), *bores.operand, kDifference, nullptr, kKeepStrays, &failure);
  if (!cut || cut->getNumberOfPolygons() == 0) {
    fail(tr("The template could not be built: the bores could not be cut: %1")
             .arg(QString::fromStdString(cut ? "nothing was left" : failure)));
  }
  cleanMesh(cut.get());
  step();
  stopTest();
  return cut;
}

namespace {

// What to change for the supports of a template that holds none: those that nothing reaches, those
// that the scan cuts off from the rest, and those that only a wire's piece cut off reaches, with
// what to change for each of those, in this order; a sentence for each kind.
QString whyNoSupportIsJoined(const QStringList& alone, const QStringList& cutOff,
                             QStringList onWires) {
  QStringList reasons;
  if (!alone.isEmpty()) {
    reasons.push_back((alone.size() == 1
                           ? tr("nothing of the design reaches %1: join it to the "
                                "wires with an arch or a clamp, or take a wire to it.")
                           : tr("nothing of the design reaches %1: join them to the "
                                "wires with arches or clamps, or take a wire to them."))
                          .arg(listedNames(alone)));
  }
  if (!cutOff.isEmpty()) {
    // After the sentence on the supports that nothing reaches, this one begins a sentence.
    QString names = listedNames(cutOff);
    if (!reasons.isEmpty()) names[0] = names[0].toUpper();
    reasons.push_back((cutOff.size() == 1
                           ? tr("%1 is cut off from the rest where the model scan is taken away: "
                                "check that the sleeve sits on the model scan and that the "
                                "elements join it above the scan.")
                           : tr("%1 are cut off from the rest where the model scan is taken "
                                "away: check that the sleeves sit on the model scan and that the "
                                "elements join them above the scan."))
                          .arg(names));
  }
  // Each of those on a wire's piece cut off is a sentence of its own, after the others.
  for (QString& onWire : onWires) {
    if (!reasons.isEmpty()) onWire[0] = onWire[0].toUpper();
    reasons.push_back(onWire);
  }
  return reasons.join(' ');
}

}  // namespace

void Run::keepJoinedPart(std::unique_ptr<CFlatMesh>& guide) {
  std::vector<SupportSolid> supports;
  std::vector<WireSolid> wires;
  for (const std::vector<Body>* list : {&m_bodies, &m_after}) {
    for (const Body& body : *list) {
      if (body.implant >= 0) {
        supports.push_back({body.implant, m_snapshot.implants[body.implant].toothNumber,
                            body.mesh.get(), implantAt(body.implant)});
      } else if (std::ranges::any_of(m_pieces, [&](const GuidePiece& piece) {
                   return piece.name == body.what && !piece.ends.empty();
                 })) {
        wires.push_back({body.what, body.mesh.get()});
      }
    }
  }
  // Which supports the elements reach is asked only of those left out, once.
  std::optional<std::set<int>> unreached;
  const auto reached = [&](int implant) {
    if (!unreached) unreached = unreachedSupports();
    return !unreached->contains(implant);
  };
  std::map<int, QString> onCutOffWires;
  m_leftOut.merge(keepLargestPart(guide, supports, *m_snapshot.scan, {m_pieces, labelUp()},
                                  m_warnings, reached, wires, &onCutOffWires));
  // A support that lies within the scan goes with it whole and leaves no part to be found; one
  // that lies within it but for a sliver leaves too little of the wall that the sleeve sits in
  // to hold it.
  for (const int index : m_supported) {
    if (m_leftOut.contains(index)) continue;
    const SupportHold hold = holdsSupport(*guide, index);
    if (hold.touched && hold.seat >= kLeastSeat) continue;
    m_leftOut.insert(index);
    m_warnings.push_back(hold.touched ? supportOnASliverWarning(implantAt(index), hold.seat)
                                      : supportWithinScanWarning(implantAt(index)));
  }
  // A sleeve that the template holds but that reaches into the gum or a tooth keeps the template
  // from seating: it is told with how far, as the template looks whole.
  constexpr double kSleeveInScan = 0.1;
  for (const int index : m_supported) {
    if (m_leftOut.contains(index) || !m_snapshot.scan) continue;
    const GuideImplantSnapshot& implant = m_snapshot.implants[index];
    if (const double depth = sleeveDepthInScan(*m_snapshot.scan, implant); depth > kSleeveInScan)
      m_warnings.push_back(sleeveInScanWarning(implantAt(index), depth));
  }
  if (m_supported.empty() ||
      !std::ranges::all_of(m_supported, [&](int index) { return m_leftOut.contains(index); })) {
    return;
  }
  if (!unreached) unreached = unreachedSupports();
  QStringList alone, cutOff, onWires;
  for (const int index : m_supported) {
    const QString name = sleeveSupportName(implantAt(index));
    if (unreached->contains(index)) {
      alone.push_back(name);
    } else if (const auto wire = onCutOffWires.find(index); wire != onCutOffWires.end()) {
      onWires.push_back(wire->second);
    } else {
      cutOff.push_back(name);
    }
  }
  fail(tr("The template could not be built: no sleeve support is joined to it, and without a "
          "sleeve it guides no drill; %1")
           .arg(whyNoSupportIsJoined(alone, cutOff, onWires)));
}

// Some of the template's surface lies on the support's own wherever the support is part of it.
Run::SupportHold Run::holdsSupport(const CFlatMesh& guide, int implant) const {
  constexpr double kOnSurface = 0.01;
  for (const std::vector<Body>* list : {&m_bodies, &m_after}) {
    for (const Body& body : *list) {
      if (body.implant != implant || !hasPolygons(body.mesh.get())) continue;
      // Only the template's vertices about the support can lie on its surface.
      Box3f about = body.mesh->getBoundingBox();
      about.widen(static_cast<float>(2 * kOnSurface));
      CFlatMesh near;
      for (const Point3f& corner : guide.vertices()) {
        if (about.contains(corner)) near.addVertex(corner);
      }
      const std::vector<double> distances = vertexDistances(near, *body.mesh, kOnSurface);
      if (std::ranges::none_of(distances, [](double d) { return d < kOnSurface; })) return {};
      return {true, seatHeld(guide, implant, *body.mesh)};
    }
  }
  return {true, 1};
}

// The template's facets on the bore's wall are where the sleeve sits: nothing but the bore makes
// them. Measured against the bore's own wall within the support's reach, which an insertion
// opening shares.
double Run::seatHeld(const CFlatMesh& guide, int implant, const CFlatMesh& support) const {
  const auto position = std::ranges::find(m_supported, implant) - m_supported.begin();
  if (position >= static_cast<std::ptrdiff_t>(m_bores.size())) return 1;
  const CFlatMesh& bore = *m_bores[position].mesh;
  const GuideXform& placement = m_snapshot.implants[implant].placement;
  const Vec3d axis = Vec3d(placement[2], placement[6], placement[10]).normalized();
  double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
  for (const Point3f& corner : support.vertices()) {
    const double along = dot(Vec3d(Point3d(corner)), axis);
    low = std::min(low, along);
    high = std::max(high, along);
  }
  // The facets of the wall about the axis within the support's reach, of those whose middles lie
  // in the box where one is given.
  const auto wall = [&](const CFlatMesh& mesh, const Box3f* within) {
    std::vector<char> onWall(mesh.getNumberOfPolygons(), 0);
    parallelFor(mesh.getNumberOfPolygons(), [&](int polygon) {
      const Point3f middle = mesh.getPolygonCentroid(polygon);
      if (within && !within->contains(middle)) return;
      const double along = dot(Vec3d(Point3d(middle)), axis);
      if (along < low || along > high) return;
      onWall[polygon] = std::abs(dot(Vec3d(mesh.getPolygonNormal(polygon)), axis)) < 0.7;
    });
    std::vector<int> facets;
    for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
      if (onWall[polygon]) facets.push_back(polygon);
    }
    return facets;
  };
  constexpr double kOnBore = 0.01;
  double whole = 0;
  for (const int polygon : wall(bore, nullptr)) whole += bore.getPolygonArea(polygon);
  if (whole <= 0) return 1;
  // A facet whose middle lies further than that from the bore's box lies further from its wall.
  Box3f nearBore = bore.getBoundingBox();
  nearBore.widen(static_cast<float>(2 * kOnBore));
  const std::vector<int> facets = wall(guide, &nearBore);
  CFlatMesh centres;
  for (const int polygon : facets) centres.addVertex(guide.getPolygonCentroid(polygon));
  const std::vector<double> distances = vertexDistances(centres, bore, kOnBore);
  double kept = 0;
  for (std::size_t k = 0; k < facets.size(); ++k) {
    if (distances[k] < kOnBore) kept += guide.getPolygonArea(facets[k]);
  }
  return kept / whole;
}

// An element's solid reaches a support where their surfaces cross or touch; the template that the
// untrimmed supports are added to holds the elements as the scan left them.
std::set<int> Run::unreachedSupports() const {
  std::vector<const Body*> supports, others;
  for (const std::vector<Body>* list : {&m_bodies, &m_after}) {
    for (const Body& body : *list) {
      if (!body.mesh) continue;
      (body.implant >= 0 ? supports : others).push_back(&body);
    }
  }
  const auto touches = [](const Body& a, const Body& b) {
    return a.mesh->getBoundingBox().intersects(b.mesh->getBoundingBox()) &&
           meshesIntersect(a.mesh.get(), b.mesh.get());
  };
  std::vector<char> reached(supports.size(), 0);
  for (bool more = true; more;) {
    more = false;
    for (std::size_t k = 0; k < supports.size(); ++k) {
      if (reached[k]) continue;
      bool joined = std::ranges::any_of(
          others, [&](const Body* other) { return touches(*supports[k], *other); });
      for (std::size_t j = 0; j < supports.size() && !joined; ++j) {
        joined = reached[j] && touches(*supports[k], *supports[j]);
      }
      if (joined) reached[k] = more = true;
    }
  }
  std::set<int> unreached;
  for (std::size_t k = 0; k < supports.size(); ++k) {
    if (!reached[k]) unreached.insert(supports[k]->implant);
  }
  return unreached;
}

}  // namespace guide_run
