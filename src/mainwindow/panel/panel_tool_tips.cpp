/*
 * Works out the tool tips of the middle toolbar from one snapshot of the situation, m_s, and sets
 * them on the labels. labelCommand turns a label id into a command, and tooltipForCommand finds
 * that command's text: lock hints first, then commandText with its table and switch. labelTooltip
 * puts the rules for single labels on top of this, and updateLabelTooltips writes the outcome.
 * Nothing here changes the snapshot, but setControlTooltips and updateLabelTooltips write to the
 * same property, so the later call wins.
 */
#include "mainwindow/panel/panel_tool_tips.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>

#include "mainwindow/bars/mid_toolbar_label.h"

namespace {

using enum oxaGuiCommand;
using enum PanelObject;

// The tables repeat this string as a literal, because lupdate collects the QT_TRANSLATE_NOOP texts
// from the source and needs the context spelled out there. Both must stay equal, or tr looks in a
// context that does not hold the texts and returns them untranslated.
constexpr char kContext[] = "ToolbarMid_Tooltip";

QString tr(const char* text) { return QCoreApplication::translate(kContext, text); }

bool isOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// The lists are initialised in place in the static table, so the arrays behind them live as long
// as the table. An initializer_list owns nothing: a tip filled from a temporary list at run time
// would be left dangling.
struct CommandTip {
  std::initializer_list<int> commands;
  const char* text;
};

// The texts that depend on nothing but the command.
const CommandTip kCommandTips[] = {
    {{15}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to set abutments parallel")},
    {{17}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to lock/unlock active implant")},
    {{20}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to delete active implant")},
    {{30}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to delete active safety pin")},
    {{54, 55, 56},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the foot diameter of the clamp")},
    {{57, 60},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify the distance at foot points")},
    {{58, 59, 61},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the tube diameter of the clamp")},
    {{63, 64, 65},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the foot diameter of the buccal wire")},
    {{66, 67, 68},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the diameter of the buccal wire")},
    {{70, 71, 72},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the foot diameter of the oral wire")},
    {{73, 74, 75},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the diameter of the oral wire")},
    {{77, 78, 79},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify the diameter of the arch")},
    {{81, 82, 83},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the thickness of the mucosal support")},
    {{87, 88, 89},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the depth of the name stamping")},
    {{91, 92, 93},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the thickness of the sleeve support at the top")},
    {{94, 95, 96},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the thickness of the sleeve support at the bottom")},
    {{97},
     QT_TRANSLATE_NOOP(
         "ToolbarMid_Tooltip",
         "Activate/Deactivate: Trimming of the sleeve support in accordance with the model scan")},
    {{98, 99, 100},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the ovality of the sleeve support")},
    {{101},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Activate/Deactivate: Trim the sleeve support on the mesial side")},
    {{102},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Activate/Deactivate: Trim the sleeve support on the distal side")},
    {{103},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Activate/Deactivate: Trim the sleeve support to insert from buccal")},
    {{104},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Activate/Deactivate: Trim the sleeve support to insert from lingual")},
    {{132},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click to hide/show the active Volume Compare Surface")},
    {{179, 180},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify implant diameter")},
    {{181}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify implant length")},
    {{188, 189},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the inner diameter of the sleeve support")},
    {{190, 191},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the outer diameter of the sleeve support")},
    {{192, 193}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify sleeve length")},
    {{194, 195},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the distance between sleeve and implant")},
    {{197}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to change surgical kit type")},
    {{198}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to change the sleeve type")},
    {{200, 201},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the length of the first abutment segment")},
    {{202, 203},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Click on +/- to modify the length of the second abutment segment")},
    {{204, 205},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify the abutment angle")},
    {{206, 207},
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip",
                       "Please modify the angle in the green slice by rotating the implant")},
    {{220, 221}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to lock/unlock active object")},
    {{250}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Undo the last action")},
    {{251}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Redo the last action")},
    {{329}, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to show implants")},
};

// The label texts that name what a click on the label goes on to.
struct LabelTip {
  // A label id, not a command id; the two number ranges overlap. 59 is a clamp's tube diameter
  // among the commands of kCommandTips, but the vertical glue channel among the labels of
  // kFixedTextTips.
  int label;
  const char* text;
};

// textTip adds the "Click for details" line to each of these, while it shows kFixedTextTips as
// they are. The status label 26 is not in the table because its text depends on the active note.
const LabelTip kNoteTips[] = {
    {23, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Keywords given by the creator ")},
    {24, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Creator of the note ")},
    {25, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Creation date of the note ")},
    {27, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Description of the creator ")},
};

const LabelTip kFixedTextTips[] = {
    {29, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click to go back to implants")},
    {59, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Enable/Disable vertical glue channel(s)")},
    {60, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Enable/Disable horizontal glue channel(s)")},
    {61, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Change number of glue channels")},
    {62, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Change glue channel diameter")},
};

// Of the implant's own values: what the label says while the implant can step it, and while not.
struct ParameterTip {
  int label;
  const char* steppable;
  const char* fixed;
};

const ParameterTip kParameterTips[] = {
    {4, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify implant diameter"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other implant diameter available")},
    {5, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify implant length"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other implant length available")},
    {9, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify sleeve diameter"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other diameter available")},
    {10, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify sleeve diameter"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other diameter available")},
    {11, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify sleeve length"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other sleeve length available")},
    {12, QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "Click on +/- to modify sleeve position"),
     QT_TRANSLATE_NOOP("ToolbarMid_Tooltip", "No other sleeve position available")},
};

// The labels that stand for the volume designer's commands.
bool isVolumeDesignerLabel(int label) { return isOneOf(label, {49, 50, 51, 52, 55}); }

bool isNerveMarking(oxaGuiCommand active) {
  return active == NerveLeftDetection || active == NerveRightDetection;
}

}  // namespace

oxaGuiCommand MiddleToolbarTexts::commandForControl(unsigned controlType, double direction) const {
  // A NaN compares false with everything, so without this check it would come out as step 0 below
  // and pass for a plain click.
  if (std::isnan(direction)) return NoGuiCommand;
  // Only the sign counts: 0.25 gives +1, -3 gives -1, and both zeros give 0.
  const int step = direction > 0 ? 1 : direction < 0 ? -1 : 0;
  return labelCommand(static_cast<int>(controlType), step, m_s.commands);
}

bool MiddleToolbarTexts::isVolumeDesignerCommand(oxaGuiCommand command) const {
  return isOneOf(static_cast<int>(command), {331, 332, 333, 338, 339});
}

// The table is searched first, so a case of the switch below takes effect only for a command whose
// number stands in no row. A command known to neither gets `fallback` back unchanged, which is how
// the caller's help on a locked version reaches the user.
QString MiddleToolbarTexts::commandText(oxaGuiCommand command, const QString& fallback) const {
  const int id = static_cast<int>(command);
  for (const CommandTip& tip : kCommandTips)
    if (isOneOf(id, tip.commands)) return tr(tip.text);
  // A count of 0 takes the same text as 1; from 2 on there is another object to step to.
  const auto countedTip = [](int count, const char* several, const char* one) {
    return tr(count > 1 ? several : one);
  };
  switch (command) {
    case ImplActivateNext:
      return countedTip(m_s.implantCount, "Click on +/- to activate the previous/next implant",
                        "Implant label");
    case ImplActivatePrev:
      return countedTip(m_s.implantCount, "Click on +/- to activate the previous/next implant",
                        "There is only one implant");
    case RefMarkerActivateNext:
    case RefMarkerActivatePrev:
      return countedTip(m_s.referenceCount, "Click on +/- to activate the previous/next safety pin",
                        "There is only one safety pin");
    case VCSurfaceActivateNext:
    case VCSurfaceActivatePrev:
      return countedTip(m_s.comparisonSurfaceCount,
                        "Click on +/- to activate the previous/next volume-compare-surface",
                        "There is only one volume-compare-surface");
    case ChangeImplant:
      return tr(implantActive() ? "Please click to change the implant type" : "Active object");
    case ChangeAbutmentType:
      return abutmentTypeTip();
    default:
      return fallback;
  }
}

QString MiddleToolbarTexts::abutmentTypeTip() const {
  QString tip = tr("Click to change abutment type");
  // QString::replace works in place, so it is given a copy and the snapshot stays as it was. An
  // abutment text "A;B" ends up as "A; B" on a line of its own.
  if (implantActive() && !m_s.abutmentText.isEmpty())
    tip += '\n' + QString(m_s.abutmentText).replace(";", "; ");
  if (implantActive() && (m_s.implantLocked || m_s.versionLocked)) tip = tr("Unlock, then ") + tip;
  return tip;
}

QString MiddleToolbarTexts::tooltipForCommand(oxaGuiCommand command, bool quiet) const {
  switch (command) {
    case VolumeEditNewVolume:
      return tr("Volume designer: Create new volume");
    case VolumeEditNextVolume:
      return tr("Volume designer: Activate next volume");
    case VolumeEditNextLineInVolume:
      return tr("Volume designer: activate next curve (with Alt or Shift: re-activate this curve)");
    case VolumeEditHideShow:
      return tr("Volume designer: Hide volume");
    case VolumeEditHideShowCurve:
      return tr(m_s.hasPointCloud ? "Volume designer: Hide Curve" : "Volume designer: Show Curve");
    default:
      break;
  }
  QString result = QCoreApplication::translate("ToolbarMid", "");
  // Commands with these ids skip the block below and go straight to their own text.
  const bool hinted = !isOneOf(static_cast<int>(command), {183, 184, 185, 187, 199, 355});
  if (!quiet && hinted && noDesignMode()) {
    // The two locks act differently. For command 179 a locked version only sets the fallback, and
    // the tip is still "Click on +/- to modify implant diameter" from kCommandTips; a locked
    // implant returns its own sentence at once. With both locked, the implant's sentence wins.
    if (implantActive() && m_s.versionLocked) result = m_s.versionLockedHelp;
    if (implantActive() && m_s.implantLocked)
      return tr("The active implant is locked. If you want to modify it, please unlock.");
    // While one of these commands is active, the tip does not offer to change the implant type.
    // commandText alone would offer it, since it asks only whether an implant is active.
    if (command == ChangeImplant &&
        isOneOf(static_cast<int>(m_s.commands.activeCommand), {2, 4, 5, 6, 10, 301}))
      return tr("Active object");
  }
  return commandText(command, result);
}

void MiddleToolbarTexts::setControlTooltips(const QVector<MidToolbarLabel*>& controls) const {
  for (MidToolbarLabel* control : controls) {
    const int type = control->getId();
    const oxaGuiCommand command = commandForControl(type, 0);
    if (command != NoGuiCommand) control->setToolTip(tooltipForCommand(command, false));
    // Runs after the command's tip and overwrites it, so these labels end with the fixed text in
    // every situation. Another control without a command keeps the tip it had.
    switch (type) {
      case 1:
      case 2:
        control->setToolTip(tr("Change implant numbering"));
        break;
      case 10:
        control->setToolTip(tr("Change outer sleeve radius"));
        break;
      case 12:
        control->setToolTip(tr("Change sleeve height"));
        break;
      case 56:
        control->setToolTip(tr("Click to select the scan indicator geometry"));
        break;
      default:
        break;
    }
  }
}

// Nerve marking is tested first, so it gives its name even while a design element is current. Only
// outside both does the snapshot's own kind name count.
QString MiddleToolbarTexts::kindName() const {
  if (isNerveMarking(m_s.commands.activeCommand))
    return QCoreApplication::translate("VTK-NerveWidget", "nerve marker point");
  if (!noDesignMode()) return QCoreApplication::translate("VTK-NerveWidget", "template design");
  return m_s.kindName;
}

// The type of the current design element decides first; only type 0 goes on to the checks below
// the switch. There kindName can no longer answer "template design", so the last line names a
// nerve marker point or the active object's kind.
QString MiddleToolbarTexts::deleteTip() const {
  const QString head = tr("Delete ");
  switch (m_s.commands.elementType) {
    case 0:
      break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
      return m_s.elementHasPoints ? head + m_s.elementName : tr("nothing");
    case 6:
    case 9:
    case 10:
    case 11:
      return tr("nothing to delete");
    default:
      return head + tr("last modified design point");
  }
  // When an object other than the stent is active during template design, the tip names the design
  // and not that object. This is settled before the version lock is looked at.
  if (m_s.commands.activeCommand == StentDesign && m_s.commands.active != kNoObject &&
      m_s.commands.active != kStentObject)
    return head + tr("Template design");
  return m_s.versionLocked ? m_s.versionLockedHelp : head + kindName();
}

// An empty string and no value mean different things to updateLabelTooltips. The empty string that
// label 1 gives without an active implant clears the tip, while nullopt would leave the old one
// standing.
std::optional<QString> MiddleToolbarTexts::pictureTip(int labelId, bool quiet) const {
  const auto lockedOr = [this](const QString& tip) {
    return m_s.versionLocked ? m_s.versionLockedHelp : tip;
  };
  switch (labelId) {
    case 1: {
      if (!implantActive() ||
          isOneOf(static_cast<int>(m_s.commands.activeCommand), {2, 4, 5, 6, 32, 47}))
        return QString();
      return lockedOr("Change implant numbering");
    }
    case 13:
      return tooltipForCommand(commandForControl(13, 0), quiet);
    case 19:
      return lockedOr(tooltipForCommand(commandForControl(19, 0), quiet));
    case 21:
      return lockedOr(tr("Lock ") + kindName());
    case 28:
      return deleteTip();
    default:
      return std::nullopt;
  }
}

// The rules run one after another and the last match stays, so their order is their priority. The
// command's text comes first and is the weakest: for label 5 with an active implant, the
// parameter's text replaces it.
QString MiddleToolbarTexts::textTip(int labelId, bool quiet) const {
  // A tip of the last object would be wrong for this one: a label without a rule gets none.
  QString tip = "";
  const oxaGuiCommand command = commandForControl(labelId, 0);
  if (command != NoGuiCommand) tip = tooltipForCommand(command, quiet);
  const QString details = tr("<br /> Click for details");
  if (labelId == 22) tip = tr("Change the color of the object ") + kindName();
  for (const LabelTip& note : kNoteTips)
    if (note.label == labelId) tip = tr(note.text) + details;
  if (labelId == 26) {
    tip = tr("Status of the note: ");
    // The status name belongs to the active note, so without an active note marker the tip names
    // no status.
    if (m_s.commands.active == kNoteMarker) tip += '\'' + m_s.noteStatusName + '\'';
    tip += details;
  }
  for (const LabelTip& fixed : kFixedTextTips)
    if (fixed.label == labelId) tip = tr(fixed.text);
  // Without an active implant, labels 4, 5 and 9 to 12 keep what the rules above gave them. With
  // one, label 5 says "Click on +/- to modify implant length" if steppableLabels holds 5, and "No
  // other implant length available" if not.
  if (implantActive()) {
    for (const ParameterTip& parameter : kParameterTips)
      if (parameter.label == labelId)
        tip = tr(m_s.steppableLabels.contains(labelId) ? parameter.steppable : parameter.fixed);
  }
  return tip;
}

// The branches first pick a base tip by what the label shows; the rules after them replace it for
// single labels, picture or text alike. A picture outside the list matches no branch and, unless a
// later rule names it, gives no value.
std::optional<QString> MiddleToolbarTexts::labelTooltip(int labelId, bool showsPicture,
                                                        bool quiet) const {
  std::optional<QString> tip;
  // Taken out before the split between pictures and texts, so that label 2 gets its command's tip
  // either way. As a picture it would otherwise match no branch and keep its old tip.
  if (labelId == 2) {
    tip = tooltipForCommand(commandForControl(2, 0), quiet);
  } else if (showsPicture && isOneOf(labelId, {1, 13, 19, 21, 28})) {
    tip = pictureTip(labelId, quiet);
  } else if (!showsPicture) {
    tip = textTip(labelId, quiet);
  }
  if (isVolumeDesignerLabel(labelId)) tip = tooltipForCommand(commandForControl(labelId, 0), quiet);
  if (labelId == 53) tip = tr("Click to select abutment cap");
  if (labelId == 3 &&
      (m_s.commands.activeCommand == PRCommon || m_s.commands.activeCommand == PRWaxup))
    tip = tr(m_s.modelGluedToWaxup ? "Switch off simultaneous movement with Model/Wax up"
                                   : "Switch on simultaneous movement with Model/Wax up");
  return tip;
}

void MiddleToolbarTexts::updateLabelTooltips(bool quiet,
                                             const QVector<MidToolbarLabel*>& labels) const {
  for (MidToolbarLabel* label : labels) {
    const bool picture = !label->pixmap(Qt::ReturnByValue).isNull();
    // Tests whether there is a value, not whether it is empty: an empty tip is set as well and so
    // removes the old one.
    if (const auto tip = labelTooltip(label->getId(), picture, quiet)) label->setToolTip(*tip);
  }
}
