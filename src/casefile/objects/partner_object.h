#pragma once

class ON_Object;

/// The record name of a partner's order in the case: its object's, and its enciphered copy's.
inline constexpr char kPrentixRecordName[] = "Prentix";

/// The kind of an object that came with a partner's order: the stored "Prentix_Object_Type", else
/// 6 for a file name ("filename") with "Extra", 1 for another file name and 0 without one.
int getPrentixObjectType(const ON_Object* object);
void setPrentixObjectType(ON_Object* object, int kind);
