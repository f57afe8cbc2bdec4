#include "mainwindow/panel/middle_toolbars.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/database/database.h"
#include "controls/popup_boxes.h"
#include "dialogs/implants/drill_diameter_dialog.h"
#include "dialogs/input_dialogs.h"
#include "guide/design/design_picking.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/surgical_kit_list.h"
#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/bars/toolbar_strip.h"
#include "mainwindow/bars/toolbar_strips.h"
#include "mainwindow/help/help_presenter.h"
#include "mainwindow/panel/context_menus.h"
#include "mainwindow/panel/implant_edits.h"
#include "mainwindow/panel/object_panel.h"
#include "mainwindow/panel/panel_choices.h"
#include "mainwindow/panel/plus_minus_rules.h"
#include "mainwindow/panel/template_panel_texts.h"
#include "mainwindow/steps/process_submenu.h"
#include "mainwindow/steps/step_bar.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_objects.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/dental.h"
#include "support/prompts/user_prompts.h"
#include "support/waiting.h"

namespace {

using enum oxaGuiCommand;
using enum PanelObject;

PanelObjectKinds kindsOf(const CaseSession& session, const oxaPolyData* object) {
  PanelObjectKinds k;
  if (!object) return k;
  k.reference = isReferenceObject(session, object);
  k.brick = isLegoBrick(session, object);
  k.analysis = isVCSurfaceAnalyse(object);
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
  if (!object) return kNoObject;
  if (isImplantBody) return kImplant;
  if (isNoteMarker(object)) return kNoteMarker;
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

int notationScheme(const CaseSession& session) {
  return session.caseInt("DentalNotationScheme").value_or(1);
}

QString toothText(int quadrant, int position, int scheme) {
  if (scheme == 2) return QString::number(fdiToUniversalToothNumber(quadrant, position));
  if (scheme == 1) return QString::number(10 * quadrant + position);
  return "0";
}

// The labels that are only buttons: without their command they would do nothing. The others show
// values, whatever a click on them does.
bool isButtonLabel(int id) {
  static const std::set<int> buttons{13, 14, 19, 20, 21, 22, 28, 29, 43, 46,
                                     47, 49, 50, 51, 52, 53, 55, 57, 58};
  return buttons.contains(id);
}

// The add-on label opens the panel's own menu in the implant step; elsewhere it stands for its
// command.
bool isPanelMenu(int id, const LabelCommandContext& context) {
  return id == 53 && context.activeCommand == oxaGuiCommand::Implants &&
         context.activeIsActiveImplant;
}

// The template design's current element kind; 0 without a design.
int elementKindOf(const oxaStent* stent) {
  return stent ? static_cast<int>(stent->currentKind) : 0;
}

QString elementNameOf(const oxaStent& stent) {
  return QCoreApplication::translate("propnames", getKindDisplayName(stent.currentKind));
}

// An element is being designed, whose own values the panel shows.
bool isElementKind(int kind) { return (kind >= 1 && kind <= 9) || kind == 11; }

std::vector<oxaImplant*> versionImplants(const CaseSession& session) {
  return session.model().objectsOf<oxaImplant>(Scope::CurrentVersion);
}

}  // namespace

MiddleToolbars::MiddleToolbars(CTarveluneDoc& doc, StepBar& steps, ToolbarStrips& strips,
                               HelpPresenter& help)
    : m_doc(doc),
      m_steps(steps),
      m_strips(strips),
      m_help(help),
      m_panels{new ObjectPanel, new ObjectPanel},
      m_plusMinus(new plusMinusBox(strips.middle().window())) {
  m_plusMinus->hide();
  connect(m_plusMinus, &plusMinusBox::plus_clicked, this, [this] {
    if (m_plusMinusLabel) applyPlusMinus(m_plusMinusLabel->getId(), +1);
    updatePlusMinusButtons();
  });
  connect(m_plusMinus, &plusMinusBox::minus_clicked, this, [this] {
    if (m_plusMinusLabel) applyPlusMinus(m_plusMinusLabel->getId(), -1);
    updatePlusMinusButtons();
  });
  const MiddleToolbarTexts texts(tipSituation());
  for (ObjectPanel* panel : m_panels) {
    texts.setControlTooltips(panel->labels());
    connect(panel, &ObjectPanel::labelClicked, this, &MiddleToolbars::label_clicked_slot);
    connect(panel, &ObjectPanel::opacityChosen, this, &MiddleToolbars::onOpacityChosen);
    // While the template is computed, a press on the bar asks whether to stop.
    connect(panel, &ObjectPanel::progressBarClicked, this, [this] {
      if (m_doc.templateWorkflow().isComputing()) {
        m_doc.runGuiCommand(oxaGuiCommand::StentFinish, kCommandToggle);
      }
    });
    connect(panel, &ObjectPanel::plusMinusOpenRequested, this, &MiddleToolbars::openPlusMinusBox);
    connect(panel, &ObjectPanel::plusMinusCloseRequested, this,
            &MiddleToolbars::hidePlusMinusBoxIfLeft);
  }
  strips.middle().setContent(m_panels[0]);
  strips.middleMaximized().setContent(m_panels[1]);
  doc.ui().subscribe(Refresh::ClearMiddleToolbars, this, [this] { clearInfoPanel(); });
  doc.ui().subscribe(Refresh::MiddleToolbars, this, [this] { updateMiddleToolbars(); });
}

MiddleToolbars::~MiddleToolbars() = default;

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
  s.faltrum = m_doc.account().edition.isFaltrumEdition();
  s.travex = m_doc.account().edition.isTravexEdition();

