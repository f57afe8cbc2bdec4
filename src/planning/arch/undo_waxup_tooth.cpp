/*
 * Puts a library tooth into the wax-up and the case, and takes it out again through a nested
 * delete command. The first redo builds the surface and prepares that deletion without running it.
 * From then on undo runs the deletion and redo reverts it, so the model is loaded only once. After
 * a failed insertion there is no deletion, and undo does nothing.
 */
#include "planning/arch/undo_waxup_tooth.h"

#include <QColor>
#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "support/prompts/user_prompts.h"
#include "widgets/arch/dental_notation_widget.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Undo", text); }

constexpr char kToothColour[] = "#F9F9F7";

}  // namespace

oxaUndoInsertDigitalWaxupTooth::oxaUndoInsertDigitalWaxupTooth(CTarveluneDoc& doc, ToothKey key,
                                                               const Vec3d& point,
                                                               const Vec3d& direction)
    : oxaUndoCommandBase(UndoInsert),
      m_doc(doc),
      m_key(key),
      m_point(point),
      m_direction(direction) {
  setText(tr("the insertion of digital wax-up tooth number '%1'.")
              .arg(undoToothNumber(doc.session().model(), key.first, key.second)));
}

// Defined here because the header only forward-declares oxaUndoDelete, and destroying the
// unique_ptr needs the complete type.
oxaUndoInsertDigitalWaxupTooth::~oxaUndoInsertDigitalWaxupTooth() = default;

void oxaUndoInsertDigitalWaxupTooth::redo() {
  // The count is read before it rises: the first call sees 0 and inserts, the second sees 1 and
  // reverts the deletion. It rises after a failure too, so the insertion is not tried again.
  if (m_redoCount++ > 0) {
    if (m_deletion) m_deletion->undo();
    return;
  }
  m_surface = insertTooth();
  if (!m_surface) {
    setObsolete(true);
    return;
  }
  m_deletion = std::make_unique<oxaUndoDelete>(m_doc, *m_surface);
}

void oxaUndoInsertDigitalWaxupTooth::undo() {
  if (!m_deletion) return;
  m_deletion->redo();
  if (oxaDentalNotationWidget* chart = m_doc.anatomy().getDentalNotationWidget())
    chart->updateTeeth();
}

oxaPolyData* oxaUndoInsertDigitalWaxupTooth::insertTooth() {
  oxaDWaxup& waxup = m_doc.anatomy().getDigitalWaxup();
  // Must be read before the load, so that the failure path can tell a tooth that was already there
  // from one this call added.
  const bool existed = waxup.hasToothAt(m_key);
  std::shared_ptr<oxaPolyData> surface = waxup.loadToothModels(m_key, m_point, m_direction);
  oxaDocument& model = m_doc.session().model();
  if (!surface || !model.addObject(surface, false, "oxaPolyData")) {
    // A tooth without a surface could neither be seen nor be taken out again.
    if (surface) waxup.setToothGeometry(m_key, nullptr);
    if (!existed) waxup.removeTooth(m_key);
    const int number = undoToothNumber(model, m_key.first, m_key.second);
    m_doc.prompts().warn(
        oxaDWaxup::hasToothLibrary()
            ? tr("The tooth library has no model of tooth %1: no wax-up tooth was inserted.")
                  .arg(number)
            : tr("The tooth library cannot be read: it belongs in tarvelune-binary.rcc beside the "
                 "program. No wax-up tooth was inserted."),
        tr("Digital wax-up"));
    return nullptr;
  }
  const QString name = waxupToothName(m_key);
  CaseObjects::Insertion how;
  // The surface is already in the document, so it is handed over as the existing object.
  how.newObject = false;
  how.existing = surface.get();
  how.color = QColor(kToothColour);
  m_doc.objects().addPolyData(surface->getMesh(), name, how);
  m_doc.selection().setObjectActiveState(surface.get(), true, true, true);
  return surface.get();
}
