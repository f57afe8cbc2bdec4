/*
 * Writes a tooth's number as text; quadrant 2, tooth 4 gives "24" in FDI.
 */
#include "dialogs/implants/implant_selection.h"

#include "support/dental/dental.h"

QString toothLabel(int quadrant, int tooth, bool universal) {
  return QString::number(universal ? fdiToUniversalToothNumber(quadrant, tooth)
                                   : 10 * quadrant + tooth);
}
