#pragma once

class CTarveluneDoc;
class CTarveluneView;

/// Moves or turns the active object one small step in a slice view, as an arrow key asks:
/// `direction` 1 left, 2 right, 3 up, 4 down. The axial view moves it across the screen and along
/// the line of sight; the coronal and sagittal views along its own axis and across it. A move goes
/// 0.05 mm (0.2 mm with `largeStep`); a turn goes 0.2 degrees (1.2 degrees) about the view's line
/// of sight through the object's origin, and only left and right turn. The step goes on the current
/// undo stack. False, with nothing done, in the 3-D view and the panorama, without an active
/// object, or while it may not move.
bool nudgeCurrentObject(CTarveluneDoc& doc, const CTarveluneView& view, int direction, bool rotate,
                        bool largeStep);
