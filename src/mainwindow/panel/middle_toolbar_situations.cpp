// What the middle toolbars read of the case: the situations that their rules are computed from.

#include <QCoreApplication>
#include <QGuiApplication>
#include <cmath>

#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/note.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/database/database.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/kits/surgical_kit_list.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "imports/partner/partner_case.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/middle_toolbars.h"
#include "mainwindow/panel/template_panel_texts.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_bar.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_design/volume_designer.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/dental/dental.h"

namespace {

using enum oxaGuiCommand;
using enum PanelObject;

// Collects the kinds as separate flags, of which several may be set for one object. Without an
// object all keep their defaults.
PanelObjectKinds kindsOf(const CaseSession& session, const oxaPolyData* object) {
  PanelObjectKinds k;
  if (!object) return k;
  k.reference = isReferenceObject(session, object);
  k.brick = isLegoBrick(session, object);
  k.analysis = isVCSurfaceAnalyse(object);
  // Needs k.analysis from the line before: a surface of an analysis is not counted as a comparison
  // as well.
  k.comparison = isVCSurface(object) && !k.analysis;
  k.waxup = isWaxup(session, object);
  k.digitalWaxup = isDigitalWaxup(object);
  k.templateScan = isTemplate(session, object);
  k.model = isModel(session, object);
  k.userStl = oxaDocument::isUserDefinedStl(object);
  k.checkSurface = isCheckSurface(object);
  k.stent = isStent(session, object);
  k.partnerObject = oxaDocument::isPrentixObject(object);
  return k;
}

// The first kind that the label rules tell apart; a template is also a scan of its own.
PanelObject panelObjectOf(const CaseSession& session, const oxaPolyData* object,
                          bool isImplantBody) {
  // The implant's body and the note marker are settled before the kinds are looked at.
  if (!object) return kNoObject;
  if (isImplantBody) return kImplant;
  if (isNoteMarker(object)) return kNoteMarker;
  // Since the flags can overlap, the order of the tests is the rule: a tooth flagged as both
  // digital wax-up and wax-up is reported as the former. An object of no listed kind gives the
  // same result as no object.
  const PanelObjectKinds k = kindsOf(session, object);
  if (k.partnerObject) return kPartnerObject;
  if (k.brick) return kBrick;
  if (k.reference) return kReference;
  if (k.analysis) return kAnalysisSurface;
  if (k.comparison) return kComparisonSurface;
  if (k.digitalWaxup) return kDigitalWaxupTooth;
  if (k.waxup) return kWaxup;
  if (k.stent) return kStentObject;
  if (k.templateScan) return kTemplate;
  if (k.model) return kModel;
  if (k.checkSurface) return kCheckSurface;
  if (k.userStl) return kUserStl;
  return kNoObject;
}

QString toothText(int quadrant, int position, int scheme) {
  // Quadrant 1, position 1 is 8 in scheme 2 and 10 * 1 + 1 = 11 in scheme 1. Other schemes give
  // "0".
  if (scheme == 2) return QString::number(fdiToUniversalToothNumber(quadrant, position));
  if (scheme == 1) return QString::number(10 * quadrant + position);
  return "0";
}

// The template design's current element kind; 0 without a design.
int elementKindOf(const oxaStent* stent) {
  // The 0 lies outside the range of isElementKind, so a case without a design is not taken for one
  // with an element being designed.
  return stent ? static_cast<int>(stent->currentKind) : 0;
}

QString elementNameOf(const oxaStent& stent) {
  return QCoreApplication::translate("propnames", getKindDisplayName(stent.currentKind));
}

// An element is being designed, whose own values the panel shows.
bool isElementKind(int kind) { return (kind >= 1 && kind <= 9) || kind == 11; }

// Which designed volume and which of its contours the editor is on, counted from 1.
QString volumeEditorCounter(const VolumeDesigner& designer) {
  const oxaPointCloud* cloud = designer.getPointCloud();
  // arg() fills the lowest remaining marker first, so the values follow %1 to %4 and not their
  // place in the text. Volume index 0 of 2 with contour index 2 of 5 reads "Vol:1/2,Curve:3/5".
  // Without a point cloud the number of contours is 0.
  return QCoreApplication::translate("VolumeEdit",
                                     "Click for next curve, current:(Vol:%1/%4,Curve:%2/%3)")
      .arg(designer.currentPointCloud() + 1)
      .arg(designer.getCurrentPointCloudPlane() + 1)
      .arg(cloud ? cloud->planeCount() : 0)
      .arg(designer.countPointClouds());
}

}  // namespace

