// What the middle toolbars change: the clicked label's plan carried out, the implant's own edits
// through their menus and dialog, the template design's values and the opacity.

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <memory>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "catalogue/database/database.h"
#include "dialogs/implants/drill_diameter_dialog.h"
#include "dialogs/input_dialogs.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_checks.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/panel/context_menus.h"
#include "mainwindow/panel/implant_edits.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/panel/panel_choices.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/implants/implant_planner.h"
#include "planning/import/partner_data_view.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

/// The value chosen from the menu of steps at the mouse; empty when none was.
QString chosenValue(ObjectPanel& panel, double lower, double upper, double step, double current,
                    int decimals) {
  return execObjectContextMenu(&panel, panel.mapFromGlobal(QCursor::pos()),
                               valueChoices(lower, upper, step, decimals), valueChoiceGroups(),
                               currentValueChoice(current), true);
}

}  // namespace

// Carries out the parts of a plan in a fixed order: step switch, help text, edit, command. Each
// part is optional; NoGuiCommand, 0 and kNone mean that there is nothing to do, so a plan may hold
// one part or several.
void MiddleToolbars::carryOut(const LabelClickPlan& plan) {
  const oxaPolyData* active = m_doc.selection().getActiveObject();
  // Taken before anything runs, so that the command at the end gets the object that was active at
  // the click, whatever the step switch or the edit does to the selection. Without an active
  // object it is the zeroed id.
  const ON_UUID id = active ? active->ModelObjectId() : ON_UUID{};
  if (plan.switchToStep != NoGuiCommand) m_doc.runGuiCommand(plan.switchToStep, kCommandOn);
  if (plan.helpText != 0) m_doc.help().showHelpForMode(plan.helpText);
  switch (plan.edit) {
    case PanelEdit::kNone:
      break;
    case PanelEdit::kToggleModelGlue:
      toggleModelGlue();
      break;
    case PanelEdit::kImprintLabel:
      askForImprintLabel();
      break;
    case PanelEdit::kGlueVertical:
      // The flip is worked out inside the callback, from the design that it is given, because
      // changeDesign hands it to an undo step. A value computed here beforehand would be fixed at
      // the time of the click.
      changeDesign(
          [](oxaStent& stent) { return stent.setGlueParameter(59, !stent.getGlueVert()); });
      break;
    case PanelEdit::kGlueHorizontal:
      changeDesign(
          [](oxaStent& stent) { return stent.setGlueParameter(60, !stent.getGlueHoriz()); });
      break;
    case PanelEdit::kPartnerAssignment:
      // Read again rather than taken from the pointer above: that one is const and was fetched
      // before the step switch.
      if (oxaPolyData* active = m_doc.selection().getActiveObject())
        showFixImportAssignmentDialog(m_doc, *active, QCursor::pos());
      break;
    case PanelEdit::kPartnerData:
      showPrentixDataDialog(m_doc);
      break;
    // The remaining edits all concern the active implant; without one the edit is dropped, but the
    // plan's command below is still considered.
    default:
      if (oxaImplant* implant = m_doc.selection().getActiveImplant())
        editImplant(*implant, plan.edit);
      break;
  }
  // Asked only now, so the answer reflects the state after the step switch and the edit. A command
  // that cannot run is skipped without a message.
  if (plan.command != NoGuiCommand && m_doc.commands().canRun(plan.command))
    m_doc.runGuiCommand(plan.command, kCommandToggle, id);
}

