/*
 * Decides whether the user may move an object, reading the case and the workflow at each call and
 * changing nothing. `canMoveObject` goes by the object itself: its lock, its kind and the case's
 * option for that kind. `canMoveWidgetObject` goes by the process type and the step now active.
 * Activation asks the second before it chooses an object and the first only afterwards, because
 * the first refuses whatever is not active.
 */
#include <algorithm>
#include <array>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "imports/partner/partner_case.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/case/implant_parts.h"
#include "planning/case/object_kinds.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "views/view.h"
#include "widgets/widget_view.h"

namespace {

using enum oxaGuiCommand;

// Only the value 1 locks. An object without the attribute reads as 0 and is free.
bool isLocked(const ON_Object* object) { return intAttributeOr(object, "LockPosition", 0) == 1; }

bool isOneOf(oxaGuiCommand command, std::initializer_list<oxaGuiCommand> commands) {
  return std::ranges::find(commands, command) != commands.end();
}

// The integer after the first "-" of the name, or -1.
int nameNumber(const QString& name) {
  // For "Scan-12" the dash is at index 4 and the text from index 5, "12", is read, giving 12.
  // "Scan" has no dash and gives -1, as does text that cannot be read as a number.
  const int dash = name.indexOf('-');
  if (dash < 0) return -1;
  int number = -1;
  return readNumber(name.mid(dash + 1), number) ? number : -1;
}

}  // namespace

bool Selection::canMoveObject(const ON_Object* object) const {
  // In open mode 0 nothing can be moved.
  if (!object || m_doc.application().getOpenMode() == 0) return false;
  // `getActiveObject` also returns the object activated last when none is chosen, so an explicit
  // choice is not required here.
  if (oxaDocument::isPrentixObject(object) || object != getActiveObject() || isLocked(object))
    return false;
  // An implant's catalogue abutment is screwed on: it moves with the implant alone.
  if (isPartOfImplant(object)) return false;
  // While a slice view's measuring line is being placed or dragged, the mouse is the line's.
  const SliceViews& views = m_doc.sliceViews();
  // Each of the three slice views may be null, when it is not there to hold a line.
  for (const CTarveluneView* view :
       {views.getAxialView(), views.getCoronalView(), views.getSagittalView()}) {
    if (view && view->isWidgetActive()) return false;
  }
  const CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  const Edition edition = m_doc.account().edition;
  const QString name = getObjectUserDataNameW(object);
  // The name functions take the jaw as 0 or 1. Both are tried, so the rule holds for an object of
  // either jaw, not just the current one.
  const auto eitherJaw = [&](QString (*nameOf)(int)) {
    return name == nameOf(0) || name == nameOf(1);
  };

  // From here to the note markers the tests can only refuse: an option that is on lets the object
  // through to the later tests, not straight to a yes.
  if (eitherJaw(getWaxupObjectName) && !options.m_bMoveWaxupAllowed) return false;
  if (eitherJaw(getTemplateObjectName) && !options.m_bMoveTemplateAllowed) return false;
  if (eitherJaw(getModelObjectName) && !options.m_bMoveModelAllowed) return false;
  if ((name == getLegoObjectName(0, edition) || name == getLegoObjectName(1, edition)) &&
      !options.m_bMoveBrickAllowed)
    return false;
  if (isReferenceObject(session, object) && !options.m_bMoveReferenceAllowed) return false;
  if ((name == "vtkPolyData" || name == "oxaImplant") && !options.m_bMoveImplantsAllowed)
    return false;
  if (isNoteMarker(object) && !options.m_bMoveNoteMarkerAllowed) return false;

  // From here on the kind can settle the answer at once, so the order matters: an analysis surface
  // is accepted before the option for volume-compare surfaces is looked at.
  if (isVCSurfaceAnalyse(object)) return true;
  // The surface whose name carries the number 1 stays put whatever the option says. A name without
  // a number gives -1 and follows the option.
  if (isVCSurface(object)) return options.m_bMoveVCSurfaceAllowed && nameNumber(name) != 1;
  if (isCheckSurface(object)) return m_doc.stepBar().getActiveCommand() == Check;
  if (eitherJaw(getStentObjectName) && !options.m_bMoveStentAllowed) return false;
  if (name == "Abutment") return false;
  if (name.contains("DigitalWaxup")) return options.m_bMoveDigitalWaxupAllowed;
  // Kinds not refused above can be moved by default.
  return true;
}