// Takes one snapshot of case, selection, steps and account without changing any of them. The same
// snapshot is passed on to panelTexts and headerSituation, so labels and header are worked out
// from the same state.
PanelSituation MiddleToolbars::readSituation(int request) const {
  const CaseSession& session = m_doc.session();
  const Selection& selection = m_doc.selection();
  const oxaPolyData* current = selection.getCurrentObject();
  const oxaImplant* implant = selection.getActiveImplant();
  const CommandRouter& commands = m_doc.commands();

  PanelSituation s;
  s.request = request;
  s.editState = session.activeMode();
  s.toolbarsMinimised = m_strips.areMiddleToolbarsMinimized();
  s.lastStep = m_steps.getLastStepCommand();
  s.stepOn = m_steps.isCurrentStepHighlighted();
  s.exportOn = m_steps.isStepCommandHighlighted(Export);
  s.activeCommand = m_steps.getActiveCommand();
  s.submenu = m_steps.submenu().clickedCommand();
  s.designStepState = m_doc.workflow().getStepState(StentDesign);
  s.processType = m_doc.workflow().processType();
  s.forceRefresh = m_forceRefresh;
  s.editable = m_doc.application().getOpenMode() != 0;
  s.editingActiveObject = m_doc.anatomy().isEditingActiveObject();
  s.faltrum = m_doc.account().edition.isFaltrumEdition();
  s.travex = m_doc.account().edition.isTravexEdition();

  s.hasCurrent = current != nullptr;
  s.kinds = kindsOf(session, current);
  s.currentIsNote = m_doc.notes().findNote(current) != nullptr;
  s.hasImplant = implant != nullptr;
  // An implant can be active while another object is current, hence two flags. The implant's body
  // is its own mesh member, so comparing addresses is enough.
  s.implantIsCurrent = implant && current == &implant->mesh;
  if (implant) {
    // Matches the word anywhere in the company's name, but only in this spelling of upper and
    // lower case.
    s.faltrumImplant = QString::fromStdString(implant->getCompany()).contains("Faltrum");
    s.abutmentValid = implant->isAbutmentValid();
    s.sleeveDefinitionFlag = implant->getSleeveDefinitionFlag();
    s.pifFixationPin = implant->isPifFixationPin();
    s.hasPifAbutments = !implant->getAbutmentAddOns().empty();
    s.hasScanBody = oxaScanBodyRegistry::instance().getScanBodyForImplant(*implant) != nullptr;
    // A catalogue abutment brings its own shape, which the free abutment's sizes do not change.
    s.abutmentAnchored = m_doc.implants().catalogueAbutments().findAnchorPolyDataOf(*implant);
  }
  // Counts the implants of the version without fixation pins and minis, whether or not one of them
  // is active.
  for (const oxaImplant* each : versionImplants())
    if (!each->isFixationPinOrMini()) ++s.implantCount;
  s.sleevesShown = commands.isOn(ShowSleeve);
  s.abutmentsShown = commands.isOn(ShowAbutment);
  if (oxaStent* stent = design()) {
    s.elementKind = elementKindOf(stent);
    const StentElement* element = stent->getCurrentElement();
    // The element's implant counts only while the current element is a sleeve support. The element
    // itself may be null, so it is tested before its implant is read.
    const oxaImplant* supported =
        s.elementKind == SleeveSupport && element ? element->implant : nullptr;
    s.elementSleeveDefinition = supported && supported->getSleeveDefinitionFlag();
    s.elementImplantGlue = s.elementSleeveDefinition;
  }
  s.templateDesignFlag = m_doc.account().templateExportEnabled();
  s.jawModelExists = m_doc.objects().getModel() != nullptr;
  // Found by its name, independently of whether a template design exists.
  s.stentObjectExists = session.findObjectByName("Stent") != nullptr;
  s.stentShown = commands.isOn(ShowStent);
  s.leftNervePoints = m_doc.nerves().markerCount(0) > 0;
  s.rightNervePoints = m_doc.nerves().markerCount(1) > 0;
  s.nerveWidgetPoints = s.leftNervePoints || s.rightNervePoints;
  const VolumeDesigner& designer = m_doc.volumeDesigner();
  s.volumeIndex = designer.countPointClouds();
  // A point cloud without contours counts as having no curve.
  const oxaPointCloud* cloud = designer.getPointCloud();
  s.pointCloudHasCurve = cloud && cloud->planeCount() > 0;
  return s;
}

