#include "guide/compute/guide_computation.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <optional>

#include "guide/compute/clearance.h"
#include "guide/compute/clearance_cut.h"
#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/guide_label.h"
#include "guide/compute/scan_preparation.h"
#include "guide/label/imprinted_label.h"
#include "guide/mucosa/mucosa_support.h"
#include "guide/split/connector_cones.h"
#include "guide/split/template_split.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/sampling.h"

namespace {

QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

void print(const char* line) { logfile::diagnostics() << line; }

// How often a template is cut back to its clearance after its faults were mended.
constexpr int kMendRounds = 3;
// How many rings of polygons around a fault its mending takes out at most.
constexpr int kMendRings = 4;
// A mended patch may come this much nearer to the scan than the clearance, as the judge allows.
constexpr double kMendSlack = 0.0005;
constexpr double kRimZone = 0.5;
// A fold that lies this near the scan is in the clearance's shell and can be cut out; the cut
// surface lies this far beyond the fold's deepest facet.
constexpr double kDeepestFold = 0.3;
constexpr double kBeyondFold = 0.01;
// The clearance of a mended place is checked this far around it.
constexpr float kAroundMended = 0.3f;

/// The run ends by throwing one of these; nothing of a template that is not whole escapes.
struct Stop {
  GuideStatus status;
  QString message;
};

struct Body {
  std::unique_ptr<CFlatMesh> mesh;
  QString what;  ///< For the user: "Clamp-2", "the sleeve support of tooth 36".
};

bool hasPolygons(const CFlatMesh* mesh) { return mesh && mesh->getNumberOfPolygons() > 0; }

// Intermediate meshes for whoever looks into a computation with the kernel's log on.
void dump(const CFlatMesh* mesh, const std::string& name) {
  if (mesh && logfile::isLogging()) mesh->writePolFile(logfile::debugPath(name));
}

// The stages of the template itself, for whoever follows a computation with the kernel's log on.
void dumpLogged(const CFlatMesh* mesh, const std::string& name) {
  if (mesh && logfile::isLogging()) mesh->writePolFile(logfile::debugPath(name));
}

std::string numbered(const char* stem, int number) {
  return stem + std::to_string(number) + ".pol";
}

class Run {
 public:
  // The mucosal supports start at once and are computed while the rest is built.
  Run(const GuideSnapshot& snapshot, GuideObserver& observer)
      : m_snapshot(snapshot), m_observer(observer), m_mucosa(snapshot) {}

  GuideResult compute();

 private:
  const GuideElementSnapshot* findWire(int kind) const;
  void step() { m_observer.setProgressValue(++m_progress); }
  void stopTest() const {
    if (m_observer.isCancelled()) {
      throw Stop{GuideStatus::cancelled, tr("The template computation was cancelled.")};
    }
  }
  void preview(const CFlatMesh* mesh) const {
    if (hasPolygons(mesh)) m_observer.preview(*mesh);
  }
  [[noreturn]] static void fail(const QString& message) {
    throw Stop{GuideStatus::failed, message};
  }

