/*
 * Answers what the box widgets ask about the case and passes their clicks and edits on to the
 * document. It holds nothing but a reference to the document, so each answer is worked out at the
 * time of the call from the session, the account, the step bar or the selection. Questions about
 * choosing and moving go to the document's selection; kinds and names are looked up in the case
 * model. Edits come back as a modified flag and a refresh request.
 */
#include "planning/selection/selection_widget_host.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/implant_parts.h"
#include "planning/case/object_kinds.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "widgets/objects/box_widget.h"

// The result is a copy taken at the time of the call: a widget that keeps it must ask again after
// an option, the account or the active step has changed.
WidgetOptions Selection::WidgetHost::widgetOptions() const {
  const CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  const AccountSettings& account = m_doc.account();
  // For the notation scheme only a stored 2 gives 2. A case without the entry, or with another
  // number such as 3, gets 1.
  return {
      .edition = account.edition,
      .processType = options.m_nProcessType,
      .dentalNotationScheme = session.caseInt("DentalNotationScheme").value_or(1) == 2 ? 2 : 1,
      .toothNotationEnabled = m_doc.sliceViews().arch().isNotationEnabled(),
      .sliceLineWidth = options.m_nThicknessSliceLines,
      .showImplants = options.m_bShowImplants,
      .showImplantLabels = options.m_bShowImplantLabels,
      .showImplantAxis = options.m_bShowImplantAxis,
      .showAbutments = options.m_bShowAbutment,
      .showAbutmentAddOns = options.m_bShowAbutmentAddOn,
      .showSleeves = options.m_bShowSleeves,
      .showSafetyCylinders = options.m_bShowSafetyCylinder,
      .showRefMarkers = options.m_bShowRefMarker,
      .implantEditing = m_doc.stepBar().getActiveCommand() == oxaGuiCommand::Implants,
      .moveAlongMainAxis = options.m_bMoveAlongMainAxis,
      .rotateAroundAbuAxis = options.m_bRotateAroundAbuAxis,
      .performanceMouseUpdate = options.m_bPerformanceMouseUpdate,
      .windowCenterRotation = account.isSet("WindowCenterRotation"),
      .useDefaultMouseCursors = account.isSet("useDefaultMouseCursorSymbols"),
  };
}

// The first test that holds decides, so the order is a ranking: moving a line changes the role of
// an object that passes two tests.
ObjectRole Selection::WidgetHost::roleOf(const oxaPolyData& object) const {
  const CaseSession& session = m_doc.session();
  if (isImplant(session, &object)) return ObjectRole::Implant;
  if (isLegoBrick(session, &object)) return ObjectRole::Brick;
  if (isReferenceObject(session, &object)) return ObjectRole::Reference;
  if (isModel(session, &object)) return ObjectRole::Model;
  if (isWaxup(session, &object)) return ObjectRole::Waxup;
  if (isStent(session, &object)) return ObjectRole::Stent;
  if (isTemplate(session, &object)) return ObjectRole::Template;
  if (isCheckSurface(&object)) return ObjectRole::CheckSurface;
  // The surface and its analysis share one role, although each has its own show switch.
  if (isVCSurface(&object) || isVCSurfaceAnalyse(&object)) return ObjectRole::VCSurface;
  if (isNoteMarker(&object)) return ObjectRole::NoteMarker;
  if (isDesignVolume(&object)) return ObjectRole::DesignVolume;
  if (isAbutment(&object)) return ObjectRole::Abutment;
  // Stands last so that a user's mesh which also passes a test above keeps that more specific
  // role.
  if (oxaDocument::isUserDefinedStl(&object)) return ObjectRole::UserMesh;
  return ObjectRole::Other;
}

QString Selection::WidgetHost::getObjectKindName(const oxaPolyData& object,
                                                 bool capitalised) const {
  // The leading `::` is needed: without it the member of the same name hides the free function.
  return ::getObjectKindName(m_doc.session(), &object, capitalised);
}

int Selection::WidgetHost::getFixationPinNumber(const oxaImplant& implant) const {
  return ::getFixationPinNumber(m_doc.session().model(), implant);
}

oxaPolyData* Selection::WidgetHost::getActiveObject() const {
  return m_doc.selection().getActiveObject();
}

oxaPolyData* Selection::WidgetHost::getExplicitlyActiveObject() const {
  return m_doc.selection().getExplicitlyActiveObject();
}

// Depends on the view as well as on the object, unlike `canMoveObject`, so an object's widgets can
// get different answers.
bool Selection::WidgetHost::isObjectSelectable(const oxaPolyData& object,
                                               const IWidgetView* view) const {
  return m_doc.selection().canMoveWidgetObject(&object, view);
}

bool Selection::WidgetHost::canMoveObject(const oxaPolyData& object) const {
  return m_doc.selection().canMoveObject(&object);
}

// The list names the companions only, without `object` itself; empty means that it moves alone.
std::vector<oxaPolyData*> Selection::WidgetHost::objectsMovingWith(
    const oxaPolyData& object) const {
  const CaseSession& session = m_doc.session();
  // A catalogue abutment and its add-on are screwed onto their implant.
  if (const oxaImplant* implant = findImplantOfBody(session.model(), &object)) {
    // An implant's body is settled here: with neither part present the list is empty, and the glue
    // between model and wax-up is not looked at.
    std::vector<oxaPolyData*> parts;
    for (oxaPolyData* part : {findImplantPart(session.model(), *implant, kAbutmentPart),
                              findImplantPart(session.model(), *implant, kAddOnPart)}) {
      if (part) parts.push_back(part);
    }
    return parts;
  }
  // The glue counts for the current jaw's pair alone and works both ways: moving the model brings
  // the wax-up, moving the wax-up brings the model. If either is absent, nothing follows.
  if (!m_doc.selection().isModelGluedToWaxup()) return {};
  oxaPolyData* model = session.findObjectByName(getModelObjectName(session.currentJaw()));
  oxaPolyData* waxup = session.findObjectByName(getWaxupObjectName(session.currentJaw()));
  if (!model || !waxup) return {};
  if (&object == model) return {waxup};
  if (&object == waxup) return {model};
  return {};
}

void Selection::WidgetHost::activateByClick(oxaBoxWidget& widget) {
  m_doc.selection().setActiveWidget(&widget, false, true);
}

// Which object was edited makes no difference: the modified flag belongs to the whole session, and
// the refresh covers all views.
void Selection::WidgetHost::objectEdited(oxaPolyData&) {
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars);
}

void Selection::WidgetHost::explainLock(const oxaPolyData&) {
  // The version's lock first: an object's lock cannot be opened in a locked version.
  constexpr int kObjectLockedHelp = 9, kVersionLockedHelp = 12;
  m_doc.help().showHelpForMode(m_doc.session().isVersionLocked() ? kVersionLockedHelp
                                                                 : kObjectLockedHelp);
}

ICommandSink& Selection::WidgetHost::commands() { return m_doc; }

UserPrompts& Selection::WidgetHost::prompts() { return m_doc.prompts(); }
