/*
 * Turns the design's clamps, bridges, wires and sleeves into solids and unites them. The solids
 * are computed in parallel first; the add steps then take them one by one on the calling thread,
 * so that warnings, previews, progress and cancels keep the design's order. Supports that the
 * model trims join the elements in one list, the other supports go into a second and the bores
 * into a third, which is united on its own thread. The add steps move the computed results out, so
 * each can be taken only once, after `buildAllElements`. Failures and cancels leave by throwing
 * `Stop`.
 */
#include "guide/compute/guide_run.h"

#include <algorithm>
#include <atomic>
#include <future>

#include "kernel/base/transformation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace guide_run {

namespace {

std::string numbered(const char* stem, int number) {
  return stem + std::to_string(number) + ".pol";
}

QString capitalisedName(QString name) {
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

}  // namespace

// Numbers the jobs with the elements first and the implants after them: with 5 elements, job 6 is
// implant 1. Each job writes only to the slots of its own number, so no lock is needed.
void Run::buildAllElements(const GuideElementSnapshot* lingual,
                           const GuideElementSnapshot* buccal) {
  const ElementBuildOptions options{.final = true,
                                    .reductionSurface = m_snapshot.reductionSurface != nullptr,
                                    .partnerEdition = m_snapshot.partnerEdition,
                                    .scan = m_snapshot.scan.get()};
  const int elements = static_cast<int>(m_snapshot.elements.size());
  const int implants = static_cast<int>(m_snapshot.implants.size());
  // Sized before any job starts, since growing a vector later would move the slots that running
  // jobs write to.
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
    // Leaves the slot in `m_builds` empty, so `buildElement` may be called only for clamps,
    // bridges and the wires given here.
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
  // Rethrows what a job threw. The remaining futures then wait in their destructors, so no job
  // outlives the locals that it refers to.
  for (auto& job : jobs) job.get();
}

// `element` must be the snapshot's own object, not a copy, because its address gives the index of
// its build. Returns null for an element without polygons, which is only warned of, while a failed
// build ends the run.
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

// Adds the elements of one kind in the snapshot's order; bridges also hand their centre lines to
// `m_arches`.
void Run::addElements(int kind) {
  for (const GuideElementSnapshot& element : m_snapshot.elements) {
    if (element.kind != kind) continue;
    if (auto mesh = buildElement(element, kind == Bridge ? &m_arches : nullptr)) {
      m_bodies.push_back({std::move(mesh), elementName(element)});
      remember(m_bodies.back());
    }
    // Counted for an element without a solid too, so that the progress does not depend on how the
    // builds went.
    step();
    stopTest();
  }
}

// Counts the implants at the same tooth up to this one and in all: with teeth 36, 46 and 36, the
// last is the second of two.
QString Run::implantAt(int implant) const {
  const int tooth = m_snapshot.implants[implant].toothNumber;
  int order = 0, count = 0;
  for (int k = 0; k < static_cast<int>(m_snapshot.implants.size()); ++k) {
    if (m_snapshot.implants[k].toothNumber != tooth) continue;
    ++count;
    if (k <= implant) ++order;
  }
  return implantAtTooth(tooth, order, count);
}

void Run::addImplants() {
  print(" *** starting Implant-Operations *** \n");
  // A version without implants gets the template that its design asks for, told as having no
  // bore; the export asks before it writes it. Where implants are planned and the build loses
  // every one of their sleeve supports, `keepJoinedPart` refuses the template instead: it
  // would look as designed and hold none of what was planned.
  if (m_snapshot.implants.empty()) {
    m_warnings.push_back(
        tr("The template has no bore: this version has no implants. Place them and calculate the "
           "template again before it is made."));
  }
  for (const GuideImplantSnapshot& implant : m_snapshot.implants) {
    const int index = static_cast<int>(&implant - m_snapshot.implants.data());
    const QString at = implantAt(index);
    // The name equals the tooth's plain one only where no other implant has to be told apart from
    // it.
    const bool alone = at == implantAtTooth(implant.toothNumber);
    SleeveBuild& sleeve = m_sleeves[index];
    auto support = std::move(sleeve.support);
    auto bore = std::move(sleeve.bore);
    const SleeveBodyResult built = sleeve.result;
    if (!built.ok()) {
      fail(tr("The template could not be built: %1 could not be made: %2")
               .arg(sleeveSupportName(at), QString::fromStdString(built.failure)));
    }
    // Not a failure: the implant gets neither support nor bore and stays out of `m_supported`, but
    // its step still counts.
    if (built.status == SleeveBodyStatus::noGuideSleeve) {
      m_warnings.push_back(
          alone ? tr("The implant at tooth %1 has no guide sleeve and gets no "
                     "support.")
                      .arg(implant.toothNumber)
                : tr("%1 has no guide sleeve and gets no support.").arg(capitalisedName(at)));
      step();
      stopTest();
      continue;
    }
    // The insertion opening is joined to the bore, so it is cut from the template along with it.
    if (implant.options.has(SleeveBodyOptions::cutOutLingual) ||
        implant.options.has(SleeveBodyOptions::cutOutBuccal)) {
      // With an inner radius of 2.5, an outer one of 3 and a top thickness of 2, `r` is 2.2 and
      // the length 6.6 - 2.2 + 2 = 6.4.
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
      // Null either where no cut body was built or where the union failed; only the union fills in
      // `failure`.
      if (!united) {
        fail(tr("The template could not be built: the insertion opening of the sleeve at %1 "
                "could not be made: %2")
                 .arg(alone ? implantAtTooth(implant.toothNumber) : at)
                 .arg(QString::fromStdString(cut ? failure : "no cut body")));
      }
      bore = std::move(united);
    }
    // Placed only now, because the opening was built from the same unplaced sleeve as the bore and
    // has to be united with it there.
    const C3DTransformation placement(implant.placement.data());
    transformMesh(*support, placement);
    transformMesh(*bore, placement);
    preview(support.get());
    if (!hasPolygons(support.get()) || !hasPolygons(bore.get())) {
      fail(tr("The template could not be built: %1 or its bore is empty.")
               .arg(sleeveSupportName(at)));
    }
    dump(support.get(),
         numbered(implant.trimWithModel ? "supportmesh-" : "supportmesh-addAfter-", index));
    // Shared by all runs of the process, so bore files keep counting up, whereas the supports are
    // numbered by implant. Atomic, so that concurrent runs get different numbers.
    static std::atomic<int> boreCount = 0;
    dump(bore.get(), numbered("boremesh-", ++boreCount));
    // Has to be noted before the support is moved into its list below.
    if (!implant.trimWithModel) m_untrimmed.push_back(support->getBoundingBox());
    (implant.trimWithModel ? m_bodies : m_after)
        .push_back({std::move(support), sleeveSupportName(at), index});
    m_supported.push_back(index);
    m_bores.push_back({std::move(bore), alone ? tr("the bore at tooth %1").arg(implant.toothNumber)
                                              : tr("the bore of %1").arg(at)});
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
    // The step before the loop counts for the first wire, so only a buccal wire that follows a
    // lingual one takes another.
    if (wire == buccal && lingual) step();
    if (auto mesh = buildElement(*wire)) {
      m_bodies.insert(m_bodies.begin(), {std::move(mesh), elementName(*wire)});
      remember(m_bodies.front());
      // `remember` has just appended this wire's piece, so it is the last one.
      if (!wire->points.empty())
        m_pieces.back().ends = {wire->points.front().position, wire->points.back().position};
    }
    stopTest();
  }
}

// Notes the box, name and clearance of a body with its volume, taken without its sign.
void Run::remember(const Body& body, double clearance) {
  m_pieces.push_back(
      {body.mesh->getBoundingBox(), std::abs(meshVolume(*body.mesh)), body.what, clearance});
}

// Hands the meshes over in the order of the bodies, so that the index of a failed one finds its
// name.
std::unique_ptr<CFlatMesh> Run::unite(std::vector<Body>& bodies, const QString& failure) {
  std::vector<const CFlatMesh*> meshes;
  for (const Body& body : bodies) meshes.push_back(body.mesh.get());
  return unitedOrFail(uniteMeshes(meshes), bodies, failure);
}

std::unique_ptr<CFlatMesh> Run::unitedOrFail(MeshUnion united, const std::vector<Body>& bodies,
                                             const QString& failure) {
  if (united.failed()) {
    // `failure` needs two placeholders, the body's name and the reason. Both are filled in one
    // pass, so a percent sign in the name is not taken for a placeholder.
    fail(failure.arg(bodies[united.failedIndex].what, QString::fromStdString(united.failure)));
  }
  if (!united.mesh) fail(tr("The template could not be built: the union left nothing."));
  return std::move(united.mesh);
}

// Needs `addImplants` to have run. The thread holds plain pointers to the meshes: the lists may
// still grow, but the meshes must stay alive and unchanged until it ends.
void Run::startBoreUnion() {
  // `m_boreUnion` then stays without a state, so it has to be tested with `valid()` before it is
  // read.
  if (m_bores.empty()) return;
  std::vector<const CFlatMesh*> bores, supports;
  for (const Body& bore : m_bores) bores.push_back(bore.mesh.get());
  for (const std::vector<Body>* list : {&m_bodies, &m_after}) {
    for (const Body& body : *list) {
      // Only sleeve supports carry an implant's index; the other bodies keep -1.
      if (body.implant >= 0) supports.push_back(body.mesh.get());
    }
  }
  m_boreUnion =
      std::async(std::launch::async, [bores = std::move(bores), supports = std::move(supports)] {
        // The search trees that the test of how the template holds each sleeve reads, while the
        // elements are united rather than on the way to the template.
        for (const std::vector<const CFlatMesh*>* meshes : {&bores, &supports}) {
          for (const CFlatMesh* mesh : *meshes) mesh->polygonTree();
        }
        BoreUnion union_{uniteMeshes(bores), std::nullopt};
        // A failed union is not thrown here but travels in `united` to whoever collects the
        // future.
        if (union_.united.mesh) {
          union_.operand.emplace(*union_.united.mesh, union_.united.partsUncrossed);
        }
        return union_;
      });
}

}  // namespace guide_run
