#pragma once

#include "kernel/archive/point.h"

class CTarveluneDoc;
class oxaDocument;

// A partner's order places its models for one jaw; they turn with the case's jaw.

/// Turns each of the partner's objects to the jaw `jawType` about the point `fixed`, which stays
/// where it was; the order remembers the jaw. Nothing moves when the order's jaw was that already.
void applyPartnerJaw(CTarveluneDoc& doc, int jawType, const ON_3dPoint& fixed);
/// Turns each of the partner's named objects of the current version to the order's jaw, or with
/// `inverted` upside down to the other one, about `partnerTurnCentre`. Nothing moves in a case
/// without an order.
bool realignPartnerObjects(CTarveluneDoc& doc, bool inverted);
/// What the partner's objects turn about: the centre of the first volume, or the origin.
ON_3dPoint partnerTurnCentre(const oxaDocument& model);
