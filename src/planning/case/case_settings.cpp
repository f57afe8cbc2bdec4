// How the options of a case are stored in its attributes.

#include <tinyxml2.h>

#include <algorithm>
#include <variant>

#include "casefile/document/document.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"

namespace {

using O = CaseOptions;

// Marks an attribute whose absence makes readSettings() return false. The option still gets its
// fallback then.
constexpr bool kRequired = true;

// One row ties an attribute key to a member of CaseOptions, so reading and writing walk the same
// table and cannot drift apart. The variant lets bool and int options share it; in the case both
// are stored as an int.
struct Setting {
  const char* key;
  std::variant<bool O::*, int O::*> member;
  /// What a case without the attribute gets.
  int fallback;
  bool required = false;
};

// The keys are in saved cases, misspellings and all.
constexpr Setting kSettings[] = {
    {"CurrentProcessType", &O::m_nProcessType, 1, kRequired},
    {"m_nFontSize", &O::m_nFontSize, 14, kRequired},
    {"VolumeViewBoneLevel", &O::m_nVolumeViewBoneLevel, 800, kRequired},
    {"VolumeViewAddBoneLevel", &O::m_nVolumeViewAddBoneLevel, 100, kRequired},
    {"VolumeViewReduction", &O::m_nVolumeViewReduction, 50, kRequired},
    {"VolumeViewOpacity", &O::m_nVolumeViewOpacity, 100, kRequired},
    {"VolumeViewMips", &O::m_bVolumeViewMips, false, kRequired},
    {"VolumeViewUseModel", &O::m_bVolumeViewUseModel, false, kRequired},
    {"VolumeViewAutoClipping", &O::m_bVolumeViewAutoClipping, false, kRequired},
    {"VolumeViewShowSurfInSliceViews", &O::m_bVolumeViewShowSurfInSliceViews, false, kRequired},
    {"VolumeViewBoneLevelRangeMin", &O::m_nVolumeViewBoneLevelRangeMin, -1000, kRequired},
    {"VolumeViewBoneLevelRangeMax", &O::m_nVolumeViewBoneLevelRangeMax, 4000, kRequired},
    {"VolumeViewIsoSurface", &O::m_bVolumeViewIsoSurface, false, kRequired},
    {"Window", &O::m_nWindow, 4000, kRequired},
    {"Level", &O::m_nLevel, 800, kRequired},
    {"ShowScanBody", &O::m_bShowScanBody, false},
    {"ShowDesignedVolume", &O::m_bShowDesignedVolume, false},
    {"SliceSurfMethod", &O::m_nSliceViewMode, 1},
    {"MoveAlongMainAxis", &O::m_bMoveAlongMainAxis, false},
    {"RotateAroundAbuAxis", &O::m_bRotateAroundAbuAxis, false},
    {"DisplayMouseCoords", &O::m_bDisplayMouseCoords, false},
    {"DisplayHouns", &O::m_bDisplayHouns, false},
    {"PerformaceMouseUpdate", &O::m_bPerformanceMouseUpdate, false},
    {"PerformaceMouseUpdatePlanes", &O::m_bPerformanceMouseUpdatePlanes, false},
    {"AutoToggleViews", &O::m_bAutoToggleViews, true},
    {"SynchronizeZooming", &O::m_bSynchronizeZooming, false},
    {"ShowImplicitPlaneAx", &O::m_bShowImplicitPlaneAx, false},
    {"ShowImplicitPlaneCo", &O::m_bShowImplicitPlaneCo, false},
    {"ShowImplicitPlaneSa", &O::m_bShowImplicitPlaneSa, false},
    {"MaxNumRefMarker", &O::m_nMaxNumRefMarker, 8},
    {"ShowGrid", &O::m_bShowGrid, false},
    {"ShowMousePad", &O::m_bShowMousePad, true},
    {"ShowHelpWindow", &O::m_bShowHelpWindow, true},
    {"ShowToolTips", &O::m_bShowToolTips, false},
    {"ShowCaseInfo", &O::m_bShowCaseInfo, false},
    {"ShowImplantLabels", &O::m_bShowImplantLabels, false},
    {"ShowDentalSpline", &O::m_bShowDentalSpline, false},
    {"ShowSTLInPanoramaView", &O::m_bShowSTLInPanoramaView, false},
    {"ShowWaxup", &O::m_bShowWaxup, false},
    {"ShowDigitalWaxup", &O::m_bShowDigitalWaxup, false},
    {"ShowTemplate", &O::m_bShowTemplate, false},
    {"ShowCommon", &O::m_bShowCommon, false},
    {"ShowRefMarker", &O::m_bShowRefMarker, false},
    {"AutoSave", &O::m_bAutoSave, true},
    {"ShowAbutment", &O::m_bShowAbutment, false},
    {"ShowAbutmentAxis", &O::m_bShowAbutmentAxis, false},
    {"UseFQUniversalNest", &O::m_bUseFQUniversalNest, false},
    {"thicknessSliceLines", &O::m_nThicknessSliceLines, 2},
};

// Index of the version layer that holds the notes, whichever version is open.
constexpr int kNotesLayer = 1;

}  // namespace

