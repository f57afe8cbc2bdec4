#pragma once

class ON_Object;
class oxaDocument;

/// The record name of a partner's order in the case: its object's, and its enciphered copy's.
inline constexpr char kPrentixRecordName[] = "Prentix";

/// Whether the current version holds a partner's order, as its object or as its copy. The mark
/// "bPrentix" that the case's creation leaves case-wide beside an order follows no later import:
/// an order imported into a case of a CT leaves it unmarked.
bool holdsPartnerOrder(const oxaDocument& model);

/// The kind of an object that came with a partner's order: the stored "Prentix_Object_Type", else
/// 6 for a file name ("filename") with "Extra", 1 for another file name and 0 without one.
int getPrentixObjectType(const ON_Object* object);
void setPrentixObjectType(ON_Object* object, int kind);