  s.hasCurrent = current != nullptr;
  s.kinds = kindsOf(session, current);
  // TODO(findNote): a note's marker shows the note once notes are built.
  s.hasImplant = implant != nullptr;
  s.implantIsCurrent = implant && current == &implant->mesh;
  if (implant) {
    s.faltrumImplant = QString::fromStdString(implant->getCompany()).contains("Faltrum");
    s.abutmentValid = implant->isAbutmentValid();
    s.sleeveDefinitionFlag = implant->getSleeveDefinitionFlag();
    s.pifFixationPin = implant->isPifFixationPin();
    s.hasPifAbutments = !implant->getAbutmentAddOns().empty();
    // TODO(getScanBodyForImplant): the scan-body label, once scan bodies are built.
    // A catalogue abutment brings its own shape, which the free abutment's sizes do not change.
    s.abutmentAnchored = m_doc.implants().catalogueAbutments().findAnchorPolyDataOf(*implant);
  }
  for (const oxaImplant* each : versionImplants(session))
    if (!each->isFixationPinOrMini()) ++s.implantCount;
  s.sleevesShown = commands.isOn(ShowSleeve);
  s.abutmentsShown = commands.isOn(ShowAbutment);
  if (oxaStent* stent = design()) {
    s.elementKind = elementKindOf(stent);
    const StentElement* element = stent->getCurrentElement();
    const oxaImplant* supported =
        s.elementKind == SleeveSupport && element ? element->implant : nullptr;
    s.elementSleeveDefinition = supported && supported->getSleeveDefinitionFlag();
    s.elementImplantGlue = s.elementSleeveDefinition;
  }
  s.templateDesignFlag = m_doc.account().templateExportEnabled();
  s.jawModelExists = m_doc.objects().getModel() != nullptr;
  s.stentObjectExists = session.findObjectByName("Stent") != nullptr;
  s.stentShown = commands.isOn(ShowStent);
  s.leftNervePoints = m_doc.nerves().markerCount(0) > 0;
  s.rightNervePoints = m_doc.nerves().markerCount(1) > 0;
  s.nerveWidgetPoints = s.leftNervePoints || s.rightNervePoints;
  // TODO(getPointCloud): the volume designer's counters.
  return s;
}

