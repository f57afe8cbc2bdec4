// The box of plus and minus buttons at a value label of the middle toolbars.

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "controls/popup_boxes.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/panel/label_commands.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"

namespace {

using enum oxaGuiCommand;

}  // namespace

// Takes one press of plus or minus. If the label has a command for that direction, the command
// does the work; otherwise labels 61 and 62 change the template design directly.
void MiddleToolbars::applyPlusMinus(int labelId, double step) {
  MidToolbarLabel* label = m_panels[0]->findLabel(labelId);
  if (!label) return;
  // Shows the new number at once, ahead of the edit. The refresh at the end is requested even if
  // changeDesign refuses, so the label is then brought back in line with the design.
  label->setValue(label->value() + step);
  // Only the sign of the step selects the command: 0.5 gives 1 and -0.1 gives -1. Its size matters
  // just for the number shown on the label.
  const int direction = step > 0 ? 1 : step < 0 ? -1 : 0;
  const oxaGuiCommand command = labelCommand(labelId, direction, commandContext());
  if (command != NoGuiCommand) {
    m_doc.runGuiCommand(command, kCommandToggle);
    return;
  }
  const int sign = std::clamp(direction, -1, 1);
  // For these two labels the id is also the number of the glue parameter. One press changes 61 by
  // 1, as from 5 to 4, and 62 by 0.1, as from 1.5 to 1.4.
  if (labelId == 61) {
    changeDesign(
        [sign](oxaStent& stent) { return stent.setGlueParameter(61, stent.getNumGlue() + sign); });
  } else if (labelId == 62) {
    changeDesign([sign](oxaStent& stent) {
      return stent.setGlueParameter(62, stent.getGlueDiam() + 0.1 * sign);
    });
  }
  m_doc.ui().request(Refresh::MiddleToolbars);
}

// Without an active object the remaining fields keep their defaults.
PlusMinusSituation MiddleToolbars::plusMinusSituation(int labelId) const {
  const CaseSession& session = m_doc.session();
  const Selection& selection = m_doc.selection();
  const oxaPolyData* active = selection.getActiveObject();
  PlusMinusSituation s{.labelId = labelId, .hasActiveObject = active != nullptr};
  if (!active) return s;
  s.activeMovable = selection.canMoveObject(active);
  // The object is alone if it is the only reference object or, for an implant's body, the only
  // implant of the version. For other objects the default stays.
  if (isReferenceObject(session, active)) {
    std::vector<oxaPolyData*> references;
    m_doc.objects().getReferenceObjects(references);
    s.activeIsAlone = references.size() == 1;
  } else if (const oxaImplant* implant = selection.getActiveImplant();
             implant && active == &implant->mesh) {
    s.activeIsAlone = versionImplants().size() == 1;
  }
  return s;
}

void MiddleToolbars::openPlusMinusBox(MidToolbarLabel* label) {
  if (!label || !label->isEnabled()) return;
  // The checks run from the label's own rules to the command and the lock, and nothing is moved or
  // remembered until all have passed. The command is looked up for the plus direction only.
  const int id = label->getId();
  if (!offersPlusMinusBox(plusMinusSituation(id))) return;
  // A box whose steps nothing would carry out is not offered, nor one that edits a locked
  // version; stepping to the next object is no edit.
  const oxaGuiCommand command = labelCommand(id, +1, commandContext());
  if (command == NoGuiCommand || !m_doc.commands().canRun(command)) return;
  if (id != 2 && m_doc.session().isVersionLocked()) return;

  m_plusMinusLabel = label;
  QWidget* window = m_plusMinus->window();
  QScreen* windowScreen = window->screen();
  const QRect labelArea(label->mapToGlobal(QPoint(0, 0)), label->size());
  // screenAt gives null if the label's centre lies on no screen; the screen of the box's window is
  // used then.
  QScreen* anchorScreen = QGuiApplication::screenAt(labelArea.center());
  if (windowScreen) {
    const QPoint corner =
        placePlusMinusBox(m_plusMinus->size(), labelArea,
                          (anchorScreen ? anchorScreen : windowScreen)->availableGeometry(),
                          windowScreen->availableGeometry());
    // A child widget is moved in its parent's coordinates, a top-level one in global coordinates.
    QWidget* parent = m_plusMinus->parentWidget();
    m_plusMinus->move(parent ? parent->mapFromGlobal(corner) : corner);
  }
  // Has to come before the test below, which would otherwise see the button states of the previous
  // label.
  updatePlusMinusButtons();
  if (m_plusMinus->isPlusEnabled() || m_plusMinus->isMinusEnabled()) {
    m_plusMinus->popup();
  } else {
    hidePlusMinusBoxIfLeft();
  }
}

// Starts with both buttons on and narrows them only if limits are known for this label and
// implant. Without an implant, a label or known directions both stay on.
void MiddleToolbars::updatePlusMinusButtons() {
  m_plusMinus->setStepsEnabled(true, true);
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant || !m_plusMinusLabel) return;
  if (const auto directions = getStepDirections(m_plusMinusLabel->getId(), *implant))
    m_plusMinus->setStepsEnabled(directions->up, directions->down);
}

// The box stays while the mouse is over either the box or its label, so one can move from the
// label to the buttons. Once hidden, the label is forgotten and further calls return at once.
void MiddleToolbars::hidePlusMinusBoxIfLeft() {
  if (!m_plusMinusLabel || !m_plusMinus->isVisible()) return;
  const QPoint mouse = QCursor::pos();
  const bool overBox = m_plusMinus->rect().contains(m_plusMinus->mapFromGlobal(mouse));
  const bool overLabel = m_plusMinusLabel->rect().contains(m_plusMinusLabel->mapFromGlobal(mouse));
  if (overBox || overLabel) return;
  m_plusMinus->hide();
  m_plusMinusLabel = nullptr;
}
