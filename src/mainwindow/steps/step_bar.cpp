/*
 * Keeps the step buttons of the top toolbar, the row of entries below them and the running
 * commands in agreement. A click on a step or an entry only sends a command to the document; the
 * open step, highlights and approvals are changed through separate calls that name a command. Such
 * a call first looks up the step and entry of its command under the present process type, and does
 * nothing if there is none. The current step is shared state: it decides what a click on a step
 * means and which highlight is cleared when another step opens.
 */
#include "mainwindow/steps/step_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

#include "controls/tool_button.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_row.h"
#include "mainwindow/steps/top_toolbar.h"
#include "planning/account_settings.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

// From the lower left corner of the step's button; the sub-menu's pointer reaches into the button.
constexpr QPoint kSubmenuAnchor(4, -5);

}  // namespace

// The toolbar and the row belong to the given parent, not to this object. The event filter watches
// both the step row and its buttons, because a move of either shifts the place where the entries
// must hang.
StepBar::StepBar(CTarveluneDoc& doc, const ViewGroup& views, QWidget& parent)
    : m_doc(doc),
      m_toolbar(new TopToolbar(doc, views, &parent)),
      m_submenu(new processSubmenu(doc, &parent)) {
  StepRow& row = m_toolbar->steps();
  connect(&row, &StepRow::stepClicked, this, &StepBar::stepButtonClicked);
  connect(m_submenu, &processSubmenu::btn_clicked, this, &StepBar::process_sub_btn_slot);
  doc.ui().subscribe(Refresh::TopToolbar, this, [this] { updateTopToolbar(); });

  row.installEventFilter(this);
  for (int step = 1; step <= kStepCount; ++step) row.getStepButton(step)->installEventFilter(this);
}

// Empty when the command belongs to no step of the present process type, so callers test it before
// use.
std::optional<StepPosition> StepBar::positionOf(oxaGuiCommand command) const {
  return getStepAndSubIndex(command, m_doc.workflow().processType());
}

oxaGuiCommand StepBar::getStepCommand(int step) const {
  return getDefaultStepCommand(step, m_doc.workflow().processType());
}

// Closing a step clears the current command but leaves the last one in place.
void StepBar::setStepCommand(oxaGuiCommand command) {
  m_stepCommand = command;
  if (command != NoGuiCommand) m_lastStepCommand = command;
}

bool StepBar::isCurrentStepHighlighted() const {
  return m_toolbar->steps().isStepHighlighted(m_currentStep);
}

bool StepBar::isStepCommandHighlighted(oxaGuiCommand command) const {
  const auto position = positionOf(command);
  return position && m_toolbar->steps().isStepHighlighted(position->step);
}

// Opens the command's step or closes the open one, and brings the highlight, the current command,
// the row of entries and the help into line with that. It changes only the display; no command is
// run.
void StepBar::showSubmenuForCommand(oxaGuiCommand command, bool on, bool showHelp) {
  const auto position = positionOf(command);
  StepRow& row = m_toolbar->steps();
  // An open step can be closed even if its button has gone meanwhile.
  if (!position ||
      !(row.isStepButtonVisible(position->step) || (!on && position->step == m_currentStep))) {
    return;
  }

  // The old highlight goes first. When the same step is opened again, the next line sets it anew;
  // in the reverse order it would be lost.
  row.setStepHighlighted(m_currentStep, false);
  row.setStepHighlighted(position->step, on);
  m_currentStep = on ? position->step : kNoStep;
  setStepCommand(on ? command : NoGuiCommand);
  // After closing, the current step is kNoStep, which hides the row.
  placeProcessSubmenu(m_currentStep);
  m_toolbar->refreshStepButtons();
  // Help shows only when a step opens with help wanted; in every other case the help window is
  // hidden.
  on&& showHelp ? m_doc.help().showHelpIfEnabled(command) : m_doc.help().hideHelpWindow();
}

void StepBar::placeProcessSubmenu(int step) {
  // The last condition is an optional callback, tested before it is called, that can keep the row
  // away for a step.
  const bool hasNone =
      step == kNoStep || step == kVolumeEditStep ||
      (step == kOcclusionStep && usesPlanningSteps(m_doc.workflow().processType())) ||
      (submenuStandsAside && submenuStandsAside(step));
  if (hasNone) {
    m_submenu->hide();
    return;
  }
  // Must come before the anchoring, which relies on the step and the width set here.
  m_submenu->showForStep(step);
  anchorSubmenu();
}

void StepBar::anchorSubmenu() {
  const QWidget* button = m_toolbar->steps().getStepButton(m_submenu->currentStep());
  if (!button) return;
  const QWidget* area = m_submenu->parentWidget();
  // mapTo needs a target that is an ancestor of the button. The row's parent is also the toolbar's
  // parent, so the result is in the coordinates that move() expects.
  const QPoint anchor = button->mapTo(area, {0, button->height()}) + kSubmenuAnchor;
  // Keeps the row from running past the right edge: in an area 1000 wide, a row of 96 starts at
  // 904 at the latest, even if its anchor is at 950.
  m_submenu->move(std::min(anchor.x(), area->width() - m_submenu->width()), anchor.y());
}

// Returns false so that the watched widgets still receive their events.
bool StepBar::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Move) anchorSubmenu();
  return false;
}

