#pragma once

#include "tools/phantom/phantom.h"

// A made-up library of prosthetic teeth for the digital wax-up: the phantom's own crowns, cut open
// at the neck, beside the arch they stand on. It is no maker's library and not for clinical use.
namespace phantom {

struct ToothModel {
  int quadrant = 0;  ///< FDI, 1 to 4.
  int position = 0;  ///< 1 to 7: the phantom has no third molars.
  /// Where the tooth stands on the library's arch, as its arc length from the midline.
  double along = 0;
  /// Welded and facing outward, with one border: the rim at the neck. An upper tooth is its lower
  /// counterpart mirrored in z = 0, its cusps pointing down.
  Scan crown;
};

struct ToothLibrary {
  /// The arch in z = 0 from the patient's right to the left, a point every `step` millimetres of
  /// arc length, the first at `start`; a point's arc length is its parameter.
  std::vector<Point> arch;
  double start = 0;
  double step = 1;
  std::vector<ToothModel> teeth;
};

/// Every tooth from 11 to 47 but the third molars, sampled at `cell` millimetres. The same cell
/// gives the same library.
ToothLibrary makeToothLibrary(double cell = 0.4);

}  // namespace phantom
