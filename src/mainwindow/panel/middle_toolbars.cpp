#include "mainwindow/panel/middle_toolbars.h"

#include <QColor>
#include <QCoreApplication>
#include <set>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "controls/popup_boxes.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/label_commands.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/panel/panel_texts.h"
#include "mainwindow/panel/panel_tool_tips.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/implants/implant_planner.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"

namespace {

using enum oxaGuiCommand;

// The labels that are only buttons: without their command they would do nothing. The others show
// values, whatever a click on them does.
bool isButtonLabel(int id) {
  static const std::set<int> buttons{13, 14, 19, 20, 21, 22, 28, 29, 43, 46,
                                     47, 49, 50, 51, 52, 53, 55, 57, 58};
  return buttons.contains(id);
}

// The add-on label opens the panel's own menu in the implant step; elsewhere it stands for its
// command.
bool isPanelMenu(int id, const LabelCommandContext& context) {
  return id == 53 && context.activeCommand == oxaGuiCommand::Implants &&
         context.activeIsActiveImplant;
}

}  // namespace

MiddleToolbars::MiddleToolbars(CTarveluneDoc& doc, StepBar& steps, ToolbarStrips& strips,
                               HelpPresenter& help)
    : m_doc(doc),
      m_steps(steps),
      m_strips(strips),
      m_help(help),
      m_panels{new ObjectPanel, new ObjectPanel},
      m_plusMinus(new plusMinusBox(strips.middle().window())) {
  m_plusMinus->hide();
  connect(m_plusMinus, &plusMinusBox::plus_clicked, this, [this] {
    if (m_plusMinusLabel) applyPlusMinus(m_plusMinusLabel->getId(), +1);
    updatePlusMinusButtons();
  });
  connect(m_plusMinus, &plusMinusBox::minus_clicked, this, [this] {
    if (m_plusMinusLabel) applyPlusMinus(m_plusMinusLabel->getId(), -1);
    updatePlusMinusButtons();
  });
  const MiddleToolbarTexts texts(tipSituation());
  for (ObjectPanel* panel : m_panels) {
    texts.setControlTooltips(panel->labels());
    connect(panel, &ObjectPanel::labelClicked, this, &MiddleToolbars::label_clicked_slot);
    connect(panel, &ObjectPanel::opacityChosen, this, &MiddleToolbars::onOpacityChosen);
    connect(panel, &ObjectPanel::addImplantClicked, this, &MiddleToolbars::addImplant_slot);
    // While the template is computed, a press on the bar asks whether to stop.
    connect(panel, &ObjectPanel::progressBarClicked, this, [this] {
      if (m_doc.templateWorkflow().isComputing()) {
        m_doc.runGuiCommand(oxaGuiCommand::StentFinish, kCommandToggle);
      }
    });
    connect(panel, &ObjectPanel::plusMinusOpenRequested, this, &MiddleToolbars::openPlusMinusBox);
    connect(panel, &ObjectPanel::plusMinusCloseRequested, this,
            &MiddleToolbars::hidePlusMinusBoxIfLeft);
  }
  strips.middle().setContent(m_panels[0]);
  strips.middleMaximized().setContent(m_panels[1]);
  doc.ui().subscribe(Refresh::ClearMiddleToolbars, this, [this] { clearInfoPanel(); });
  doc.ui().subscribe(Refresh::MiddleToolbars, this, [this] { updateMiddleToolbars(); });
}

MiddleToolbars::~MiddleToolbars() = default;

