#pragma once

#include <QPoint>

class CTarveluneDoc;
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
/// The exchange itself.
void swapPartnerMeshes(CTarveluneDoc& doc, oxaPolyData& first, oxaPolyData& second);
