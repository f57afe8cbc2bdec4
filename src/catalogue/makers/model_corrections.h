#pragma once

#include <optional>
#include <string>

#include "kernel/archive/color.h"

// Where a maker's catalogue rows are known to be off.
namespace catalogue {

struct ImplantSize {
  std::string company;
  std::string series;
  double diameter = 0;
  double length = 0;
};

/// How far the stored model has to be moved along +z; 0 for nearly all.
double modelLift(const ImplantSize& implant);

/// The colour that holds over the row's.
std::optional<ON_Color> colorOverride(const ImplantSize& implant);

}  // namespace catalogue
