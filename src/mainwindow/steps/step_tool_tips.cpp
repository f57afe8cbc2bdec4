/*
 * Composes the tool tips of the top toolbar from a `ToolTipSituation` and returns them in one
 * struct, without touching a widget. The general tips are filled in first; then the process type
 * picks either the numbered planning steps or a fixed table of rows. That order is needed, because
 * the planning steps may replace a general tip. Translation happens while the texts are built, so
 * a change of language takes effect only in a newly built result. The struct also carries whether
 * the template button is enabled.
 */
#include "mainwindow/steps/step_tool_tips.h"

#include <QCoreApplication>

#include "planning/case/case_status.h"
#include "planning/views/slice_views.h"

namespace {

using enum oxaGuiCommand;

// `tip` and `top` look in separate translation contexts. A text moved from one to the other is
// shown untranslated unless the other context has it too.
QString tip(const char* text) { return QCoreApplication::translate("ToolbarTop_Tooltip", text); }
QString top(const char* text) { return QCoreApplication::translate("ToolbarTop", text); }

void addGeneralToolTips(const ToolTipSituation& s, ToolbarToolTips& tips) {
  const StepContext& c = s.context;
  tips.save = c.editState != kViewingMode ? tip("Save options") : tip("Save");
  // The method tips name what a click would switch to, not what is set now. With the panorama
  // shown, the tip gives the reason why there is no switch.
  if (s.sliceViewMode == kAlongSpline) {
    tips.surfMethod = s.panoramaShown ? tip("Switching not possible: Panorama view is active")
                                      : tip("Switch to: Surf along object main axis");
  } else {
    tips.surfMethod = tip("Switch to: Surf along occlusion spline");
  }
  tips.moveMethod =
      s.moveAlongMainAxis ? tip("Switch to free movement") : tip("Switch to axial movement");
  tips.rotateMethod = s.rotateAroundAbuAxis ? tip("Switch to: Rotate around implant axis")
                                            : tip("Switch to: Rotate around abutment axis");

  const int type = c.processType;
  const QString name = getProcessTypeName(type, c.edition);
  tips.description = type == kSurfaceExtraction || type == kSurfaceBasedDesign
                         ? name
                         : top("Process steps: ") + name;
  // In read-only mode the reason takes the place of the process type's name. The first reason that
  // holds wins, so a damaged case whose version was also exported is reported as damaged.
  if (c.editState == kReadOnlyMode) {
    tips.description = c.viewOnly          ? top("Viewing mode only")
                       : s.caseDamaged     ? top("The case could not be read whole: read-only")
                       : s.versionExported ? top("Version was locked by data export.")
                                           : top("Version was locked by the owner!");
  }
  // Filled in whatever the edit state is. The order of reasons is the same as above, but an export
  // and a lock by the owner share the last text.
  tips.locked = c.viewOnly ? tip("You are in viewing mode only. If you want to modify the case, "
                                 "please contact your service partner")
                : s.caseDamaged ? tip("Part of the case could not be read when it was opened: it "
                                      "stays read-only in every version")
                                : tip("In menu 'Save' you can switch between existing versions "
                                      "and you create a new unlocked version");
  tips.caseStatus = getCaseStatusToolTip(s.caseStatus, s.caseStatusComment, s.lastCaseStatusUser);
  tips.sendMessage = top("Send a message to your service center or to your friends");
}

// The rows below follow the usual order of the buttons in the step row, so that counted numbers
// rise from left to right. `command` serves to look up the step's name.
struct PlanningStep {
  int button;
  oxaGuiCommand command;
  /// The number that the partner edition shows; 0 counts on.
  int faltrumNumber;
};

// In the order in which they are numbered.
constexpr PlanningStep kPlanningSteps[] = {
    {kOcclusionStep, Occlusion, 1}, {kModelStep, PRCommon, 3},
    {kWaxupStep, PRWaxup, 4},       {kPlusStep, PlusButton, 0},
    {kReferenceStep, Reference, 2}, {kNerveStep, NerveDetection, 0},
    {kImplantsStep, Implants, 5},   {kExportStep, Export, 6},
    {kCheckStep, Check, 0},         {kTemplateStep, StentDesign, 7},
};

// Decides which steps take part in the numbering; one that is refused gets neither a text nor a
// number. Unlike `getVisibleSteps` it does not ask for the edit state, so the Reference step, for
// example, keeps its number in a read-only version.
bool getsToolTip(int button, const ToolTipSituation& s) {
  const StepContext& c = s.context;
  const int type = c.processType;
  const bool faltrum = c.edition.isFaltrumEdition();
  switch (button) {
    case kOcclusionStep:
      return type != kSurfaceBasedDesign;
    case kModelStep:
      return type == kPlanningWithModel || (type == kPlanningWithBrick && faltrum);
    case kWaxupStep:
      return type == kPlanningWithModel;
    case kPlusStep:
      return s.plusVisible;
    case kReferenceStep:
      return type == kPlanningWithBrick;
    case kNerveStep:
      // Without the nerve step the later ones move up. In planning with a brick outside the
      // Faltrum edition, and without the Plus step, Implants is step 4 for the lower jaw and step
      // 3 for the upper.
      return c.lowerJaw && (type == kPlanningWithModel || (type == kPlanningWithBrick && !faltrum));
    case kImplantsStep:
      return type == kPlanningWithBrick || type == kPlanningWithModel;
    case kExportStep:
      return true;
    case kCheckStep:
      return type == kPlanningWithBrick && !faltrum && !c.viewOnly;
    case kTemplateStep:
      return type == kPlanningWithModel || type == kSurfaceBasedDesign ||
             (type == kPlanningWithBrick && faltrum);
    default:
      return false;
  }
}

// Returns the text that follows the name of a step not yet approved. For the Template step it also
// writes `tips.templateEnabled`, so the call has an effect beyond its result.
QString stepDescription(int button, const ToolTipSituation& s, ToolbarToolTips& tips) {
  const StepContext& c = s.context;
  const bool faltrum = c.edition.isFaltrumEdition();
  switch (button) {
    case kOcclusionStep:
      return c.processType == kSurfaceExtraction
                 ? tip("<br /> Define the lower boundary for the surface extraction")
                 : tip("<br /> Define a plane on bone level and design the occlusion spline");
    case kModelStep:
      return tip("<br /> You can insert any scan data (stl) of the current mouth situation");
    case kWaxupStep:
      return tip("<br /> You can insert any scan data (stl) of the wax up");
    case kPlusStep:
      return tip(
          "\nYou can insert any additional 3d objects with prosthetic information,\nthe "
          "antagonist or prosthetic component.");
    case kReferenceStep:
      return faltrum ? tip("<br /> A pyramid has to be located on the scanned pyramid position.")
                     : tip("<br /> A brick has to be located on the scanned brick position. Safety "
                           "pins should be used to verify the X1 drilling procedure");
    case kNerveStep:
      return tip("<br /> Mark the nerve on the right and left side");
    case kImplantsStep:
      return faltrum
                 ? tip("<br /> Insert and position Implants by the use of Guide Number Cylinders")
                 : tip("<br /> Insert and position Implants");
    case kExportStep:
      if (c.processType == kSurfaceExtraction) {
        return tip(
            "<br /> Export your surface data to manufacture organical structures or to "
            "inform shared partners");
      }
      // Leaves the tip of an open Export step without any explanation in surface-based design.
      if (c.processType == kSurfaceBasedDesign) return {};
      return tip(
          "<br /> Export your planning data to manufacture the drilling template, for "
          "documentation purposes or to inform shared partners");
    case kCheckStep:
      return tip(
          "<br /> Import the surface scan of the manufactured drilling template and "
          "automatically compare with the planning");
    case kTemplateStep:
      // The button follows the other buttons in two cases: without the design setting, where the
      // step only imports, and with the setting and a model. With the setting but no model, the
      // flag is set back to false below.
      tips.templateEnabled = s.buttonsEnabled;
      if (!c.templateDesignSetting) {
        return tip("<br /> Import design data (STL) of the template for validation");
      }
      if (c.hasModel) {
        return tip(
            "<br /> Design your own template or import an externally designed template (STL "
            "data)");
      }
      tips.templateEnabled = false;
      return tip("<br /> Please import a model. It is a prerequisite to template design.");
    default:
      return {};
  }
}

void addPlanningStepToolTips(const ToolTipSituation& s, ToolbarToolTips& tips) {
  const QString stepWord = QCoreApplication::translate("ToolbarTop_Tooltip", "Step ");
  const QString approvedWord = QCoreApplication::translate("ToolbarTop_Tooltip", " (approved)");
  const QString optionalWord = QCoreApplication::translate("ToolbarTop_Tooltip", " (optional)");
  const bool faltrum = s.context.edition.isFaltrumEdition();
  int n = 0;
  for (const PlanningStep& step : kPlanningSteps) {
    if (!getsToolTip(step.button, s)) continue;
    // A fixed number also sets the count for the steps after it. Planning with a brick in the
    // Faltrum edition, without the Plus step, gives 1, 3, 2, 5, 6, 7 in table order. Outside that
    // edition the same type gives 1 to 6 for a lower jaw: Occlusion, Reference, Nerve, Implants,
    // Export, Check.
    n = faltrum && step.faltrumNumber ? step.faltrumNumber : n + 1;
    const bool approved = s.approvedSteps.contains(step.button);
    const QString name = step.button == kPlusStep
                             ? QString("Additional STLs.")
                             : getProcessStepName(step.command, s.context.processType);
    // Must also run for an approved step, whose description is then dropped, because the call sets
    // the template flag.
    const QString description = stepDescription(step.button, s, tips);
    const bool optional = step.button == kWaxupStep || step.button == kPlusStep;
    QString text;
    // Export comes first only in surface-based design without the Plus step, and then goes without
    // a number. Its text is the name with the approval, or else the description, which is empty
    // for that type. If the Plus step is shown it takes number 1, and Export becomes step 2 in the
    // other branch.
    if (step.button == kExportStep && n == 1) {
      text = approved ? name + approvedWord : description;
      if (s.context.viewOnly) text = tip("Export");
    } else {
      // An approved step shows neither "(optional)" nor its description. In planning with a model
      // outside the Faltrum edition, an open wax up reads "Step 3: ", its name, " (optional)" and
      // the description; once approved, it ends with " (approved)" after the name.
      text = stepWord + QString::number(n) + ": " + name +
             (approved ? approvedWord : (optional ? optionalWord : QString()) + description);
      if (step.button == kExportStep && s.context.viewOnly) text = tip("Export");
    }
    tips.steps[step.button] = text;
  }
  // Replaces the text that `addGeneralToolTips` has set, so it must run after it.
  if (s.context.edition.isTravexEdition()) {
    tips.sendMessage = tip("Send a message to your service center or friends");
  }
}

// Here the buttons have fixed texts without numbers or descriptions, and only the approval chooses
// between the two. Buttons without a row, such as the third in volume comparison, get no text.
void addOtherStepToolTips(const ToolTipSituation& s, ToolbarToolTips& tips) {
  struct Row {
    int button;
    const char* approved;
    const char* open;
  };
  // `QT_TRANSLATE_NOOP` only marks a literal for the translation tools and leaves it in English,
  // which lets the table be constant. The translation itself is done by `tip` in the loop, so the
  // context named here must be the one that `tip` uses.
  static constexpr Row kProsthodonticsRows[] = {
      {1, QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Wax up (approved)"),
       QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Wax up")},
      {2, QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Template (approved)"),
       QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Template")},
      {3, QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Model (approved)"),
       QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Common surface")},
  };
  static constexpr Row kVolumeCompareRows[] = {
      {1, QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Surfaces (approved)"),
       QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Surfaces")},
      {2, QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Analyse (approved)"),
       QT_TRANSLATE_NOOP("ToolbarTop_Tooltip", "Analyse")},
  };
  const int type = s.context.processType;
  // Every type but volume comparison takes the prosthodontics rows, which is how template design
  // gets its texts.
  const std::span<const Row> rows = type == kVolumeCompare
                                        ? std::span<const Row>(kVolumeCompareRows)
                                        : std::span<const Row>(kProsthodonticsRows);
  for (const Row& row : rows) {
    tips.steps[row.button] = tip(s.approvedSteps.contains(row.button) ? row.approved : row.open);
  }
}

}  // namespace

// The tip is rich text with its own line breaks, so the status name, the comment and the user are
// escaped; a "<" in a comment would otherwise be read as markup.
QString getCaseStatusToolTip(int status, const QString& comment, const QString& user) {
  QString text = top("Click to change the status") + "<br />" + top("Current status") + ": '" +
                 getCaseStatusName(status).toHtmlEscaped() + "'<br />" + top("Last change") +
                 ": '" + comment.toHtmlEscaped() + "'";
  // "No known user" is a marker and not a text to show: with it the tip ends after the comment.
  // The comparison is with the untranslated words, so whoever supplies the marker must use exactly
  // these.
  if (user != "No known user") text += " (" + user.toHtmlEscaped() + ")";
  return text;
}

ToolbarToolTips getToolbarToolTips(const ToolTipSituation& s) {
  ToolbarToolTips tips;
  addGeneralToolTips(s, tips);
  // A process type that is not listed gets the general tips alone.
  switch (s.context.processType) {
    case kPlanningWithBrick:
    case kPlanningWithModel:
    case kSurfaceExtraction:
    case kSurfaceBasedDesign:
      addPlanningStepToolTips(s, tips);
      break;
    case kVolumeCompare:
    case kProsthodontics:
    case kTemplateDesign:
      addOtherStepToolTips(s, tips);
      break;
    default:
      break;
  }
  // The button stands only beside other steps, but the account decides what it offers.
  if (s.context.purchaseOrderSetting) tips.createOrder = tip("Create order");
  return tips;
}
