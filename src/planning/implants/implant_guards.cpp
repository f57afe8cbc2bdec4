/*
 * Decides, before the insert, modify and parallel commands run, whether each goes on and with
 * which state. A guard returning true lets the command proceed; false means it ends here, often
 * because another command or a message has taken its place. Insert and modify both look at the
 * teeth marked in the dental chart, while the parallel guard works from the active selection.
 */
#include "planning/implants/implant_guards.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/implants/implant_planner.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"
#include "widgets/arch/dental_notation_widget.h"

namespace {

using enum oxaGuiCommand;

bool chartShown(const CTarveluneDoc& doc) { return doc.session().options().m_bShowDentalNotation; }

// Inserts at the teeth that the chart has marked, or says that there are none. False either way:
// the command has been answered.
bool insertAtMarkedTeeth(CTarveluneDoc& doc) {
  const oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
  // Without a chart widget the insert ends without a message.
  if (!chart) return false;
  if (!chart->markedTeeth().empty()) {
    doc.executeCommand(ImplantInsert, kCommandToggle);
    return false;
  }
  doc.prompts().show(
      {.text = QCoreApplication::translate("Message",
                                           "Please click at first on the magenta colored circles "
                                           "in the green slice to select your desired implant "
                                           "positions"),
       .title = QCoreApplication::translate("Message", "Insert Implants")});
  return false;
}

bool guardInsert(CTarveluneDoc& doc) {
  // Where the account places implants through the dialog, the command opens it.
  const QString place = doc.session().model().caseAttributeText("InsertImplantDialog");
  // The dialog needs the account setting and a case attribute that is empty or "show". Any other
  // value, such as "hide", falls through to the chart.
  if (doc.account().isSet("useImplantInsertDialog") && (place.isEmpty() || place == "show"))
    return true;
  return !chartShown(doc) || insertAtMarkedTeeth(doc);
}

bool guardModify(CTarveluneDoc& doc, Command& command) {
  const oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
  // Marked teeth take precedence: while the chart is shown with marks, modify turns into an insert
  // at them.
  if (chartShown(doc) && chart && !chart->markedTeeth().empty()) {
    doc.executeCommand(ImplantInsert, kCommandToggle);
    return false;
  }
  // The incoming state is overwritten by the opposite of the present option: if moving is allowed
  // now, the command carries Off.
  command.state = doc.session().options().m_bMoveImplantsAllowed ? kCommandOff : kCommandOn;
  return true;
}

bool guardSetParallel(CTarveluneDoc& doc, Command& command) {
  // A toggle is resolved against the present mode: with parallel mode on it means off, and the
  // command passes through unchanged.
  const bool on =
      command.state == kCommandToggle ? !doc.implants().parallelMode : command.state == kCommandOn;
  if (!on) return true;
  // Fixes a resolved toggle as On, so that it no longer depends on the mode when the command runs.
  command.state = kCommandOn;
  Selection& selection = doc.selection();
  // The master is set only if the active object is the active implant's own mesh; with another
  // object selected, the mode goes on without this step.
  if (const oxaImplant* implant = selection.getActiveImplant();
      implant && selection.getActiveObject() == &implant->mesh) {
    doc.executeCommand(eImplantSetParallelMaster, kCommandOff, implant->mesh.ModelObjectId());
  }
  return true;
}

}  // namespace

void addImplantGuards(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  commands.guard(ImplantInsert, [&doc](Command&) { return guardInsert(doc); });
  commands.guard(ImplantModify, [&doc](Command& command) { return guardModify(doc, command); });
  commands.guard(ImplantSetParallel,
                 [&doc](Command& command) { return guardSetParallel(doc, command); });
}
