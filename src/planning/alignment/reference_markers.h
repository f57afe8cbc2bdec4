#pragma once

#include <QString>
#include <optional>

#include "kernel/base/vertex.h"

class CTarveluneDoc;
class oxaPolyData;

// The safety pins, or reference markers, of the current jaw: small arrows on the bite, numbered,
// that the CT and the scan both show; and the jaw's brick that they come with.

/// The name and number of the next pin: one past the highest "ReferenceNumber" of the current
/// version's markers, whatever their order or a marker without a number.
struct SafetyPinName {
  QString name;
  int number = 1;
};
SafetyPinName getNextSafetyPinName(const CTarveluneDoc& doc);

/// The reference markers and safety pins of the current jaw in the current version.
unsigned countReferenceObjects(const CTarveluneDoc& doc);

/// A new pin at the position, or else on the bite spline: the first at a fifth of the way from its
/// start, the second at four fifths, every further one in the middle, moved by 10 mm in x and y
/// while that place is taken. Without a spline it goes where an unplaced surface goes. Null when
/// the program lacks the marker's mesh.
oxaPolyData* insertReferenceMarker(CTarveluneDoc& doc, std::optional<Point3d> position,
                                   bool activate);

/// The current jaw's brick, inserted when it is missing. Null, with the user told why, when it
/// cannot be inserted.
oxaPolyData* getOrCreateBrick(CTarveluneDoc& doc, bool activate);

/// "SafetyPinInsert", which the front end asks about in the safety-marker dialog, and
/// "ImportLego".
void addReferenceMarkerCommands(CTarveluneDoc& doc);
