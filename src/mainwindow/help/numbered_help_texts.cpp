// The numbered helps: what the help window says of the case as it stands, the progress through
// the steps above all.

#include <QString>
#include <vector>

#include "mainwindow/help/help_text_parts.h"
#include "mainwindow/help/help_texts.h"

namespace {

using enum oxaGuiCommand;
using namespace help_text;

// Both overloads put the path into the tag as it is, without escaping. The one with a width fills
// its markers through arg(), so a path must hold no marker such as %1, or the width would land
// inside the path.
QString picture(const QString& path) { return "<img src=\"" + path + "\" />"; }
QString picture(const QString& path, int width) {
  return QString("<img src=\"%1\" width=\"%2\" />").arg(path).arg(width);
}
// Takes the bare file name of a toolbar picture and gives the tag at the picture's own size.
QString button(const char* name) { return picture(QString(":/images/Toolbar-oben/") + name); }

// The picture of a step button as the progress help shows it.
QString stepPicture(int step, const HelpSituation& s) {
  // Only steps 1 and 5 have a picture of their own for this edition; the other steps look the same
  // either way.
  const bool faltrum = s.edition.isFaltrumEdition();
  switch (step) {
    case 1:
      return faltrum ? ":/images/Toolbar-oben/Button_P1_FQ_off.png"
                     : ":/images/Toolbar-oben/Button_P1_off.png";
    case 5:
      return faltrum ? ":/images/Toolbar-oben/Button_P5_FQ_off.png"
                     : ":/images/Toolbar-oben/Button_P5_off.png";
    case 8:
      return ":/svg/tooth-symbol-whitegrey-inactive-jpg-x1";
    case 9:
      return ":/images/Toolbar-oben/Button_Model_off.png";
    case 10:
      return ":/images/Toolbar-oben/Button_Stent_off.png";
    case 12:
      return ":/images/plusbutton/seperat-svg/cropped/tooth-model-symbol-inactive@x1.png";
    default:
      // Steps without a case follow the naming pattern, so step 4 gives Button_P4_off.png. A step
      // whose picture is named otherwise needs its own case above.
      return QString(":/images/Toolbar-oben/Button_P%1_off.png").arg(step);
  }
}

// The two sets have different keys: visibleSteps is asked by plain step number, doneSteps by
// command. stepDone() leads from the one to the other.
bool visible(const HelpSituation& s, int step) { return s.visibleSteps.contains(step); }
bool done(const HelpSituation& s, oxaGuiCommand step) { return s.doneSteps.contains(step); }

// Whether a counted step is done; the nerves count as done as soon as one of them is.
bool stepDone(const HelpSituation& s, int step, bool bothNerves) {
  switch (step) {
    case 1:
      return done(s, Reference);
    case 2:
      return done(s, Occlusion);
    case 4:
      // With only the left nerve marked as done, this gives true for bothNerves = false and false
      // for bothNerves = true. The caller thus chooses between "begun" and "finished".
      return bothNerves ? done(s, NerveLeftDetection) && done(s, NerveRightDetection)
                        : done(s, NerveLeftDetection) || done(s, NerveRightDetection);
    case 5:
      return done(s, Implants);
    case 7:
      return done(s, Check);
    case 8:
      return done(s, PRWaxup);
    case 9:
      return done(s, PRCommon);
    case 10:
      return done(s, StentDesign);
    // Steps such as 3, 6 and 12 have no done state here. They can be shown as pictures but must
    // stay out of the sums in progressHelp(), where a visible one would keep allDone false for
    // good.
    default:
      return false;
  }
}

// Gives one of three results: nothing, the invitation to start with a picture of each listed step
// that is visible, or a status sentence followed by the steps still open.
QString progressHelp(const HelpSituation& s) {
  const int type = s.processType;
  if (type == 2) return {};
  const bool faltrum = s.edition.isFaltrumEdition();
  // A hidden step never counts as done, even if its command is still among the done ones.
  const auto counted = [&](int step, bool both) {
    return visible(s, step) && stepDone(s, step, both);
  };

  // One finished nerve is enough to leave the starting text, hence false for bothNerves.
  bool nothingDone = true;
  for (int step : {2, 8, 9, 1, 4, 5, 7, 10}) nothingDone = nothingDone && !counted(step, false);
  // Here a hidden step is no obstacle and the nerves need both sides. With steps 2 and 4 visible,
  // occlusion and the left nerve done, nothingDone and allDone are both false, so the text asks to
  // continue. Steps 7 and 10 are left to templateDone.
  bool allDone = true;
  for (int step : {2, 8, 9, 1, 4, 5})
    allDone = allDone && (!visible(s, step) || counted(step, true));

  const QString exportLine =
      type == 6   ? tr("Please validate your surface data and continue by clicking on the process "
                         "step Export")
      : type == 5 ? tr("Please validate your volume data and continue by clicking on the process "
                       "step Export")
                  : tr("If the planning has been done, export your data by clicking on");
  const QString validationLine = tr("Then validate the manufactured template");
  const QString designLine =
      type == 6 ? tr("Then validate the resulting design") : tr("Then design the template");

  QString text;
  if (nothingDone) {
    QString steps;
    // Sets the order of the pictures as well as the choice: the Faltrum list has no nerve step and
    // puts step 1 before the scans. Steps 3 and 12 appear here although they are never counted.
    const std::vector<int> order =
        faltrum ? std::vector{2, 1, 9, 8, 12, 3, 5} : std::vector{2, 9, 8, 12, 1, 3, 4, 5};
    for (int step : order) {
      if (visible(s, step)) steps += picture(stepPicture(step, s));
    }
    // Steps 6, 7 and 10 each come with a sentence of their own, so they stand apart from the row
    // of pictures above.
    if (visible(s, 6)) steps += "<br />" + exportLine + "<br />" + picture(stepPicture(6, s));
    if (visible(s, 7)) steps += "<br />" + validationLine + "<br />" + picture(stepPicture(7, s));
    if (visible(s, 10)) steps += "<br />" + designLine + "<br />" + picture(stepPicture(10, s));
    // While no step can be clicked (no case yet, or only its volume), there is nothing to point at.
    if (steps.isEmpty()) return {};
    // The introduction is added only after the test for empty steps; added earlier, it would stand
    // alone without a button to click. Type 6 goes without it and starts with the pictures.
    if (type != 6)
      text += tr("Start your diagnosis and planning now by clicking on one of the process steps:");
    if (type == 0 || type == 1) text += "<br />";
    return text + steps;
  }

  // A hidden step 7 or 10 does not hold this back; a visible one must be done.
  const bool templateDone =
      (!visible(s, 7) || counted(7, false)) && (!visible(s, 10) || counted(10, false));
  // Open planning steps come first: even with a finished template the text asks to continue as
  // long as one of them is not done.
  if (!allDone) {
    text += tr("Please continue by clicking on one of the not approved process steps:") + "<br>";
  } else if (templateDone) {
    text += tr("Your case and also the template are fully approved");
  } else {
    text += tr("All planning steps have been approved. You can go to the process step Export");
  }
  // Uses the strict nerve rule, as allDone does, so step 4 stays listed until both sides are done.
  const auto open = [&](int step) { return visible(s, step) && !stepDone(s, step, true); };
  // Steps 4 and 5 are missing from these lists because they follow below, step 4 with its side
  // buttons on a line of its own. The width of 33 keeps the row small.
  for (int step : faltrum ? std::vector{2, 1, 9, 8} : std::vector{2, 9, 8, 1}) {
    if (open(step)) text += picture(stepPicture(step, s), 33);
  }
  if (!faltrum && open(4)) {
    const QString right = picture(":/images/Toolbar-oben/Button_P4_1_off.png", 25);
    const QString left = picture(":/images/Toolbar-oben/Button_P4_3_off.png", 25);
    text += "<br>" + picture(stepPicture(4, s), 33) + tr("with");
    // open(4) has already shown that at least one side is missing, so one of the branches below is
    // taken. Both missing gives right/left, only the right gives its picture alone, only the left
    // gives a slash and its picture.
    const bool rightOpen = !done(s, NerveRightDetection);
    const bool leftOpen = !done(s, NerveLeftDetection);
    if (rightOpen) {
      text += right + (leftOpen ? "/" + left : QString()) + "<br>";
    } else if (leftOpen) {
      text += "/" + left + "<br>";
    }
  }
  if (open(5)) text += picture(stepPicture(5, s), 33);
  // Export is offered until step 7 or 10 is done. Its sentence is left out when allDone holds,
  // since the status sentence above already names the step Export.
  if (visible(s, 6) && !counted(7, false) && !counted(10, false)) {
    if (!allDone) text += "<br>" + exportLine;
    text += "<br>" + picture(stepPicture(6, s));
  }
  if (open(7)) text += "<br>" + validationLine + "<br>" + picture(stepPicture(7, s));
  if (open(10)) text += "<br>" + designLine + "<br>" + picture(stepPicture(10, s));
  return text;
}

}  // namespace

