/*
 * Singles out a few Pif implants by exact company and series and by diameter within the size
 * tolerance; any other implant gets no lift and no colour of its own.
 */
#include "catalogue/makers/model_corrections.h"

#include <algorithm>
#include <initializer_list>

#include "catalogue/sizes.h"

namespace catalogue {
namespace {

bool isPif(const ImplantSize& implant, const char* series,
           std::initializer_list<double> diameters) {
  return implant.company == "Pif" && implant.series == series &&
         std::ranges::any_of(diameters, [&](double d) { return isSameSize(d, implant.diameter); });
}

}  // namespace

double modelLift(const ImplantSize& implant) {
  // Diameter and length must both match: a T6 of 4.2 by 16 is lifted by 0.4, one of 4.2 by 13 by
  // nothing.
  return isPif(implant, "T6", {4.2, 5}) && isSameSize(implant.length, 16) ? 0.4 : 0;
}

std::optional<ON_Color> colorOverride(const ImplantSize& implant) {
  if (isPif(implant, "K7", {3.75, 4.2}) || isPif(implant, "R4", {3.9, 4.3, 5})) {
    return ON_Color(187, 17, 206);
  }
  return std::nullopt;
}

}  // namespace catalogue