// Flips a flag of the case, not of an object, and pushes no undo step for it; the case is only
// marked as modified. A case that is not editable or whose version is locked is left alone.
void MiddleToolbars::toggleModelGlue() {
  CaseSession& session = m_doc.session();
  if (!session.isEditable() || session.isVersionLocked()) return;
  // The attribute gets the opposite of the present state: glued now stores 0, not glued stores 1.
  session.setCaseIntAttribute(m_doc.selection().isModelGluedToWaxup() ? 0 : 1, "glueModelAndWaxup");
  session.SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

// Each case lets the user choose and reports in `changed` whether the implant was altered. A
// cancelled menu leaves it false, and then no refresh is requested.
void MiddleToolbars::editImplant(oxaImplant& implant, PanelEdit edit) {
  CaseSession& session = m_doc.session();
  // Index 1 is the panel of the maximised strip, index 0 the other one. The menus open on the
  // panel whose strip is in use.
  ObjectPanel& panel = *m_panels[&m_strips.middleInUse() == &m_strips.middleMaximized() ? 1 : 0];
  bool changed = false;
  switch (edit) {
    case PanelEdit::kSleeveInnerDiameter: {
      // The implant keeps a radius but the user chooses a diameter: a radius of 2.5 is offered as
      // 5. The step of 0.05 needs two decimals, where the steps of 0.1 below do with one.
      const QString choice = chosenValue(panel, 1, 12, 0.05, 2 * implant.getInnerRadiusSleeve(), 2);
      if (!choice.isEmpty())
        changed = implant_edits::setSleeveInnerDiameter(session, implant, choice.toDouble());
      break;
    }
    case PanelEdit::kSleeveLength: {
      const QString choice = chosenValue(panel, 0.2, 15, 0.1, implant.getLengthSleeve(), 1);
      if (!choice.isEmpty())
        changed = implant_edits::setSleeveLength(session, implant, choice.toDouble());
      break;
    }
    case PanelEdit::kRenumber:
      changed = chooseToothNumber(implant, panel);
      break;
    case PanelEdit::kSleeveDistance: {
      // The limits depend on the implant, so they are fetched each time the menu is opened.
      const SleeveDistanceRange range = getSleeveDistanceRange(implant);
      const QString choice =
          chosenValue(panel, range.minimum, range.maximum, 0.1, implant.getDistSleeve(), 1);
      if (!choice.isEmpty())
        changed = m_doc.implants().setSleeveDistance(implant, choice.toDouble());
      break;
    }
    case PanelEdit::kSleeveOuterDiameter:
      changed = chooseOuterSleeveDiameter(implant, panel);
      break;
    case PanelEdit::kDrillDiameter:
      // `changed` stays false here, since the dialog is still open when this returns. Its signal
      // handler requests the refresh when a diameter is really changed.
      openDrillDialog(implant, panel);
      break;
    case PanelEdit::kAbutmentAddOn:
      changed = chooseAbutmentAddOn(implant, panel);
      break;
    case PanelEdit::kScanBody:
      changed = chooseScanBody(implant, panel);
      break;
    default:
      break;
  }
  // The bottom toolbar is not included; the add-on and scan body choices request it themselves.
  if (changed)
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::TeethList | Refresh::RenderAll);
}

// Offers the numbers that no other implant has and renumbers to the chosen one. It returns true
// only if the choice could be read as a tooth and the planner accepted the renumbering.
bool MiddleToolbars::chooseToothNumber(oxaImplant& implant, ObjectPanel& panel) {
  CaseSession& session = m_doc.session();
  // The same notation has to be used for building the list and for reading the choice back: "11"
  // is the first tooth of quadrant 1 in FDI notation but tooth 23 in the universal one.
  const ToothChoiceSetting setting{.lowerJaw = session.isLowerJaw(),
                                   .universal = notationScheme() == 2};
  const auto taken = [&](ToothPosition tooth) {
    // The implant's own number does not count as taken, so it is not reported as a conflict with
    // itself.
    const oxaImplant* there = findImplantByNumbers(session.model(), tooth.quadrant, tooth.tooth);
    return there && there != &implant;
  };
  const QString choice = execContextMenu(&panel, panel.mapFromGlobal(QCursor::pos()),
                                         freeToothNumbers(setting, taken), {});
  // Without a tooth the && ends the expression before the optional is dereferenced.
  const auto tooth = toothFromChoice(choice, setting.universal);
  return tooth && m_doc.implants().renumberImplant(implant, tooth->quadrant, tooth->tooth);
}