  /// Builds the elements' solids and the sleeves' bodies at once, before they are added in their
  /// order.
  void buildAllElements(const GuideElementSnapshot* lingual, const GuideElementSnapshot* buccal);
  std::unique_ptr<CFlatMesh> buildElement(const GuideElementSnapshot& element,
                                          NurbsCurves* curves = nullptr);
  void addElements(int kind);
  void addImplants();
  void addWires(const GuideElementSnapshot* lingual, const GuideElementSnapshot* buccal);
  const iTorv::NurbsSurf* longestArch(double* length) const;
  void logAllSolids();
  std::unique_ptr<CFlatMesh> unite(std::vector<Body>& bodies, const QString& failure);
  /// The mesh of a union of the bodies, or the failure named by the body that could not be added.
  std::unique_ptr<CFlatMesh> unitedOrFail(MeshUnion united, const std::vector<Body>& bodies,
                                          const QString& failure);
  /// The bores are united while the template is built, to be cut from it at the end.
  void startBoreUnion();
  /// Starts the scan's offset, held near the elements, while they are united.
  void startOffset();
  /// The scan's offset held near the elements, and whether any of them reaches over the scan's
  /// border: the body, whose surface lies on theirs, can do so only then.
  struct EarlyOffset {
    PreparedScan prepared;
    bool partsReachOver = false;
  };
  std::unique_ptr<CFlatMesh> subtractScan(const CFlatMesh& body, EarlyOffset offset);
  void addMucosaSupports(std::unique_ptr<CFlatMesh>& guide);
  void engraveLabel(std::unique_ptr<CFlatMesh>& guide);
  /// Where the label's letters point their tops: away from the teeth, along the working
  /// direction, or where a new design puts it for the jaw.
  Vec3d labelUp() const {
    return m_snapshot.workingDirection.value_or(Vec3d(0, 0, m_snapshot.lowerJaw ? 1 : -1));
  }
  std::unique_ptr<CFlatMesh> cutBores(std::unique_ptr<CFlatMesh> guide);
  /// Keeps the template's largest part; fails when no sleeve support is left joined to it.
  void keepJoinedPart(std::unique_ptr<CFlatMesh>& guide);
  /// Mends what keeps the part, named `what`, from being one solid; fails where that cannot be
  /// done.
  void makeSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart);
  /// Accepts a mended patch that keeps the clearance from the scan, or the given one, less the
  /// judge's 0.5 µm; elsewhere the clearance of the elements there.
  MendCheck keepsClearance(std::optional<double> clearance = std::nullopt) const;
  /// The least clearance that the elements about the boxes keep.
  double leastClearanceIn(const std::vector<Box3f>& boxes) const;
  /// Whether the polygons of the part in the boxes keep that clearance.
  bool keepsClearanceIn(const CFlatMesh& part, const std::vector<Box3f>& boxes) const;
  /// Where faults lie in the clearance's shell, cuts the part back there to the surface at their
  /// depth, which cannot fold; notes the boxes in `places`.
  void cutFoldsAway(std::unique_ptr<CFlatMesh>& part, const Mesh::SolidFaults& faults,
                    std::vector<Box3f>& places) const;
  /// The template's and, where there is one, the reduction guide's warnings.
  void check(const CFlatMesh& guide, const CFlatMesh* reductionGuide);
  std::unique_ptr<CFlatMesh> split(std::unique_ptr<CFlatMesh>& guide);

  const GuideSnapshot& m_snapshot;
  GuideObserver& m_observer;
  int m_progress = 0;
  std::vector<Body> m_bodies;
  std::vector<Body> m_after;
  std::vector<Body> m_bores;
  NurbsCurves m_arches;
  std::vector<QString> m_warnings;
  std::vector<ScanGap> m_gaps;
  std::vector<ScanSlit> m_slits;
  /// Where the sleeve supports lie that the model scan does not trim.
  std::vector<Box3f> m_untrimmed;
  /// Why the template could not be cut back to its clearance after the scan was taken away.
  QString m_cutFailure;
  /// The scan as the template keeps its clearance from it.
  std::unique_ptr<CFlatMesh> m_surface;
  void remember(const Body& body, double clearance = kScanClearance);
  std::vector<GuidePiece> m_pieces;
  MucosaSupportJobs m_mucosa;
  /// The implants that have a sleeve support, by their place in the snapshot.
  std::vector<int> m_supported;
  /// Those whose support was left out of the template.
  std::set<int> m_leftOut;
  /// What `buildAllElements` made of each element, and the centre lines of each.
  std::vector<std::optional<ElementBuild>> m_builds;
  std::vector<NurbsCurves> m_buildCurves;
  /// What it made of each implant's sleeve: the support, the bore and how it went.
  struct SleeveBuild {
    std::unique_ptr<CFlatMesh> support = std::make_unique<CFlatMesh>();
    std::unique_ptr<CFlatMesh> bore = std::make_unique<CFlatMesh>();
    SleeveBodyResult result;
  };
  std::vector<SleeveBuild> m_sleeves;
  /// The scan as `cleanScanForDifference` makes it, made while the elements are built.
  std::future<PreparedScan> m_cleanScan;
  /// Its offset, made while they are united; it reads them.
  std::future<EarlyOffset> m_offset;
  std::future<MeshUnion> m_boreUnion;
};

