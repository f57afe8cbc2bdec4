/*
 * Builds the translated phrases that undo steps show for a case object. The deletion and insertion
 * texts first try to resolve the object to an implant and then name it by tooth; everything else
 * goes through undoObjectTitle, which sorts objects by parts of their user data name. No state is
 * kept, so each call reads the case as it stands.
 */
#include "planning/undo/undo_texts.h"

#include <QCoreApplication>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/objects/note.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "support/dental/dental.h"

namespace {

bool contains(const std::string& name, std::string_view part) {
  return name.find(part) != std::string::npos;
}

bool holdsObjectNamed(const oxaDocument& model, const std::string& name) {
  return std::ranges::any_of(model.m_object_table, [&](const ONX_Model_Object& record) {
    return getObjectUserDataName(record.m_object.get()) == name;
  });
}

QString tr(const char* text) { return QCoreApplication::translate("Undo", text); }

// The implant itself, or the one whose body has the object's id.
const oxaImplant* implantOf(const oxaDocument& model, const ON_Object* object) {
  if (const auto* implant = oxaImplant::Cast(object)) return implant;
  if (!object) return nullptr;
  // The search covers all versions, so the body of an implant from another version is named by its
  // tooth too.
  for (const oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions))
    if (implant->mesh.ModelObjectId() == object->ModelObjectId()) return implant;
  return nullptr;
}

}  // namespace

bool isUniversalToothNotation(const oxaDocument& model) {
  bool isNumber = false;
  // Text that is no number clears isNumber, and the case then counts by FDI.
  const int scheme = model.caseAttributeText("DentalNotationScheme").toInt(&isNumber);
  return isNumber && scheme == 2;
}

int undoToothNumber(const oxaDocument& model, int quadrant, int position) {
  // In FDI, quadrant 4 and position 6 give 10 * 4 + 6 = 46.
  return isUniversalToothNotation(model) ? fdiToUniversalToothNumber(quadrant, position)
                                         : 10 * quadrant + position;
}

std::string getObjectNameUtf8(const ON_Object* object) {
  return object ? getObjectUserDataName(object) : std::string();
}

QString undoObjectTitle(const oxaDocument& model, const ON_Object* object) {
  if (!object) return {};
  const std::string name = getObjectNameUtf8(object);
  // The order decides, since names match by substring: one holding both "Common" and "WaxupLJ" is
  // a "Model".
  if (contains(name, "Common")) return tr("Model");
  if (contains(name, "WaxupLJ") || contains(name, "WaxupUJ")) return tr("Wax up");
  if (oxaNote::Cast(object)) return tr("Note");
  if (contains(name, "StentLJ") || contains(name, "StentUJ")) return tr("Template");
  if (!name.empty()) return QString::fromStdString(name);
  // Here the whole name must equal "Stent"; an object named "StentLJ" does not count.
  return holdsObjectNamed(model, "Stent") ? QString() : tr("Template design");
}

QString undoDeletionText(const oxaDocument& model, const ON_Object* object) {
  if (const oxaImplant* implant = implantOf(model, object)) {
    return tr("the deletion of implant '%1'")
        .arg(undoToothNumber(model, implant->quadrant, implant->position));
  }
  return tr("the deletion of object '%1'.").arg(undoObjectTitle(model, object));
}

QString undoInsertionText(const oxaDocument& model, const ON_Object* object) {
  if (const oxaImplant* implant = implantOf(model, object)) {
    return tr("the insertion of implant '%1'.")
        .arg(undoToothNumber(model, implant->quadrant, implant->position));
  }
  return tr("the insertion of object '%1'.").arg(undoObjectTitle(model, object));
}