bool Selection::canMoveWidgetObject(const ON_Object* object, const IWidgetView* view) const {
  if (!object) return false;
  const bool userMesh = oxaDocument::isUserDefinedStl(object);
  // A user's mesh is moved in the 3-D view alone. A null view skips this test, which is how
  // activation asks.
  if (userMesh && view && !view->isVolumeView()) return false;

  const CaseSession& session = m_doc.session();
  const int process = session.options().m_nProcessType;
  const bool early = process == 0 || process == 1;
  const oxaGuiCommand command = m_doc.stepBar().getActiveCommand();
  // Whether one of the listed steps is active, for the matching process type only: with `Implants`
  // active, a step is running in process type 0 or 1 but not in 2.
  const bool stepRunning =
      (early && isOneOf(command, {Occlusion, NerveDetection, NerveLeftDetection,
                                  NerveRightDetection, Segmentation, Implants, Reference, Export,
                                  Check, StentDesign, PRWaxup, PRCommon, PlusButton})) ||
      (process == 2 && isOneOf(command, {VCSurfaces, VCAnalyse}));

  const bool implant = isImplant(session, object);
  const bool reference = isReferenceObject(session, object) || isLegoBrick(session, object);
  const bool vcSurface = isVCSurface(object) || isVCSurfaceAnalyse(object);
  const bool checkSurface = isCheckSurface(object);
  // One row for each kind with the steps that free it; a single match is enough. Note markers need
  // no step, and the last row frees implants, reference objects and bricks while no listed step is
  // running. In the `PRWaxup` step a wax-up matches and an implant does not; with no step running
  // it is the other way round.
  const bool allowed = (userMesh && early && command == PlusButton) ||
                       (isWaxup(session, object) && early && command == PRWaxup) ||
                       (isModel(session, object) && early && command == PRCommon) ||
                       (reference && early && command == Reference) ||
                       (implant && early && isOneOf(command, {Implants, Export, Check})) ||
                       (checkSurface && early &&
                        (command == Check ||
                         (command == StentDesign && session.model().hasObjectBelowVersion5()))) ||
                       (isStent(session, object) && early && command == StentDesign) ||
                       (isDigitalWaxup(object) && early && command == PRWaxup) ||
                       isNoteMarker(object) || (vcSurface && process == 2) ||
                       ((implant || reference) && !userMesh && !stepRunning);

  // During a step the table alone decides; the more generous rules by name below are for the time
  // between steps.
  if (stepRunning) return allowed;
  const QString name = getObjectUserDataNameW(object);
  if (name.contains("Kessat")) return true;
  // These kinds keep the table's answer. Without this test their name alone would make them
  // movable in the last line.
  const bool ofNamedKind =
      isLocked(object) || isNoteMarker(object) || session.options().m_bMoveNoteMarkerAllowed ||
      implant || reference || vcSurface || isWaxup(session, object) ||
      isTemplate(session, object) || isModel(session, object) || checkSurface ||
      name.startsWith("FaceScan") || isStent(session, object) || isDigitalWaxup(object);
  // A user's mesh answers to its widgets in its own step only. A partner's case has no such step,
  // so there the meshes that the order brought answer to them at any time.
  if (ofNamedKind || (userMesh && !hasPrentixData(session.model()))) return allowed;
  // Between steps any other object is movable once it has a name. A nameless one comes out false,
  // since no row of the table fits it here.
  return !name.isEmpty() || allowed;
}