bool MiddleToolbars::chooseOuterSleeveDiameter(oxaImplant& implant, ObjectPanel& panel) {
  // The outer radius must exceed the inner one by at least 0.1. With an inner radius of 2.5 the
  // diameters start at 2 * 2.6 = 5.2. The upper end is 15 for kit 2 and 10 for the others.
  const double lower = 2 * (implant.getInnerRadiusSleeve() + 0.1);
  const double upper = implant.getSurgicalKitEnum() == 2 ? 15 : 10;
  const QString choice =
      chosenValue(panel, lower, upper, 0.05, 2 * implant.getSleeveOuterRadius(), 2);
  if (choice.isEmpty()) return false;
  const bool changed = m_doc.implants().setOuterSleeveDiameter(implant, choice.toDouble());
  // Judged by the thickness that the implant has after the setter ran, not by the setter's result,
  // so the message can appear in either case. It does not alter what is returned.
  if (implant.getThicknessSleeve() <= 0) {
    m_doc.prompts().infoSlot(
        QCoreApplication::translate("General Sleeve Diameters",
                                    "Applying new radius failed. Please ensure that the "
                                    "thickness value of inner/outer diameter is positive."),
        QCoreApplication::translate("Message", "Apply outer radius failed"), true);
  }
  return changed;
}

// Returns while the dialog is still open. Later work goes through the two callbacks: mayChange
// tells whether a change is still allowed, and drillDiameterChanged passes on a change that was
// made.
void MiddleToolbars::openDrillDialog(oxaImplant& implant, ObjectPanel& panel) {
  auto* dialog = new QDlgSurgicalKitSelect(&panel);
  // The dialog is not modal: the implant may be locked or gone, or the version locked, while it is
  // open. A gone implant is not touched, so it is looked for in the case.
  dialog->mayChange = [this, id = implant.ModelObjectId(), drilled = &implant](const oxaImplant&) {
    const CaseSession& now = m_doc.session();
    // The order matters: `drilled` is only compared as an address until the lookup by id has
    // returned that very object, and its mesh is touched last. Comparing both id and address also
    // rules out another object that took over the same address.
    return now.model().findObjectByUuid(id) == drilled && now.isEditable() &&
           !now.isVersionLocked() && !m_doc.objects().isPositionLocked(&drilled->mesh);
  };
  // One dialog at a time: its label takes no clicks while it is open.
  for (ObjectPanel* each : m_panels) {
    // Both panels have this label, and both are silenced, so switching between the strips does not
    // allow a second dialog. The labels listen again when the dialog is destroyed, not when it is
    // merely hidden. The label is the context of the connection, so nothing is called if it goes
    // first.
    QPointer<MidToolbarLabel> drill = each->findLabel(54);
    drill->blockSignals(true);
    connect(dialog, &QObject::destroyed, drill, [drill] { drill->blockSignals(false); });
  }
  // Does for the dialog what editImplant does for the menus, since that method has long returned
  // by then. It also marks the case as modified and redraws the implant in the views.
  connect(dialog, &QDlgSurgicalKitSelect::drillDiameterChanged, this, [this](oxaImplant& drilled) {
    m_doc.session().SetModifiedFlag(true);
    m_doc.implants().refreshInViews(drilled);
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
  });
  dialog->showAbutmentSelectDialog(&implant, static_cast<int>(ChangeDrillDiameter));
  dialog->show();
}

// Offers the entry for no cap followed by the implant's add-ons, each as order code and name
// joined by a semicolon. The whole chosen entry goes to setAbutmentAddOn.
bool MiddleToolbars::chooseAbutmentAddOn(oxaImplant& implant, ObjectPanel& panel) {
  QStringList entries{implant_edits::kNoAbutmentCap};
  for (const AbutmentAddOn& addOn : implant.getAbutmentAddOns())
    entries << addOn.orderCode + ';' + addOn.name;
  // Only the entry for no cap is there, so there is nothing to choose and no menu opens.
  if (entries.size() == 1) return false;
  // The menu opens below this label: the point (0, height) is its lower left corner, mapped into
  // the panel.
  const MidToolbarLabel* cap = panel.findLabel(53);
  const QString choice =
      execContextMenuAt(&panel, cap->mapTo(&panel, QPoint(0, cap->height())), entries,
                        QString::fromStdString(implant.getOrderCodeAbutmentAddOn()));
  if (choice.isEmpty()) return false;
  // Created after the menu has closed, so the wait cursor is shown only while the choice is
  // applied; it ends with the method.
  const CWaitCursor wait;
  const bool changed = implant_edits::setAbutmentAddOn(m_doc.session(), implant, choice);
  if (changed) m_doc.ui().request(Refresh::BottomToolbar);
  return changed;
}

