/*
 * Recognises catalogue parts by two text attributes on the surface, the implant's id and the kind,
 * and not by object name.
 */
#include "planning/case/implant_parts.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/part_names.h"

oxaPolyData* findImplantPart(const oxaDocument& model, const oxaImplant& implant,
                             const char* kind) {
  const QString id = toQString(implant.ModelObjectId());
  // Covers locked and older versions too; if several surfaces match, the first in the model's list
  // wins.
  for (oxaPolyData* object : model.getPolyDataList(Scope::AllVersions)) {
    if (attributeText(object, kImplantOfPartKey) == id &&
        attributeText(object, kPartKindKey) == kind) {
      return object;
    }
  }
  return nullptr;
}

bool isPartOfImplant(const ON_Object* object) {
  return object && !attributeText(object, kImplantOfPartKey).isEmpty();
}
