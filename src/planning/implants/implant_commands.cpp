/*
 * Registers the implant commands with the router and carries them out. Most handlers build a
 * short-lived ImplantRows around the document and run one of its methods; the sizes that step by a
 * count come from a table that yields two commands a row. What must last between commands
 * therefore lives in the planner, the case options, the selection and the workflow. A method
 * checks its preconditions, changes the implant or the display, requests redraws and returns an
 * Ending; Stop is used where a command is refused or is not to count as a change of the case.
 */
#include "planning/implants/implant_commands.h"

#include <QCoreApplication>
#include <cmath>

#include "casefile/document/document.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/database/database.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_selection.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/implants/kit_mix.h"
#include "planning/implants/surgical_kit_change.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/dental/surgical_kits.h"
#include "support/prompts/kit_notices.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

class Message {
  Q_DECLARE_TR_FUNCTIONS(Message)
};

constexpr int kNoImplantsHelp = 3;
constexpr int kOneImplantHelp = 4;
constexpr int kChooseTeethHelp = 2;
constexpr double kWithoutKitLength = 16;

// The Next and Prev commands step at least once, whatever the state.
int stepCount(const Command& command) { return command.state >= 2 ? command.state : 1; }

// Made anew for each command and holding nothing but the document, so a member added here would
// not survive until the next command.
struct ImplantRows {
  CTarveluneDoc& doc;

  ImplantPlanner& planner() const { return doc.implants(); }
  DisplayState& display() const { return doc.display(); }
  IStepBar& bar() const { return doc.stepBar(); }
  oxaImplant* active() const { return doc.selection().getActiveImplant(); }
  bool notationShown() const { return doc.session().options().m_bShowDentalNotation; }
  bool implantsEnabled() const { return doc.session().options().m_bMoveImplantsAllowed; }
  /// Whether implants are placed through the tooth chart rather than in the axial view.
  bool usesToothChart() const { return doc.account().isSet("useImplantInsertDialog"); }
  /// "show" while the chart is the place of insertion, "hide" once the user chose the axial view.
  QString insertionPlace() const {
    const QString place = doc.session().model().caseAttributeText("InsertImplantDialog");
    return place.isEmpty() ? QStringLiteral("show") : place;
  }

  void leaveParallelMode(bool restoreOptions) {
    // Outside the parallel mode nothing is done, so callers need not ask first, and view options
    // are not restored that setParallel had not put aside.
    if (!planner().parallelMode) return;
    planner().parallelMode = false;
    planner().parallelMaster = ON_nil_uuid;
    // setParallel remembered these options on entering the mode. Callers that go on to set up a
    // view of their own pass false, so that the old options do not return.
    if (restoreOptions) display().restoreViewOptions();
    bar().setSubmenuButtonState(ImplantSetParallel, false, false);
  }

  void leaveToothChart() {
    doc.workflow().prepareProcessStep(ImplantDentalNotation, false);
    display().setShowDentalSpline(false);
  }

