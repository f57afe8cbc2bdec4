/*
 * Gathers what the views need to know from the document's session, account, window, application
 * and slice views. This host keeps no copy between calls, so each answer is put together from what
 * those sources give at that moment. Questions about the arch, the selection and the volume go
 * through the slice views, where idle bodies answer for a case that has no such thing.
 */
#include "planning/views/view_host.h"

#include "imports/partner/partner_case.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "volume/volume_data.h"

// Designated initialisers must follow the order in which `ViewOptions` declares its fields, so a
// new option goes in at its declared place. `invertZoom` is read as a number and is on when odd: 1
// and 3 invert, 0 and 2 do not.
ViewOptions ViewHost::viewOptions() const {
  const CaseOptions& options = m_doc.session().options();
  const AccountSettings& account = m_doc.account();
  return {
      .sliceViewMode = static_cast<SliceViewMode>(options.m_nSliceViewMode),
      .autoToggleViews = options.m_bAutoToggleViews,
      .showOrientation = options.m_bShowOrientationLabels,
      .showMousePad = options.m_bShowMousePad,
      .showToolTips = options.m_bShowToolTips,
      .showSTLInPanoramaView = options.m_bShowSTLInPanoramaView,
      .showOcclusionSpline = options.m_bShowAxialSpline,
      .statusFontSize = options.m_nFontSize,
      .boneLevel = options.m_nVolumeViewBoneLevel,
      .boneLevelStep = options.m_nVolumeViewAddBoneLevel,
      .autoClipping = options.m_bVolumeViewAutoClipping,
      .useUnicodeTooltips = m_doc.window().settings().useUnicodeTooltips,
      .useImplantInsertDialog = account.isSet("useImplantInsertDialog"),
      .snapToContours = account.isSet("snapToContours"),
      .interpolationOff = account.isSet("slice_view_no_ipol"),
      .wheelScrolls = account.isSet("useSurfWheelStyle"),
      .invertZoom = account.getSetting("invertZoom").toInt() % 2 != 0,
      .daemon = m_doc.application().isDaemon(),
  };
}

// An object counts as current only while the selection has a pose for it; the idle selection gives
// none, hence false.
ViewedCase ViewHost::viewedCase() const {
  const CaseSession& session = m_doc.session();
  const SliceViews& views = m_doc.sliceViews();
  return {
      .hasVolume = hasVolumes(session.model()),
      .hasDummyVolume = hasDummyVolume(session.model()),
      .hasCurrentObject = views.selection().activeObjectPose().has_value(),
      .hasPrentixData = hasPrentixData(session.model()),
      .lowerJaw = !session.isUpperJaw(),
      .toothNotationEnabled = views.arch().isNotationEnabled(),
      .processType = session.options().m_nProcessType,
      .openMode = m_doc.application().getOpenMode(),
      .editState = session.activeMode(),
      .activeCommand = m_doc.stepBar().getActiveCommand(),
  };
}

Box3d ViewHost::sceneBounds() const {
  return getCaseBoundingBox(m_doc.session().model(), Scope::AllVersions);
}

// Null without a spline; otherwise each call makes a new wrapper, which the caller owns.
std::unique_ptr<ISliceCurve> ViewHost::biteSplineCurve() const {
  vtkParametricSpline* spline = m_doc.sliceViews().arch().occlusionSpline();
  return spline ? std::make_unique<VtkSplineCurve>(*spline) : nullptr;
}

// A plane that is present but not enabled still gives its origin, as `enabled` is not consulted
// here.
std::optional<Point3d> ViewHost::bitePlaneOrigin() const {
  const auto plane = m_doc.sliceViews().arch().bitePlane();
  return plane ? std::optional(plane->origin) : std::nullopt;
}

BoneDisplay ViewHost::boneDisplay() { return m_doc.sliceViews().volume().boneDisplay(); }

QPixmap ViewHost::logoPixmap() const { return m_doc.application().getEditionLogo(true); }