void StepBar::setSubmenuButtonState(oxaGuiCommand command, bool on, bool showHelp) {
  const auto position = positionOf(command);
  if (!position) return;

  // The template's design tools are in hand one at a time.
  if (on && position->step == kTemplateStep && position->entry >= kFirstTemplateTool) {
    // Clears every tool, including the one being switched on, so this has to run before the
    // highlight is set below.
    for (int tool = kFirstTemplateTool; tool <= kEntryCount; ++tool) {
      m_submenu->setEntryHighlighted({kTemplateStep, tool}, false);
    }
  }
  m_submenu->setEntryHighlighted(*position, on);
  // Without showHelp the help window is left as it is, whereas showSubmenuForCommand hides it.
  if (showHelp) on ? m_doc.help().showHelpIfEnabled(command) : m_doc.help().hideHelpWindow();
}

void StepBar::setSubmenuEntryState(oxaGuiCommand command, bool approved) {
  if (const auto position = positionOf(command)) m_submenu->setEntryApproved(*position, approved);
}

void StepBar::setTopToolbarStepState(oxaGuiCommand command, bool approved) {
  const auto position = positionOf(command);
  if (!position) return;
  m_toolbar->steps().setStepDone(position->step, approved);
  // Asks for a refresh, which comes back through the subscription made in the constructor to
  // updateTopToolbar.
  m_doc.ui().request(Refresh::TopToolbar);
}

void StepBar::setTopToolbarButtonState(oxaGuiCommand command, bool on) {
  if (ToolButton* button = m_toolbar->getMethodButton(command)) button->ToggledButtonSlot(on);
}

void StepBar::setStepButtonEnabled(oxaGuiCommand command, bool enabled) {
  const auto position = positionOf(command);
  // Covers both a command without a step and a step without a button.
  if (ToolButton* button = position ? m_toolbar->steps().getStepButton(position->step) : nullptr)
    button->setEnabled(enabled);
}

void StepBar::setStepButtonsEnabled(bool enabled, bool hideUndoRedo) {
  m_toolbar->setButtonsEnabled(enabled, hideUndoRedo);
  m_submenu->setEnabled(enabled);
}

// Hides the row and clears all highlights but leaves the current step set. isStepShownOpen then
// answers false, so the next click on that step opens it.
void StepBar::updateGuiForState() {
  m_submenu->hide();
  for (int step = 1; step <= kStepCount; ++step) m_toolbar->steps().setStepHighlighted(step, false);
  m_toolbar->updateForState();
}

void StepBar::updateTopToolbar() {
  m_toolbar->updateForState();
  // Refills a row that is on screen, as its offered or locked entries may have changed; a hidden
  // one is not opened by a refresh.
  if (!m_submenu->isHidden()) placeProcessSubmenu(m_submenu->currentStep());
}

// A step without a row of entries counts as open by its highlight, one with a row also by the row
// being shown for it. Either counts only for the current step.
bool StepBar::isStepShownOpen(int step) const {
  const bool ownSubmenu = !m_submenu->isHidden() && m_submenu->currentStep() == step;
  return step == m_currentStep && (m_toolbar->steps().isStepHighlighted(step) || ownSubmenu);
}

void StepBar::stepButtonClicked(int step) {
  const oxaGuiCommand command =
      getStepButtonCommand(step, m_doc.workflow().processType(), m_doc.account().edition);
  // Runs before the command and before isStepShownOpen is asked, so the on or off below reflects
  // whatever the callback changed.
  if (step != m_currentStep && leavingStep) leavingStep();
  m_doc.runGuiCommand(command, isStepShownOpen(step) ? kCommandOff : kCommandOn);
}

void StepBar::process_sub_btn_slot(oxaGuiCommand command) {
  m_doc.runGuiCommand(command, kCommandOn);
  // Read after the command has run: for an insertion it tells whether there is an active implant
  // now, for a deletion whether one remains active.
  const bool implantLeft = m_doc.selection().getActiveImplant() != nullptr;
  // The new implant gets its safety cylinder.
  DisplayState& display = m_doc.display();
  if (command == ImplantInsert && implantLeft && display.options().m_bShowSafetyCylinder) {
    display.apply(&CaseOptions::m_bShowSafetyCylinder);
  }
  if (command == ImplantDelete && !implantLeft) askAfterLastImplant();
}

void StepBar::askAfterLastImplant() {
  // These texts are looked up in the "Message_Implants" translation context.
  const auto text = [](const char* source) {
    return QCoreApplication::translate("Message_Implants", source);
  };
  const PromptAnswer answer = m_doc.prompts().show(
      {.text = text("What would you like to do next?"),
       .title = text("No Implants"),
       .buttons = QMessageBox::Yes | QMessageBox::No,
       .defaultButton = QMessageBox::Yes,
       .buttonTexts = {{QMessageBox::Yes, text(" Insert implants ")},
                       {QMessageBox::No, text(" Close process step Implants ")}}});
  // Yes goes on to the tooth notation for a new implant, No switches the implant step off, and any
  // other answer changes nothing.
  if (answer.button == QMessageBox::Yes) {
    m_doc.executeCommand(ImplantDentalNotation, kCommandOn);
  } else if (answer.button == QMessageBox::No) {
    m_doc.runGuiCommand(oxaGuiCommand::Implants, kCommandOff);
  }
}
