/*
 * Rebuilds the implants of one case version in the current one. The menu routine lists the other
 * versions, clears the implants of the current version, switches to the chosen version and back,
 * then walks the chosen layer and hands each wanted implant to the single-implant copy. That copy
 * goes through the planner, so the article is looked up again rather than cloned, and afterwards
 * sets the surgical kit and the transform. The order matters: the clearing comes first, so that
 * copies do not meet the implants they replace.
 */
#include "planning/implants/implant_copy.h"

#include <QCoreApplication>
#include <map>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

bool copyImplantFromOtherVersion(CTarveluneDoc& doc, const oxaImplant& source) {
  ImplantSelection article{
      .company = QString::fromStdString(source.getCompany()),
      .series = QString::fromStdString(source.getSeries()),
      .diameter = QString::fromStdString(source.getDiameterText()),
      .length = QString::fromStdString(source.getLengthText()),
      .orderCode = QString::fromStdString(source.getOrderCode()),
      .abutmentOrderCode = QString::fromStdString(source.getOrderCodeAbutment()),
      .surface = QString::fromStdString(source.getSurfaceType()),
      .abutment = QString::fromStdString(source.getAbutment())};
  // A partner's implant is chosen by its guide number.
  if (article.company.contains("Faltrum"))
    article.diameter = QString::number(source.getGuideNumber());
  // The planner enters the implant once, and leaves nothing behind for an unknown article.
  ImplantPlanner& planner = doc.implants();
  // ByCaller leaves the standing to this function, which is why the source's transform has to be
  // applied further down.
  oxaImplant* copy = planner.insertImplantFromDescription(source.quadrant, source.position, article,
                                                          ImplantPlanner::Standing::ByCaller);
  if (!copy) return false;
  copy->setSurgicalKit(source.getSurgicalKitEnum());
  // The placement is read from the transform kept in the source mesh's user data and set on the
  // new mesh. The views are refreshed only after this, so they show the final position.
  doc.objects().setObjectTransform(&copy->mesh, getObjectUserDataXform(&source.mesh),
                                   ViewType::Unassigned, true);
  planner.refreshInViews(*copy);
  return true;
}

void updateImplantPositionsFromOtherVersion(CTarveluneDoc& doc) {
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  const int current = model.currentLayerIndex();
  QStringList labels;
  std::map<QString, int> layers;
  // Counting starts at 1, so layer 0 is never offered. The current version is skipped because its
  // own implants are removed before the copying starts.
  for (int index = 1; index < model.versionCount(); ++index) {
    if (index == current) continue;
    const QString comment = attributeText(model.getVersionLayer(index), "comment");
    // An empty entry could not be told from a dismissed list: a version without a comment is
    // named by its number.
    const QString label = comment.isEmpty() ? QString(" '#%1'").arg(index)
                                            : QString(" '#%1: %2'").arg(index).arg(comment);
    labels << label;
    // The number inside the label keeps the keys distinct: versions 2 and 3 with the same comment
    // "plan" give '#2: plan' and '#3: plan', so each label leads back to one layer.
    layers.emplace(label, index);
  }
  if (labels.isEmpty()) {
    doc.prompts().infoSlot(
        QCoreApplication::translate("Message",
                                    "The case has no other version to copy implant positions "
                                    "from: save a new version first."),
        QCoreApplication::translate("Message", "copy result"), true);
    return;
  }
  const QString chosen = doc.prompts().chooseFromMenu({.entries = labels});
  const auto found = layers.find(chosen);
  if (!chosen.isEmpty() && found != layers.end()) {
    // Any answer other than Yes copies all implants.
    const bool pinsOnly =
        doc.prompts().ask(QCoreApplication::translate("Message", "copy fixation pins only ?"),
                          QCoreApplication::translate("Message", "copy option")) ==
        QMessageBox::Yes;
    // The removal does not depend on the pins-only answer.
    for (oxaImplant* implant : doc.implants().getImplants()) {
      ONX_Model_Object record;
      doc.objects().removeObjectById(record, implant->ModelObjectId());
    }
    // Each switch stamps the version that it leaves.
    model.setCurrentVersion(found->second);
    // Switching back makes the current version the target again before anything is inserted.
    model.setCurrentVersion(current);
    int copied = 0;
    for (const int index : model.getLayerObjects(found->second)) {
      const auto* source =
          dynamic_cast<const oxaImplant*>(model.m_object_table[index].m_object.get());
      // The copy is the last operand, so it runs only for an implant that passed the filter, and
      // only a success counts. With five implants and one article unknown to the catalogue, the
      // message reports 4.
      if (source && (!pinsOnly || source->isFixationPinOrMini()) &&
          copyImplantFromOtherVersion(doc, *source))
        ++copied;
    }
    doc.prompts().infoSlot(
        QCoreApplication::translate("Message", "copied %1 elements from the selected version %2")
            .arg(copied)
            .arg(chosen),
        QCoreApplication::translate("Message", "copy result"), true);
    doc.objects().enableAllObjects(true, false);
    // Set even when nothing was copied, since the earlier implants are already gone.
    session.SetModifiedFlag(true);
  }
  doc.ui().request(Refresh::TeethList | Refresh::MiddleToolbars | Refresh::BottomToolbar |
                   Refresh::RenderAll);
}