// Unlike the add-on menu, this one opens even if the registry knows no scan body for the implant,
// since the entry for none is added in any case.
bool MiddleToolbars::chooseScanBody(oxaImplant& implant, ObjectPanel& panel) {
  oxaScanBodyRegistry& registry = oxaScanBodyRegistry::instance();
  QStringList entries;
  for (const std::string& name : registry.getScanBodyNames(implant))
    entries << QString::fromStdString(name);
  entries << implant_edits::kNoScanBody;
  const MidToolbarLabel* label = panel.findLabel(56);
  // The implant may have no scan body, so it is tested before its name is read; no entry is then
  // passed as the current one.
  const auto& current = implant.getScanBody();
  const QString choice =
      execContextMenuAt(&panel, label->mapTo(&panel, QPoint(0, label->height())), entries,
                        current ? QString::fromStdString(current->getName()) : QString());
  if (choice.isEmpty()) return false;
  // The entry for none takes this path too. Choosing the scan body that is already set still
  // counts as a change and marks the case as modified.
  registry.setImplantScanBodyID(implant, choice.toStdString());
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::BottomToolbar);
  return true;
}

// The common way for edits of the template design, from the labels and from the plus and minus
// box. It returns false both when the edit is refused, as without a design, during a computation
// or under a lock, and when the edit changed nothing.
bool MiddleToolbars::changeDesign(const std::function<bool(oxaStent&)>& change) {
  oxaStent* stent = design();
  TemplateWorkflow& templates = m_doc.templateWorkflow();
  if (!stent || templates.isComputing() || m_doc.session().isVersionLocked() ||
      m_doc.objects().isObjectLocked(stent))
    return false;
  // A step that leaves the design as it was is no undo step; the stack drops it at once.
  auto changed = std::make_shared<bool>(false);
  // Both `change` and the flag are captured by value, the flag as a shared pointer, because the
  // undo step may run this again after changeDesign has returned. References to locals would then
  // dangle.
  const auto recorded = [change, changed](oxaStent& design) {
    // The setter's result alone is not enough, as it may accept a value that equals the old one.
    // Comparing the written design shows whether anything really differs.
    const QByteArray before = design.writeDesignText();
    *changed = change(design) && design.writeDesignText() != before;
    return *changed;
  };
  // Pushing the step also runs it, which is why the flag can be read directly afterwards.
  m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
      *stent, recorded,
      QCoreApplication::translate("UndoStentStep", "the change of the sleeve support.")));
  if (!*changed) return false;
  templates.storeDesign();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
  return true;
}

void MiddleToolbars::askForImprintLabel() {
  oxaStent* stent = design();
  // Tested before the question, so that nobody types a label that would then be refused. The other
  // conditions are left to changeDesign.
  if (!stent || m_doc.session().isVersionLocked()) return;
  const QString label = InputDialogs::getText(
      QCoreApplication::translate("StentConstruction",
                                  "Please enter the label to be imprinted on the template."),
      stent->getLabel(), true);
  // An empty text means no change, so a label cannot be removed this way.
  if (label.isEmpty() || label == stent->getLabel()) return;
  changeDesign([label](oxaStent& design) { return design.setLabel(label); });
}

// The opacity itself is not set here but left to the undo command, which is given the object's id
// and the percentage. The tool tip is set on both panels, so it is right after a switch of strips
// too.
void MiddleToolbars::onOpacityChosen(int percent) {
  oxaPolyData* active = m_doc.selection().getActiveObject();
  if (!active) return;
  for (ObjectPanel* panel : m_panels) panel->setOpacityToolTip(percent);
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoChangeOpacity>(active->ModelObjectId(), percent, m_doc));
}