// Serves help number 7 and also modifyHelp() in the step helps, which is why it stands outside the
// unnamed namespace.
QString help_text::positioningHelp(const HelpSituation& s) {
  const auto& a = s.active;
  // An object that belongs to another step gets no text, and neither does any object during
  // Export.
  if (!a.exists || !a.ofCurrentStep || s.currentStepCommand == Export) return {};
  if (!a.positionLocked) {
    if (a.safetyPin) {
      return tr(
          "If you want to position the safety pin:<br /> Surf through the slices to the "
          "appropriate position, then press the shift key and at the same time click on the "
          "position.<br /> Or click and hold to select and position the safety pin");
    }
    // A scan is aligned first, so the advice on confirming the position below is not reached for
    // it.
    if (a.scan) {
      return tr("Please now roughly align the ") + a.kindName + tr(" by clicking on<br />") +
             button("Button_P8_2_off.png");
    }
    // The sentence is joined from parts, so their blanks and commas matter. For a brick it runs
    // "When you have positioned the ..., we recommend to click on ... Or you can click on ...";
    // other objects skip the middle part.
    QString text = tr("When you have positioned the ") + a.kindName + ", ";
    if (a.brick) {
      text +=
          tr("we recommend to click on<br /><img src=\":/images/Toolbar-oben/Button_P1_1_off.png\" "
             "/><br />to optimize the position. Or ");
    }
    return text +
           tr("you can click on<br /><img src=\":/images/Toolbar-mitte/Button_Lock_off.png\" "
              "/><br />to confirm its position");
  }
  // From here on the position is locked. The pin has its own unlock button, while the other
  // objects share the general lock button below.
  if (a.safetyPin) {
    return tr(
        "If you want to position the safety pin:<br /> Unlock it by clicking on:<br /> <img "
        "src=\":/images/Toolbar-oben/Button_P1_2_on.png\" /><br /> Surf through the slices to "
        "the appropriate position, keep the shift key pressed and click on the position.<br /> "
        "Or click and hold to select and position the safety pin");
  }
  return tr("If you want to position the ") + a.kindName +
         tr(", unlock it by clicking on:<br /> <img "
            "src=\":/images/Toolbar-mitte/Button_Lock_on.png\" "
            "/>");
}

