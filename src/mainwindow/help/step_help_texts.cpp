// The help of each step and tool: what to do now that it became active.

#include <QString>

#include <QRegularExpression>
#include <optional>

#include "mainwindow/help/help_text_parts.h"
#include "mainwindow/help/help_texts.h"
#include "mainwindow/steps/submenu_entries.h"

namespace {

using enum oxaGuiCommand;
using namespace help_text;
using Brick = HelpSituation::Brick;

// Both literals from the caller are translated here. Fewer than two points, so 0 or 1, ask for the
// exit point; from two points on, the text turns to moving and adding markers and to checking the
// amber stretches.
QString nerveHelp(const char* side, const char* firstPoint, int points) {
  return tr(side) + (points < 2 ? tr(firstPoint)
                                : tr("<br /> Move existing marker points or insert new ones") +
                                      tr("<br /> Where the canal is ringed in amber, its course "
                                         "is a guess: check it in the slices"));
}

// The state of the brick decides first. Only without a jaw brick does the text depend on the locks
// of the safety pins.
QString referenceHelp(const HelpSituation& s) {
  switch (s.jawBrick) {
    case Brick::kUnlocked:
      // The breaks come in through %1 after the translation, so both wordings and their
      // translations must keep the marker.
      return tr(s,
                "Use the lines in each of the slice views to locate the brick and establish an "
                "ideal "
                "viewing position.%1Click and hold to select and position the brick",
                "Use the lines in each of the slice views to locate the pyramid and establish the "
                "optimal viewing position.%1Click and hold to select and position the pyramid")
          .arg("<br><br>");
    case Brick::kLocked:
      return tr(
          s,
          "To position a safety pin:<br /> Browse through the slices, then click the desired "
          "position, while keeping the Shift key pressed.<br/><br /> To insert an additional "
          "safety pin:<br /> Click on<br /> <img src=\":/images/Toolbar-oben/Button_P1_3_off.png\" "
          "/><br /><br />To reposition the brick:<br /> Click on the brick to activate it, then "
          "unlock it by clicking on<br/> <img src=\":/images/Toolbar-mitte/Button_Lock_on.png\" />",
          "To position a safety pin:<br /> Browse through the slices, then click the desired "
          "position, while keeping the Shift key pressed.<br/><br /> To insert an additional "
          "safety pin:<br /> Click on<br /> <img src=\":/images/Toolbar-oben/Button_P1_3_off.png\" "
          "/><br /><br />To reposition the pyramid:<br />  Click on the pyramid to activate it, "
          "then unlock it by clicking on<br/> <img "
          "src=\":/images/Toolbar-mitte/Button_Lock_on.png\" />");
    // Leaves the switch on purpose: the two texts below are reached in this state only, as the
    // other states return.
    case Brick::kNone:
      break;
  }
  // A lockCount of zero or less leads to the same text as all pins being locked. Only a positive
  // count with a pin still unlocked goes on to the last text.
  if (s.allSafetyPinsLocked || s.lockCount <= 0) {
    return tr(
        s,
        "The brick and all safety pins are locked.<br />Select the brick or any safety pin in the "
        "3d view, unlock it and position it on the position in the scan.<br />Ask your service "
        "center for help if needed",
        "The pyramid and all safety pins are locked.<br />Select the pyramid or a safety pin in "
        "the 3d view, unlock and position them within the scan.<br />Ask your service center for "
        "help if needed");
  }
  return tr(
      s,
      "The brick is locked.\nSelect the safety pin in the 3d view and position it on the "
      "position in the scan.<br />Ask your service center for help if needed",
      "The pyramid is locked.\nSelect the safety pin in the 3d view and position it within the "
      "scan.<br />Ask your service center for help if needed");
}

/// Where no implant is active and the tooth chart shows its rings.
QString choosePositionsHelp(const HelpSituation& s) {
  // Tests nothing itself. implantsHelp() and insertHelp() call it after ruling out an active
  // implant, and each checks the state of the chart in its own way.
  return tr(
      s,
      "Click on the magenta-colored circles<br /> <img "
      "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to select the planned "
      "implant positions. Click on the button<br /> <img "
      "src=\":/images/Toolbar-oben/Button_P5_1_off.png\" /><br /> to insert the desired implants",
      "Click on the magenta-colored circles<br /> <img "
      "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to select the planned "
      "implant positions. Click on the button<br /> <img "
      "src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" /><br /> to insert the desired Guide "
      "Number Cylinder");
}

/// The way to an implant at a site that the chart refuses, as under a sinus or between standing
/// teeth: the user places it by hand to judge it.
QString handPlacementHelp(const HelpSituation& s) {
  return tr(s,
            "Where the chart finds no site for an implant, move the crossing of the slices to the "
            "site in the slice views and click on<br /> <img "
            "src=\":/images/Toolbar-mitte/button-addimplants.svg\" /><br /> to place it there by "
            "hand",
            "Where the chart finds no site for a Guide Number Cylinder, move the crossing of the "
            "slices to the site in the slice views and click on<br /> <img "
            "src=\":/images/Toolbar-mitte/button-addimplants.svg\" /><br /> to place it there by "
            "hand");
}

/// The step's help, and below it the way to place an implant by hand.
QString withHandPlacement(const HelpSituation& s, const QString& help) {
  // Adds the second part even to an empty help. A caller that wants no text at all must return
  // before coming here, as implantsHelp() does while the chart is in use.
  return help + "<br /><br />" + handPlacementHelp(s);
}

// Goes from the narrowest state to the widest: a locked active implant, any active implant, the
// chart in use, and last the circles in the axial view.
QString implantsHelp(const HelpSituation& s) {
  // Must come before the next test, which also holds for a locked implant and would tell the user
  // that it can be modified.
  if (s.hasActiveImplant && s.active.positionLocked) {
    return tr(
        s, "The active implant is locked. If you want to modify it, please unlock.",
        "The active Guide Number Cylinder is locked. If you want to modify it, please unlock.");
  }
  if (s.hasActiveImplant) {
    return withHandPlacement(
        s, tr(s,
              "Implants can now be modified.<br />To insert new implants click on button<br /> "
              "<img src=\":/images/Toolbar-oben/Button_P5_1_off.png\" />",
              "Implants can now be modified.<br />To insert new Guide Number Cylinders click on "
              "button<br /> <img src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" />"));
  }
  // The chart is the guide: the axial view shows no magenta circles to click on.
  if (s.implantChartInUse) return {};
  // Reached with no active implant and no chart in use, so the circles are what the user can
  // click.
  return withHandPlacement(s, choosePositionsHelp(s));
}

// The text depends on three things in turn: the current step, whether an implant is active, and
// whether the dental notation is shown.
QString insertHelp(const HelpSituation& s) {
  // Looks at the step the window is in, not at the command whose help is asked for. That command
  // has its own entry in kComputedTexts and gives no text there.
  if (s.currentStepCommand == NerveDeletePoint) {
    if (!s.dentalNotationShown) return {};
    return tr(
        "Click on the magenta-colored circles<br /> <img "
        "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to insert prostetic "
        "teeth");
  }
  // An active implant leads to circles for a further implant if the notation is shown, otherwise
  // to selecting and positioning the implant. Neither text gets the hint on placing by hand.
  if (s.hasActiveImplant) {
    if (s.dentalNotationShown) {
      return tr(s,
                "Click on the magenta-colored circles<br /> <img "
                "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to insert a new "
                "implant",
                "Click on the magenta-colored circles<br /> <img "
                "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to insert a new "
                "Guide Number Cylinder");
    }
    return tr(s, "click on the implant to select and position it",
              "Click on the Guide Number Cylinder to select and position it");
  }
  // The entry has brought the chart: its rings are what to click now, not the entry again.
  if (s.dentalNotationShown) return withHandPlacement(s, choosePositionsHelp(s));
  // Neither an implant nor the chart is there yet, so the insert button is the first thing to
  // click.
  return withHandPlacement(
      s, tr(s,
            "Click on button <br /> <img src=\":/images/Toolbar-oben/Button_P5_1_off.png\" /><br "
            "/> to insert implants",
            "Click on button <br /> <img src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" "
            "/><br /> to insert Guide Number Cylinders"));
}

QString modifyHelp(const HelpSituation& s) {
  // An active implant never leads to the text on choosing one. Outside modification the help stays
  // empty, and positioningHelp() may give an empty text too, for example when the object belongs
  // to another step.
  if (s.hasActiveImplant) return s.implantModification ? positioningHelp(s) : QString();
  return tr(
      s,
      "Click on a magenta colored circle<br /> <img "
      "src=\":/images/Toolbar-oben/MagentaCircle.png\" "
      "width=28/><br />to select an implant. Click on button</br /> <img "
      "src=\":/images/Toolbar-oben/Button_P5_1_off.png\" /> <br />to insert the desired implant",
      "Click on a magenta colored circle<br /> <img "
      "src=\":/images/Toolbar-oben/MagentaCircle.png\" "
      "width=28/><br />to select an implant. Click on button</br /> <img "
      "src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" /> <br />to insert the desired Guide "
      "Number Cylinder");
}

// Lists the offered entries of step 6 in rising order, each with its button picture and
// description. With nothing offered, the heading stands alone.
QString exportHelp(const HelpSituation& s) {
  QString text = tr("Click on one of the export buttons:");
  // The situation is const, so the entries are looked up with find(), which adds nothing for a
  // step that is missing.
  const auto offered = s.offeredEntries.find(6);
  // The range bounds what can be listed: an entry above 9 would not appear even if it were
  // offered.
  for (int i = 1; i <= 9; ++i) {
    if (offered == s.offeredEntries.end() || !offered->second.contains(i)) continue;
    // The number picks both picture and description: entry 3 shows Button_P6_3_off.png and asks
    // for the description of {6, 3}.
    text += "<br />" +
            QString("<img src=\":/images/Toolbar-oben/Button_P6_%1_off.png\" /> ").arg(i) +
            "<br />" + getExportEntryDescription({6, i}, s.edition);
  }
  return text;
}

// False both for a step without any offered entries and for an entry missing from its step, so
// callers need no check of their own.
bool offers(const HelpSituation& s, int step, int entry) {
  const auto offered = s.offeredEntries.find(step);
  return offered != s.offeredEntries.end() && offered->second.contains(entry);
}

// Joins two independent parts, the import of a design and the designing itself. Either may be
// missing; with neither the text is empty.
QString templateHelp(const HelpSituation& s) {
  QString text;
  if (offers(s, 10, 1)) {
    text +=
        tr("To import external design data (STL) of a template please click on<br><img "
           "src=\":/images/Toolbar-oben/Button_P10_1_off.png\" />");
  }
  // The design part needs a model as well as the offered entry. Entry 2 stands for the whole group
  // of tools named below; the others are not tested one by one.
  if (s.hasModel && offers(s, 10, 2)) {
    // A locked version keeps its design: its tools are off, and the help tells the way out.
    if (s.versionLocked) {
      // Takes the sentence from the numbered helps, so the way to unlock a version is worded in
      // one place.
      const QString locked = getHelpText(kHelpVersionLocked, s);
      // The locked text has no leading breaks of its own, so they are added only when the import
      // text stands above it.
      return text.isEmpty() ? locked : text + "<br><br>" + locked;
    }
    QString design = tr(
        "<br><br>Start designing your own template<br>by clicking on<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_2_off.png\" /> to define the working "
        "direction,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_3_off.png\" /> to create clamps,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_4_off.png\" /> to place the oral wire,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_5_off.png\" /> to create the buccal wire,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_6_off.png\" /> to define arches,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_7_off.png\" /> to create mucosal supports,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_8_off.png\" /> to modify the sleeve "
        "support,<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_9_off.png\" /> to imprint the name<br>"
        "<img src=\":/images/Toolbar-oben/Button_P10_11_off.png\" /> and to calculate the "
        "finalized template");
    // The break parts it from the import's text; alone, the text starts at the window's top.
    if (text.isEmpty()) design.remove(QRegularExpression("^(<br>)+"));
    text += design;
  }
  return text;
}

// Tells what to do after locking, by the kind of the active object. The order is: no object,
// brick, safety pin, anything else.
QString lockReferenceHelp(const HelpSituation& s) {
  const auto& a = s.active;
  if (!a.exists) {
    // Without an active object the text says that the model holds neither brick nor pin; the other
    // texts below all need an active object.
    return tr(s, "This model does not contain a brick or a safety pin",
              "This model does not contain a pyramid or a safety pin");
  }
  if (a.brick) {
    return tr(
        "The brick is locked. If you now want to position any safety pin, please activate one "
        "by clicking in the 3D view");
  }
  if (a.safetyPin) {
    // With all pins locked the user is sent on to step 2. While one is unlocked, the text leaves
    // the choice between positioning it and going on.
    return s.allSafetyPinsLocked
               ? tr("All safety pins are locked now. Please go to the next process step:<br /> "
                    "<img "
                    "src=\":/images/Toolbar-oben/Button_P2_off.png\" />")
               : tr("Activate and position any unlocked safety pin or proceed to the next process "
                    "step:<br /> <img src=\":/images/Toolbar-oben/Button_P2_off.png\" />");
  }
  // Reached when something is active that is neither brick nor pin, so the text asks the user to
  // pick one of them.
  return tr(
      s,
      "Neither the brick nor one of the safety piins is active. Please click in the 3d view on "
      "the brick or any safety pin for activation",
      "Neither the pyramid nor one of the safety piins is active. Please click on the pyramid or "
      "any of the safety pins in the 3d view");
}

QString waxupHelp(const HelpSituation& s) {
  // Picks the picture of the step that follows the wax up. The edition is tested before the
  // process type, so a Faltrum case of type 0 shows the step 5 button, not the step 1 button.
  const char* line =
      s.edition.isFaltrumEdition()
          ? "<br /> <img src=\":/images/Toolbar-oben/Button_P5_FQ_off.png\" /><br /><br />"
      : s.processType == 0
          ? "<br /> <img src=\":/images/Toolbar-oben/Button_P1_off.png\" /><br /><br />"
      : s.processType == 1
          ? "<br /> <img "
            "src=\":/images/Toolbar-oben/Button_P5_off_small_for_help_window.png\" "
            "/><br /><br />"
          : "";
  // Both pictures are drawn 28 wide; only the file differs. The picture is part of the translated
  // text, so each variant needs its own translation.
  const QString import =
      smallPictures(s)
          ? tr("1. To import the scan data (STL) of a wax up please click on<br /><img "
               "src=\":/svg/tooth-symbol-whitegrey-plus-inactive-small-x1\" width='28' /><br />")
          : tr("1. To import the scan data (STL) of a wax up please click on<br /><img "
               "src=\":/svg/tooth-symbol-whitegrey-plus-inactive-small\" width='28' /><br />");
  // The parts appear in a fixed order: skipping the step, importing, aligning, and designing a
  // virtual wax up. The last is added only if entry 4 of the wax up step is offered.
  return tr("If you don't need the wax up, proceed to the next process step") +
         // Without a picture between them, the two sentences would run together.
         (*line ? QCoreApplication::translate("DO_NOT_TRANSLATE_Message", line)
                : QStringLiteral("<br /><br />")) +
         import +
         tr("Then click on<br /><img src=\":/images/Toolbar-oben/Button_P8_2_off.png\" /><br />to "
            "roughly align the wax up by defining corresponding point pairs<br />") +
         (offers(s, kWaxupStep, 4)
              ? tr("<br />2. Alternatvely, you can design a virtual wax up yourself<br /><img "
                   "src=\":/images/Toolbar-oben/Button_P8_4_off.png\" />")
              : QString());
}

// As in waxupHelp(), the picture size selects one of two whole sentences. The x1 file is shown at
// its own size, the x2 file at a width of 28.
QString modelHelp(const HelpSituation& s) {
  const QString import =
      smallPictures(s)
          ? tr("1. To import the scan data (STL) of the model please click on<br /><img "
               "src=\":/svg/modell-symbol-plus-inactive-jpg-x1\" /> <br />")
          : tr("1. To import the scan data (STL) of the model please click on<br /><img "
               "src=\":/svg/modell-symbol-plus-inactive-jpg-x2\" width='28' /> <br />");
  return import +
         tr("<br />2. Then click on the button<br /><img "
            "src=\":/images/Toolbar-oben/Button_P8_2_off.png\" /><br />to roughly align the "
            "model by defining corresponding point pairs<br />");
}

// Here only the tag depends on the picture size. It is put in at %1 after the translation, so one
// translated text serves both sizes.
QString plusHelp(const HelpSituation& s) {
  const QString import =
      smallPictures(s)
          ? "<img src=':/svg/tooth-model-symbol-whitegrey-plus-inactive-small-x1' />"
          : "<img src=':/svg/tooth-model-symbol-whitegrey-plus-inactive-small' width='28' />";
  return tr("If you don't need additional STL data, please proceed to the next process step <br "
            "/><br />1. To import additional scan data(STLs), please click on <br/>%1<br /><br "
            "/>2. "
            "Then click on the button <br/><img "
            "src=':/images/Toolbar-oben/Button_P9_2_off.png'/><br/> "
            "to roughly align the additional STL by defining corresponding point pairs")
      .arg(import);
}

// Gives a command a deliberate silence. Its entry in kComputedTexts ends the search in
// getStepHelpText() with an empty text; without the entry the search would go on to the tool texts
// and the final message.
QString noHelp(const HelpSituation&) { return {}; }

// Both texts end in the same call to save, and the picture of the button replaces their %1 after
// the translation.
QString createCaseHelp(const HelpSituation& s) {
  const QString save = "<br><img src=\":/images/Toolbar-oben/Button_Save_HelpWindow.png\">";
  // A picture has no slices to browse; the 3-D view shows it whole.
  if (s.pictureCase) {
    return tr("Please check in the 3-D view that the picture is the one of this patient and that "
              "its quality is sufficient for your specific diagnostic and planning purposes. "
              "Press the save button %1to begin planning")
        .arg(save);
  }
  return tr("Please browse through the slices to validate that the quality of the scan is "
            "sufficient for your specific diagnostic and planning purposes. To do so, move the "
            "green, blue and red lines. Press the save button %1to begin planning")
      .arg(save);
}

QString occlusionHelp(const HelpSituation& s) {
  // The plus signs bind tighter than the question mark, so the break and the sentence on the
  // panorama button belong to the second branch only. Type 5 gets its single sentence.
  return s.processType == 5 ? tr("Define the lower boundary for the surface.")
                            : tr("Position the reference plane and the approximate positions of "
                                 "the teeth. Move the spline in the slices and adapt its size") +
                                  "<br />" +
                                  tr("The panorama button comes into the coronal view once this "
                                     "step is closed: click its step button again or go on to the "
                                     "next step.");
}

QString nerveSideHelp(const HelpSituation& s) {
  return s.leftNervePoints > 0
             ? tr("Select the side of the nerve by clicking on<br /> <img "
                  "src=\":/images/Toolbar-oben/Button_P4_1_off.png\" /> or<img "
                  "src=\":/images/Toolbar-oben/Button_P4_3_off.png\" />.<br /> Or go to the "
                  "next "
                  "process step <br /> <img src=\":/images/Toolbar-oben/Button_P5_off.png\" />")
             : tr("Select the side of the nerve by clicking on <br /> <img "
                  "src=\":/images/Toolbar-oben/Button_P4_1_off.png\" /> or <img "
                  "src=\":/images/Toolbar-oben/Button_P4_3_off.png\" />");
}

// The table holds plain function pointers, which cannot carry a side along. Each side therefore
// has its own small function that hands its words and its point count to nerveHelp().
QString leftNerveHelp(const HelpSituation& s) {
  return nerveHelp(
      "Mark left Nerve: ",
      "Locate the left nerve exit point and click on it to define the first marker point",
      s.leftNervePoints);
}

QString rightNerveHelp(const HelpSituation& s) {
  return nerveHelp(
      "Mark right Nerve: ",
      "Locate the right nerve exit point and click on it to define the first marker point",
      s.rightNervePoints);
}

QString safetyPinInsertHelp(const HelpSituation& s) {
  if (s.safetyPins != s.maxSafetyPins) {
    return tr("An additional safety pin has been added and can be positioned now");
  }
  // The number stands between two texts that are translated separately, so the translations hold
  // no marker for it. With a maximum of 4 the middle reads "(4).".
  return tr("The maximum number of safety pins was reached ") + " (" +
         QString::number(s.maxSafetyPins) + ")." +
         tr(" Please increase the maximum number of safety pins in the menu function 'Case "
            "settings' and click this function again.");
}

QString safetyPinDeleteHelp(const HelpSituation& s) {
  // As long as reference objects remain, the text speaks of the previous pin. Otherwise a brick in
  // any lock state gets the sentence on the focus, and a case without a brick gets no text.
  if (s.hasReferenceObjects) {
    return tr(
        "The active safety pin was deleted, the views will be foccused on the previous "
        "safety pin");
  }
  return s.jawBrick != Brick::kNone
             ? tr("All safety pins have been deleted. All views focus on the brick now")
             : QString();
}

QString surfAlongImplantHelp(const HelpSituation& s) {
  // Only state 2 has something to say. The other states give an empty text, which is still the
  // final answer for this command.
  return s.surfAlongImplantState == 2
             ? tr("The red slice is now moved along the main axis of the active object")
             : QString();
}

QString unlockReferenceHelp(const HelpSituation& s) {
  // The pin is asked before the brick. If neither is active, the text stays empty, unlike
  // lockReferenceHelp(), which then explains what to click.
  if (s.active.safetyPin) return tr("The active safety pin is unlocked and can be moved again");
  if (s.active.brick) {
    return tr(s, "The brick is unlocked and can be moved again",
              "The pyramid is unlocked and can be moved again");
  }
  return {};
}

// Hands on the text that the situation already carries; nothing is worded or translated here.
QString caseStatusHelp(const HelpSituation& s) { return s.caseStatusToolTip; }

// Ties a command to the function that words its help. Each function must take the situation alone
// and read what it needs from it, as the pointer can hold no further data.
struct ComputedText {
  oxaGuiCommand command;
  QString (*text)(const HelpSituation&);
};

// The texts that depend on the case.
const ComputedText kComputedTexts[] = {
    {CreateCase, createCaseHelp},
    {Occlusion, occlusionHelp},
    {NerveDetection, nerveSideHelp},
    {NerveLeftDetection, leftNerveHelp},
    {NerveRightDetection, rightNerveHelp},
    {NerveDeletePoint, noHelp},
    {ImplantDelete, noHelp},
    {Implants, implantsHelp},
    {ImplantInsert, insertHelp},
    {ImplantModify, modifyHelp},
    {Reference, referenceHelp},
    {SafetyPinInsert, safetyPinInsertHelp},
    {SafetyPinDelete, safetyPinDeleteHelp},
    {Export, exportHelp},
    {StentDesign, templateHelp},
    {SurfAlongImplant, surfAlongImplantHelp},
    {eLockReference, lockReferenceHelp},
    {eUnLockReference, unlockReferenceHelp},
    {PRWaxup, waxupHelp},
    {PRCommon, modelHelp},
    {CaseStatus, caseStatusHelp},
    {PlusButton, plusHelp},
};

// Ties a command to a flag of the situation and to one text for each value of the flag.
struct SwitchText {
  oxaGuiCommand command;
  // Points to a member, not to a value, so the constant table can name the flag while its state is
  // read from the situation given at each call.
  bool HelpSituation::*on;
  // Both texts are stored in the source language. QT_TRANSLATE_NOOP only marks them for
  // extraction, and tr() translates them when they are asked for; translated in the table, they
  // would keep the language of its construction.
  const char* onText;
  const char* offText;
};

// The switches, said as they are now.
const SwitchText kSwitchTexts[] = {
    {MoveAlongMainAxis, &HelpSituation::moveAlongMainAxis,
     QT_TRANSLATE_NOOP("HelpWindow", "The objects can now only be moved along their main axis"),
     QT_TRANSLATE_NOOP("HelpWindow", "The objects can now be moved without axis limitations")},
    {RotateAroundAbuAxis, &HelpSituation::rotateAroundAbuAxis,
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Using the yellow circle in the green slice: The implants now can be "
                       "rotated around the abutment axis"),
     QT_TRANSLATE_NOOP("HelpWindow",
                       "Using the yellow circle in the green slice: The implants now can be "
                       "rotated around their length axis")},
    {MeasureLineEnable, &HelpSituation::measureLineOn,
     QT_TRANSLATE_NOOP("HelpWindow", "Click at the two positions you want to measure in between"),
     QT_TRANSLATE_NOOP("HelpWindow", "The measure line was removed from the slice view")},
};

}  // namespace

// Asks the sources in a fixed order: the computed texts, the switches, the tool texts, and last a
// general message. The first one that knows the command decides.
QString getStepHelpText(oxaGuiCommand command, const HelpSituation& s) {
  for (const ComputedText& computed : kComputedTexts) {
    // An empty text is an answer too and ends the search. If it were passed over, a command that
    // is meant to stay silent would end in the message at the bottom.
    if (computed.command == command) return computed.text(s);
  }
  for (const SwitchText& toggle : kSwitchTexts) {
    // The member pointer is applied to the situation before the choice is made. For
    // MeasureLineEnable it reads measureLineOn: true gives the hint to click two positions, false
    // the note that the line was removed.
    if (toggle.command == command) return tr(s.*toggle.on ? toggle.onText : toggle.offText);
  }
  // The test asks whether there is a value, not whether the text has content, so a tool may answer
  // with an empty text. Only a missing value leads on to the message.
  if (std::optional<QString> text = toolHelp(command, s)) return *text;
  // Users see this message, so a new command needs an entry in one of the tables or a text from
  // toolHelp(). One that should stay silent can be given noHelp.
  return tr("No text available for this command!");
}