bool CaseSession::serializeSettings(bool write) { return write ? writeSettings() : readSettings(); }

// The hook comes before the loop so that a value which a subscriber puts into m_options here is
// still written.
bool CaseSession::writeSettings() {
  beforeSettingsWrite();

  bool written = true;
  for (const Setting& setting : kSettings) {
    const int value =
        std::visit([this](auto member) -> int { return m_options.*member; }, setting.member);
    // `&=` does not cut the loop short: after a failed write the remaining options are still
    // tried, and only the result remembers the failure.
    written &= setCaseIntAttribute(value, setting.key);
  }

  constexpr bool kCaseWide = true;
  const QString owner = getUserID();
  // An owner already in the case is written back unchanged; the account's id goes in only when
  // there is none. The outcome of this write does not count towards the result.
  model().setCaseAttribute(owner.isEmpty() ? m_doc.account().getUserId() : owner, "UserID",
                           kCaseWide);
  written &= model().setCaseAttribute(QString::number(m_nCurrentJaw), "currentJawType", kCaseWide);
  // A missing count, one that is no number and a stored 0 all end as "0", while a count such as 3
  // is left alone.
  if (caseInt("iExportCount").value_or(0) == 0)
    model().setCaseAttribute("0", "iExportCount", kCaseWide);

  // Layer 1 exists only from two versions on: with one, 1 > 1 fails and no notes are written. The
  // root test keeps a document that failed to parse from replacing the stored text with an empty
  // one.
  if (model().versionCount() > kNotesLayer && m_settingsXml->RootElement()) {
    tinyxml2::XMLPrinter printer;
    m_settingsXml->Print(&printer);
    setAttribute(model().getVersionLayer(kNotesLayer), QString::fromUtf8(printer.CStr()),
                 "xmlData");
  }
  return written;
}

// Goes through the whole table even after a gap, so that no option keeps a value of the case open
// before. Without "Window" the option becomes 4000 and the result is false; without "ShowGrid" it
// becomes false and the result is unaffected.
bool CaseSession::readSettings() {
  bool complete = true;
  for (const Setting& setting : kSettings) {
    const std::optional<int> stored = caseInt(setting.key);
    complete &= stored || !setting.required;
    // For a bool member the int converts on assignment: 0 is false and any other number true, so a
    // stored 2 is written back as 1.
    std::visit([&](auto member) { m_options.*member = stored.value_or(setting.fallback); },
               setting.member);
  }
  // Has to follow the loop, which takes the stored number as it is: 0 becomes 1 and 9 becomes 4.
  m_options.m_nThicknessSliceLines = std::clamp(m_options.m_nThicknessSliceLines, 1, 4);
  // Assigned directly, so this line does not run the jaw hooks. A case without the attribute opens
  // with the upper jaw, not with kNoJaw.
  m_nCurrentJaw = caseInt("currentJawType").value_or(kUpperJaw);

  // All versions share the notes. A later version holds at most the copy that it was created with.
  QString notes = attributeText(model().getVersionLayer(kNotesLayer), "xmlData");
  if (notes.isEmpty()) notes = model().caseAttributeText("xmlData");
  // On a parse error tinyxml2 leaves the document without a root, which is what writeSettings()
  // tests before it stores the notes.
  if (!notes.isEmpty()) m_settingsXml->Parse(notes.toUtf8().constData());

  // Last, so that subscribers find the clamped options, the jaw and the notes in place. It also
  // runs when required attributes were missing.
  afterSettingsRead();
  return complete;
}
