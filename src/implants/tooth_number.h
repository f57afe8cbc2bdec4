#pragma once

#include "implants/implant.h"

/// The number of the implant's tooth in the case's notation: universal (1 to 32) or FDI (11 to 48).
/// Exported files name each implant's parts by it.
inline int toothNumber(const oxaImplant& implant, bool universal) {
  return universal ? implant.getUniversalToothNumber() : implant.getFdiNumber();
}