  // Opens or closes the implant step. Both ways start from the same reset of planes, nerves, help
  // and toolbars. Opening then takes one of three paths: with an active implant it prepares that
  // implant for moving, with the chart in use it only allows moving, and in the axial view it
  // shows the tooth notation.
  Ending step(const Command& command) {
    const bool on = command.on;
    doc.display().setShowImplicitPlanes(false);
    display().setNerveShown(false, 0);
    display().setNerveShown(false, 1);
    doc.help().hideHelpWindow();
    doc.ui().request(Refresh::ClearMiddleToolbars);
    bar().showSubmenuForCommand(oxaGuiCommand::Implants, on, true);
    const bool chartInUse = usesToothChart();
    // Without the account's chart setting this is always true. With it the case decides: "hide"
    // gives true, while "show", or no entry at all, gives false.
    const bool axialInsertion = !chartInUse || insertionPlace() == "hide";
    // A closed step leaves no chart behind, whether or not implants stand, and no button back
    // to it in the axial view.
    if (chartInUse && !on) doc.implantChart().execImplantsDialog(false);
    doc.implantChart().setInsertImplantsButtonVisible(on);
    // The dialog is the last condition because testing it opens it: it must appear only when the
    // step opens, the chart is the place of insertion and no implant stands yet.
    if (chartInUse && !axialInsertion && planner().getImplants().empty() && on &&
        !doc.implantChart().execImplantsDialog(true)) {
      // Without a preferred implant the chart cannot place one: the step stays closed.
      doc.executeCommand(oxaGuiCommand::Implants, kCommandOff);
      return Ending::Stop;
    }
    if (on) {
      doc.workflow().setStepState(oxaGuiCommand::Implants, kStepOpen);
      // The chart is in use and no implant is active: there is nothing to aim the views at, so
      // moving is merely allowed.
      if (!axialInsertion && !active()) {
        display().setMoveImplantsAllowed(true);
      } else if (oxaImplant* implant = active()) {
        display().setMoveImplantsAllowed(true);
        doc.selection().activateImplant(implant, false, true);
        bar().setSubmenuButtonState(ImplantModify, true, false);
        // Ends the parallel mode without the remembered options, since sleeves, safety cylinder
        // and slice view are set for this implant right after.
        leaveParallelMode(false);
        display().apply(&CaseOptions::m_bShowSleeves);
        display().setShowSafetyCylinder(true);
        doc.sliceViews().setSliceViewMode(kAlongObject);
      } else {
        doc.workflow().prepareProcessStep(ImplantDentalNotation, true);
        bar().setSubmenuButtonState(ImplantInsert, false, false);
        // An axial insertion without any implant can only go on with inserting, so that command is
        // started at once.
        if (planner().getImplants().empty())
          doc.executeCommand(ImplantInsert, kCommandOn, {}, NoGuiCommand, false);
      }
    } else {
      // Closing undoes what the step may have left on: the parallel mode with its view options,
      // the tooth notation and the moving of implants. Each is tested first, so a part that was
      // not in use is not touched.
      leaveParallelMode(true);
      if (notationShown()) leaveToothChart();
      if (implantsEnabled()) {
        display().setMoveImplantsAllowed(false);
        bar().setSubmenuButtonState(ImplantModify, false, false);
      }
      bar().setStepCommand(NoGuiCommand);
    }
    doc.workflow().prepareProcessStep(oxaGuiCommand::Implants, on);
    // The step still opens: the user is to mend the planning in it.
    if (!isKit95NotMixed(doc.session().model())) showTandelMixWarning(doc.prompts());
    doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::RenderAll);
    return Ending::Finish;
  }

  Ending toothChart(const Command& command) {
    // A toggle inverts what is shown now; any other state says itself what is wanted.
    const bool on = command.state == kCommandToggle ? !notationShown() : command.on;
    doc.workflow().prepareProcessStep(ImplantDentalNotation, on);
    // Switching the notation off leads back to the implant step.
    if (!on) doc.workflow().prepareProcessStep(oxaGuiCommand::Implants, true);
    return Ending::Finish;
  }

  // Goes from choosing teeth to placing: the notation goes away, implants become movable and the
  // implant step is prepared again.
  void takeInsertionPath() {
    doc.workflow().prepareProcessStep(ImplantDentalNotation, false);
    display().setMoveImplantsAllowed(true);
    bar().setSubmenuButtonState(ImplantModify, true, false);
    doc.help().showHelpIfEnabled(ImplantInsert);
    doc.workflow().prepareProcessStep(oxaGuiCommand::Implants, true);
    doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderAll);
  }

  // With the chart as the place of insertion, this only opens its dialog and closes the step when
  // that fails. In the axial view it works in two calls: the first shows the notation for choosing
  // teeth, a later one, with the notation shown, either goes on to placing or asks for teeth.
  Ending insert(const Command& command) {
    if (usesToothChart() && insertionPlace() == "show") {
      if (!doc.implantChart().execImplantsDialog(true))
        doc.executeCommand(oxaGuiCommand::Implants, kCommandOff);
      return Ending::Finish;
    }
    doc.help().hideHelpWindow();
    // This is what the partner gets. It stays 0 unless the insertion really goes ahead, so merely
    // showing the notation sends 0.
    int sent = 0;
    oxaDentalNotationWidget* chart = doc.anatomy().getDentalNotationWidget();
    if (!notationShown()) {
      doc.workflow().prepareProcessStep(ImplantDentalNotation, true);
      display().setMoveImplantsAllowed(false);
      bar().setSubmenuButtonState(ImplantModify, false, false);
      doc.help().showHelpIfEnabled(ImplantInsert);
    } else if (chart) {
      chart->insertMode = 0;
      bool insertion = command.on;
      if (command.mirrorToPartner) {
        // For a command to be mirrored the marked teeth decide, not its own flag: with one tooth
        // marked the insertion goes ahead and kCommandOn is sent; with none the user is asked to
        // choose teeth and 0 is sent. A command that is not mirrored follows its `on`.
        insertion = !chart->markedTeeth().empty();
        planner().updateAllImplants();
        doc.ui().request(Refresh::MiddleToolbars);
      }
      if (insertion) {
        takeInsertionPath();
        sent = kCommandOn;
      } else {
        chart->updateTeeth();
        doc.ui().request(Refresh::RenderSlices);
        doc.help().showHelpForMode(kChooseTeethHelp);
      }
    }
    if (IRemoteMirror* partner = doc.remoteMirror(); partner && command.mirrorToPartner)
      partner->sendRemoteGuiCommand(ImplantInsert, sent, ON_nil_uuid, NoGuiCommand, {});
    return Ending::Finish;
  }

  Ending modify(const Command& command) {
    doc.help().hideHelpWindow();
    const bool on = command.on;
    // The view options are not restored, as modifying sets its own slice view below.
    leaveParallelMode(false);
    if (on && notationShown()) leaveToothChart();
    bar().setSubmenuButtonState(ImplantModify, on, false);
    if (on) doc.sliceViews().setSliceViewMode(kAlongObject);
    display().setMoveImplantsAllowed(on);
    if (on) doc.help().showHelpIfEnabled(ImplantModify);
    doc.ui().request(Refresh::MiddleToolbars);
    return Ending::Finish;
  }

  Ending setParallel(const Command& command) {
    doc.help().hideHelpWindow();
    const int count = static_cast<int>(planner().getImplants().size());
    // Parallel needs an implant to follow and one to be turned, so fewer than two end here, before
    // any mode or option is changed. None and one get different help texts.
    if (count < 2) {
      doc.help().showHelpForMode(count == 0 ? kNoImplantsHelp : kOneImplantHelp);
      return Ending::Stop;
    }
    if (implantsEnabled()) bar().setSubmenuButtonState(ImplantModify, false, false);
    bar().setSubmenuButtonState(ImplantSetParallel, command.on, false);
    if (command.on) {
      planner().parallelMode = true;
      // Must come before the switches below: what is remembered here is what comes back when the
      // mode ends, and tooltips or abutments switched on earlier would then stay on.
      display().rememberViewOptions();
      display().apply(&CaseOptions::m_bShowToolTips);
      if (!doc.session().options().m_bShowAbutment) display().setShowAbutments(true);
      doc.help().showHelpIfEnabled(ImplantSetParallel);
    } else {
      planner().parallelMode = false;
      planner().parallelMaster = ON_nil_uuid;
      display().restoreViewOptions();
    }
    doc.ui().request(Refresh::RenderAll);
    return Ending::Finish;
  }

  Ending setParallelMaster(Command& command) {
    if (doc.session().isVersionLocked() || command.objectId == ON_nil_uuid) return Ending::Stop;
    const oxaImplant* implant = nullptr;
    for (const oxaImplant* candidate : planner().getImplants()) {
      // The command names the implant by its mesh, while the planner keeps the master under the
      // implant's own id. Storing the command's id unchanged would mix up the two.
      if (candidate->mesh.ModelObjectId() == command.objectId) implant = candidate;
    }
    if (!implant) return Ending::Stop;
    planner().parallelMaster = implant->ModelObjectId();
    // What is reported is again the mesh's id, the same kind of id that the command came with.
    command.reportedObjectId = command.objectId;
    return Ending::Finish;
  }

  // Serves both directions, told apart by the command's id.
  Ending activateNeighbour(const Command& command) {
    oxaImplant* implant = active();
    if (!implant) return Ending::Finish;
    Selection& selection = doc.selection();
    // Lasts until the method returns, so both the stepping and the plain activation below run
    // within it.
    const Selection::WidgetCallbackScope inCallback(selection);
    // Only from the implant's own mesh does the command move on. If another object is active, the
    // first call brings back the implant, and the next one steps to its neighbour.
    if (selection.getActiveObject() == &implant->mesh) {
      const bool moved = command.id == ImplActivateNext
                             ? selection.activateNextImplant(implant, true)
                             : selection.activatePreviousImplant(implant, true);
      if (moved) {
        doc.help().hideHelpWindow();
        doc.ui().request(Refresh::OrientationLabels | Refresh::MiddleToolbars);
      }
    } else {
      selection.activateImplant(implant, true, true);
    }
    return Ending::Finish;
  }

  // Editing an implant needs it unlocked in an editable, unlocked version.
  oxaImplant* editable() const {
    oxaImplant* implant = active();
    const CaseSession& session = doc.session();
    if (!implant || !session.isEditable() || session.isVersionLocked() ||
        doc.objects().isPositionLocked(&implant->mesh))
      return nullptr;
    return implant;
  }

  void afterStep(oxaImplant& implant, bool changed) {
    // A step that changed nothing ends here, which spares the redraw and the check of the nerve
    // canals.
    if (!changed) return;
    doc.session().SetModifiedFlag(true);
    planner().refreshInViews(implant);
    // A wider, longer or thicker safety zone may reach a canal that the implant cleared before.
    doc.nerves().recheckImplants();
    doc.ui().request(Refresh::MiddleToolbars | Refresh::TeethList);
  }

  // Moves to another article by diameter or, with `diameter` false, by length. The direction is 1
  // or -1; unlike in stepSize, the state of the command does not count.
  Ending stepArticle(bool diameter, int direction) {
    oxaImplant* implant = editable();
    if (!implant) return Ending::Finish;
    const bool changed =
        diameter ? implant->stepImplantDiameter(direction) : implant->stepImplantLength(direction);
    afterStep(*implant, changed);
    return Ending::Finish;
  }

  // `count` carries its direction as its sign, and the step function reports whether the implant's
  // value changed.
  Ending stepSize(const std::function<bool(oxaImplant&, int)>& step, int count) {
    oxaImplant* implant = editable();
    if (!implant) return Ending::Finish;
    afterStep(*implant, step(*implant, count));
    return Ending::Finish;
  }

  // Lets another article be chosen for the active implant and then settles what depended on the
  // old one, in this order: surgical kit, abutment, bearing. Views, partner and nerve check follow
  // once the implant is final.
  Ending changeImplant(const Command&) {
    oxaImplant* implant = active();
    if (!implant) return Ending::Finish;
    if (doc.objects().isPositionLocked(&implant->mesh)) return Ending::Stop;
    // These are copies taken before the insertion, as the old values are compared afterwards. From
    // the insertion on only `changed` is used, not the pointer to the implant from before.
    const std::string company = implant->getCompany();
    const std::string series = implant->getSeries();
    const std::string diameter = implant->getDiameterText();
    const std::string length = implant->getLengthText();
    const std::string abutment = implant->getAbutment();
    const int kit = implant->getSurgicalKitEnum();

    oxaImplant* changed =
        planner().insertImplantAtPosition(implant->quadrant, implant->position, true, false);
    // Without an implant from the insertion there is nothing to settle, and nothing is sent to the
    // partner.
    if (!changed) return Ending::Finish;
    const bool otherArticle = changed->getCompany() != company || changed->getSeries() != series ||
                              changed->getDiameterText() != diameter ||
                              changed->getLengthText() != length;
    if (otherArticle) {
      // For other makers the kit is cleared before the selection, so that the old article's kit is
      // not carried into it.
      if (changed->getCompany().find("Faltrum") == std::string::npos) changed->setSurgicalKit(0);
      selectSurgicalKit(*changed);
      // Only a kit is kept: an implant that had none takes the kit of its new article.
      if (kit != 0 && changed->getSurgicalKitEnum() != kit && changed->hasSleeveForKit(kit))
        changed->setSurgicalKit(kit);
      // Warns only where a kit was lost: the kit now is 0 and differs from the one before, so an
      // implant that had none is not reported. The length must match within 0.001: 16.0005 does,
      // 15.9 does not. Pins, minis and one maker are left out.
      if (changed->getSurgicalKitEnum() != kit && changed->getSurgicalKitEnum() == 0 &&
          !changed->isFixationPinOrMini() && changed->getCompany() != "Pif" &&
          std::abs(changed->getLength() - kWithoutKitLength) <= 0.001) {
        doc.prompts().show(
            {.text = QCoreApplication::translate(
                 "ObjectImplant",
                 "Implant without Surgical Kit. Please check the sleeve position and dimensions."),
             .title = QCoreApplication::translate("ObjectImplant", "Implant"),
             .buttons = QMessageBox::Ok});
      }
      doc.session().SetModifiedFlag(true);
    }
    // The last argument is true for the same maker with another diameter or series. A change of
    // length alone does not count, nor does a change of maker.
    settleAbutment(*changed, abutment,
                   changed->getCompany() == company &&
                       (changed->getDiameterText() != diameter || changed->getSeries() != series));
    if (changed->getCompany() != company) takeMakersBearing(*changed, company);
    planner().refreshInViews(*changed);
    // Sent only now, so that the partner gets the implant with its kit, abutment and bearing
    // already settled.
    if (IRemoteMirror* partner = doc.remoteMirror()) partner->sendRemoteInsertImplant(*changed);
    // The new article brings its own diameter and length, and with them its safety zone.
    doc.nerves().recheckImplants();
    doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList);
    return Ending::Finish;
  }

  // A one-piece implant has no abutment of its own to angle, and a catalogue abutment stands
  // straight on its implant. Another size of the same maker may not take the abutment it had.
  void settleAbutment(oxaImplant& implant, const std::string& abutmentBefore, bool otherSize) {
    // Type 0 is the one that may be angled. Any other type loses its angle but keeps its type,
    // while a one-piece implant loses both.
    const bool onePiece = implant.isOnePieceImplant();
    if (onePiece || implant.getAbutmentType() != 0) {
      implant.setAngleAbutment(0);
      if (onePiece) implant.setAbutmentType(0);
    }
    if (const std::string code = implant.getOrderCodeAbutment();
        otherSize && !code.empty() && !abutmentFits(implant, code)) {
      planner().catalogueAbutments().removeAbutment(&implant);
    }
    // The scan bodies were chosen for the abutment that the implant had.
    const std::string code = implant.getOrderCodeAbutment();
    // The second case is a lost abutment: there was one before the change and no order code is
    // left now. An implant that had none before does not switch the scan bodies off by that.
    if (isKnownOrderCodePattern(code) || (code.empty() && !abutmentBefore.empty()))
      display().setShowScanBody(false);
  }

  static bool abutmentFits(const oxaImplant& implant, const std::string& code) {
    const db::IDatabase* database = ImplantEnvironment::current().database();
    // Without a database nothing can be judged, so the abutment is kept rather than removed.
    if (!database) return true;
    // Each as "series;order code".
    return std::ranges::any_of(
        database->getAbutmentsOfImplant(implant.getCompany(), implant.getOrderCode(),
                                        implant.getSurgicalKitEnum()),
        [&code](const std::string& entry) {
          // For the code "A12" the entry "S;A12" fits and "S;A123" does not, because all that
          // follows the first semicolon is compared. An entry without a semicolon never fits.
          const auto split = entry.find(';');
          return split != std::string::npos && entry.substr(split + 1) == code;
        });
  }

  // Makers' models face the cheek with another side; the case keeps no mark of a shape that an
  // opening replaced for the maker that it left.
  void takeMakersBearing(oxaImplant& implant, const std::string& companyBefore) {
    // Makers are found by a part of the name, with case respected. The vector handed to
    // orientToArch differs by maker; one that neither test finds is not turned here.
    const std::string& company = implant.getCompany();
    if (company.find("Vortal") != std::string::npos) planner().orientToArch(implant, {0, -1, 0});
    if (company.find("OSSTEM") != std::string::npos) planner().orientToArch(implant, {1, 0, 0});
    if (companyBefore.find("Nobel Biocare") != std::string::npos)
      setAttribute(&implant, QString(), "NobelMigrationDone");
  }

  /// The teeth that the window's table hands over take their articles; a tooth that has an
  /// implant keeps it.
  Ending insertListed(const Command&) {
    for (const ImplantSlot& slot : doc.implantChart().GetTeethFromTable()) {
      // Asked again for each row, so a tooth listed twice takes the first article and the second
      // row is passed over once the implant stands.
      if (planner().findImplantByPosition(slot.quadrant, slot.tooth)) continue;
      planner().insertImplantFromDescription(slot.quadrant, slot.tooth,
                                             {.company = slot.company,
                                              .series = slot.series,
                                              .diameter = slot.diameter,
                                              .length = slot.length,
                                              .surface = slot.surface});
    }
    doc.ui().request(Refresh::TeethList);
    return Ending::Finish;
  }

  /// The abutment is chosen with its implant, so the catalogue opens again on the implant.
  Ending changeAbutmentType(const Command&) {
    oxaImplant* implant = active();
    if (!implant) return Ending::Stop;
    planner().insertImplantAtPosition(implant->quadrant, implant->position, true, false);
    doc.ui().request(Refresh::MiddleToolbars);
    // The partner takes the numbers as they are; sent each time, they cannot be out of step.
    if (IRemoteMirror* partner = doc.remoteMirror()) partner->sendRemoteImplantNumbers(*implant);
    return Ending::Finish;
  }

  /// The nest decides the sleeve of the Faltrum kits, so their implants take their sleeves anew.
  Ending universalNest(const Command& command) {
    CaseOptions& options = doc.session().options();
    // Without a change the sleeves must be left alone, since taking them anew from the kit would
    // be done for nothing.
    if (command.on == options.m_bUseFQUniversalNest) return Ending::Finish;
    // Set before the loop, so that the sleeves taken in it follow the new nest.
    options.m_bUseFQUniversalNest = command.on;
    for (oxaImplant* implant : planner().getImplants()) {
      const int kit = implant->getSurgicalKitEnum();
      if (kit != oxaSurgicalKit::FQ_Kit && kit != oxaSurgicalKit::FQ_Kit_Narrow) continue;
      implant->updateSleeveFromKit();
      planner().refreshInViews(*implant);
    }
    return Ending::Finish;
  }
};

