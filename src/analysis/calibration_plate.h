#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/transformation.h"

class CFlatMesh;

/// One seat of the calibration plate.
struct CalibrationPiece {
  /// By how much its bore is wider than the sleeve definition's, in mm; negative is narrower.
  double boreOffset = 0;
  int row = 0;
  int column = 0;
  /// From the seat's own frame, where the sleeve's axis is z, onto the plate.
  C3DTransformation placement;
};

/// The 31 seats in their order: bores 0.10 to 0.01 mm narrower along the first row, one of the
/// definition's own width alone in the second, then 0 to 0.19 mm wider in rows of ten. Each is
/// tilted by up to 15° and turned about its axis at random, from `seed`, about the point 5 mm up
/// its axis, which lands on its cell of the grid of pitch `pitch`.
std::vector<CalibrationPiece> calibrationPieces(double pitch, std::uint32_t seed);

/// A test plate for the fit of a sleeve in its seat.
struct CalibrationPlate {
  /// One closed body; null when it could not be built.
  std::unique_ptr<CFlatMesh> plate;
  std::vector<CalibrationPiece> pieces;
  double pitch = 0;
  /// "zarn " and the definition's name, or its resource path.
  QString label;
  /// Why there is no plate.
  QString failure;
};

/// The plate's body with its bores cut out, without the crumbs of less than 1 mm³ that the cut
/// may leave. Null, with the reason, when the cut fails, or leaves nothing or more than one piece:
/// a body without its bores, or one whose seats fall apart, is no plate.
std::unique_ptr<CFlatMesh> cutCalibrationBores(const CFlatMesh& body, const CFlatMesh& bores,
                                               QString& failure);

/// The seats of a sleeve definition, each its support with its bore cut out, held together by
/// bars: four along the rows at the seats' mid-height and ten across. The definition's "H",
/// "topEx" and "apexEx" are set to 0, 1.5 and 0.75 first. While logging is on the stages go to the
/// debug folder.
CalibrationPlate buildCalibrationPlate(const std::string& definitionJson, std::uint32_t seed = 1);
