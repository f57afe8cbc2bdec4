#pragma once

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "planning/case/case_objects.h"
#include "planning/implants/implant_planner.h"
#include "tests/planning/implant_step.h"

/// A case at its implant step, with the sample's straight implant to place.
class StudyCase : public ImplantStep {
 protected:
  /// The sample's 4 x 10 mm implant at the tooth, standing as `placement` puts it.
  oxaImplant* insertSample(int quadrant, int position,
                           const ON_Xform& placement = ON_Xform::Identity()) {
    oxaImplant* implant =
        doc.implants().insertImplantFromDescription(quadrant, position,
                                                    {.company = kSample,
                                                     .series = "Straight",
                                                     .diameter = "4.0",
                                                     .length = "10.0",
                                                     .orderCode = "SMP-ST-40-100"});
    if (implant && placement != ON_Xform::Identity())
      doc.objects().setObjectTransform(&implant->mesh, placement, ViewType::Unassigned, false);
    return implant;
  }

  int countNamed(const QString& name) const {
    int count = 0;
    for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
      count += getObjectUserDataNameW(object) == name;
    return count;
  }
};