// What labelCommand needs to choose a command. It is read anew for each press, click and tool tip,
// and is built on the active object where readSituation uses the current one.
LabelCommandContext MiddleToolbars::commandContext() const {
  const CaseSession& session = m_doc.session();
  const Selection& selection = m_doc.selection();
  const oxaPolyData* current = selection.getActiveObject();
  const oxaImplant* implant = selection.getActiveImplant();
  // An active implant alone is not enough: the active object must be its body, not some other
  // object beside it.
  const bool implantBody = implant && current == &implant->mesh;
  LabelCommandContext c;
  c.active = panelObjectOf(session, current, implantBody);
  c.activeIsActiveImplant = implantBody;
  c.activeCommand = m_steps.getActiveCommand();
  const oxaStent* stent = design();
  c.elementType = elementKindOf(stent);
  // While an element is designed, kinds 1 to 9 and 11, the lock of the design decides. Otherwise,
  // so also for kind 10, it is the position lock of the active object, and without one nothing
  // counts as locked.
  c.locked = isElementKind(c.elementType) ? m_doc.objects().isObjectLocked(stent)
                                          : current && m_doc.objects().isPositionLocked(current);
  // The state of the Alt key is that of this moment, so the context has to be read while the click
  // is being handled.
  c.altRecorded = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
  // The press that made the click, on the label that it went to.
  c.clickInLeftHalf = m_doc.window().isPressInLeftHalf();
  return c;
}

// Extends the command context by what decides a click on a label: steps, process type and locks.
LabelClickContext MiddleToolbars::clickContext() const {
  const CaseSession& session = m_doc.session();
  LabelClickContext c;
  c.commands = commandContext();
  c.lastStep = m_steps.getLastStepCommand();
  c.implantsButtonOn = m_steps.isStepCommandHighlighted(Implants);
  c.currentStepButtonOn = m_steps.isCurrentStepHighlighted();
  c.readOnlyMode = session.getMode() == kReadOnlyMode;
  c.hasPartnerData = hasPrentixData(session.model());
  // Process type 1 sets both this and withBrick, type 0 only this one.
  c.implantPlanning = m_doc.workflow().isProcessType(0) || m_doc.workflow().isProcessType(1);
  c.withBrick = m_doc.workflow().isProcessType(1);
  // Copied from the command context, so the two cannot disagree about the lock.
  c.objectLocked = c.commands.locked;
  c.versionLocked = session.isVersionLocked();
  if (const oxaImplant* implant = m_doc.selection().getActiveImplant()) {
    c.surgicalKit = implant->getSurgicalKitEnum();
    // A kit that steps the distance by a tenth, keeping the sleeve's length, offers a chooser.
    double length = 0;
    // Only asks for the next step; the implant is const and stays as it is. The new sleeve length
    // comes back through `length`.
    const double next = implant->computeSleeveDistanceStep(+1, length);
    // From a distance of 9.0 with length 5, a step to 9.1 that keeps 5 gives true; a step to 10.5
    // or to another length gives false. The tolerance of 0.001 is needed because tenths are not
    // exact in a double.
    c.distanceStepsByTenth = std::abs(next - (implant->getDistSleeve() + 0.1)) < 0.001 &&
                             std::abs(length - implant->getLengthSleeve()) < 0.001;
  }
  return c;
}

