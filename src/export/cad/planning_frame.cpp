#include "export/cad/planning_frame.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "support/dental/object_names.h"

ON_Xform planningFileFrame(const oxaDocument& model, bool upperJaw, bool faltrumEdition,
                           bool caseCoordinates) {
  if (caseCoordinates) return ON_Xform::Identity();
  // The FQ edition's reference object stands for the brick of either jaw.
  const char* brick =
      faltrumEdition ? kFaltrumReferenceName : kReferenceBrickNames.forJaw(upperJaw);
  const char* otherBrick =
      faltrumEdition ? kFaltrumReferenceName : kReferenceBrickNames.forJaw(!upperJaw);
  for (const char* name :
       {brick, kModelScanNames.forJaw(upperJaw), otherBrick, kModelScanNames.forJaw(!upperJaw),
        kWaxupNames.forJaw(upperJaw), kWaxupNames.forJaw(!upperJaw)}) {
    const oxaPolyData* found = model.findObjectByName(QString::fromLatin1(name));
    if (found && findOxaUserData(found)) return getObjectUserDataXform(found).Inverse();
  }
  return ON_Xform::Identity();
}
