/*
 * Sorts imported objects into kinds by their attributes and tells whether the case holds a
 * partner's order, found as a named object or as case-wide text.
 */
#include "casefile/objects/partner_object.h"

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"

int getPrentixObjectType(const ON_Object* object) {
  int kind = 0;
  if (getIntAttribute(object, kind, "Prentix_Object_Type")) return kind;
  QString fileName;
  if (!getStringAttribute(object, fileName, "filename")) return 0;
  // The test is case-sensitive: "Extra1" gives 6, "extra1" gives 1.
  return fileName.contains("Extra") ? 6 : 1;
}

void setPrentixObjectType(ON_Object* object, int kind) {
  setIntAttribute(object, kind, "Prentix_Object_Type");
}

bool holdsPartnerOrder(const oxaDocument& model) {
  return !model.findObjectIndicesByName(kPrentixRecordName, Scope::CurrentVersion).empty() ||
         !model.caseAttributeText(kPrentixRecordName).isEmpty();
}