// Gathers what the tool tips depend on, starting from the same command context as the clicks.
PanelTipSituation MiddleToolbars::tipSituation() const {
  const CaseSession& session = m_doc.session();
  PanelTipSituation s;
  s.commands = commandContext();
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  // Concerns the active implant even if another object is the active one, so it can differ from
  // commands.locked.
  s.implantLocked = implant && m_doc.objects().isPositionLocked(&implant->mesh);
  s.versionLocked = session.isVersionLocked();
  if (s.versionLocked) s.versionLockedHelp = m_help.getHelpText(kHelpVersionLocked);
  for (const oxaImplant* each : versionImplants())
    if (!each->isFixationPinOrMini()) ++s.implantCount;
  std::vector<oxaPolyData*> references;
  m_doc.objects().getReferenceObjects(references);
  s.referenceCount = static_cast<int>(references.size());
  s.comparisonSurfaceCount = static_cast<int>(collectVCSurfaces(session, false).size());
  // The text is looked up only for an implant with an abutment order code; otherwise it stays
  // empty.
  if (implant && !implant->getOrderCodeAbutment().empty())
    s.abutmentText = attributeText(&implant->mesh, "Abutment");
  s.kindName = m_doc.selection().getActiveObjectKindName(false);
  s.modelGluedToWaxup = m_doc.selection().isModelGluedToWaxup();
  s.hasPointCloud = m_doc.volumeDesigner().getPointCloud() != nullptr;
  // With a design but no current element kind, name and points keep their defaults.
  if (oxaStent* stent = design(); stent && stent->currentKind != NoProcess) {
    s.elementName = elementNameOf(*stent);
    s.elementHasPoints = stent->hasCurrentElementPoints();
  }
  if (implant && s.commands.activeIsActiveImplant) {
    for (const int label : {4, 5, 9, 10, 11, 12}) {
      // No value means that no limits are known for the label. One open direction is enough: a
      // value at its lower limit can still go up and is listed.
      const auto directions = getStepDirections(label, *implant);
      if (directions && (directions->up || directions->down)) s.steppableLabels.insert(label);
    }
  }
  return s;
}

