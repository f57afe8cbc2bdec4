#pragma once

class CTarveluneDoc;

// The reference brick of the current jaw: a block from the program's resources that is seen in
// the CT and on the scan alike.

/// Places the brick on the bite spline, between its ends and its middle, or where an unplaced
/// surface goes without one; outside the partner's edition the reference markers come with it.
/// False, inserting nothing, when the program's resources lack the brick's mesh.
bool insertBrick(CTarveluneDoc& doc, bool activate);

/// Fits the jaw's brick to the case's volume; without one, tells the user that a brick and its
/// safety pins are inserted, and inserts them.
void checkAndFitBrick(CTarveluneDoc& doc);
