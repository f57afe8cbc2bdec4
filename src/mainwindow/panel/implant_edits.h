#pragma once

#include <QString>

class CaseSession;
class oxaImplant;

/// The middle toolbar's own edits of an implant: each writes the choice, marks the case modified
/// and returns true; it changes nothing and returns false while the case may not be edited, the
/// version is locked or the implant's position is locked.
namespace implant_edits {

/// The add-on menu's first entry, stored as it stands when it is chosen.
inline constexpr char kNoAbutmentCap[] = "No Abutment Cap";
/// The entry of the scan-body menu that takes the body off; no body has this name.
inline constexpr char kNoScanBody[] = "No Scanbody";

/// The case is open for editing and neither the version nor the implant is locked.
bool mayEdit(const CaseSession& session, const oxaImplant& implant);

/// Keeps the outer diameter while a wall of a tenth remains.
bool setSleeveInnerDiameter(CaseSession& session, oxaImplant& implant, double diameter);
bool setSleeveLength(CaseSession& session, oxaImplant& implant, double length);
/// `choice` is an entry of the add-on menu: an order code, ";" and a name, or "No Abutment Cap".
bool setAbutmentAddOn(CaseSession& session, oxaImplant& implant, const QString& choice);

}  // namespace implant_edits
