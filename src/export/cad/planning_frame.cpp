#include "export/cad/planning_frame.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "support/dental/object_names.h"

#include <vector>

ON_Xform planningFileFrame(const oxaDocument& model, bool upperJaw, bool faltrumEdition,
                           bool caseCoordinates) {
  if (caseCoordinates) return ON_Xform::Identity();
  // The FQ edition's reference object stands for the brick of either jaw. Without it and without
  // the jaw's scan, that edition's files keep the case's coordinates: neither the other jaw's
  // objects nor a wax-up move them.
  const std::vector<const char*> names =
      faltrumEdition
          ? std::vector<const char*>{kFaltrumReferenceName, kModelScanNames.forJaw(upperJaw)}
          : std::vector<const char*>{
                kReferenceBrickNames.forJaw(upperJaw),  kModelScanNames.forJaw(upperJaw),
                kReferenceBrickNames.forJaw(!upperJaw), kModelScanNames.forJaw(!upperJaw),
                kWaxupNames.forJaw(upperJaw),           kWaxupNames.forJaw(!upperJaw)};
  for (const char* name : names) {
    const oxaPolyData* found = model.findObjectByName(QString::fromLatin1(name));
    if (found && findOxaUserData(found)) return getObjectUserDataXform(found).Inverse();
  }
  return ON_Xform::Identity();
}
