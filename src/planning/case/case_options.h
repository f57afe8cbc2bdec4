#pragma once

/// The options of the views and the workflow. `case_settings.cpp` says which are stored in the
/// case; those that show in the views are changed through `DisplayState`.
struct CaseOptions {
  int m_nProcessType = 1;
  bool m_bAutoSave = true;
  bool m_bUseFQUniversalNest = false;
  int m_nMaxNumRefMarker = 8;

  // The slice views
  int m_nFontSize = 14;
  int m_nWindow = 4000;
  int m_nLevel = 1500;
  int m_nThicknessSliceLines = 2;
  /// 0 along the volume's axes, 1 along the occlusion spline, 2 along the active object.
  int m_nSliceViewMode = 1;
  bool m_bAutoToggleViews = true;
  bool m_bSynchronizeZooming = false;
  bool m_bDisplayMouseCoords = false;
  bool m_bDisplayHouns = false;
  /// Whether the views follow every move of a drag, or only when it rests.
  bool m_bPerformanceMouseUpdate = false;
  bool m_bPerformanceMouseUpdatePlanes = false;
  bool m_bRotationMode = false;
  bool m_bMeasureLineEnabled = false;

  // Aids
  bool m_bShowImplicitPlanes = false;
  bool m_bShowImplicitPlaneAx = false;
  bool m_bShowImplicitPlaneCo = false;
  bool m_bShowImplicitPlaneSa = false;
  bool m_bShowAxialSpline = false;
  bool m_bShowDentalSpline = true;
  bool m_bShowDentalNotation = false;
  bool m_bShowSTLInPanoramaView = false;
  bool m_bShowGrid = false;
  bool m_bShowMousePad = true;
  bool m_bShowOrientationLabels = false;
  bool m_bShowImplantLabels = true;
  bool m_bShowToolTips = true;
  bool m_bShowHelpWindow = true;
  bool m_bShowCaseInfo = false;

  // Objects
  bool m_bShowNerve = true;
  /// That side is being traced, and shown with its markers.
  bool m_bLeftNerveShown = false;
  bool m_bRightNerveShown = false;
  bool m_bNerveInsertPointMode = false;
  bool m_bShowImplants = true;
  bool m_bShowImplantAxis = true;
  bool m_bShowAbutment = false;
  bool m_bShowAbutmentAxis = false;
  bool m_bShowAbutmentAddOn = true;
  bool m_bShowSleeves = true;
  bool m_bShowSafetyCylinder = true;
  bool m_bShowScanBody = false;
  bool m_bShowReference = false;
  bool m_bShowRefMarker = false;
  bool m_bShowCommon = true;
  bool m_bShowWaxup = true;
  bool m_bShowDigitalWaxup = true;
  bool m_bShowStent = true;
  bool m_bShowTemplate = true;
  bool m_bShowDesignedVolume = false;
  bool m_bShowCheckSurface = true;
  bool m_bShowNotes = true;
  bool m_bShowVCSurface = true;
  bool m_bShowVCSurfaceAnalyse = true;

  // What the mouse may move, and how
  bool m_bMoveAlongMainAxis = false;
  bool m_bRotateAroundAbuAxis = false;
  bool m_bMoveImplantsAllowed = false;
  bool m_bMoveModelAllowed = false;
  bool m_bMoveWaxupAllowed = false;
  bool m_bMoveDigitalWaxupAllowed = false;
  bool m_bMoveTemplateAllowed = false;
  bool m_bMoveStentAllowed = false;
  bool m_bMoveBrickAllowed = false;
  bool m_bMoveReferenceAllowed = false;
  bool m_bMoveVCSurfaceAllowed = false;
  bool m_bMoveNoteMarkerAllowed = false;

  // The 3-D view
  int m_nVolumeViewReduction = 50;
  int m_nVolumeViewOpacity = 100;
  int m_nVolumeViewBoneLevel = 800;
  int m_nVolumeViewBoneLevelRangeMin = -1000;
  int m_nVolumeViewBoneLevelRangeMax = 4000;
  int m_nVolumeViewAddBoneLevel = 50;
  bool m_bVolumeViewMips = true;
  bool m_bVolumeViewUseModel = false;
  bool m_bVolumeViewAutoClipping = false;
  bool m_bVolumeViewShowSurfInSliceViews = false;
  bool m_bVolumeViewIsoSurface = false;
};

/// Names one switch, as in `&CaseOptions::m_bShowGrid`.
using Option = bool CaseOptions::*;
