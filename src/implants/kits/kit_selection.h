#pragma once

class oxaImplant;

/// Gives the implant the kit that goes with its article, whatever it had: the catalogue's default,
/// or else its maker's. `quiet` leaves out the warnings about lengths that the kit cannot guide.
void selectSurgicalKit(oxaImplant& implant, bool quiet = false);

/// Replaces a kit that does not suit the implant, in the last resort by none, and adjusts the
/// sleeve of one that does.
void fitSurgicalKitToImplant(oxaImplant& implant);

/// Chooses between C-TECH's narrow and wide sleeve.
void selectKitByDiameter(oxaImplant& implant);
