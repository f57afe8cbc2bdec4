// A partner's implant, taken into this side's case.

#include "casefile/document/document.h"
#include "catalogue/database/database.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"

namespace {

bool completeFromCatalogue(oxaImplant& implant) {
  const db::IDatabase* database = ImplantEnvironment::current().database();
  return database && database->fillImplantFromCatalogue(implant, true, true);
}

void takeArticle(oxaImplant& implant, const PartnerImplant& description) {
  implant.setCompany(description.company);
  implant.setSeries(description.series);
  implant.setLengthText(description.length);
  implant.setDiameterText(description.diameter);
  if (description.surface) implant.setSurfaceType(*description.surface);
}

/// An id of the partner's may name nothing here but the implant it replaces.
bool isFree(const oxaDocument& model, const std::string& id, const oxaImplant* existing) {
  const ON_Object* holder = model.findObjectByUuid(ON_UuidFromString(id));
  return !holder || (existing && (holder == existing || holder == &existing->mesh));
}

}  // namespace

oxaImplant* ImplantPlanner::takePartnerImplant(const PartnerImplant& description) {
  // Asked of a candidate first: an unknown article must leave the implant at the tooth as it was.
  oxaImplant candidate(description.quadrant, description.position);
  takeArticle(candidate, description);
  if (!completeFromCatalogue(candidate)) return nullptr;
  oxaImplant* existing = findImplantByPosition(description.quadrant, description.position);
  const oxaDocument& model = m_doc.session().model();
  if (!isFree(model, description.implantId, existing) ||
      !isFree(model, description.bodyId, existing))
    return nullptr;

  oxaImplant& implant =
      existing ? *existing : getOrCreateImplant(description.quadrant, description.position);
  takeArticle(implant, description);
  if (existing) {
    implant.setOrderCode({});
    implant.setOrderCodeAbutment({});
  }
  if (description.orderCode) implant.setOrderCode(*description.orderCode);
  if (description.abutmentOrderCode) implant.setOrderCodeAbutment(*description.abutmentOrderCode);
  completeFromCatalogue(implant);
  // Both sides know the implant by the same ids from now on.
  implant.setUuid(description.implantId);
  implant.mesh.setUuidFromString(description.bodyId);
  if (existing) {
    refreshInViews(implant);
  } else {
    placeImplantOnSurface(implant, description.point, true);
  }
  // As at the partner's insertion: a scan body, where the article has one.
  implant.updateScanBody(true);
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::TeethList | Refresh::RenderAll);
  return &implant;
}
