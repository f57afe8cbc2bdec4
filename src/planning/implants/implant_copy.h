#pragma once

class CTarveluneDoc;
class oxaImplant;

/// Copies an implant of another version to its tooth in the current one: its article, completed
/// from the catalogue, its placement and its surgical kit, shown in the views. An implant already
/// at that tooth takes the article. False, with the current version as it was, when the catalogue
/// does not know the article.
bool copyImplantFromOtherVersion(CTarveluneDoc& doc, const oxaImplant& source);