// An id without a case, such as 6, gives an empty text rather than a message.
QString getHelpText(int helpId, const HelpSituation& s) {
  switch (helpId) {
    case 1:
      if (s.currentStepCommand == PRWaxup)
        return tr("Click the prosthetic tooth to select and position it");
      return tr(
          s,
          "To insert the marked implants, press 'Enter' or click on <br /> <img "
          "src=\":/images/Toolbar-oben/Button_P5_1_off.png\" /> ",
          "To insert the marked Guide Number Cylinders, press 'Enter' or click on <br /> <img "
          "src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" /> ");
    case 2:
      return s.edition.isFaltrumEdition()
                 ? "If you want to place an implant, click on the magenta-colored circles<br /> "
                   "<img "
                   "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to select the "
                   "relevant implants to be planned. Click on the button <br /> <img "
                   "src=\":/images/Toolbar-oben/Button_P5_1_FQ_off.png\" /> <br />to insert the "
                   "desired Guide Number Cylinder"
                 : "If you want to place an implant, click on the magenta-colored circles<br /> "
                   "<img "
                   "src=\":/images/Toolbar-oben/MagentaCircle.png\" width=28/><br /> to select the "
                   "relevant implants to be planned. Click on the button <br /> <img "
                   "src=\":/images/Toolbar-oben/Button_P5_1_off.png\" /> <br />to insert the "
                   "desired "
                   "implants";
    case 3:
      return tr("There are no implants defined. Please first insert implants");
    case 4:
      return tr(
          "There is only one implant. You need in minimum two implants to set their "
          "prosthetical axis parallel.");
    case 5:
      return tr(
          "The prosthetical axis of this implant can not be set parallel. The implant is "
          "locked. Please unlock and click again.");
    case 7:
      return positioningHelp(s);
    case 8:
      return progressHelp(s);
    case 9:
      return tr(
          "The object is locked. Please click on button<br /> <img "
          "src=\":/images/Toolbar-mitte/Button_Lock_on.png\" /><br />to unlock");
    case 10:
    // Both ids share one sentence and differ in the icon. The braces are needed because later case
    // labels may not jump over the initialised locals.
    case 15: {
      const QString stem = helpId == 10 ? "modell-symbol-plus-inactive-jpg"
                                        : "tooth-symbol-whitegrey-plus-inactive-jpg";
      // This local hides the function button() within the block. Small pictures use the x1 file at
      // its own size, others the x2 file drawn 28 wide; id 15 without small pictures thus gets the
      // tooth symbol ending in -x2.
      const QString button =
          helpId == 10 && smallPictures(s) ? "<br /><img src=\":/svg/" + stem + "-x1\"><br>"
          : smallPictures(s)               ? "<br /><img src=\":/svg/" + stem + "-x1\" /><br />"
                             : "<br /><img src=\":/svg/" + stem + "-x2\" width='28' /><br />";
      // The picture is filled in after the translation, so a translated sentence must keep its %1.
      return tr("The object has been deleted. Please click on button%1to import another one")
          .arg(button);
    }
    case 11:
      return tr(
          "There is no template scan to be fit.<br />Please click on button<br> <img "
          "src=\":/images/Toolbar-oben/Button_P7_1_off.png\" /><br /> to import the scan data "
          "of the manufactured template");
    case 12:
      return tr(
          "The version is locked. Please click on button<br /> <img "
          "src=\":/images/Toolbar-oben/Button_locked_off.png\" /><br />to unlock");
    case 13:
      return tr("The prosthetical axis of this implant can not be set parallel.");
    case 14:
      return tr(
          "The template design is locked. Please click on the button<br /> <img "
          "src=\":/images/Toolbar-mitte/Button_Lock_on.png\" /><br />to unlock it.");
    default:
      return {};
  }
}