const GuideElementSnapshot* Run::findWire(int kind) const {
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind == kind && element.name == getKindName(kind) + "-1" &&
        element.points.size() >= 2) {
      return &element;
    }
  }
  return nullptr;
}

void Run::buildAllElements(const GuideElementSnapshot* lingual,
                           const GuideElementSnapshot* buccal) {
  const ElementBuildOptions options{.final = true,
                                    .reductionSurface = m_snapshot.reductionSurface != nullptr,
                                    .partnerEdition = m_snapshot.partnerEdition};
  const int elements = static_cast<int>(m_snapshot.elements.size());
  const int implants = static_cast<int>(m_snapshot.implants.size());
  m_builds.resize(elements);
  m_buildCurves.resize(elements);
  m_sleeves.resize(implants);
  const auto build = [&](int job) {
    if (job >= elements) {
      const GuideImplantSnapshot& implant = m_snapshot.implants[job - elements];
      SleeveBuild& sleeve = m_sleeves[job - elements];
      sleeve.result =
          computeSleeveBodies(implant.sleeve, *sleeve.support, *sleeve.bore, implant.options);
      return;
    }
    const GuideElementSnapshot& element = m_snapshot.elements[job];
    const bool isWire = &element == lingual || &element == buccal;
    if (element.kind != Clamp && element.kind != Bridge && !isWire) return;
    m_builds[job] = buildElementGeometry(element, options,
                                         element.kind == Bridge ? &m_buildCurves[job] : nullptr);
  };
  // A thread for each, so that the loops inside a build, such as the union of a wire and its feet,
  // still spread over the cores.
  std::vector<std::future<void>> jobs;
  for (int job = 0; job < elements + implants; ++job) {
    jobs.push_back(std::async(std::launch::async, build, job));
  }
  for (auto& job : jobs) job.get();
}

std::unique_ptr<CFlatMesh> Run::buildElement(const GuideElementSnapshot& element,
                                             NurbsCurves* curves) {
  const int index = static_cast<int>(&element - m_snapshot.elements.data());
  ElementBuild build = std::move(*m_builds[index]);
  if (curves) {
    for (auto& curve : m_buildCurves[index]) curves->push_back(std::move(curve));
  }
  if (build.failed()) fail(tr("The template could not be built: %1").arg(build.failure));
  for (QString& warning : build.warnings) m_warnings.push_back(std::move(warning));
  preview(build.mesh.get());
  if (!hasPolygons(build.mesh.get())) {
    m_warnings.push_back(
        tr("%1 gives no solid and is not part of the template.").arg(elementNameAtStart(element)));
    return nullptr;
  }
  return std::move(build.mesh);
}

void Run::addElements(int kind) {
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind != kind) continue;
    if (auto mesh = buildElement(element, kind == Bridge ? &m_arches : nullptr)) {
      m_bodies.push_back({std::move(mesh), elementName(element)});
      remember(m_bodies.back());
    }
    step();
    stopTest();
  }
}

