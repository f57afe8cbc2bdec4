#pragma once

#include <QString>
#include <string>

class ON_Object;
class oxaDocument;

// The texts by which undo steps name what they changed.

/// Whether the case counts its teeth 1 to 32 rather than by FDI quadrant.
bool isUniversalToothNotation(const oxaDocument& model);
/// The number of a tooth in the case's notation.
int undoToothNumber(const oxaDocument& model, int quadrant, int position);
/// Empty for an object without a name.
std::string getObjectNameUtf8(const ON_Object* object);
/// What the object is to the user: "Model", "Wax up", "Template", its own name, or for a nameless
/// object the template's design, unless the design is already built. Empty for no object.
QString undoObjectTitle(const oxaDocument& model, const ON_Object* object);
/// "the deletion of implant '46'" for an implant or its body, with its tooth in the case's
/// notation; else "the deletion of object '%1'." with `undoObjectTitle`.
QString undoDeletionText(const oxaDocument& model, const ON_Object* object);
/// "the insertion of implant '46'." or "the insertion of object '%1'.".
QString undoInsertionText(const oxaDocument& model, const ON_Object* object);