void MiddleToolbars::showIn(ObjectPanel& panel, const PanelSituation& s) {
  panel.showModel(m_model);
  if (m_model.cleared) return;
  const oxaPolyData* current = m_doc.selection().getCurrentObject();
  if (!current && !s.stepOn) return;
  panel.showTexts(panelTexts(s));
  const PanelHeader header = panelHeader(headerSituation(s));
  panel.showPicture(1, header.icon);
  panel.findLabel(3)->setCursor(header.seriesClickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  panel.showLocked(headerSituation(s).locked);
  // Of the two ways to put a sleeve in, the one that is chosen hides the other.
  if (oxaStent* stent = design(); stent && s.elementKind == SleeveSupport) {
    if (stent->getCutOut(false)) panel.findLabel(58)->hide();
    if (stent->getCutOut(true)) panel.findLabel(57)->hide();
  }
  panel.showPicture(19, m_doc.commands().isOn(ImplantSetParallel) ? "Button_SetParallel_on.png"
                                                                  : "Button_SetParallel_off.png");
  if (current && m_model.isShown(22)) {
    const ON_Color colour =
        m_doc.session().model().getObjectColor(current).value_or(current->color());
    panel.setSwatchColour(QColor(colour.Red(), colour.Green(), colour.Blue()));
  }
  if (m_model.readOpacity && current) panel.showOpacity(intAttributeOr(current, "Opacity", 100));
  const bool canMove = current && m_doc.selection().canMoveObject(current);
  MiddleToolbarTexts(tipSituation()).updateLabelTooltips(canMove, panel.labels());
  if (s.faltrumImplant)
    panel.findLabel(12)->setToolTip(
        QCoreApplication::translate("DO_NOT_TRANSLATE_Message", "Faltrum Guide Number"));
  // The partner edition's guide number is shown, not stepped.
  panel.findLabel(12)->setKind(s.faltrum ? MidToolbarLabel::kDisplay : MidToolbarLabel::kValue);
  // A value whose command the program lacks is shown, but does not offer a click.
  const LabelCommandContext context = commandContext();
  for (MidToolbarLabel* label : panel.labels()) {
    if (label->getKind() != MidToolbarLabel::kClickable || label->getId() == 3 ||
        isPanelMenu(label->getId(), context))
      continue;
    const oxaGuiCommand command = labelCommand(label->getId(), 0, context);
    // The number runs nothing but its command: the design's elements that it does not step.
    const bool dead =
        command == NoGuiCommand ? label->getId() == 2 : !m_doc.commands().canRun(command);
    label->setCursor(dead ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
}

void MiddleToolbars::hideUnbuiltCommands() {
  const LabelCommandContext context = commandContext();
  const CommandRouter& commands = m_doc.commands();
  for (auto& [id, shown] : m_model.shown) {
    if (!shown || !isButtonLabel(id) || isPanelMenu(id, context)) continue;
    const oxaGuiCommand command = labelCommand(id, 0, context);
    if (command != NoGuiCommand && !commands.canRun(command)) shown = false;
  }
  // Without a drilling length its label would stand empty.
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant || !drillingLengthOf(*implant)) m_model.shown[45] = false;
}

void MiddleToolbars::updateMiddleToolbars(int request) {
  const PanelSituation situation = readSituation(request);
  if (situation.toolbarsMinimised) return;
  updateInfoPanel(situation, m_model);
  // A lock's help is stale once the lock is gone.
  const LabelClickContext context = clickContext();
  if (!context.objectLocked) m_help.withdrawHelpForMode(kHelpObjectLocked);
  if (!context.versionLocked) m_help.withdrawHelpForMode(kHelpVersionLocked);
  // So is the implant lock's once no implant is in hand: it speaks of "the active implant".
  if (!m_doc.selection().getActiveImplant()) m_help.withdrawHelpFor(ImplantLock);
  hideUnbuiltCommands();
  for (ObjectPanel* panel : m_panels) showIn(*panel, situation);
}

void MiddleToolbars::label_clicked_slot(int labelId) {
  const LabelClickContext context = clickContext();
  carryOut(planLabelClick(labelId, context));
}

void MiddleToolbars::addImplant_slot() {
  if (m_doc.implants().addImplantAtSliceCrossing()) m_doc.ui().request(Refresh::TopToolbar);
}

oxaStent* MiddleToolbars::design() const { return m_doc.templateWorkflow().findStent(); }

int MiddleToolbars::notationScheme() const {
  return m_doc.session().caseInt("DentalNotationScheme").value_or(1);
}

std::vector<oxaImplant*> MiddleToolbars::versionImplants() const {
  return m_doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion);
}