void Run::addImplants() {
  print(" *** starting Implant-Operations *** \n");
  for (const GuideImplantSnapshot& implant : m_snapshot.implants) {
    SleeveBuild& sleeve = m_sleeves[&implant - m_snapshot.implants.data()];
    auto support = std::move(sleeve.support);
    auto bore = std::move(sleeve.bore);
    const SleeveBodyResult built = sleeve.result;
    if (!built.ok()) {
      fail(tr("The template could not be built: %1 could not be made: %2")
               .arg(sleeveSupportName(implant.toothNumber), QString::fromStdString(built.failure)));
    }
    if (built.status == SleeveBodyStatus::noGuideSleeve) {
      m_warnings.push_back(tr("The implant at tooth %1 has no guide sleeve and gets no support.")
                               .arg(implant.toothNumber));
      step();
      stopTest();
      continue;
    }
    if (implant.options.has(SleeveBodyOptions::cutOutLingual) ||
        implant.options.has(SleeveBodyOptions::cutOutBuccal)) {
      const double r = implant.sleeveInnerRadius - 0.3;
      const double length =
          2 * (implant.sleeveOuterRadius + 0.3) - r + implant.options.topThickness;
      const auto cut = buildUCutoutMesh(implant.sleeve, r, length,
                                        implant.options.has(SleeveBodyOptions::cutOutLingual),
                                        implant.options.sleeveRotation);
      std::string failure;
      auto united =
          cut ? meshBoolean(bore.get(), cut.get(), kUnion, nullptr, 1.75, kKeepStrays, &failure)
              : nullptr;
      if (!united) {
        fail(tr("The template could not be built: the insertion opening of the sleeve at tooth "
                "%1 could not be made: %2")
                 .arg(implant.toothNumber)
                 .arg(QString::fromStdString(cut ? failure : "no cut body")));
      }
      bore = std::move(united);
    }
    const C3DTransformation placement(implant.placement.data());
    transformMesh(*support, placement);
    transformMesh(*bore, placement);
    preview(support.get());
    if (!hasPolygons(support.get()) || !hasPolygons(bore.get())) {
      fail(tr("The template could not be built: %1 or its bore is empty.")
               .arg(sleeveSupportName(implant.toothNumber)));
    }
    const int index = static_cast<int>(&implant - m_snapshot.implants.data());
    dump(support.get(),
         numbered(implant.trimWithModel ? "supportmesh-" : "supportmesh-addAfter-", index));
    static std::atomic<int> boreCount = 0;
    dump(bore.get(), numbered("boremesh-", ++boreCount));
    if (!implant.trimWithModel) m_untrimmed.push_back(support->getBoundingBox());
    (implant.trimWithModel ? m_bodies : m_after)
        .push_back({std::move(support), sleeveSupportName(implant.toothNumber)});
    m_supported.push_back(index);
    m_bores.push_back({std::move(bore), tr("the bore at tooth %1").arg(implant.toothNumber)});
    step();
    stopTest();
  }
}

void Run::addWires(const GuideElementSnapshot* lingual, const GuideElementSnapshot* buccal) {
  print(" *** starting Wire-Operations *** \n");
  step();
  stopTest();
  // The union starts from the first body; with both wires the buccal one goes first.
  for (const GuideElementSnapshot* wire : {lingual, buccal}) {
    if (!wire) continue;
    if (wire == buccal && lingual) step();
    if (auto mesh = buildElement(*wire)) {
      m_bodies.insert(m_bodies.begin(), {std::move(mesh), elementName(*wire)});
      remember(m_bodies.front());
    }
    stopTest();
  }
}

void Run::remember(const Body& body, double clearance) {
  m_pieces.push_back(
      {body.mesh->getBoundingBox(), std::abs(meshVolume(*body.mesh)), body.what, clearance});
}

std::unique_ptr<CFlatMesh> Run::unite(std::vector<Body>& bodies, const QString& failure) {
  std::vector<const CFlatMesh*> meshes;
  for (const Body& body : bodies) meshes.push_back(body.mesh.get());
  return unitedOrFail(uniteMeshes(meshes), bodies, failure);
}

std::unique_ptr<CFlatMesh> Run::unitedOrFail(MeshUnion united, const std::vector<Body>& bodies,
                                             const QString& failure) {
  if (united.failed()) {
    fail(failure.arg(bodies[united.failedIndex].what, QString::fromStdString(united.failure)));
  }
  if (!united.mesh) fail(tr("The template could not be built: the union left nothing."));
  return std::move(united.mesh);
}

