#pragma once

class CTarveluneDoc;
class oxaImplant;

/// Copies an implant of another version to its tooth in the current one: its article, completed
/// from the catalogue, its placement and its surgical kit, shown in the views. An implant already
/// at that tooth takes the article. False, with the current version as it was, when the catalogue
/// does not know the article.
bool copyImplantFromOtherVersion(CTarveluneDoc& doc, const oxaImplant& source);

/// Replaces the implants of the current version by copies of those of another version, which the
/// user chooses from a menu, all of them or only the fixation pins, and tells how many came over.
/// A dismissed menu changes nothing.
void updateImplantPositionsFromOtherVersion(CTarveluneDoc& doc);