LabelCommandContext MiddleToolbars::commandContext() const {
  const CaseSession& session = m_doc.session();
  const Selection& selection = m_doc.selection();
  const oxaPolyData* current = selection.getActiveObject();
  const oxaImplant* implant = selection.getActiveImplant();
  const bool implantBody = implant && current == &implant->mesh;
  LabelCommandContext c;
  c.active = panelObjectOf(session, current, implantBody);
  c.activeIsActiveImplant = implantBody;
  c.activeCommand = m_steps.getActiveCommand();
  const oxaStent* stent = design();
  c.elementType = elementKindOf(stent);
  c.locked = isElementKind(c.elementType) ? m_doc.objects().isObjectLocked(stent)
                                          : current && m_doc.objects().isPositionLocked(current);
  c.altRecorded = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
  // The press that made the click, on the label that it went to.
  c.clickInLeftHalf = m_doc.window().isPressInLeftHalf();
  return c;
}

LabelClickContext MiddleToolbars::clickContext() const {
  const CaseSession& session = m_doc.session();
  LabelClickContext c;
  c.commands = commandContext();
  c.lastStep = m_steps.getLastStepCommand();
  c.implantsButtonOn = m_steps.isStepCommandHighlighted(Implants);
  c.currentStepButtonOn = m_steps.isCurrentStepHighlighted();
  c.readOnlyMode = session.getMode() == kReadOnlyMode;
  // TODO(appHasPrentixData): partner data, once the partner import is built.
  c.implantPlanning = m_doc.workflow().isProcessType(0) || m_doc.workflow().isProcessType(1);
  c.withBrick = m_doc.workflow().isProcessType(1);
  c.objectLocked = c.commands.locked;
  c.versionLocked = session.isVersionLocked();
  if (const oxaImplant* implant = m_doc.selection().getActiveImplant()) {
    c.surgicalKit = implant->getSurgicalKitEnum();
    // A kit that steps the distance by a tenth, keeping the sleeve's length, offers a chooser.
    double length = 0;
    const double next = implant->computeSleeveDistanceStep(+1, length);
    c.distanceStepsByTenth = std::abs(next - (implant->getDistSleeve() + 0.1)) < 0.001 &&
                             std::abs(length - implant->getLengthSleeve()) < 0.001;
  }
  return c;
}

PanelTipSituation MiddleToolbars::tipSituation() const {
  const CaseSession& session = m_doc.session();
  PanelTipSituation s;
  s.commands = commandContext();
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  s.implantLocked = implant && m_doc.objects().isPositionLocked(&implant->mesh);
  s.versionLocked = session.isVersionLocked();
  if (s.versionLocked) s.versionLockedHelp = m_help.getHelpText(kHelpVersionLocked);
  for (const oxaImplant* each : versionImplants(session))
    if (!each->isFixationPinOrMini()) ++s.implantCount;
  std::vector<oxaPolyData*> references;
  m_doc.objects().getReferenceObjects(references);
  s.referenceCount = static_cast<int>(references.size());
  s.comparisonSurfaceCount = static_cast<int>(collectVCSurfaces(session, false).size());
  if (implant && !implant->getOrderCodeAbutment().empty())
    s.abutmentText = attributeText(&implant->mesh, "Abutment");
  s.kindName = m_doc.selection().getActiveObjectKindName(false);
  s.modelGluedToWaxup = m_doc.selection().isModelGluedToWaxup();
  if (oxaStent* stent = design(); stent && stent->currentKind != NoProcess) {
    s.elementName = elementNameOf(*stent);
    s.elementHasPoints = stent->hasCurrentElementPoints();
  }
  if (implant && s.commands.activeIsActiveImplant) {
    for (const int label : {4, 5, 9, 10, 11, 12}) {
      const auto directions = getStepDirections(label, *implant);
      if (directions && (directions->up || directions->down)) s.steppableLabels.insert(label);
    }
  }
  return s;
}