void Run::startBoreUnion() {
  if (m_bores.empty()) return;
  std::vector<const CFlatMesh*> bores;
  for (const Body& bore : m_bores) bores.push_back(bore.mesh.get());
  m_boreUnion =
      std::async(std::launch::async, [bores = std::move(bores)] { return uniteMeshes(bores); });
}

void Run::startOffset() {
  if (!m_cleanScan.valid()) return;
  std::vector<const CFlatMesh*> parts;
  for (const Body& body : m_bodies) parts.push_back(body.mesh.get());
  m_offset = std::async(std::launch::async, [this, parts = std::move(parts)] {
    EarlyOffset early{offsetCleanedScan(m_cleanScan.get(), parts, kScanClearance)};
    CFlatMesh all;
    for (const CFlatMesh* part : parts) all.appendMesh(*part);
    early.partsReachOver =
        reachesOverTheBorder(*early.prepared.surface, all, m_snapshot.workingDirection);
    return early;
  });
}

std::unique_ptr<CFlatMesh> Run::subtractScan(const CFlatMesh& body, EarlyOffset offset) {
  print(" *** starting final Diff-Operation *** \n");
  if (!m_snapshot.scan || m_snapshot.scan->getNumberOfPolygons() == 0) {
    throw Stop{GuideStatus::noScan,
               tr("The template could not be built: the jaw has no model scan.")};
  }
  PreparedScan prepared = std::move(offset.prepared);
  if (offset.partsReachOver &&
      reachesOverTheBorder(*prepared.surface, body, m_snapshot.workingDirection)) {
    // The curtain changes the scan, which moves out again from there.
    prepared.mesh = std::move(prepared.surface);
    prepared = finishScanForDifference(std::move(prepared), body, m_snapshot.workingDirection,
                                       kScanClearance);
  }
  for (const QString& note : prepared.notes) m_warnings.push_back(note);
  m_gaps = std::move(prepared.gaps);
  m_slits = std::move(prepared.slits);
  print(" *** computePolygonEdges pDiff *** \n");
  stopTest();
  print(" *** computePolygonEdges pBody *** \n");
  print(" *** logging pBody *** \n");
  dump(&body, "Body-Diff-A.pol");
  dump(prepared.mesh.get(), "Body-Diff-B.pol");

  std::unique_ptr<CFlatMesh> guide;
  std::string failure;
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
    guide =
        meshBoolean(&body, prepared.mesh.get(), kDifference, nullptr, 1.75, kKeepStrays, &failure);
  }
  if (!guide || guide->getNumberOfPolygons() == 0) {
    fail(tr("The template could not be built: the model scan could not be taken away from it: %1")
             .arg(QString::fromStdString(guide ? "nothing was left" : failure)));
  }
  dumpLogged(guide.get(), "Diff-Result-Raw.pol");
  print(" *** start repair pBody *** \n");
  cleanMesh(guide.get());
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

