#include "guide/compute/guide_computation.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "guide/compute/guide_frame.h"
#include "guide/compute/guide_run.h"
#include "guide/compute/template_file.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/boolean/repair/close_holes.h"

namespace guide_run {

const GuideElementSnapshot* Run::findWire(int kind) const {
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind == kind && element.name == getKindName(kind) + "-1" &&
        element.points.size() >= 2) {
      return &element;
    }
  }
  return nullptr;
}

GuideResult Run::compute() {
  const GuideElementSnapshot* lingual = findWire(LingualWire);
  const GuideElementSnapshot* buccal = findWire(BuccalWire);
  if (!lingual && !buccal) {
    throw Stop{GuideStatus::noWire, tr("Calculation of the template geometry failed. Does your "
                                       "design contain a lingual or a buccal wire?")};
  }
  setProgressRange(lingual && buccal);
  if (m_snapshot.scan && m_snapshot.scan->getNumberOfPolygons() > 0) {
    m_cleanScan = std::async(std::launch::async,
                             [scan = m_snapshot.scan, direction = m_snapshot.workingDirection] {
                               return cleanScanForDifference(*scan, direction);
                             });
  }
  std::unique_ptr<CFlatMesh> guide = buildTemplate(lingual, buccal);
  if (m_snapshot.scan && m_snapshot.scan->getNumberOfPolygons() > 0) {
    // The sleeves' depths in the scan, the fine facets and the checks measure the template
    // against the scan's own facets, and would otherwise wait for its search tree and its rim.
    // Made while the parts are found, which leave cores idle, rather than while the bores are
    // cut, which take them all; any earlier, they would be held while the scan's cleaning and
    // its difference hold the most memory.
    m_scanSearch = std::async(std::launch::async, [scan = m_snapshot.scan] {
      scan->polygonTree();
      scan->boundaryEdges();
    });
  }
  keepJoinedPart(guide);
  stopTest();
  std::unique_ptr<CFlatMesh> reductionGuide;
  if (m_snapshot.reductionSurface) reductionGuide = split(guide);
  finishGuideMesh(guide.get());
  finishGuideMesh(reductionGuide.get());
  // A split template may come in pieces, which the pins hold on the reduction guide.
  const bool onePart = !reductionGuide;
  if (m_snapshot.scan) guide->mergeIdenticalVertices();
  makeSolid(guide, tr("the template"), onePart);
  if (reductionGuide) makeSolid(reductionGuide, tr("the reduction guide"), false);
  dumpLogged(guide.get(), "U2-Bore-Diff-Result.pol");
  dumpLogged(guide.get(), "Boolean-Outcome.pol");
  stopTest();
  checkAndTakeBack(guide, reductionGuide.get(), onePart);
  step();
  stopTest();
  GuideResult result;
  result.status = GuideStatus::built;
  result.templateMesh = std::move(guide);
  result.reductionGuide = std::move(reductionGuide);
  result.warnings = std::move(m_warnings);
  result.naming = std::make_shared<PlaceNaming>(PlaceNaming{m_pieces, labelUp()});
  for (const int index : m_leftOut) {
    result.sleevesLeftOut.push_back(m_snapshot.implants[index].toothNumber);
  }
  return result;
}

void Run::setProgressRange(bool bothWires) {
  const auto count = [this](int kind) {
    return std::ranges::count(m_snapshot.elements, kind, &GuideElementSnapshot::kind);
  };
  const int maximum = static_cast<int>(m_snapshot.implants.size() + count(MucosaSupport) +
                                       count(Bridge) + count(Clamp)) +
                      8 + (bothWires ? 1 : 0) + (m_snapshot.reductionSurface ? 3 : 0) +
                      (maySearchElevations() ? kMostElevationSplits : 0) +
                      kMendingSteps * (m_snapshot.reductionSurface ? 2 : 1);
  m_observer.setProgressRange(maximum);
}