PanelHeaderSituation MiddleToolbars::headerSituation(const PanelSituation& p) const {
  const CaseSession& session = m_doc.session();
  const oxaPolyData* current = m_doc.selection().getCurrentObject();
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  PanelHeaderSituation h;
  h.activeCommand = p.activeCommand;
  h.planning = p.processType == 0 || p.processType == 1;
  h.editing = p.editingActiveObject;
  h.faltrum = p.faltrum;
  h.kinds = p.kinds;
  h.implantActive = p.implantIsCurrent && p.activeCommand != StentDesign;
  if (implant) {
    h.implantNumber = toothText(implant->quadrant, implant->position, notationScheme(session));
    h.implantTitle =
        QString::fromStdString(implant->getCompany() + ' ' + implant->getSeries()).trimmed();
    h.pifFixationPin = implant->isPifFixationPin();
    h.faltrumFixationScrew = implant->isFaltrumFixationScrew();
    h.fixationIndex = m_doc.implants().getFixationIndex(*implant);
  }
  h.locked = current && m_doc.objects().isPositionLocked(current);
  if (oxaStent* stent = design()) {
    h.elementKind = elementKindOf(stent);
    h.elementIndex = stent->getCurrentElementIndex();
    h.elementName = elementNameOf(*stent);
    if (h.elementKind == Label) h.imprintText = stent->getLabel();
    if (isElementKind(h.elementKind)) h.locked = m_doc.objects().isObjectLocked(stent);
  }
  h.modelGluedToWaxup = m_doc.selection().isModelGluedToWaxup();
  if (current) {
    h.userDataName = getObjectUserDataNameW(current);
    h.referenceNumber = getReferenceNumber(current);
    h.userDataNumber = getObjectUserDataNumber(current);
    h.userDataLastNumber = getObjectUserDataLastNumber(current);
  }
  return h;
}

std::map<int, QString> MiddleToolbars::panelTexts(const PanelSituation& s) const {
  std::map<int, QString> texts;
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (implant && s.implantIsCurrent) {
    const QString kit = surgicalKitCaption(*implant, implant->getSurgicalKitEnum());
    texts = implantPanelTexts(implantPanelValues(*implant, kit),
                              {.notationScheme = notationScheme(m_doc.session()),
                               .faltrum = s.faltrum,
                               .faltrumImplant = s.faltrumImplant});
  }
  if (oxaStent* stent = design(); stent && isElementKind(s.elementKind))
    texts.merge(templatePanelTexts(templatePanelValues(*stent)));
  const PanelHeader header = panelHeader(headerSituation(s));
  texts[2] = header.number;
  texts[3] = header.title;
  return texts;
}