void Run::addMucosaSupports(std::unique_ptr<CFlatMesh>& guide) {
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind != MucosaSupport || buildMucosaBoundaryCurve(element)) continue;
    m_warnings.push_back(tr("%1 has too few points for its boundary and is not part of the "
                            "template.")
                             .arg(elementNameAtStart(element)));
  }
  if (m_mucosa.count() == 0) return;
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
    mendSolidFaults(*result.solid, kMendRings, keepsClearance(kMucosaClearance));
    bodies.push_back({std::move(result.solid), name});
    remember(bodies.back(), kMucosaClearance);
  }
  guide = unite(bodies, tr("The template could not be built: %1 could not be united with the "
                           "template: %2"));
  preview(guide.get());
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
    step();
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
    return;
  }
  if (!text->startsWith(m_snapshot.label)) {
    m_warnings.push_back(tr("The label is cut to \"%1\" to fit the arch.").arg(*text));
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
  if (m_bores.empty()) return guide;
  print(" *** starting bore Diff-Operations ***\n");
  const auto bores =
      unitedOrFail(m_boreUnion.get(), m_bores,
                   tr("The template could not be built: %1 could not be united with the other "
                      "bores: %2"));
  step();
  stopTest();
  dump(guide.get(), "Bore-A-Stent.pol");
  dump(bores.get(), "Bore-B-Bores.pol");
  std::string failure;
  auto cut =
      meshBoolean(guide.get(), bores.get(), kDifference, nullptr, 1.75, kKeepStrays, &failure);
  if (!cut || cut->getNumberOfPolygons() == 0) {
    fail(tr("The template could not be built: the bores could not be cut: %1")
             .arg(QString::fromStdString(cut ? "nothing was left" : failure)));
  }
  cleanMesh(cut.get());
  step();
  return cut;
}

// Into the template and the reduction guide, which pins and sockets join.
std::unique_ptr<CFlatMesh> Run::split(std::unique_ptr<CFlatMesh>& guide) {
  const CFlatMesh& surface = *m_snapshot.reductionSurface;
  TemplateSplit parts = splitTemplate(*guide, surface);
  step();
  stopTest();
  if (!parts.ok()) {
    fail(tr("The template could not be split: %1").arg(QString::fromStdString(parts.failure)));
  }
  // The parts go together along the working direction; a design without one along the implants.
  Vec3d direction = m_snapshot.workingDirection.value_or(Vec3d());
  if (!m_snapshot.workingDirection) {
    for (const ConnectorImplant& implant : m_snapshot.connectorImplants) direction += implant.axis;
  }
  int connectors = 0;
  if (direction.length() > 0) {
    const ConnectorOutcome outcome = insertConnectorCones(
        *parts.templatePart, *parts.reductionGuide, surface, m_snapshot.connectorImplants,
        m_snapshot.reductionOffset / 1000.0, direction.normalized());
    if (!outcome.ok()) {
      fail(tr("The template could not be split: %1").arg(QString::fromStdString(outcome.failure)));
    }
    connectors = outcome.connectors;
  }
  const int wanted = static_cast<int>(m_snapshot.connectorImplants.size());
  if (connectors == 0) {
    m_warnings.push_back(
        tr("No pin joins the template and the reduction guide: check that the "
           "two parts can be put together."));
  } else if (connectors < wanted) {
    m_warnings.push_back(tr("%1 of %2 implants join the template and the reduction guide with a "
                            "pin: check that the two parts can be put together.")
                             .arg(connectors)
                             .arg(wanted));
  }
  step();
  step();
  guide = std::move(parts.templatePart);
  preview(guide.get());
  return std::move(parts.reductionGuide);
}

void Run::keepJoinedPart(std::unique_ptr<CFlatMesh>& guide) {
  m_leftOut.merge(keepLargestPart(guide, m_snapshot.implants, *m_snapshot.scan,
                                  {m_pieces, labelUp()}, m_warnings));
  if (!m_supported.empty() &&
      std::ranges::all_of(m_supported, [&](int index) { return m_leftOut.contains(index); })) {
    fail(
        tr("The template could not be built: no sleeve support is joined to it, and without a "
           "sleeve it guides no drill. Check that the sleeves sit on the model scan."));
  }
}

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

bool Run::keepsClearanceIn(const CFlatMesh& part, const std::vector<Box3f>& boxes) const {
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
  return keepsClearance()(part, inside);
}

void Run::cutFoldsAway(std::unique_ptr<CFlatMesh>& part, const Mesh::SolidFaults& faults,
                       std::vector<Box3f>& places) const {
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
  double deepest = 0;
  std::vector<Box3f> boxes;
  for (const FacetApproach& facet : near) {
    deepest = std::max(deepest, facet.place.distance);
    Box3f box;
    for (const int corner : faulty.getPolygonVertices(facet.polygon)) {
      box.include(faulty.getVertex(corner));
    }
    boxes.push_back(box);
  }
  const ClearanceCut cut = cutBackToClearance(part, *m_surface, deepest + kBeyondFold, &boxes);
  if (cut.regions > 0 && cut.failure.empty())
    places.insert(places.end(), boxes.begin(), boxes.end());
}

