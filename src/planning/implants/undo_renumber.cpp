/*
 * Moves an implant between two teeth fixed at construction; undo and redo share one routine and
 * differ only in the target. The implant is looked up by its id on each run, so no pointer has to
 * survive other commands on the stack. A move that cannot be made is logged and changes nothing.
 */
#include "planning/implants/undo_renumber.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "widgets/arch/dental_notation_widget.h"

// Only records both teeth: the implant must still stand at its old one here, and Qt's undo stack
// makes the move by calling redo when the command is pushed.
oxaUndoRenumberImplant::oxaUndoRenumberImplant(CTarveluneDoc& doc, const oxaImplant& implant,
                                               int quadrant, int position)
    : m_doc(doc),
      m_id(implant.ModelObjectId()),
      m_from{implant.quadrant, implant.position},
      m_to{quadrant, position} {
  const oxaDocument& model = doc.session().model();
  setText(QCoreApplication::translate("Undo", "the renumbering of implant '%1'.")
              .arg(undoToothNumber(model, m_from.quadrant, m_from.position)));
}

void oxaUndoRenumberImplant::moveTo(Tooth tooth) {
  auto* implant = oxaImplant::Cast(m_doc.session().model().findObjectByUuid(m_id));
  if (!implant) {
    logfile::diagnostics() << "implant renumbering failed: the implant is gone\n";
    return;
  }
  const oxaImplant* there = m_doc.implants().findImplantByPosition(tooth.quadrant, tooth.position);
  // Finding the implant itself at the target is no conflict, so repeating a move passes.
  if (there && there != implant) {
    logfile::diagnostics() << "implant renumbering failed: tooth " << tooth.quadrant
                           << tooth.position << " holds another implant\n";
    return;
  }
  // Read before the fields change, since the design needs the old number to find the support: for
  // a move from 16 to 15 it is given 16.
  const int from = implant->getFdiNumber();
  implant->quadrant = tooth.quadrant;
  implant->position = tooth.position;
  // The design keeps a sleeve support by its implant's tooth.
  m_doc.objects().templateDesign().followRenumberedImplant(*implant, from);
  if (oxaDentalNotationWidget* chart = m_doc.anatomy().getDentalNotationWidget())
    chart->updateTeeth();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList |
                     Refresh::RenderAll);
}