std::unique_ptr<CFlatMesh> Run::buildTemplate(const GuideElementSnapshot* lingual,
                                              const GuideElementSnapshot* buccal) {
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
  // The body is made ready to have the scan taken from it while the scan's offset may still be
  // on its way. The split takes the scan's parts from it one by one.
  std::optional<BooleanOperand> prepared;
  if (m_offset.valid() && !m_snapshot.reductionSurface) prepared.emplace(*body);
  EarlyOffset offset = m_offset.valid() ? m_offset.get() : EarlyOffset{};
  preview(body.get());
  step();
  stopTest();

  auto guide = subtractScan(*body, std::move(prepared), std::move(offset));
  body.reset();
  if (!m_after.empty()) {
    print(" *** starting Unite-After-Operation *** \n");
    m_after.insert(m_after.begin(), {std::move(guide), tr("the template")});
    guide = unite(m_after, tr("The template could not be built: %1 could not be united with the "
                              "template: %2"));
    dumpLogged(guide.get(), "U2-Result.pol");
  }
  step();
  stopTest();
  addMucosaSupports(guide);
  engraveLabel(guide);
  guide = cutBores(std::move(guide));
  return guide;
}

// The fine facets go by changes that keep the clearance and fold nothing, and the template is
// judged where they changed it. The mending's first changes take out all that such changes can
// of a template that is whole: what it leaves mostly has none left, and stays as it is.
void Run::checkAndTakeBack(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh* reductionGuide,
                           bool onePart) {
  if (m_snapshot.scan && !reductionGuide) {
    // The template is checked as the step left it, while it is taken back into the case without
    // its fine facets.
    const PlaceNaming naming{m_pieces, labelUp()};
    auto checked = std::async(std::launch::async, [&] { check(*guide, nullptr); });
    CFlatMesh finished(*guide);
    const bool noneFine = takeOutFineFacetsOfSolid(finished, *m_snapshot.scan, onePart);
    preview(&finished);
    m_takeBack.now(finished, naming, noneFine);
    checked.get();
    *guide = std::move(finished);
  } else {
    check(*guide, reductionGuide);
    if (m_snapshot.scan) takeOutFineFacetsOfSolid(*guide, *m_snapshot.scan, onePart);
    preview(guide.get());
  }
}

}  // namespace guide_run

void finishGuideMesh(CFlatMesh* mesh) {
  if (!mesh || mesh->isClosed()) return;
  peelBoundaryFacets(mesh, 0);
  closeHoles(*mesh, 50);
}

namespace {

GuideResult failedWith(const QString& message) {
  return {GuideStatus::failed, nullptr, nullptr, message, {}, {}, {}};
}

GuideResult computeInPlace(const GuideSnapshot& snapshot, GuideObserver& observer,
                           TemplateTakeBack& takeBack) {
  try {
    return guide_run::Run(snapshot, observer, takeBack).compute();
  } catch (const guide_run::Stop& stop) {
    return {stop.status, nullptr, nullptr, stop.message, {}, {}, {}};
  } catch (const std::exception& error) {
    logfile::diagnostics() << "computeStent caught exception: " << error.what() << '\n';
    // A thread of its parts that could not start, as where the system has none left to give.
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    if (system && system->code() == std::errc::resource_unavailable_try_again)
      return failedWith(noThreadLeftText());
    return failedWith(
        QCoreApplication::translate("StentConstruction", "computeStent: caught exception: ") +
        QString::fromUtf8(error.what()));
  }
}

}  // namespace

QString noThreadLeftText() {
  return QCoreApplication::translate(
      "StentConstruction",
      "The template could not be built: the system has no thread left to give its computation. "
      "Please close other programs and calculate it again.");
}

GuideResult computeGuideMesh(const GuideSnapshot& snapshot, GuideObserver& observer) {
  return computeInFrameNearOrigin(snapshot, observer, computeInPlace);
}
