/*
 * Ties commands to the boolean members of `CaseOptions`. The switch commands read their state from
 * the option whenever they are asked and write it through `DisplayState`, so there is no second
 * copy of a switch that could drift from the first. Switches without further consequences come
 * from a table, while those for implants and references add steps that keep showing and moving in
 * agreement. The handlers hold references to the document, which therefore has to outlive their
 * use by the router.
 */
#include "planning/document/display_commands.h"

#include <QCoreApplication>

#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;
using O = CaseOptions;

// Commands that have nothing to do beyond their option. They all go through `DisplayState::set`,
// so choosing the value that already holds still applies it and renders. That is also so for the
// Enable, zoom and view-toggling entries, whose named setters in `DisplayState` use `change` and
// would skip it.
constexpr std::pair<oxaGuiCommand, Option> kPlainSwitches[] = {
    {ShowScanbody, &O::m_bShowScanBody},
    {ShowDesignedVolume, &O::m_bShowDesignedVolume},
    {ShowSleeve, &O::m_bShowSleeves},
    {ShowSafetyCylinder, &O::m_bShowSafetyCylinder},
    {ShowWaxup, &O::m_bShowWaxup},
    {ShowDigitalWaxup, &O::m_bShowDigitalWaxup},
    {ShowTemplate, &O::m_bShowTemplate},
    {ShowCommon, &O::m_bShowCommon},
    {ShowCheck, &O::m_bShowCheckSurface},
    {ShowStent, &O::m_bShowStent},
    {ShowNotes, &O::m_bShowNotes},
    {ShowVCSurface, &O::m_bShowVCSurface},
    {ShowVCSurfaceAnalyse, &O::m_bShowVCSurfaceAnalyse},
    {ShowGrid, &O::m_bShowGrid},
    {ShowNerve, &O::m_bShowNerve},
    {ShowHelpWindow, &O::m_bShowHelpWindow},
    {ShowDentalSpline, &O::m_bShowDentalSpline},
    {ShowSTLInPanoramaView, &O::m_bShowSTLInPanoramaView},
    {ShowAxialPlane, &O::m_bShowImplicitPlaneAx},
    {ShowCoronalPlane, &O::m_bShowImplicitPlaneCo},
    {ShowSagittalPlane, &O::m_bShowImplicitPlaneSa},
    {ShowOrientation, &O::m_bShowOrientationLabels},
    {ShowToolTips, &O::m_bShowToolTips},
    {EnableWaxup, &O::m_bMoveWaxupAllowed},
    {EnableTemplate, &O::m_bMoveTemplateAllowed},
    {EnableCommon, &O::m_bMoveModelAllowed},
    {SynchronizeZooming, &O::m_bSynchronizeZooming},
    {AutoToggleViews, &O::m_bAutoToggleViews},
};

/// A switch whose command does more after it has been set.
void addSwitch(CTarveluneDoc& doc, oxaGuiCommand id, Option option,
               std::function<void(bool)> then = {}) {
  // `option` is a pointer to a member, so the lambda reads the bool afresh from the current
  // options at each query.
  doc.commands().addSwitch(
      id, [&doc, option] { return doc.display().options().*option; },
      [&doc, option, then = std::move(then)](bool on) {
        doc.display().set(option, on);
        // Runs after the option was set, so it sees the new value. The result of `set` is not
        // looked at, so `then` also runs when the value stayed the same.
        if (then) then(on);
      });
}

bool isStepOpen(const CTarveluneDoc& doc, oxaGuiCommand step) {
  return doc.stepBar().getActiveCommand() == step;
}

