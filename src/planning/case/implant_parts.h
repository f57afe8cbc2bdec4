#pragma once

#include "implants/part_names.h"

class ON_Object;
class oxaDocument;
class oxaImplant;
class oxaPolyData;

// The catalogue parts that an implant carries are surfaces of the case, marked with the implant's
// id and their kind.

inline constexpr char kAbutmentPart[] = "Abutment";
inline constexpr char kAddOnPart[] = "AbutmentAddOn";
inline constexpr char kScanBodyPart[] = "ScanBody";

/// The implant's part of that kind, in any version; null when it has none.
oxaPolyData* findImplantPart(const oxaDocument& model, const oxaImplant& implant, const char* kind);
/// Whether the object is a catalogue part of some implant.
bool isPartOfImplant(const ON_Object* object);
