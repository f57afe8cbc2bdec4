/*
 * Carries out and takes back four kinds of change to a case object: deletion, insertion, colour
 * and opacity. The deletion and insertion commands keep a pointer to the object and the layer it
 * was on, and move it out of and into the case through CaseObjects, so they depend on the object
 * outliving its removal. The colour and opacity commands keep only the id, look the object up at
 * each step and do nothing when it is not found. What a step overwrites or removes is read
 * beforehand, because undo has no other source for it.
 */
#include "planning/objects/undo_objects.h"

#include <vtkProperty.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "widgets/objects/mesh_display.h"

namespace {

// An object that is not in the model's table is given the current layer.
int layerOf(const oxaDocument& model, const ON_Object& object) {
  const int index = model.indexOfObject(&object);
  return index < 0 ? model.currentLayerIndex()
                   : model.m_object_table[index].m_attributes.m_layer_index;
}

}  // namespace

// Layer and text are taken here, while the object is still in the case; after the removal its
// table entry could no longer be relied on.
oxaUndoDelete::oxaUndoDelete(CTarveluneDoc& doc, const ON_Object& object)
    : oxaUndoCommandBase(UndoDelete),
      m_doc(doc),
      m_object(&object),
      m_id(object.ModelObjectId()),
      m_layerIndex(layerOf(doc.session().model(), object)) {
  setText(undoDeletionText(doc.session().model(), &object));
}

void oxaUndoDelete::redo() {
  m_doc.session().SetModifiedFlag(true);
  // A template design is deleted and restored as a whole by templateDesign, and the text that this
  // returns is what undo needs to rebuild it.
  if (dynamic_cast<const oxaStent*>(m_object)) {
    m_designText = m_doc.objects().templateDesign().deleteDesign(m_id);
    return;
  }
  const CaseSession& session = m_doc.session();
  // The kinds are settled before the removal, while the object can still be looked up in the case;
  // carryOn gets them as plain flags.
  const bool implant = oxaImplant::Cast(m_object) != nullptr;
  const bool reference = isReferenceObject(session, m_object);
  const bool waxup = isWaxup(session, m_object);
  const bool scan = waxup || isModel(session, m_object) || isTemplate(session, m_object) ||
                    isStent(session, m_object) || isCheckSurface(m_object);
  const bool userMesh = oxaDocument::isUserDefinedStl(m_object);
  if (const oxaImplant* deleted = oxaImplant::Cast(m_object)) {
    // Must be read before the removal, since undo hands it back to the restored implant.
    m_sleeveSupport = m_doc.objects().templateDesign().sleeveSupportOf(*deleted);
  }
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, m_id);
  carryOn(implant, reference, scan, waxup, userMesh);
  // Slices that ran along the object would stay tilted along nothing.
  SliceViews& views = m_doc.sliceViews();
  // Comes after carryOn, which may have activated another implant: the slices then follow that
  // one, and are stood upright only if they cannot be aligned.
  if (m_doc.session().options().m_nSliceViewMode == kAlongObject &&
      !views.alignSlicesToActiveObject(ViewType::Unassigned, false)) {
    views.standSlicesUpright();
  }
}

// Implant, reference and scan exclude each other in that order. The user mesh is tested apart, so
// its help text can follow any of them.
void oxaUndoDelete::carryOn(bool implant, bool reference, bool scan, bool waxup, bool userMesh) {
  Selection& selection = m_doc.selection();
  if (implant) {
    // The deleted implant is gone by now, so an active one found here is another that can be taken
    // in hand.
    if (oxaImplant* next = selection.getActiveImplant())
      selection.activateImplant(next, false, false);
    else
      m_doc.ui().request(Refresh::ClearMiddleToolbars);
  } else if (reference) {
    std::vector<oxaPolyData*> references;
    m_doc.objects().getReferenceObjects(references);
    // The first remaining reference is chosen, or else the brick of the current jaw; with neither,
    // nothing is activated.
    oxaPolyData* next = references.empty()
                            ? m_doc.objects().getLegoBrick(m_doc.session().currentJaw())
                            : references.front();
    if (next) selection.activateObject(next, false, false);
  } else if (scan) {
    constexpr int kScanDeletedHelp = 10, kWaxupDeletedHelp = 15;
    m_doc.ui().request(Refresh::ClearMiddleToolbars);
    // Another template comes in through the template step, not the model's import that text 10
    // shows, and that a locked version does not even offer.
    if (isStent(m_doc.session(), m_object)) {
      m_doc.help().showHelpIfEnabled(oxaGuiCommand::StentDesign);
    } else {
      m_doc.help().showHelpForMode(waxup ? kWaxupDeletedHelp : kScanDeletedHelp);
    }
  }
  if (userMesh) {
    m_doc.help().showHelpText(
        QCoreApplication::translate(
            "HelpWindow",
            "The object has been deleted. Please click on %1 button to import another one.")
            .arg("<br /><img src=\":/svg/tooth-modell-symbol-whitegrey-plus-inactive-jpg\" "
                 "width=\"30\" height=\"25\" /><br />"));
  }
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TopToolbar);
}

