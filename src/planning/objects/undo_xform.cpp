/*
 * Moves a case object between two stored placements and passes such moves on as bytes. Redo and
 * undo run the same apply with the placements exchanged, so whatever is carried along on the way
 * there is carried back too. The object is looked up by id each time, and a missing one is logged
 * and leaves the case as it is. writeToStream and the reader registered at the end share one byte
 * layout and have to be changed together.
 */
#include "planning/objects/undo_xform.h"

#include <cstring>
#include <ostream>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"

namespace {

// The id takes 16 bytes and the two placements 2 * 16 * 8 = 256, together 272. The assertion stops
// the build if a type's size would alter the layout.
constexpr std::size_t kPayloadSize = sizeof(ON_UUID) + 2 * 16 * sizeof(double);
static_assert(kPayloadSize == 272);

}  // namespace

oxaUndoXForm::oxaUndoXForm(CTarveluneDoc& doc, const ON_UUID& id, const ON_Xform& before,
                           const ON_Xform& after, const QString& text)
    : oxaUndoCommandBase(UndoXForm), m_doc(doc), m_id(id), m_before(before), m_after(after) {
  setText(text.isEmpty() ? QString("movement.") : text);
}

// Puts the object at `to` and takes its partners along; `from` serves only to work out the motion
// for a glued partner. Returns false if the object is not found or is no mesh.
bool oxaUndoXForm::apply(const ON_Xform& from, const ON_Xform& to, const char* failure) {
  CaseObjects& objects = m_doc.objects();
  auto* object = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_id));
  if (!object) {
    logfile::diagnostics() << failure << '\n';
    return false;
  }
  const CaseSession& session = m_doc.session();
  oxaPolyData* model = objects.getModel();
  oxaPolyData* waxup = objects.getWaxup();
  if (m_doc.account().edition.isFaltrumEdition() && isLegoBrick(session, object)) {
    // With the brick, model and wax-up are set to the very same placement, not moved by the same
    // amount.
    for (oxaPolyData* partner : {model, waxup})
      if (partner) objects.setObjectTransform(partner, to, ViewType::Unassigned, true);
  }
  if (model && waxup && m_doc.selection().isModelGluedToWaxup()) {
    // The motion is what leads from the old placement to the new one: from x = 2 to x = 5 it is
    // +3, so a partner at x = 10 goes to 13. Undo gives -3 and brings it back to 10.
    const ON_Xform motion = to * from.Inverse();
    oxaPolyData* partner = object == model ? waxup : object == waxup ? model : nullptr;
    // A motion within 1e-7 of the identity leaves the partner untouched, so that rounding does not
    // creep into its placement.
    if (partner && !motion.IsIdentity(1e-7)) {
      objects.setObjectTransform(partner, motion * getObjectUserDataXform(partner),
                                 ViewType::Unassigned, true);
    }
  }
  objects.setObjectTransform(object, to, ViewType::Unassigned, true);
  objects.afterObjectMoved(m_id, to);
  if (oxaImplant* implant = objects.findModelObject(object))
    updateAbutmentSplineRelation(m_doc, implant);
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars);
  return true;
}

void oxaUndoXForm::redo() {
  if (!apply(m_before, m_after, "object relocation 1 failed!")) return;
  if (auto* object = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_id)))
    object->touch();
}

void oxaUndoXForm::undo() {
  if (!apply(m_after, m_before, "object relocation 2 failed!")) return;
  m_doc.selection().activateModelObject(m_doc.session().model().findObjectByUuid(m_id), false,
                                        false);
}

// The fields are written as they lie in memory, without converting the byte order, so both sides
// must use the same one.
void oxaUndoXForm::writeToStream(std::ostream& stream) const {
  oxaUndoCommandBase::writeToStream(stream);
  stream.write(reinterpret_cast<const char*>(&m_id), sizeof m_id);
  stream.write(reinterpret_cast<const char*>(m_before.data()), 16 * sizeof(double));
  stream.write(reinterpret_cast<const char*>(m_after.data()), 16 * sizeof(double));
}

void addXFormReader(CTarveluneDoc& doc, UndoActionReaders& readers) {
  // The lambda keeps a reference to the document, which must outlive the readers. The payload has
  // to begin at the id, after what the base class wrote.
  readers.add(UndoXForm, [&doc](std::string_view payload) -> std::unique_ptr<oxaUndoCommandBase> {
    if (payload.size() < kPayloadSize) {
      logfile::diagnostics() << "object relocation 3 failed!\n";
      return nullptr;
    }
    ON_UUID id;
    ON_Xform before, after;
    // Copied rather than cast, as the payload need not be aligned for doubles. The id fills bytes
    // 0 to 15, the first placement 16 to 143 and the second 144 to 271.
    std::memcpy(&id, payload.data(), sizeof id);
    std::memcpy(&before.m_xform[0][0], payload.data() + sizeof id, 16 * sizeof(double));
    std::memcpy(&after.m_xform[0][0], payload.data() + sizeof id + 128, 16 * sizeof(double));
    // A missing object is only logged here; the command is still built, and apply looks the object
    // up again when it runs.
    if (!doc.session().model().findObjectByUuid(id))
      logfile::diagnostics() << "object relocation 4 failed!\n";
    return std::make_unique<oxaUndoXForm>(doc, id, before, after);
  });
}