// A mended patch spans its hole from the rim and may dip nearer to the scan than the clearance:
// there it is cut back, and what that cut leaves is mended again.
void Run::makeSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart) {
  std::vector<Box3f> mended;
  const auto mend = [&](bool checked) {
    return mendSolidFaults(*part, kMendRings, checked ? keepsClearance() : MendCheck(), &mended);
  };
  Mesh::SolidFaults faults = mend(true);
  // What the split, the mending or a cut left hanging on the part by a vertex, or loose.
  const auto dropLoose = [&] {
    if (faults.parts < 2 || !onePart) return;
    keepJoinedPart(part);
    faults = mend(true);
  };
  dropLoose();
  // Where no patch keeps the clearance, one is taken that does not, and cut back to it.
  std::vector<Box3f> uncheckedPlaces;
  for (int round = 0; round < kMendRounds && !faults.isClosedSolids() && m_surface; ++round) {
    mended.clear();
    faults = mend(false);
    if (mended.empty()) break;
    uncheckedPlaces.insert(uncheckedPlaces.end(), mended.begin(), mended.end());
    const ClearanceCut cut =
        cutBackToClearance(part, *m_surface, leastClearanceIn(mended), &mended);
    if (!cut.failure.empty()) break;
    mended.clear();
    faults = mend(true);
  }
  for (int round = 0; round < kMendRounds && !faults.isClosedSolids() && m_surface; ++round) {
    cutFoldsAway(part, faults, uncheckedPlaces);
    faults = mend(true);
  }
  dropLoose();
  if (!uncheckedPlaces.empty() && faults.isClosedSolids() &&
      !keepsClearanceIn(*part, uncheckedPlaces)) {
    fail(tr("The template could not be built: %1 could not be mended where it folds without coming "
            "nearer to the model scan than its clearance. Change the design where it meets the "
            "model scan.")
             .arg(what));
  }
  if (onePart ? faults.isClosedSolid() : faults.isClosedSolids()) return;
  const PlaceNaming naming{m_pieces, labelUp()};
  fail(tr("The template could not be built: %1 is not one closed solid and cannot be printed: %2")
           .arg(what, unprintableReason(*part, faults, m_surface.get(), naming)));
}

