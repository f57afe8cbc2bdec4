#include "planning/implants/implant_copy.h"

#include "casefile/user_data.h"
#include "implants/implant.h"
#include "planning/case/case_objects.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"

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
  oxaImplant* copy =
      planner.insertImplantFromDescription(source.quadrant, source.position, article);
  if (!copy) return false;
  copy->setSurgicalKit(source.getSurgicalKitEnum());
  doc.objects().setObjectTransform(&copy->mesh, getObjectUserDataXform(&source.mesh),
                                   ViewType::Unassigned, true);
  planner.refreshInViews(*copy);
  return true;
}