// Takes kinds, process and active command from the snapshot and reads the rest from the document,
// so `p` should have been read for the present selection.
PanelHeaderSituation MiddleToolbars::headerSituation(const PanelSituation& p) const {
  const oxaPolyData* current = m_doc.selection().getCurrentObject();
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  PanelHeaderSituation h;
  h.activeCommand = p.activeCommand;
  h.planning = p.processType == 0 || p.processType == 1;
  h.editing = p.editingActiveObject;
  h.faltrum = p.faltrum;
  h.kinds = p.kinds;
  if (const oxaNote* note = m_doc.notes().findNote(current)) {
    h.note = true;
    // Notes are counted from 1 in the header and from 0 in the list.
    h.noteIndex = m_doc.notes().indexOfNote(note) + 1;
  }
  // During the template design the header does not treat the implant as active, even if it is the
  // current object.
  h.implantActive = p.implantIsCurrent && p.activeCommand != StentDesign;
  if (implant) {
    h.implantNumber = toothText(implant->quadrant, implant->position, notationScheme());
    // trimmed() removes the space that would be left at one end if the company or the series is
    // empty.
    h.implantTitle =
        QString::fromStdString(implant->getCompany() + ' ' + implant->getSeries()).trimmed();
    h.pifFixationPin = implant->isPifFixationPin();
    h.faltrumFixationScrew = implant->isFaltrumFixationScrew();
    h.fixationIndex = m_doc.implants().getFixationIndex(*implant);
  }
  // The lock of the current object comes first; the design's lock replaces it below while an
  // element is being designed. Swapping the two would lose the design's lock.
  h.locked = current && m_doc.objects().isPositionLocked(current);
  if (oxaStent* stent = design()) {
    h.elementKind = elementKindOf(stent);
    h.elementIndex = stent->getCurrentElementIndex();
    h.elementName = elementNameOf(*stent);
    if (h.elementKind == Label) h.imprintText = stent->getLabel();
    if (isElementKind(h.elementKind)) h.locked = m_doc.objects().isObjectLocked(stent);
  }
  h.modelGluedToWaxup = m_doc.selection().isModelGluedToWaxup();
  if (const oxaDWaxup* waxup = m_doc.anatomy().findDigitalWaxup()) {
    // The lookup ends at teeth().end() if the current object is no tooth of the digital wax-up;
    // the iterator may be read only after this test. Its key holds quadrant and position.
    if (const auto tooth = waxup->findToothByPolyData(current); tooth != waxup->teeth().end()) {
      const auto [quadrant, position] = tooth->first;
      // Quadrant 2, position 3 becomes 11 in the universal notation and 23 otherwise. Unlike
      // toothText, every scheme other than 2 gives the FDI number here.
      h.digitalWaxupTooth =
          QString::number(notationScheme() == 2 ? fdiToUniversalToothNumber(quadrant, position)
                                                : 10 * quadrant + position);
    }
  }
  if (current) {
    h.userDataName = getObjectUserDataNameW(current);
    h.referenceNumber = getReferenceNumber(current);
    h.userDataNumber = getObjectUserDataNumber(current);
    h.userDataLastNumber = getObjectUserDataLastNumber(current);
  }
  return h;
}

// Builds the texts by label id, from the implant's values through template and note to the header.
// Where two sources fill the same id, the way of adding them decides which one stays.
std::map<int, QString> MiddleToolbars::panelTexts(const PanelSituation& s) const {
  std::map<int, QString> texts;
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (implant && s.implantIsCurrent) {
    const QString kit = surgicalKitCaption(*implant, implant->getSurgicalKitEnum());
    // Replaces the whole map, so it has to stand before the other sources.
    texts =
        implantPanelTexts(implantPanelValues(*implant, kit), {.notationScheme = notationScheme(),
                                                              .faltrum = s.faltrum,
                                                              .faltrumImplant = s.faltrumImplant,
                                                              .travex = s.travex});
  }
  // merge() keeps entries that are already there: if the implant has given a text for an id, the
  // template's text for that id is not taken.
  if (oxaStent* stent = design(); stent && isElementKind(s.elementKind))
    texts.merge(templatePanelTexts(templatePanelValues(*stent)));
  if (const oxaNote* note = m_doc.notes().findNote(m_doc.selection().getCurrentObject())) {
    // These assignments, unlike merge(), overwrite what an earlier source has put under the same
    // id.
    texts[23] = note->keywords;
    texts[24] = note->creator;
    texts[25] = note->getDate().toString("yyyy-MMM-dd hh:mm:ss");
    texts[26] = note->getStatusName();
    texts[27] =
        QCoreApplication::translate("MiddleToolbar", "Description:") + ' ' + note->commentText(0);
  }
  if (s.activeCommand == VolumeEdit) texts[51] = volumeEditorCounter(m_doc.volumeDesigner());
  // Done last, so the header's number and title win over anything entered under 2 and 3 before.
  const PanelHeader header = panelHeader(headerSituation(s));
  texts[2] = header.number;
  texts[3] = header.title;
  return texts;
}
