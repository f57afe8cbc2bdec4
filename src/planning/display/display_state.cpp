/*
 * Switches the display options of the open case and runs the effects registered for them. Most
 * switches end in `set`, which stores the value, runs the option's effects and requests a redraw;
 * `change` does so only for a new value. The options live in the case session, and this class adds
 * the remembered copy and the effect list. Hooks on the session and a load stage bring the options
 * in line when the jaw changes, when settings are read or written, and after a case has loaded.
 */
#include "planning/display/display_state.h"

#include <QCoreApplication>

#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"

namespace {

using O = CaseOptions;

// In the order in which they are restored. The implant axis comes after the abutments, which its
// own abutment axis depends on.
constexpr Option kRemembered[] = {
    &O::m_bShowAxialSpline,
    &O::m_bMoveImplantsAllowed,
    &O::m_bShowImplants,
    &O::m_bShowSleeves,
    &O::m_bShowAbutment,
    &O::m_bShowScanBody,
    &O::m_bShowDesignedVolume,
    &O::m_bShowSafetyCylinder,
    &O::m_bShowImplantAxis,
    &O::m_bMoveWaxupAllowed,
    &O::m_bMoveTemplateAllowed,
    &O::m_bMoveModelAllowed,
    &O::m_bShowWaxup,
    &O::m_bShowTemplate,
    &O::m_bShowStent,
    &O::m_bShowCommon,
    &O::m_bShowCheckSurface,
    &O::m_bShowNotes,
    &O::m_bShowVCSurface,
    &O::m_bShowVCSurfaceAnalyse,
    &O::m_bShowOrientationLabels,
    &O::m_bShowGrid,
    &O::m_bMoveBrickAllowed,
    &O::m_bShowReference,
    &O::m_bMoveReferenceAllowed,
    &O::m_bShowRefMarker,
    &O::m_bShowImplantLabels,
    &O::m_bShowDentalSpline,
    &O::m_bShowSTLInPanoramaView,
    &O::m_bShowMousePad,
};

}  // namespace

DisplayState::DisplayState(CTarveluneDoc& doc) : m_doc(doc) {
  doc.session().beforeJawChange.add([this] { switchJawOff(); });
  // The remembered copy takes over the abutment switch just read, so a later restore does not
  // bring back the value from before the reading.
  doc.session().afterSettingsRead.add(
      [this] { setRememberedShowAbutment(options().m_bShowAbutment); });
  // Derived again just before writing, straight into the options, so that saving runs no effects
  // and requests no redraw.
  doc.session().beforeSettingsWrite.add(
      [this] { m_doc.session().options().m_bShowAbutmentAxis = isAbutmentAxisShown(); });
  doc.loading().add(LoadStage::DisplayOptions, [this] { showAfterLoad(); });
  onApply(&O::m_bShowHelpWindow, [this](bool on) {
    if (!on) m_doc.help().hideHelpWindow();
  });
}

const CaseOptions& DisplayState::options() const { return m_doc.session().options(); }

void DisplayState::onApply(Option option, std::function<void(bool)> effect) {
  m_effects.emplace_back(option, std::move(effect));
}

// Effects and redraw also happen when the value stays the same: setting an option that is already
// on returns false but still runs its effects with true.
bool DisplayState::set(Option option, bool on) {
  const bool changed = std::exchange(m_doc.session().options().*option, on) != on;
  // The new value is already stored, so an effect that reads the options sees it. Several effects
  // of one option run in the order they were added.
  for (const auto& [owner, effect] : m_effects) {
    if (owner == option) effect(on);
  }
  m_doc.ui().request(Refresh::RenderAll | Refresh::BottomToolbar);
  return changed;
}

bool DisplayState::change(Option option, bool on) {
  // The comparison comes first and stops the call to `set` when nothing would change.
  return options().*option != on && set(option, on);
}

void DisplayState::rememberViewOptions() {
  m_remembered = options();
  onRemember();
}

void DisplayState::restoreViewOptions() {
  // The slice view mode is not a switch, so it goes through its own hook, before the switches are
  // restored.
  if (m_remembered.m_nSliceViewMode != options().m_nSliceViewMode) {
    onRestoreSliceViewMode(m_remembered.m_nSliceViewMode);
  }
  for (const Option option : kRemembered) change(option, m_remembered.*option);
  // Not in the remembered list because it follows from other options, so it is worked out once
  // those are restored.
  change(&O::m_bShowAbutmentAxis, isAbutmentAxisShown());
}

