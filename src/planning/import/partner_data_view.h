#pragma once

#include <QPoint>

#include "kernel/archive/point.h"

class CTarveluneDoc;
class oxaDocument;
class oxaPolyData;
struct PartnerDataTabs;

/// What the window of the case's partner order shows: the case information (asked of the service,
/// else the version's enciphered copy), each partner object's information and the order's parts.
PartnerDataTabs partnerDataTabs(CTarveluneDoc& doc);

/// Shows the window of the case's partner order, or brings the open one forward. False when the
/// case holds no order.
bool showPrentixDataDialog(CTarveluneDoc& doc);

/// Exchanges the meshes of two of the partner's objects whose files the order named under each
/// other's element: `active` and the one that the user picks at `at`. Names, colours, attributes
/// and placements stay. Nothing changes unless the user goes on past the warning and picks one.
void showFixImportAssignmentDialog(CTarveluneDoc& doc, oxaPolyData& active, const QPoint& at);
/// Turns each of the partner's objects to the jaw `jawType` about the point `fixed`, which stays
/// where it was; the order remembers the jaw. Nothing moves when the order's jaw was that already.
void applyPartnerJaw(CTarveluneDoc& doc, int jawType, const ON_3dPoint& fixed);
/// Turns each of the partner's named objects of the current version to the order's jaw, or with
/// `inverted` upside down to the other one, about `partnerTurnCentre`. Nothing moves in a case
/// without an order.
bool realignPartnerObjects(CTarveluneDoc& doc, bool inverted);
/// What the partner's objects turn about: the centre of the first volume, or the origin.
ON_3dPoint partnerTurnCentre(const oxaDocument& model);
/// The exchange itself.
void swapPartnerMeshes(CTarveluneDoc& doc, oxaPolyData& first, oxaPolyData& second);
