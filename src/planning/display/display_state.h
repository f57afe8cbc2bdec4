#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "planning/case/case_options.h"
#include "planning/hooks.h"

class CTarveluneDoc;

/// What is shown and what may be moved. It keeps the switches; the collaborator that owns the
/// things behind a switch gives it its effect with `onApply`.
class DisplayState {
 public:
  explicit DisplayState(CTarveluneDoc& doc);

  const CaseOptions& options() const;
  void onApply(Option option, std::function<void(bool)> effect);

  /// Stores the value, puts it into effect even if it stood so before, and has the views rendered.
  /// Returns whether it changed.
  bool set(Option option, bool on);
  /// Like `set`, but does nothing for the value that it has.
  bool change(Option option, bool on);
  void apply(Option option) { set(option, options().*option); }

  /// A step remembers the options when it opens and restores them when it closes.
  void rememberViewOptions();
  void restoreViewOptions();
  void setRememberedShowAbutment(bool on) { m_remembered.m_bShowAbutment = on; }
  Hooks<> onRemember;
  /// Gets the remembered slice-view mode where it differs from the one in force.
  Hooks<int> onRestoreSliceViewMode;

  bool setShowImplants(bool on) { return set(&CaseOptions::m_bShowImplants, on); }
  bool setShowAbutments(bool on) { return set(&CaseOptions::m_bShowAbutment, on); }
  bool setShowSleeves(bool on) { return set(&CaseOptions::m_bShowSleeves, on); }
  bool setShowSafetyCylinder(bool on) { return set(&CaseOptions::m_bShowSafetyCylinder, on); }
  bool setShowScanBody(bool on) { return set(&CaseOptions::m_bShowScanBody, on); }
  bool setShowReference(bool on) { return set(&CaseOptions::m_bShowReference, on); }
  bool setShowRefMarkers(bool on) { return set(&CaseOptions::m_bShowRefMarker, on); }
  bool setShowCommon(bool on) { return set(&CaseOptions::m_bShowCommon, on); }
  bool setShowWaxup(bool on) { return set(&CaseOptions::m_bShowWaxup, on); }
  bool setShowDigitalWaxup(bool on) { return set(&CaseOptions::m_bShowDigitalWaxup, on); }
  bool setShowStent(bool on) { return set(&CaseOptions::m_bShowStent, on); }
  bool setShowTemplate(bool on) { return set(&CaseOptions::m_bShowTemplate, on); }
  bool setShowDesignedVolume(bool on) { return set(&CaseOptions::m_bShowDesignedVolume, on); }
  bool setShowCheckSurface(bool on) { return set(&CaseOptions::m_bShowCheckSurface, on); }
  bool setShowNotes(bool on) { return set(&CaseOptions::m_bShowNotes, on); }
  bool setShowVCSurface(bool on) { return set(&CaseOptions::m_bShowVCSurface, on); }
  bool setShowVCSurfaceAnalyse(bool on) { return set(&CaseOptions::m_bShowVCSurfaceAnalyse, on); }
  bool setShowNerve(bool on) { return set(&CaseOptions::m_bShowNerve, on); }
  bool setShowAxialSpline(bool on) { return set(&CaseOptions::m_bShowAxialSpline, on); }
  bool setShowDentalSpline(bool on) { return set(&CaseOptions::m_bShowDentalSpline, on); }
  bool setShowDentalNotation(bool on) { return set(&CaseOptions::m_bShowDentalNotation, on); }
  bool setShowImplicitPlanes(bool on) { return set(&CaseOptions::m_bShowImplicitPlanes, on); }
  bool setShowImplicitPlaneAx(bool on) { return set(&CaseOptions::m_bShowImplicitPlaneAx, on); }
  bool setShowImplicitPlaneCo(bool on) { return set(&CaseOptions::m_bShowImplicitPlaneCo, on); }
  bool setShowImplicitPlaneSa(bool on) { return set(&CaseOptions::m_bShowImplicitPlaneSa, on); }
  bool setShowSTLInPanoramaView(bool on) { return set(&CaseOptions::m_bShowSTLInPanoramaView, on); }
  bool setShowGrid(bool on) { return set(&CaseOptions::m_bShowGrid, on); }
  bool setShowMousePad(bool on) { return set(&CaseOptions::m_bShowMousePad, on); }
  bool setShowOrientationLabels(bool on) { return set(&CaseOptions::m_bShowOrientationLabels, on); }
  bool setShowToolTips(bool on) { return set(&CaseOptions::m_bShowToolTips, on); }
  bool setShowHelpWindow(bool on) { return set(&CaseOptions::m_bShowHelpWindow, on); }

  bool setMoveImplantsAllowed(bool on) { return change(&CaseOptions::m_bMoveImplantsAllowed, on); }
  bool setMoveModelAllowed(bool on) { return change(&CaseOptions::m_bMoveModelAllowed, on); }
  bool setMoveWaxupAllowed(bool on) { return change(&CaseOptions::m_bMoveWaxupAllowed, on); }
  bool setMoveDigitalWaxupAllowed(bool on) {
    return change(&CaseOptions::m_bMoveDigitalWaxupAllowed, on);
  }
  bool setMoveTemplateAllowed(bool on) { return change(&CaseOptions::m_bMoveTemplateAllowed, on); }
  bool setMoveStentAllowed(bool on) { return change(&CaseOptions::m_bMoveStentAllowed, on); }
  bool setMoveBrickAllowed(bool on) { return change(&CaseOptions::m_bMoveBrickAllowed, on); }
  bool setMoveReferenceAllowed(bool on) {
    return change(&CaseOptions::m_bMoveReferenceAllowed, on);
  }
  bool setMoveVCSurfaceAllowed(bool on) {
    return change(&CaseOptions::m_bMoveVCSurfaceAllowed, on);
  }
  bool setMoveNoteMarkerAllowed(bool on) {
    return change(&CaseOptions::m_bMoveNoteMarkerAllowed, on);
  }
  bool setNerveInsertPointMode(bool on) {
    return change(&CaseOptions::m_bNerveInsertPointMode, on);
  }
  bool isNerveInsertPointMode() const { return options().m_bNerveInsertPointMode; }
  bool setSynchronizeZooming(bool on) { return change(&CaseOptions::m_bSynchronizeZooming, on); }
  bool setAutoToggleViews(bool on) { return change(&CaseOptions::m_bAutoToggleViews, on); }

  void setShowImplantAxis(bool axis, bool abutmentAxis);
  bool isAbutmentAxisShown() const;
  bool setShowImplantLabels(bool on);
  /// Side 0 is the left canal, side 1 the right.
  bool setNerveShown(bool on, int side) { return change(nerveOption(side), on); }
  bool isNerveShown(int side) const { return options().*nerveOption(side); }
  static Option nerveOption(int side) {
    return side == 0 ? &CaseOptions::m_bLeftNerveShown : &CaseOptions::m_bRightNerveShown;
  }

  /// Implants with their sleeves, abutments, safety cylinders and axes.
  void hideImplantGroup();
  /// Wax-up, template and model.
  void forbidMovingScans();
  /// The brick and the safety pins: neither shown nor movable.
  void switchReferencesOff();
  /// Takes everything off the screen that belongs to one version of the planning.
  void switchVersionOff();

 private:
  void switchJawOff();
  void showAfterLoad();

  CTarveluneDoc& m_doc;
  CaseOptions m_remembered;
  std::vector<std::pair<Option, std::function<void(bool)>>> m_effects;
};