void DisplayState::setShowImplantAxis(bool axis, bool abutmentAxis) {
  // Stored first and without effects of its own, so that the effects of the implant axis switch
  // below already find the new value.
  m_doc.session().options().m_bShowAbutmentAxis = abutmentAxis;
  set(&O::m_bShowImplantAxis, axis);
}

// Needs both switches and an edition with abutments: with the implant axis on and abutments off,
// the abutment axis is not shown.
bool DisplayState::isAbutmentAxisShown() const {
  return options().m_bShowImplantAxis && options().m_bShowAbutment &&
         m_doc.account().edition.showsAbutments();
}

bool DisplayState::setShowImplantLabels(bool on) {
  const bool changed = set(&O::m_bShowImplantLabels, on);
  m_doc.ui().request(Refresh::ObjectLabels);
  // The hint appears only on a real switch from off to on; switching on a second time gives
  // `changed` as false and stays silent.
  if (changed && on && !options().m_bShowToolTips) {
    m_doc.prompts().infoSlot(
        QCoreApplication::translate("Miscellaneous",
                                    "Please switch on tooltips to also show implant labels in "
                                    "green, red and blue slice when mouse is over"),
        QCoreApplication::translate("Miscellaneous", "Usage Information"), true);
  }
  return changed;
}

void DisplayState::hideImplantGroup() {
  setShowImplants(false);
  setShowSleeves(false);
  setShowAbutments(false);
  setShowSafetyCylinder(false);
  setShowImplantAxis(false, false);
}

void DisplayState::forbidMovingScans() {
  setMoveWaxupAllowed(false);
  setMoveTemplateAllowed(false);
  setMoveModelAllowed(false);
}

void DisplayState::switchReferencesOff() {
  setShowReference(false);
  setShowRefMarkers(false);
  setMoveBrickAllowed(false);
  setMoveReferenceAllowed(false);
}

// Uses `set` rather than `change`, so the effects run even for options that are already off.
void DisplayState::switchJawOff() {
  for (const Option option :
       {&O::m_bShowImplicitPlanes, &O::m_bShowAxialSpline, &O::m_bShowDentalSpline,
        &O::m_bShowDentalNotation, &O::m_bShowReference, &O::m_bShowTemplate, &O::m_bShowWaxup,
        &O::m_bShowCommon, &O::m_bShowStent}) {
    set(option, false);
  }
}

void DisplayState::switchVersionOff() {
  switchJawOff();
  hideImplantGroup();
  for (const Option option : {&O::m_bShowScanBody, &O::m_bShowDesignedVolume, &O::m_bShowRefMarker,
                              &O::m_bShowDigitalWaxup, &O::m_bShowNerve}) {
    set(option, false);
  }
}

void DisplayState::showAfterLoad() {
  // Worked out before the setters below run, from the abutment switch as loaded. If it is on but
  // the edition shows no abutments, this is false, and both the abutments and their axis go off.
  const bool abutments = options().m_bShowAbutment && m_doc.account().edition.showsAbutments();

  setShowImplants(true);
  setMoveImplantsAllowed(false);
  setShowSleeves(true);
  setShowSafetyCylinder(false);
  setShowNerve(true);
  // The general nerve switch goes on while the entries 0 and 1 are each turned off.
  setNerveShown(false, 0);
  setNerveShown(false, 1);
  switchReferencesOff();
  setShowAbutments(abutments);
  // The implant axis keeps its loaded value, but passing it through the setter runs its effects.
  setShowImplantAxis(options().m_bShowImplantAxis, options().m_bShowImplantAxis && abutments);
  setShowGrid(false);
  setShowMousePad(true);
  // Unlike the switches above, these are given no value here.
  for (const Option option :
       {&O::m_bShowWaxup, &O::m_bShowCommon, &O::m_bShowStent, &O::m_bShowDigitalWaxup,
        &O::m_bShowScanBody, &O::m_bShowDesignedVolume}) {
    apply(option);
  }
}
