/*
 * Composes a surface's export name by following the implant id stored on it to the implant in the
 * document and appending that implant's tooth number.
 */
#include "implants/part_names.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"

QString exportNameOf(const oxaDocument& document, const oxaPolyData& surface) {
  const QString name = getObjectUserDataNameW(&surface);
  const QString implantId = attributeText(&surface, kImplantOfPartKey);
  if (implantId.isEmpty()) return name;
  // The cast also yields null when no object is found, so a stale id falls back to the plain name.
  const auto* implant = dynamic_cast<const oxaImplant*>(
      document.findObjectByUuid(ON_UuidFromString(implantId.toStdString())));
  if (!implant) return name;
  int scheme = 0;
  document.getIntAttribute(scheme, "DentalNotationScheme");
  // Any scheme but 2 gives FDI: the same tooth is 8 in universal notation and 11 in FDI.
  const int tooth = scheme == 2 ? implant->getUniversalToothNumber() : implant->getFdiNumber();
  return name + ' ' + QString::number(tooth);
}
