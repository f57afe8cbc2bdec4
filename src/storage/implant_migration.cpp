/*
 * Repairs the implants of a case that was just read and tells the user what to check.
 * migrateImplants first removes second implants at a tooth, then moves old Nobel Biocare implants
 * to fit their catalogue shapes, then looks for deprecated Anthogyr kits. Each step that finds
 * something shows its own notice. The version state must have been restored before, because the
 * kit check looks at the current version only.
 */
#include "storage/implant_migration.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QStringList>
#include <set>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/shared_teeth.h"
#include "kernel/base/log.h"
#include "storage/case_environment.h"
#include "support/dental/surgical_kits.h"
#include "support/prompts/user_prompts.h"

namespace {

constexpr char kNobelBiocare[] = "Nobel Biocare";
/// The stand-in shapes of old had fewer, and the maker's own have more.
constexpr int kPointsOfOriginalShape = 700;

// The later of two implants at one tooth of a version goes: the lists and plans could show only
// the first. What went is said, by tooth, version and article.
QStringList removeDuplicateImplants(oxaDocument& model) {
  const bool universal = model.caseAttributeText("DentalNotationScheme") == "2";
  // Pairs of layer and FDI number. With tooth 36 in layer 1, in layer 2 and again in layer 1, only
  // the third is a duplicate. The key stays FDI even when the notice shows universal numbers,
  // where 36 is 19.
  std::set<std::pair<int, int>> taken;
  // Collected first and removed later, since removing an object changes the table that the loop
  // walks through.
  std::vector<std::pair<const oxaImplant*, int>> duplicates;
  for (const ONX_Model_Object& record : model.m_object_table) {
    const auto* implant = oxaImplant::Cast(record.m_object.get());
    const int layer = record.m_attributes.m_layer_index;
    if (implant && !taken.emplace(layer, implant->getFdiNumber()).second) {
      duplicates.emplace_back(implant, layer);
    }
  }
  QStringList removed;
  for (const auto& [implant, layer] : duplicates) {
    logfile::diagnostics() << "remove object at detected! at " << implant->getFdiNumber() << '\n';
    // The text is put together before the removal, after which `implant` must not be used.
    removed << QCoreApplication::translate("ImplantGeometry", "Tooth %1, version %2: %3")
                   .arg(toothNumberOf(*implant, universal))
                   .arg(layer)
                   .arg(describeImplantArticle(*implant));
    model.removeObject(implant);
  }
  return removed;
}

// The catalogue fills a probe, so the implant of the case is not altered by the question. Only the
// maker and the order code go into it.
bool hasOriginalShape(const oxaImplant& implant, const db::IDatabase& database) {
  oxaImplant probe;
  probe.setCompany(kNobelBiocare);
  probe.setOrderCode(implant.getOrderCode());
  return database.fillImplantFromCatalogue(probe, false, false);
}

// The original shape has its top at the origin, so the origin moves to where the old top was.
bool migrateNobelImplant(oxaImplant& implant, const db::IDatabase& database) {
  vtkPolyData* body = implant.mesh.getMesh();
  // The null test comes before the body is used, and the catalogue is asked last, only for
  // implants that pass all else. A body of 1 to 699 points counts as old; an empty one or one of
  // 700 points does not.
  if (implant.getCompany() != kNobelBiocare ||
      intAttributeOr(&implant, "NobelMigrationDone", 0) == 1 || !body ||
      body->GetNumberOfPoints() == 0 || body->GetNumberOfPoints() >= kPointsOfOriginalShape ||
      !hasOriginalShape(implant, database)) {
    return false;
  }
  // Marked before the test of the height, so that an implant which needs no move is not examined
  // again. The mark also prevents a second shift of one already moved.
  setIntAttribute(&implant, 1, "NobelMigrationDone");
  const double top = implant.mesh.GetBBox().m_max.z;
  if (std::abs(top) < 0.001) return false;
  // The right-hand factor acts first: with the old top at z = 2.5, the new origin goes to (0, 0,
  // 2.5) in the implant's own axes and then through the old placement. The top thus stays where it
  // was in the jaw.
  setObjectUserDataXform(&implant.mesh,
                         implant.getPlacement() * ON_Xform::Translation({0, 0, top}));
  return true;
}

// In all versions, since all get the new shape and the next save forgets the old one.
bool migrateNobelImplants(oxaDocument& model, const db::IDatabase& database) {
  bool moved = false;
  for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions)) {
    // `|=` calls the function for every implant; `||` would stop at the first one moved.
    moved |= migrateNobelImplant(*implant, database);
  }
  return moved;
}

// Nothing here changes the kit, so the notice comes back with each migration until no implant of
// the current version has a deprecated one.
bool hasAnthogyrKitImplants(const oxaDocument& model) {
  return std::ranges::any_of(model.objectsOf<oxaImplant>(Scope::CurrentVersion),
                             [](const oxaImplant* implant) {
                               const int kit = implant->getSurgicalKitEnum();
                               return kit == oxaSurgicalKit::Anthogyr_kit_deprecated ||
                                      kit == oxaSurgicalKit::Anthogyr_pilot_deprecated;
                             });
}

}  // namespace

void migrateImplants(oxaDocument& model, const CaseEnvironment& environment,
                     SharedTeeth sharedTeeth) {
  // Goes first, so that the later steps and their notices deal only with implants that stay. With
  // KeepAll the list is empty and nothing is said.
  if (const QStringList removed =
          sharedTeeth == SharedTeeth::KeepFirst ? removeDuplicateImplants(model) : QStringList();
      !removed.isEmpty()) {
    environment.prompts.infoSlot(
        QCoreApplication::translate(
            "ImplantGeometry",
            "The case held more than one implant at a tooth. The lists and plans show one "
            "implant a tooth, so these were removed; please check the planning of their teeth:") +
            "\n\n" + removed.join('\n'),
        QCoreApplication::translate("ImplantGeometry", "Implants at one tooth"), true);
  }
  // Without a catalogue no implant is marked as done, so a later opening that has one can still
  // migrate them.
  if (environment.catalogue && migrateNobelImplants(model, *environment.catalogue->database)) {
    environment.prompts.infoSlot(
        QCoreApplication::translate(
            "ImplantGeometry",
            "Some Nobel Biocare implant geometry has been replaced by original shapes. Please "
            "carefully inspect the depth of implant position."),
        "Noble Biocare", true);
  }
  if (hasAnthogyrKitImplants(model)) {
    environment.prompts.infoSlot(
        QCoreApplication::translate("ImplantGeometry",
                                    "Anthogyr kits have been updated. Please inspect and reselect "
                                    "all kits for all Anthogyr implants."),
        "Anthogyr", true);
  }
}