// The lambdas outlive this function. They may capture by reference only because `doc`, `commands`
// and `display` are references themselves and lead to the long-lived objects; an ordinary local
// captured this way would dangle.
void addImplantSwitches(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  DisplayState& display = doc.display();
  addSwitch(doc, ShowImplant, &O::m_bShowImplants, [&](bool on) {
    // Showing the implants while their step is open makes them movable as well. Hiding them leaves
    // the moving switch alone.
    if (on && isStepOpen(doc, Implants)) display.setMoveImplantsAllowed(true);
  });
  // Not made with `addSwitch`, because the state depends on the edition too: with the option on,
  // the command still reads as off in an edition that does not show abutments.
  commands.addSwitch(
      ShowAbutment,
      [&] { return display.options().m_bShowAbutment && doc.account().edition.showsAbutments(); },
      [&](bool on) {
        display.setShowAbutments(on);
        doc.ui().request(Refresh::MiddleToolbars);
      });
  // The abutment axis comes along only while the abutments themselves are shown. Switching on with
  // hidden abutments gives (true, false), and switching off gives (false, false).
  commands.addSwitch(
      ShowImplantAxis, [&] { return display.options().m_bShowImplantAxis; },
      [&](bool on) { display.setShowImplantAxis(on, on && commands.isOn(ShowAbutment)); });
  commands.addSwitch(
      ShowImplantLabels, [&] { return display.options().m_bShowImplantLabels; },
      [&](bool on) { display.setShowImplantLabels(on); });

  // Only switching on is held back while positions are being chosen in the arch; switching off
  // goes through at any time. A refusal leaves the option untouched, so the command's state still
  // reads as before.
  const auto enable = [&](Command& command) {
    if (command.on && doc.sliceViews().arch().isChoosingPositions()) {
      doc.prompts().infoSlot(
          QCoreApplication::translate(
              "Message", "Please confirm process step 'Implants' before enabling implants!"),
          QCoreApplication::translate("Message", "Information"), true);
      return Ending::Stop;
    }
    display.setMoveImplantsAllowed(command.on);
    return Ending::Finish;
  };
  commands.add({EnableImplants, enable, [&] { return display.options().m_bMoveImplantsAllowed; }});
}

// What is hidden cannot be moved, and what may be moved is shown.
void addReferenceSwitches(CTarveluneDoc& doc) {
  // The follow-ups below call `DisplayState` and not the opposite command, so showing and moving
  // do not set off each other's follow-ups in a circle.
  DisplayState& display = doc.display();
  addSwitch(doc, ShowReference, &O::m_bShowReference, [&](bool on) {
    if (!on) display.setMoveBrickAllowed(false);
  });
  addSwitch(doc, ShowRefMarker, &O::m_bShowRefMarker, [&](bool on) {
    if (!on) display.setMoveReferenceAllowed(false);
  });
  addSwitch(doc, EnableReference, &O::m_bMoveBrickAllowed, [&](bool on) {
    if (on) display.setShowReference(true);
  });
  addSwitch(doc, EnableRefMarker, &O::m_bMoveReferenceAllowed, [&](bool on) {
    if (on) display.setShowRefMarkers(true);
  });
  // Toggled by whether the brick is shown: the markers follow it.
  addSwitch(doc, ShowReferenceRefMarker, &O::m_bShowReference, [&](bool on) {
    display.setShowRefMarkers(on);
    // Showing outside the reference step ends here and leaves both moving switches as they were.
    // Showing within the step allows moving the brick and the markers, and hiding forbids both in
    // whatever step is open.
    if (on && !isStepOpen(doc, Reference)) return;
    display.setMoveBrickAllowed(on);
    display.setMoveReferenceAllowed(on);
  });
}

}  // namespace

void addDisplayCommands(CTarveluneDoc& doc) {
  for (const auto& [id, option] : kPlainSwitches) addSwitch(doc, id, option);
  addImplantSwitches(doc);
  addReferenceSwitches(doc);

  // The object panel lists these.
  for (const Option option : {&O::m_bShowScanBody, &O::m_bShowSleeves, &O::m_bShowStent}) {
    // Bound to the option and not to the command, so the panel is also refreshed when other code
    // sets the switch through `DisplayState`.
    doc.display().onApply(option, [&doc](bool) { doc.ui().request(Refresh::MiddleToolbars); });
  }
  // Only hiding is checked, and it is refused while the left canal (0) or the right one (1) is
  // shown. The answer false keeps the switch at its value.
  doc.commands().guard(ShowNerve, [&doc](Command& command) {
    if (command.on || !(doc.display().isNerveShown(0) || doc.display().isNerveShown(1)))
      return true;
    doc.prompts().showCenteredInfoBox(
        QCoreApplication::translate("Message", "Show Nerve"),
        QCoreApplication::translate(
            "Message", "Please close the process step 'Nerve' before hiding the nerve"),
        QMessageBox::Yes);
    return false;
  });
  // State 1 chooses the FDI numbers and 2 the universal ones, matching what
  // `CaseDialogs::caseSettings` reads back. Another state changes neither the case nor the views,
  // but still ends with Finish.
  doc.commands().add({DentalNotationScheme, [&doc](Command& command) {
                        if (command.state == 1 || command.state == 2) {
                          doc.session().setCaseIntAttribute(command.state, "DentalNotationScheme");
                          doc.ui().request(Refresh::TeethList | Refresh::MiddleToolbars |
                                           Refresh::ObjectLabels | Refresh::RenderAll);
                        }
                        return Ending::Finish;
                      }});
}
