#pragma once

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "tests/planning/implant_step.h"

/// The sample's implant inserted at the tooth, standing as `placement` puts it.
inline oxaImplant* insertSampleImplant(CTarveluneDoc& doc, int quadrant, int position,
                                       const ON_Xform& placement = ON_Xform::Identity()) {
  oxaImplant* implant = doc.implants().insertImplantFromDescription(
      quadrant, position, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  if (implant && placement != ON_Xform::Identity())
    doc.objects().setObjectTransform(&implant->mesh, placement, ViewType::Unassigned, false);
  return implant;
}

/// A case at its implant step, with the sample's straight implant to place.
class StudyCase : public ImplantStep {
 protected:
  oxaImplant* insertSample(int quadrant, int position,
                           const ON_Xform& placement = ON_Xform::Identity()) {
    return insertSampleImplant(doc, quadrant, position, placement);
  }

  int countNamed(const QString& name) const {
    int count = 0;
    for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
      count += getObjectUserDataNameW(object) == name;
    return count;
  }
};