void oxaUndoDelete::undo() {
  m_doc.session().SetModifiedFlag(true);
  if (dynamic_cast<const oxaStent*>(m_object)) {
    m_doc.objects().templateDesign().restoreDesign(*m_object, m_layerIndex, m_designText);
    return;
  }
  // Goes back to the recorded layer, not to the one that is current at the time of the undo.
  m_doc.objects().restoreObject(m_object, m_layerIndex);
  if (const oxaImplant* restored = oxaImplant::Cast(m_object);
      restored && !m_sleeveSupport.empty()) {
    // Only after the implant is back in the case. An empty text means that the deletion found no
    // values to keep.
    m_doc.objects().templateDesign().recallSleeveSupport(*restored, m_sleeveSupport);
  }
}

oxaUndoInsertObject::oxaUndoInsertObject(CTarveluneDoc& doc, const ON_Object& object)
    : oxaUndoCommandBase(UndoInsert),
      m_doc(doc),
      m_object(&object),
      m_layerIndex(layerOf(doc.session().model(), object)) {
  setText(undoInsertionText(doc.session().model(), &object));
}

void oxaUndoInsertObject::redo() {
  // The caller inserted and placed the object before the first redo.
  if (m_redoCount++ > 0) {
    m_doc.objects().restoreObject(m_object, m_layerIndex);
  } else if (const oxaImplant* implant = oxaImplant::Cast(m_object)) {
    // A new implant is checked against the nerves where it was placed.
    m_doc.objects().onImplantsChanged();
    if (IRemoteMirror* partner = m_doc.remoteMirror()) partner->sendRemoteInsertImplant(*implant);
  }
}

// Only takes the object out. The pointer and the layer stay in the command for the next redo.
void oxaUndoInsertObject::undo() {
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, m_object->ModelObjectId());
}

oxaUndoChangeColor::oxaUndoChangeColor(const ON_UUID& id, const QString& color, CTarveluneDoc& doc)
    : oxaUndoCommandBase(UndoChangeColor), m_doc(doc), m_id(id), m_color(color) {
  setText("the change of color.");
}

// The colour in the model's record is preferred as the previous one; a mesh without such a record
// supplies its own. Both are read before the new colour overwrites them.
void oxaUndoChangeColor::redo() {
  oxaDocument& model = m_doc.session().model();
  ON_Object* object = model.findObjectByUuid(m_id);
  if (!object) return;
  if (const auto* mesh = dynamic_cast<const oxaPolyData*>(object))
    m_previous = model.getObjectColor(object).value_or(mesh->color());
  else if (const auto stored = model.getObjectColor(object))
    m_previous = *stored;
  m_doc.objects().setColorFromText(object, m_color);
  if (MeshDisplay* display = MeshDisplay::of(dynamic_cast<oxaPolyData*>(object)))
    display->setViewHighlight(false);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

void oxaUndoChangeColor::undo() {
  oxaDocument& model = m_doc.session().model();
  ON_Object* object = model.findObjectByUuid(m_id);
  if (!object) return;
  // The previous colour may have come from the record or from the mesh, so it is written to both,
  // which leaves them in agreement.
  model.setObjectColor(object, m_previous);
  m_doc.session().SetModifiedFlag(true);
  if (auto* mesh = dynamic_cast<oxaPolyData*>(object)) {
    mesh->setColor(m_previous);
    if (MeshDisplay* display = MeshDisplay::of(mesh)) display->setViewHighlight(false);
  }
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
}

// The previous opacity starts as the new one, so that undo changes nothing if no earlier value is
// found. A display is asked first, and its 0 to 1 becomes percent: 0.5 gives 50. The stored
// attribute serves objects without a display.
oxaUndoChangeOpacity::oxaUndoChangeOpacity(const ON_UUID& id, double opacity, CTarveluneDoc& doc)
    : oxaUndoCommandBase(UndoChangeOpacity),
      m_doc(doc),
      m_id(id),
      m_opacity(opacity),
      m_previous(opacity) {
  setText("the change of opacity.");
  ON_Object* object = doc.session().model().findObjectByUuid(id);
  if (const MeshDisplay* display = MeshDisplay::of(dynamic_cast<oxaPolyData*>(object)))
    m_previous = display->viewProperty()->GetOpacity() * 100;
  else if (QString text; getStringAttribute(object, text, "Opacity"))
    readNumber(text, m_previous);
}

// Serves both directions, with `before` as the value being left. From 40 to 0 the mesh is made
// inactive, from 0 to 40 active again, and from 40 to 70 its active state is not touched.
void oxaUndoChangeOpacity::apply(double opacity, double before) {
  const int percent = static_cast<int>(opacity);
  ON_Object* object = m_doc.session().model().findObjectByUuid(m_id);
  if (!object) return;
  // Stored as text in whole percent, the form in which the constructor reads it back.
  setAttribute(object, QString::number(percent), "Opacity");
  m_doc.executeCommand(oxaGuiCommand::SetVVOpacity, percent, m_id, oxaGuiCommand::NoGuiCommand,
                       true);
  auto* mesh = dynamic_cast<oxaPolyData*>(object);
  // An object that is no mesh gets the attribute and the command, but has no active state to
  // change here.
  if (!mesh) return;
  if (percent == 0) {
    m_doc.selection().setObjectActiveState(mesh, false, true, false);
    m_doc.ui().request(Refresh::BottomToolbar);
  } else if (before == 0) {
    m_doc.selection().setObjectActiveState(mesh, true, true, false);
    m_doc.ui().request(Refresh::BottomToolbar);
  }
  m_doc.ui().request(Refresh::MiddleToolbars);
}