void Run::check(const CFlatMesh& guide, const CFlatMesh* reductionGuide) {
  const CFlatMesh& scan = *m_snapshot.scan;
  const PlaceNaming naming{m_pieces, labelUp()};
  // A template that does not keep its clearance does not seat as designed: it is not handed on.
  const QString tooNear = placesTooNear(guide, scan, m_slits, naming, m_untrimmed);
  if (!tooNear.isEmpty()) {
    const QString cut = m_cutFailure.isEmpty()
                            ? QString()
                            : tr(" It could not be cut back there: %1.").arg(m_cutFailure);
    fail(tr("The template could not be built: it comes nearer to the model scan than its "
            "clearance of %1 mm: %2.%3 Change the design where it meets the model scan.")
             .arg(kScanClearance)
             .arg(tooNear, cut));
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

GuideResult Run::compute() {
  const GuideElementSnapshot* lingual = findWire(LingualWire);
  const GuideElementSnapshot* buccal = findWire(BuccalWire);
  if (!lingual && !buccal) {
    throw Stop{GuideStatus::noWire, tr("Calculation of the template geometry failed. Does your "
                                       "design contain a lingual or a buccal wire?")};
  }
  const auto count = [this](int kind) {
    return std::ranges::count(m_snapshot.elements, kind, &GuideElementSnapshot::kind);
  };
  const int maximum = static_cast<int>(m_snapshot.implants.size() + count(MucosaSupport) +
                                       count(Bridge) + count(Clamp)) +
                      7 + (lingual && buccal ? 1 : 0) + (m_snapshot.reductionSurface ? 3 : 0);
  m_observer.setProgressRange(maximum);
  if (m_snapshot.scan && m_snapshot.scan->getNumberOfPolygons() > 0) {
    m_cleanScan = std::async(std::launch::async,
                             [scan = m_snapshot.scan, direction = m_snapshot.workingDirection] {
                               return cleanScanForDifference(*scan, direction);
                             });
  }

  buildAllElements(lingual, buccal);
  print(" *** starting Clamp-Operations ***\n");
  addElements(Clamp);
  print(" *** starting Bridge-Operations *** \n");
  addElements(Bridge);
  addImplants();
  startBoreUnion();
  addWires(lingual, buccal);

  logAllSolids();
  if (m_bodies.empty()) {
    throw Stop{GuideStatus::noBody,
               tr("The template could not be built: no element gives a solid.")};
  }
  startOffset();
  print(" *** starting Unite-Operations *** \n");
  auto body = unite(m_bodies, tr("The template could not be built: %1 could not be united with "
                                 "the rest: %2"));
  EarlyOffset offset = m_offset.valid() ? m_offset.get() : EarlyOffset{};
  m_bodies.clear();
  preview(body.get());
  step();
  stopTest();

  auto guide = subtractScan(*body, std::move(offset));
  body.reset();
  if (!m_after.empty()) {
    print(" *** starting Unite-After-Operation *** \n");
    m_after.insert(m_after.begin(), {std::move(guide), tr("the template")});
    step();
    stopTest();
    guide = unite(m_after, tr("The template could not be built: %1 could not be united with the "
                              "template: %2"));
    dumpLogged(guide.get(), "U2-Result.pol");
    stopTest();
  }
  addMucosaSupports(guide);
  engraveLabel(guide);
  guide = cutBores(std::move(guide));
  keepJoinedPart(guide);
  std::unique_ptr<CFlatMesh> reductionGuide;
  if (m_snapshot.reductionSurface) reductionGuide = split(guide);
  finishGuideMesh(guide.get());
  finishGuideMesh(reductionGuide.get());
  // A split template may come in pieces, which the pins hold on the reduction guide.
  makeSolid(guide, tr("the template"), !reductionGuide);
  if (reductionGuide) makeSolid(reductionGuide, tr("the reduction guide"), false);
  dumpLogged(guide.get(), "U2-Bore-Diff-Result.pol");
  dumpLogged(guide.get(), "Boolean-Outcome.pol");
  check(*guide, reductionGuide.get());
  preview(guide.get());
  GuideResult result;
  result.status = GuideStatus::built;
  result.templateMesh = std::move(guide);
  result.reductionGuide = std::move(reductionGuide);
  result.warnings = std::move(m_warnings);
  for (const int index : m_leftOut) {
    result.sleevesLeftOut.push_back(m_snapshot.implants[index].toothNumber);
  }
  return result;
}

}  // namespace

void finishGuideMesh(CFlatMesh* mesh) {
  if (!mesh || mesh->isClosed()) return;
  peelBoundaryFacets(mesh, 0);
  closeHoles(*mesh, 50);
}

GuideResult computeGuideMesh(const GuideSnapshot& snapshot, GuideObserver& observer) {
  try {
    return Run(snapshot, observer).compute();
  } catch (const Stop& stop) {
    return {stop.status, nullptr, nullptr, stop.message, {}, {}};
  } catch (const std::exception& error) {
    logfile::diagnostics() << "computeStent caught exception: " << error.what() << '\n';
    return {GuideStatus::failed,
            nullptr,
            nullptr,
            QCoreApplication::translate("StentConstruction", "computeStent: caught exception: ") +
                QString::fromUtf8(error.what()),
            {},
            {}};
  }
}
