#pragma once

#include "kernel/base/canvas.h"

// Colour scales for deviations: from green or blue below through cyan, green and yellow to red
// above, with the lightness rising and falling within each step so that neighbouring steps stand
// apart.

/// Five steps from `lo` to `hi`, or round 0 when the range spans it. Hues run from 240 at `lo` down
/// to 0 at `hi` and are then mapped onto `hueLow` ... `hueHigh`. `swapUpper` gives the upper half
/// of a range round 0 the hues from yellow to red. A saturation or lightness above 0 replaces the
/// scale's own. White for a range of fewer than two distinct steps.
Colour colorScaleSteps(double value, double lo, double hi, bool swapUpper, double saturation,
                       double lightness, int hueLow, int hueHigh);

/// Seven steps, the outermost two grey; not clamped: below the range green (black round 0),
/// above it red (white round 0).
Colour colorScaleSteps7(double value, double lo, double hi);

/// Maps values of a range to colours.
class CColorCoding {
 public:
  virtual ~CColorCoding() = default;

  virtual void setMax(double value) { max = value; }
  virtual void setMin(double value) { min = value; }
  virtual void setRange(double low, double high) {
    setMin(low);
    setMax(high);
  }
  /// Modes 1 and 2 take the five steps (2 with the upper half swapped), any other the seven.
  Colour colourOf(double value) const;

  double min = -0.1;
  double max = 0.1;
  int mode = 1;
  int hueLow = 0;
  int hueHigh = 360;
};