using Step = std::function<bool(oxaImplant&, int)>;

// The sizes that step by a count. Each pair is (shrink, grow).
struct SizeRow {
  oxaGuiCommand previous;
  oxaGuiCommand next;
  Step step;
  // When set, the state of the command is the count as it stands: 0 does nothing and a negative
  // state reverses the direction. Otherwise stepCount makes it at least 1.
  bool rawCount = false;
};

// The tolerance keeps rounding from passing for a change: values that are 1e-12 apart count as
// equal, values 0.1 apart do not.
bool differs(double a, double b) { return std::abs(a - b) > 1e-9; }

const std::vector<SizeRow>& sizeRows() {
  // Must stay static: the registered handlers keep references to these rows and use them long
  // after the registration has returned.
  static const std::vector<SizeRow> rows = {
      {SleevePrevRadius, SleeveNextRadius,
       [](oxaImplant& i, int n) { return i.stepSleeveInnerRadius(n); }},
      {SleevePrevRadiusOuter, SleeveNextRadiusOuter,
       [](oxaImplant& i, int n) { return i.stepSleeveOuterRadius(n); }},
      {SleevePrevLength, SleeveNextLength,
       [](oxaImplant& i, int n) {
         const double before = i.getLengthSleeve();
         // This step is called with a direction only, so a count of -3 becomes three calls with
         // -1. Comparing before and after the whole loop counts it as a change even if only some
         // of the calls had an effect.
         for (int k = 0; k < std::abs(n); ++k) i.stepSleeveLength(n > 0 ? 1 : -1);
         return differs(before, i.getLengthSleeve());
       }},
      {SleevePrevDist, SleeveNextDist,
       [](oxaImplant& i, int n) {
         const double before = i.getDistSleeve();
         for (int k = 0; k < std::abs(n); ++k) i.stepSleeveDistance(n > 0 ? 1 : -1);
         return differs(before, i.getDistSleeve());
       }},
      {AbutmentPrevLength1, AbutmentNextLength1,
       [](oxaImplant& i, int n) {
         const double before = i.getLength1Abutment();
         // Here the whole count goes into one call, and whether it did anything is read from the
         // value before and after.
         i.stepLength1Abutment(n);
         return differs(before, i.getLength1Abutment());
       }},
      {AbutmentPrevLength2, AbutmentNextLength2,
       [](oxaImplant& i, int n) {
         const double before = i.getLength2Abutment();
         i.stepLength2Abutment(n);
         return differs(before, i.getLength2Abutment());
       }},
      {AbutmentPrevAngle, AbutmentNextAngle,
       [](oxaImplant& i, int n) {
         const double before = i.getAngleAbutment();
         i.stepAngleAbutment(n);
         return differs(before, i.getAngleAbutment());
       }},
      {AbutmentPrevDiam, AbutmentNextDiam,
       [](oxaImplant& i, int n) {
         const double before = i.getDiamAbutment();
         i.stepDiamAbutment(n);
         return differs(before, i.getDiamAbutment());
       }},
      {SafetyCylinderPrevRadius, SafetyCylinderNextRadius,
       [](oxaImplant& i, int n) {
         const double before = i.getThickSafetyCylinder();
         i.stepThickSafetyCylinder(n);
         return differs(before, i.getThickSafetyCylinder());
       },
       true},
  };
  return rows;
}

}  // namespace

