/*
 * Every setter asks `mayEdit` before it writes, and marks the case modified only after the write.
 */
#include "mainwindow/panel/implant_edits.h"

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"

namespace implant_edits {

namespace {

bool markModified(CaseSession& session) {
  session.SetModifiedFlag(true);
  return true;
}

}  // namespace

bool mayEdit(const CaseSession& session, const oxaImplant& implant) {
  // An implant without the attribute counts as unlocked.
  return session.isEditable() && !session.isVersionLocked() &&
         intAttributeOr(&implant.mesh, "LockPosition", 0) != 1;
}

bool setSleeveInnerDiameter(CaseSession& session, oxaImplant& implant, double diameter) {
  // The implant takes a radius: 5.0 becomes 2.5. A radius it refuses leaves the modified flag
  // alone.
  if (!mayEdit(session, implant) || !implant.setSleeveInnerRadius(diameter / 2)) return false;
  return markModified(session);
}

bool setSleeveLength(CaseSession& session, oxaImplant& implant, double length) {
  // Written as a negation so that NaN is refused along with zero and negative lengths.
  if (!mayEdit(session, implant) || !(length > 0)) return false;
  implant.setLengthSleeve(length);
  return markModified(session);
}

bool setAbutmentAddOn(CaseSession& session, oxaImplant& implant, const QString& choice) {
  if (choice.isEmpty() || !mayEdit(session, implant)) return false;
  // "A1;Name" stores "A1"; "No Abutment Cap" has no ";" and is stored whole.
  implant.setOrderCodeAbutmentAddOn(choice.section(';', 0, 0).toStdString());
  return markModified(session);
}

}  // namespace implant_edits
