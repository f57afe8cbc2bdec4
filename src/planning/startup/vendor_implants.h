#pragma once

#include <QStringList>

class CTarveluneDoc;
class oxaImplant;

namespace Wendelholm {
class oxaWendelholmData;
struct ManifestImplant;
}  // namespace Wendelholm

/// The vendor's implant as an implant of the case at its tooth, stood where the vendor's mesh of it
/// stands with its origin at the platform, and the vendor's own data kept in "Wendelholm3d_"
/// attributes. An implant that the catalogue does not know becomes a generic one of the vendor's
/// sizes. Null, with the reason in `problems`, without a mesh or a tooth, when the tooth holds an
/// implant already, or when the catalogue holds no implant of the vendor's code or sizes.
oxaImplant* createImplantFromWendelholm(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data,
                                        const Wendelholm::ManifestImplant& record,
                                        QStringList& problems);

/// Every implant of the export that belongs to the case's jaw; one whose jaw the export leaves
/// open takes it from the tooth at its position. Each is turned about its axis so that its x axis
/// follows the arch that the export's panoramic points draw, where it draws one. Returns how many
/// were made.
int importWendelholmImplants(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data,
                             QStringList& problems);
