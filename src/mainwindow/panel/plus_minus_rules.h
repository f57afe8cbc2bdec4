#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class oxaImplant;

// When a value label of the middle toolbar offers its plus-minus box, which of its two buttons
// work, and where the box stands.

/// What the decision reads of the case for one label.
struct PlusMinusSituation {
  int labelId = 0;
  bool hasActiveObject = false;
  /// The active object may be moved now; a locked one may not.
  bool activeMovable = false;
  /// The active object is the jaw's only reference object, or the case's only implant, so that
  /// there is nothing to step to.
  bool activeIsAlone = false;
};

/// Label 2 steps to the next object and needs another one; the object's own values below 30 need
/// an object that may be moved; label 16 never steps; the template's values from 30 need neither.
bool offersPlusMinusBox(const PlusMinusSituation& situation);

struct StepDirections {
  bool up = false;
  bool down = false;
};

/// For a label of an implant value that steps (diameter, length and the sleeve's measures), which
/// ways the implant's catalogue allows; none for any other label.
std::optional<StepDirections> getStepDirections(int labelId, const oxaImplant& implant);

/// The top-left corner of a box of `box` size centred a fifth of the label's height above the
/// middle of its top edge (`label` in global coordinates), kept inside the screens' available
/// areas: the left and top edges of the anchor's screen, the right and bottom edges of the
/// window's.
QPoint placePlusMinusBox(const QSize& box, const QRect& label, const QRect& anchorScreen,
                         const QRect& windowScreen);