// The handlers capture the document by reference and read its state when they run, not when they
// are registered, so the document must outlive them.
void addImplantCommands(CTarveluneDoc& doc) {
  CommandRouter& commands = doc.commands();
  // Turns a method into a handler. The command is passed on as changeable, which setParallelMaster
  // needs to report an object; methods that take it as const fit as well.
  const auto with = [&doc](auto method) {
    return [&doc, method](Command& command) { return (ImplantRows{doc}.*method)(command); };
  };
  // The return type is spelled out because a plain lambda would return a copy of the options. Each
  // query thus sees the current values.
  const auto options = [&doc]() -> const CaseOptions& { return doc.session().options(); };

  commands.add({oxaGuiCommand::Implants, with(&ImplantRows::step), [&doc] {
                  // This step has no option of its own; it counts as on while it is the workflow's
                  // current command.
                  return doc.workflow().getCurrentGuiCommand() == oxaGuiCommand::Implants;
                }});
  commands.add({ImplantDentalNotation, with(&ImplantRows::toothChart),
                [options] { return options().m_bShowDentalNotation; }});
  commands.add({ImplantInsert, with(&ImplantRows::insert)});
  commands.add({ImplantModify, with(&ImplantRows::modify),
                [options] { return options().m_bMoveImplantsAllowed; }});
  commands.add({ImplantSetParallel, with(&ImplantRows::setParallel),
                [&doc] { return doc.implants().parallelMode; }});
  commands.add({eImplantSetParallelMaster, with(&ImplantRows::setParallelMaster)});
  commands.add({ImplActivateNext, with(&ImplantRows::activateNeighbour)});
  commands.add({ImplActivatePrev, with(&ImplantRows::activateNeighbour)});
  commands.add({InsertListImplants, with(&ImplantRows::insertListed)});
  commands.add({ChangeImplant, with(&ImplantRows::changeImplant)});
  commands.add({ChangeAbutmentType, with(&ImplantRows::changeAbutmentType)});
  commands.add({UseFQUniversalNest, with(&ImplantRows::universalNest),
                [options] { return options().m_bUseFQUniversalNest; }});
  // Only the display changes: the case stays unmodified and the partner keeps its own.
  commands.add({ShowAbutmentsAddOn,
                [&doc, options](Command&) {
                  // Inverts the option whatever the command asks for, so each call is a toggle.
                  doc.implants().catalogueAbutments().setShowAbutmentAddOn(
                      !options().m_bShowAbutmentAddOn);
                  return Ending::Stop;
                },
                [options] { return options().m_bShowAbutmentAddOn; }});
  commands.add({ChangeSurgicalKit, [&doc](Command&) {
                  // A dismissed menu or a cancelled offer changed nothing, so the case stays
                  // unmodified.
                  if (!changeSurgicalKit(doc, doc.selection().getActiveImplant()))
                    return Ending::Stop;
                  doc.ui().request(Refresh::MiddleToolbars);
                  return Ending::Finish;
                }});
  commands.add({ToolbarMGoToImplant, [&doc](Command&) {
                  if (oxaImplant* implant = doc.selection().getActiveImplant())
                    doc.selection().activateImplant(implant, false, true);
                  return Ending::Finish;
                }});
  commands.addSwitch(
      AdjustObjects, [options] { return options().m_bPerformanceMouseUpdate; },
      [&doc](bool on) { doc.session().options().m_bPerformanceMouseUpdate = on; });
  // While a canal is being tracked the implants' ways of moving stay as they are.
  const auto unlessTracking = [&doc](std::function<void(bool)> set) {
    // The setter is moved into the handler, which has to own it because the lambda given at
    // registration is a temporary.
    return [&doc, set = std::move(set)](Command& command) {
      // Asked at each call, so the refusal begins and ends with the tracking of either nerve.
      const oxaGuiCommand step = doc.stepBar().getActiveCommand();
      if (step == NerveLeftDetection || step == NerveRightDetection) return Ending::Stop;
      set(command.on);
      return Ending::Finish;
    };
  };
  commands.add({MoveAlongMainAxis,
                unlessTracking([&doc](bool on) { doc.objects().setMoveAlongMainAxis(on); }),
                [options] { return options().m_bMoveAlongMainAxis; }});
  commands.add({RotateAroundAbuAxis, unlessTracking([&doc](bool on) {
                  doc.session().options().m_bRotateAroundAbuAxis = on;
                }),
                [options] { return options().m_bRotateAroundAbuAxis; }});

  for (const auto& [id, diameter, direction] :
       {std::tuple{ImplNextDiameter, true, 1}, std::tuple{ImplPrevDiameter, true, -1},
        std::tuple{ImplNextLength, false, 1}, std::tuple{ImplPrevLength, false, -1}}) {
    // Diameter and direction are captured by value, as the loop's variables are gone when the
    // command runs.
    commands.add({id, [&doc, diameter, direction](Command&) {
                    return ImplantRows{doc}.stepArticle(diameter, direction);
                  }});
  }
  for (const SizeRow& row : sizeRows()) {
    for (const int sign : {-1, 1}) {
      // The row is captured by reference, which its static table allows; the sign is copied
      // because it ends with the loop.
      commands.add({sign < 0 ? row.previous : row.next, [&doc, &row, sign](Command& command) {
                      // SleevePrevLength with state 3 gives a count of 3 and the sign -1, so the
                      // step gets -3. For the safety cylinder, state 0 stays 0 and ends on the
                      // next line, which the other rows never do.
                      const int count = row.rawCount ? command.state : stepCount(command);
                      if (count == 0) return Ending::Finish;
                      return ImplantRows{doc}.stepSize(row.step, sign * count);
                    }});
    }
  }
}
