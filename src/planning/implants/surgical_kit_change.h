#pragma once

class CTarveluneDoc;
class oxaImplant;

/// Lets the user choose another surgical kit for `implant` from a menu of the kits that suit it,
/// and offers the kit to the other implants of the version that suit it too, those with a locked
/// position on request. Nothing changes when the menu is dismissed or the offer cancelled, nor for
/// an implant that may not be edited. Returns whether a kit was applied.
bool changeSurgicalKit(CTarveluneDoc& doc, oxaImplant* implant);
