/*
 * Places the case's objects and brings what depends on a placement up to date. The main path is
 * setObjectTransform: it stores the transform, lets an implant's catalogue parts follow, then
 * refreshes views and asks for renders. Placing by id and placing like a reference both end there,
 * while setObjectMatrix only stores. A move to a picked point goes through an undo command
 * instead.
 */
#include <QCoreApplication>
#include <QMessageBox>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

constexpr double kRunawayTranslation = 1e10;

}  // namespace

bool CaseObjects::setObjectTransform(oxaPolyData* object, const ON_Xform& placement, ViewType type,
                                     bool update, Refreshes renders) {
  if (!object) return false;
  if (!setObjectUserDataXform(object, placement)) {
    m_doc.prompts().show({.text = QCoreApplication::translate("Message", "Set XForm failed"),
                          .title = QCoreApplication::translate("Message", "Failure"),
                          .icon = QMessageBox::Critical,
                          .buttons = QMessageBox::Ok});
  }
  object->touch();
  // Done before the test of `update`, so the parts follow the implant even when the caller wants
  // no refresh.
  if (const oxaImplant* implant = findModelObject(object)) implants().placeParts(*implant);
  if (!update) return true;
  m_doc.session().noteObjectsMoved();

  const CaseSession& session = m_doc.session();
  // `followed` is handed to the view update below; these kinds set it whatever their size.
  bool followed = isImplant(session, object) || isReferenceObject(session, object) ||
                  isLegoBrick(session, object) || isVCSurface(object) || isDigitalWaxup(object);
  if (oxaDocument::isUserDefinedStl(object)) {
    // A small user mesh, such as a pin, is followed by the slices; a whole jaw is not.
    const MeshDisplay* display = MeshDisplay::of(object);
    const Box3d own = display ? display->computeBoundingBox(false) : Box3d();
    const Box3d whole = getCaseBoundingBox(false);
    // With a case diagonal of 150 the limit is 15: a pin of 12 is followed, a jaw of 80 is not. An
    // empty box, as for a mesh without a display, leaves `followed` as it was.
    if (!own.isEmpty() && !whole.isEmpty() && own.diagonal() < 0.1 * whole.diagonal())
      followed = true;
  }
  const std::vector<oxaBoxWidget*> widgets = m_doc.selection().getObjectWidgets(type, object);
  if (!widgets.empty()) {
    m_doc.selection().updateViewsForObjectWidget(*widgets.front(), type, followed, followed);
  }
  m_doc.ui().request(renders | Refresh::OrientationLabels);
  return true;
}

void CaseObjects::setObjectTransformByUuid(const ON_UUID& id, const ON_Xform& placement,
                                           ViewType type) {
  setObjectTransform(dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(id)),
                     placement, type, true);
}

// Stores the placement without refreshing views, moving catalogue parts or asking for a render.
// True means only that there was an object: one that is not a surface is left alone.
bool CaseObjects::setObjectMatrix(ON_Object* object, const ON_Xform& placement) {
  if (!object) return false;
  if (oxaPolyData* surface = oxaPolyData::Cast(object)) setObjectUserDataXform(surface, placement);
  return true;
}

// More than a query: before measuring, it writes a repaired transform back to each body whose x
// translation has run away, since one such body would blow up the box of the whole case. The
// repair goes through all versions, even when only the current one is measured.
Box3d CaseObjects::getCaseBoundingBox(bool currentVersionOnly) {
  oxaDocument& model = m_doc.session().model();
  for (const ONX_Model_Object& record : model.m_object_table) {
    oxaPolyData* body = bodyMeshOf(record.m_object.get());
    if (!body || !findOxaUserData(body)) continue;
    ON_Xform placement = getObjectUserDataXform(body);
    // Only x is tested. A translation of 2e10 is set to 0 and one of 500 stays; a NaN fails this
    // comparison and is reset too.
    if (std::abs(placement[0][3]) <= kRunawayTranslation) continue;
    logfile::diagnostics() << "reset enourmeopus x-trafo:" << placement[0][3] << '\n';
    placement[0][3] = 0;
    setObjectUserDataXform(body, placement);
  }
  return ::getCaseBoundingBox(model,
                              currentVersionOnly ? Scope::CurrentVersion : Scope::AllVersions);
}

// Tries four placements for the object and takes the one whose box shares the most volume with the
// placed reference box. Boxes stand in for the meshes, so this finds a plausible placement and not
// a fit.
bool CaseObjects::placeLikeReference(const oxaPolyData* reference, oxaPolyData* object) {
  if (!reference || !object) return false;
  const ON_BoundingBox referenceBox = getObjectUserDataXform(reference) * reference->GetBBox();
  const ON_BoundingBox objectBox = object->GetBBox();
  if (!referenceBox.IsValid() || !objectBox.IsValid()) return false;
  const ON_Xform own = getObjectUserDataXform(object);
  const ON_Xform candidates[] = {own.Inverse(), getObjectUserDataXform(reference), own,
                                 ON_Xform::Identity()};
  const auto overlap = [&](const ON_Xform& placement) {
    const ON_BoundingBox placed = placement * objectBox;
    double volume = 1;
    for (int axis = 0; axis < 3; ++axis) {
      const double low = std::max(placed.m_min[axis], referenceBox.m_min[axis]);
      const double high = std::min(placed.m_max[axis], referenceBox.m_max[axis]);
      // Clamped on each axis, because two negative extents would multiply to a positive volume:
      // -2, -3 and 4 would give 24 for boxes that do not touch.
      volume *= std::max(0.0, high - low);
    }
    return volume;
  };
  const ON_Xform* best = &candidates[0];
  // Strictly greater, so on a tie the earlier candidate wins and the order of the list matters.
  for (const ON_Xform& candidate : candidates)
    if (overlap(candidate) > overlap(*best)) best = &candidate;
  if (overlap(*best) < 0.001) return false;
  return setObjectTransform(object, *best, ViewType::Unassigned, true);
}

bool CaseObjects::moveObjectToPickedPoint(oxaPolyData* object, const Point3d& point) {
  if (!object || isPositionLocked(object) || m_doc.session().isVersionLocked()) return false;
  const ON_Xform before = getObjectUserDataXform(object);
  ON_Xform after = before;
  // Only the translation column changes; rotation and scale stay. The object's origin lands on the
  // point, not the middle of its mesh.
  for (int row = 0; row < 3; ++row) after[row][3] = point[row];
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoXForm>(m_doc, object->ModelObjectId(), before, after));
  m_doc.selection().activateModelObject(object, false, true);
  return true;
}

bool CaseObjects::setMoveAlongMainAxis(bool on) {
  // The exchange returns the former value, so the result tells whether the option changed: true to
  // true gives false.
  return std::exchange(m_doc.session().options().m_bMoveAlongMainAxis, on) != on;
}

void CaseObjects::setGlueModelAndWaxup(bool on) {
  m_doc.session().setCaseIntAttribute(on ? 1 : 0, "glueModelAndWaxup");
}

bool CaseObjects::isMedentisReleased() const {
  return m_doc.account().getSetting("Medentis_Released") == "1";
}
