#pragma once

#include <optional>
#include <vector>

#include "kernel/base/transformation.h"

class CFlatMesh;

// The check of a finished drilling template on the device: a check pin stands in each sleeve, the
// template is clipped onto the device with the brick or without it, in one of two orientations
// half a turn apart, and the pin's tip is read on the scale holder's three scales, X, Y and an
// angle. Each sleeve is read in the first set-up in which its pin is clear of the holder and all
// three readings lie on their scales. Coordinates are the brick's, in millimetres.

/// A sleeve to check, as the case plans it.
struct CheckedSleeve {
  int toothNumber = 0;
  /// The implant's placement, in the case's coordinates.
  C3DTransformation placement;
  double sleeveDistance = 0;
  double sleeveLength = 0;
  double length = 0;
  double diameter = 0;
};

/// One sleeve's readings, rounded to a tenth as they are printed; the angle as its size.
struct TipReadings {
  double x = 0, xMin = 0, xMax = 0;
  double y = 0, yMin = 0, yMax = 0;
  double angle = 0, angleMin = 0, angleMax = 0;
  /// The tip lies in the left quarter of the scale.
  bool left = false;
};

struct CheckSetup {
  bool withBrick = true;
  /// The brick turned half about its z axis.
  bool turned = false;
  /// "down", "up", "left" or "right": where the front teeth point.
  const char* direction = "down";
  /// Indices into the sleeves, with their readings.
  std::vector<std::pair<int, TipReadings>> listed;
};

struct TemplateCheck {
  /// The set-ups in which some sleeve is read, in the order in which they are tried.
  std::vector<CheckSetup> setups;
  /// Indices of the sleeves that no set-up reads, in their order.
  std::vector<int> uncheckable;
  /// Whether the pins were tested against the scale holder.
  bool holderChecked = false;
};

/// The tilt a check pin has in its sleeve with the clearance `clearance`, in radians: 2 atan(t)
/// for the root t of (D + 2r) t² - 2L t + 2r = 0 of smaller size. None when it has no real root.
std::optional<double> pinTiltAngle(double length, double diameter, double clearance);

/// The readings of a tip at `tip` in the brick's frame, and the tolerances of a pin with tilt
/// `alpha` standing `reach` mm above the implant along an axis whose z part is `axisZ`. None when
/// a reading is off its scale: X from 16 to 72, Y from 5 to 65, the angle up to 110 degrees.
std::optional<TipReadings> tipReadings(const Point3d& tip, double alpha, double axisZ,
                                       double length, double diameter, double reach);

/// Tries the set-ups in their order: with the brick, then without it (raised by 9.6 mm), each
/// first as the brick lies and then turned. `holder` may be null: no pin is then tested against
/// it. `lowerJaw` mirrors the direction of the brick's x axis.
TemplateCheck checkTemplate(const C3DTransformation& brick, bool lowerJaw,
                            const std::vector<CheckedSleeve>& sleeves, const CFlatMesh* holder);
