/*
 * Turns a partner's objects with the jaw of the case. Both entry points end in turnPartnerObjects,
 * which lets the order orient each named partner object and passes the object's transform on to
 * the case: applyPartnerJaw after the order has taken a new jaw, realignPartnerObjects for the jaw
 * that the order already has.
 */
#include "planning/import/partner_jaw.h"

#include <vtkImageData.h>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "volume/volume_data.h"

ON_3dPoint partnerTurnCentre(const oxaDocument& model) {
  const auto volumes = model.objectsOf<oxaVolumeData>(Scope::AllVersions);
  if (volumes.empty() || !volumes.front()->getImageData()) return ON_3dPoint(0, 0, 0);
  double bounds[6];
  // VTK gives the bounds as pairs of least and greatest for x, y and z: 0 to 80 in x puts the
  // centre at 40.
  volumes.front()->getImageData()->GetBounds(bounds);
  return {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
}

namespace {

void turnPartnerObjects(CTarveluneDoc& doc, const oxaPrentixData& order, const ON_3dPoint& fixed,
                        bool otherJaw) {
  for (oxaPolyData* object : doc.session().model().getUserDefinedStlObjects()) {
    if (!oxaDocument::isPrentixObject(object) || getObjectUserDataName(object).empty()) continue;
    // A fresh copy for each object: whatever the call does to `point`, the next object starts from
    // the same fixed point.
    ON_3dPoint point = fixed;
    if (!order.applyJawOrientation(object, point, otherJaw)) continue;
    doc.objects().setObjectTransform(object, getObjectUserDataXform(object), ViewType::Unassigned,
                                     true);
  }
  doc.session().SetModifiedFlag(true);
}

}  // namespace

void applyPartnerJaw(CTarveluneDoc& doc, int jawType, const ON_3dPoint& fixed) {
  oxaPrentixData* order = findPrentixData(doc.session().model());
  if (!order || !order->setJawTypeUserString(jawType)) return;
  turnPartnerObjects(doc, *order, fixed, false);
}

bool realignPartnerObjects(CTarveluneDoc& doc, bool inverted) {
  const oxaDocument& model = doc.session().model();
  if (const oxaPrentixData* order = findPrentixData(model)) {
    turnPartnerObjects(doc, *order, partnerTurnCentre(model), inverted);
  }
  return true;
}