void MiddleToolbars::showIn(ObjectPanel& panel, const PanelSituation& s) {
  panel.showModel(m_model);
  if (m_model.cleared) return;
  const oxaPolyData* current = m_doc.selection().getCurrentObject();
  if (!current && !s.stepOn) return;
  panel.showTexts(panelTexts(s));
  const PanelHeader header = panelHeader(headerSituation(s));
  panel.showPicture(1, header.icon);
  panel.findLabel(3)->setCursor(header.seriesClickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  panel.showLocked(headerSituation(s).locked);
  // Of the two ways to put a sleeve in, the one that is chosen hides the other.
  if (oxaStent* stent = design(); stent && s.elementKind == SleeveSupport) {
    if (stent->getCutOut(false)) panel.findLabel(58)->hide();
    if (stent->getCutOut(true)) panel.findLabel(57)->hide();
  }
  panel.showPicture(19, m_doc.commands().isOn(ImplantSetParallel) ? "Button_SetParallel_on.png"
                                                                  : "Button_SetParallel_off.png");
  if (current && m_model.isShown(22)) {
    const ON_Color colour =
        m_doc.session().model().getObjectColor(current).value_or(current->color());
    panel.setSwatchColour(QColor(colour.Red(), colour.Green(), colour.Blue()));
  }
  if (m_model.readOpacity && current) panel.showOpacity(intAttributeOr(current, "Opacity", 100));
  const bool canMove = current && m_doc.selection().canMoveObject(current);
  MiddleToolbarTexts(tipSituation()).updateLabelTooltips(canMove, panel.labels());
  if (s.faltrumImplant)
    panel.findLabel(12)->setToolTip(
        QCoreApplication::translate("DO_NOT_TRANSLATE_Message", "Faltrum Guide Number"));
  // The partner edition's guide number is shown, not stepped.
  panel.findLabel(12)->setKind(s.faltrum ? MidToolbarLabel::kDisplay : MidToolbarLabel::kValue);
  // A value whose command the program lacks is shown, but does not offer a click.
  const LabelCommandContext context = commandContext();
  for (MidToolbarLabel* label : panel.labels()) {
    if (label->getKind() != MidToolbarLabel::kClickable || label->getId() == 3 ||
        isPanelMenu(label->getId(), context))
      continue;
    const oxaGuiCommand command = labelCommand(label->getId(), 0, context);
    // The number runs nothing but its command: the design's elements that it does not step.
    const bool dead =
        command == NoGuiCommand ? label->getId() == 2 : !m_doc.commands().canRun(command);
    label->setCursor(dead ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
}

void MiddleToolbars::hideUnbuiltCommands() {
  const LabelCommandContext context = commandContext();
  const CommandRouter& commands = m_doc.commands();
  for (auto& [id, shown] : m_model.shown) {
    if (!shown || !isButtonLabel(id) || isPanelMenu(id, context)) continue;
    const oxaGuiCommand command = labelCommand(id, 0, context);
    if (command != NoGuiCommand && !commands.canRun(command)) shown = false;
  }
  // Without a drilling length its label would stand empty.
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant || !drillingLengthOf(*implant)) m_model.shown[45] = false;
}

void MiddleToolbars::updateMiddleToolbars(int request) {
  const PanelSituation situation = readSituation(request);
  if (situation.toolbarsMinimised) return;
  updateInfoPanel(situation, m_model);
  // A lock's help is stale once the lock is gone.
  const LabelClickContext context = clickContext();
  if (!context.objectLocked) m_help.withdrawHelpForMode(kHelpObjectLocked);
  if (!context.versionLocked) m_help.withdrawHelpForMode(kHelpVersionLocked);
  hideUnbuiltCommands();
  for (ObjectPanel* panel : m_panels) showIn(*panel, situation);
}

void MiddleToolbars::label_clicked_slot(int labelId) {
  const LabelClickContext context = clickContext();
  carryOut(planLabelClick(labelId, context));
}

void MiddleToolbars::carryOut(const LabelClickPlan& plan) {
  const oxaPolyData* active = m_doc.selection().getActiveObject();
  const ON_UUID id = active ? active->ModelObjectId() : ON_UUID{};
  if (plan.switchToStep != NoGuiCommand) m_doc.runGuiCommand(plan.switchToStep, kCommandOn);
  if (plan.helpText != 0) m_doc.help().showHelpForMode(plan.helpText);
  switch (plan.edit) {
    case PanelEdit::kNone:
      break;
    case PanelEdit::kToggleModelGlue:
      toggleModelGlue();
      break;
    case PanelEdit::kImprintLabel:
      askForImprintLabel();
      break;
    case PanelEdit::kGlueVertical:
      changeDesign(
          [](oxaStent& stent) { return stent.setGlueParameter(59, !stent.getGlueVert()); });
      break;
    case PanelEdit::kGlueHorizontal:
      changeDesign(
          [](oxaStent& stent) { return stent.setGlueParameter(60, !stent.getGlueHoriz()); });
      break;
    case PanelEdit::kPartnerAssignment:
    case PanelEdit::kPartnerData:
      // TODO(showFixImportAssignmentDialog): the partner's objects, once its import is built.
      break;
    default:
      if (oxaImplant* implant = m_doc.selection().getActiveImplant())
        editImplant(*implant, plan.edit);
      break;
  }
  if (plan.command != NoGuiCommand && m_doc.commands().canRun(plan.command))
    m_doc.runGuiCommand(plan.command, kCommandToggle, id);
}

void MiddleToolbars::toggleModelGlue() {
  CaseSession& session = m_doc.session();
  if (!session.isEditable() || session.isVersionLocked()) return;
  session.setCaseIntAttribute(m_doc.selection().isModelGluedToWaxup() ? 0 : 1, "glueModelAndWaxup");
  session.SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

void MiddleToolbars::editImplant(oxaImplant& implant, PanelEdit edit) {
  CaseSession& session = m_doc.session();
  ObjectPanel& panel = *m_panels[&m_strips.middleInUse() == &m_strips.middleMaximized() ? 1 : 0];
  const auto chosenValue = [&panel](double lower, double upper, double step, double current,
                                    int decimals) {
    return execObjectContextMenu(&panel, panel.mapFromGlobal(QCursor::pos()),
                                 valueChoices(lower, upper, step, decimals), valueChoiceGroups(),
                                 currentValueChoice(current), true);
  };
  bool changed = false;
  switch (edit) {
    case PanelEdit::kSleeveInnerDiameter: {
      const QString choice = chosenValue(1, 12, 0.05, 2 * implant.getInnerRadiusSleeve(), 2);
      if (!choice.isEmpty())
        changed = implant_edits::setSleeveInnerDiameter(session, implant, choice.toDouble());
      break;
    }
    case PanelEdit::kSleeveLength: {
      const QString choice = chosenValue(0.2, 15, 0.1, implant.getLengthSleeve(), 1);
      if (!choice.isEmpty())
        changed = implant_edits::setSleeveLength(session, implant, choice.toDouble());
      break;
    }
    case PanelEdit::kRenumber: {
      const ToothChoiceSetting setting{.lowerJaw = session.isLowerJaw(),
                                       .universal = notationScheme(session) == 2};
      const QString choice =
          execContextMenu(&panel, panel.mapFromGlobal(QCursor::pos()),
                          freeToothNumbers(setting,
                                           [&](ToothPosition tooth) {
                                             const oxaImplant* there = findImplantByNumbers(
                                                 session.model(), tooth.quadrant, tooth.tooth);
                                             return there && there != &implant;
                                           }),
                          {});
      if (const auto tooth = toothFromChoice(choice, setting.universal))
        changed = implant_edits::renumber(session, implant, *tooth);
      break;
    }
    case PanelEdit::kSleeveDistance: {
      const SleeveDistanceRange range = getSleeveDistanceRange(implant);
      const QString choice =
          chosenValue(range.minimum, range.maximum, 0.1, implant.getDistSleeve(), 1);
      if (!choice.isEmpty())
        changed = m_doc.implants().setSleeveDistance(implant, choice.toDouble());
      break;
    }
    case PanelEdit::kSleeveOuterDiameter: {
      const double lower = 2 * (implant.getInnerRadiusSleeve() + 0.1);
      const double upper = implant.getSurgicalKitEnum() == 2 ? 15 : 10;
      const QString choice = chosenValue(lower, upper, 0.05, 2 * implant.getSleeveOuterRadius(), 2);
      if (choice.isEmpty()) break;
      changed = m_doc.implants().setOuterSleeveDiameter(implant, choice.toDouble());
      if (implant.getThicknessSleeve() <= 0) {
        m_doc.prompts().infoSlot(
            QCoreApplication::translate("General Sleeve Diameters",
                                        "Applying new radius failed. Please ensure that the "
                                        "thickness value of inner/outer diameter is positive."),
            QCoreApplication::translate("Message", "Apply outer radius failed"), true);
      }
      break;
    }
    case PanelEdit::kDrillDiameter: {
      auto* dialog = new QDlgSurgicalKitSelect(&panel);
      // The dialog is not modal: the implant may be locked or gone, or the version locked, while
      // it is open. A gone implant is not touched, so it is looked for in the case.
      dialog->mayChange = [this, id = implant.ModelObjectId(),
                           drilled = &implant](const oxaImplant&) {
        const CaseSession& now = m_doc.session();
        return now.model().findObjectByUuid(id) == drilled && now.isEditable() &&
               !now.isVersionLocked() && !m_doc.objects().isPositionLocked(&drilled->mesh);
      };
      // One dialog at a time: its label takes no clicks while it is open.
      for (ObjectPanel* each : m_panels) {
        QPointer<MidToolbarLabel> drill = each->findLabel(54);
        drill->blockSignals(true);
        connect(dialog, &QObject::destroyed, drill, [drill] { drill->blockSignals(false); });
      }
      connect(dialog, &QDlgSurgicalKitSelect::drillDiameterChanged, this,
              [this](oxaImplant& drilled) {
                m_doc.session().SetModifiedFlag(true);
                m_doc.implants().refreshInViews(drilled);
                m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
              });
      dialog->showAbutmentSelectDialog(&implant, static_cast<int>(ChangeDrillDiameter));
      dialog->show();
      break;
    }
    case PanelEdit::kAbutmentAddOn: {
      QStringList entries{implant_edits::kNoAbutmentCap};
      for (const AbutmentAddOn& addOn : implant.getAbutmentAddOns())
        entries << addOn.orderCode + ';' + addOn.name;
      if (entries.size() == 1) break;
      const MidToolbarLabel* cap = panel.findLabel(53);
      const QString choice =
          execContextMenuAt(&panel, cap->mapTo(&panel, QPoint(0, cap->height())), entries,
                            QString::fromStdString(implant.getOrderCodeAbutmentAddOn()));
      if (choice.isEmpty()) break;
      const CWaitCursor wait;
      changed = implant_edits::setAbutmentAddOn(session, implant, choice);
      if (changed) m_doc.ui().request(Refresh::BottomToolbar);
      break;
    }
    default:
      // TODO(getScanBodyForImplant): the scan-body menu, once scan bodies are built.
      break;
  }
  if (changed)
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::TeethList | Refresh::RenderAll);
}

void MiddleToolbars::applyPlusMinus(int labelId, double step) {
  MidToolbarLabel* label = m_panels[0]->findLabel(labelId);
  if (!label) return;
  label->setValue(label->value() + step);
  const int direction = step > 0 ? 1 : step < 0 ? -1 : 0;
  const oxaGuiCommand command = labelCommand(labelId, direction, commandContext());
  if (command != NoGuiCommand) {
    m_doc.runGuiCommand(command, kCommandToggle);
    return;
  }
  const int sign = std::clamp(direction, -1, 1);
  if (labelId == 61) {
    changeDesign(
        [sign](oxaStent& stent) { return stent.setGlueParameter(61, stent.getNumGlue() + sign); });
  } else if (labelId == 62) {
    changeDesign([sign](oxaStent& stent) {
      return stent.setGlueParameter(62, stent.getGlueDiam() + 0.1 * sign);
    });
  }
  m_doc.ui().request(Refresh::MiddleToolbars);
}

oxaStent* MiddleToolbars::design() const { return m_doc.templateWorkflow().findStent(); }

bool MiddleToolbars::changeDesign(const std::function<bool(oxaStent&)>& change) {
  oxaStent* stent = design();
  TemplateWorkflow& templates = m_doc.templateWorkflow();
  if (!stent || templates.isComputing() || m_doc.session().isVersionLocked() ||
      m_doc.objects().isObjectLocked(stent))
    return false;
  // A step that leaves the design as it was is no undo step; the stack drops it at once.
  auto changed = std::make_shared<bool>(false);
  const auto recorded = [change, changed](oxaStent& design) {
    const QByteArray before = design.writeDesignText();
    *changed = change(design) && design.writeDesignText() != before;
    return *changed;
  };
  m_doc.workflow().pushUndoCommand(std::make_unique<UndoStentOp>(
      *stent, recorded,
      QCoreApplication::translate("UndoStentStep", "the change of the sleeve support.")));
  if (!*changed) return false;
  templates.storeDesign();
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
  return true;
}

void MiddleToolbars::askForImprintLabel() {
  oxaStent* stent = design();
  if (!stent || m_doc.session().isVersionLocked()) return;
  const QString label = InputDialogs::getText(
      QCoreApplication::translate("StentConstruction",
                                  "Please enter the label to be imprinted on the template."),
      stent->getLabel(), true);
  if (label.isEmpty() || label == stent->getLabel()) return;
  changeDesign([label](oxaStent& design) { return design.setLabel(label); });
}

void MiddleToolbars::onOpacityChosen(int percent) {
  oxaPolyData* active = m_doc.selection().getActiveObject();
  if (!active) return;
  for (ObjectPanel* panel : m_panels) panel->setOpacityToolTip(percent);
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoChangeOpacity>(active->ModelObjectId(), percent, m_doc));
}

PlusMinusSituation MiddleToolbars::plusMinusSituation(int labelId) const {
  const CaseSession& session = m_doc.session();
  const Selection& selection = m_doc.selection();
  const oxaPolyData* active = selection.getActiveObject();
  PlusMinusSituation s{.labelId = labelId, .hasActiveObject = active != nullptr};
  if (!active) return s;
  s.activeMovable = selection.canMoveObject(active);
  if (isReferenceObject(session, active)) {
    std::vector<oxaPolyData*> references;
    m_doc.objects().getReferenceObjects(references);
    s.activeIsAlone = references.size() == 1;
  } else if (const oxaImplant* implant = selection.getActiveImplant();
             implant && active == &implant->mesh) {
    s.activeIsAlone = versionImplants(session).size() == 1;
  }
  return s;
}

void MiddleToolbars::openPlusMinusBox(MidToolbarLabel* label) {
  if (!label || !label->isEnabled()) return;
  const int id = label->getId();
  if (!offersPlusMinusBox(plusMinusSituation(id))) return;
  // A box whose steps nothing would carry out is not offered, nor one that edits a locked
  // version; stepping to the next object is no edit.
  const oxaGuiCommand command = labelCommand(id, +1, commandContext());
  if (command == NoGuiCommand || !m_doc.commands().canRun(command)) return;
  if (id != 2 && m_doc.session().isVersionLocked()) return;

  m_plusMinusLabel = label;
  QWidget* window = m_plusMinus->window();
  QScreen* windowScreen = window->screen();
  const QRect labelArea(label->mapToGlobal(QPoint(0, 0)), label->size());
  QScreen* anchorScreen = QGuiApplication::screenAt(labelArea.center());
  if (windowScreen) {
    const QPoint corner =
        placePlusMinusBox(m_plusMinus->size(), labelArea,
                          (anchorScreen ? anchorScreen : windowScreen)->availableGeometry(),
                          windowScreen->availableGeometry());
    QWidget* parent = m_plusMinus->parentWidget();
    m_plusMinus->move(parent ? parent->mapFromGlobal(corner) : corner);
  }
  updatePlusMinusButtons();
  if (m_plusMinus->isPlusEnabled() || m_plusMinus->isMinusEnabled()) {
    m_plusMinus->popup();
  } else {
    hidePlusMinusBoxIfLeft();
  }
}

void MiddleToolbars::updatePlusMinusButtons() {
  m_plusMinus->setStepsEnabled(true, true);
  const oxaImplant* implant = m_doc.selection().getActiveImplant();
  if (!implant || !m_plusMinusLabel) return;
  if (const auto directions = getStepDirections(m_plusMinusLabel->getId(), *implant))
    m_plusMinus->setStepsEnabled(directions->up, directions->down);
}

void MiddleToolbars::hidePlusMinusBoxIfLeft() {
  if (!m_plusMinusLabel || !m_plusMinus->isVisible()) return;
  const QPoint mouse = QCursor::pos();
  const bool overBox = m_plusMinus->rect().contains(m_plusMinus->mapFromGlobal(mouse));
  const bool overLabel = m_plusMinusLabel->rect().contains(m_plusMinusLabel->mapFromGlobal(mouse));
  if (overBox || overLabel) return;
  m_plusMinus->hide();
  m_plusMinusLabel = nullptr;
}
