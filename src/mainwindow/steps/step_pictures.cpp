/*
 * Turns a button of the step row, or an entry of a sub-menu, into the two resource paths of its
 * looks. The paths are put together as text and not looked up here, so a wrong name shows only
 * when the picture is loaded.
 */
#include "mainwindow/steps/step_pictures.h"

#include "planning/workflow/process_steps.h"

namespace {

ButtonPictures symbol(const QString& name) {
  return {":/svg/" + name + "-active-jpg", ":/svg/" + name + "-inactive-jpg"};
}

QString suffixOf(int processType) {
  return processType == kVolumeCompare ? "_VC" : processType == kProsthodontics ? "_PR" : "";
}

}  // namespace

ButtonPictures getToolbarPictures(const QString& name) {
  const QString stem = ":/images/Toolbar-oben/Button_" + name;
  return {stem + "_on.png", stem + "_off.png"};
}

// Volume comparison and prosthodontics put their own steps on the first buttons, so they are
// handled before the switch: step 2 gives "P2_VC" in volume comparison, but "P2" in implant
// planning.
ButtonPictures getStepPictures(int step, int processType, Edition edition) {
  const QString name = QString("P%1").arg(step);
  if ((processType == kVolumeCompare && step <= 2) ||
      (processType == kProsthodontics && step <= 3)) {
    return getToolbarPictures(name + suffixOf(processType));
  }
  switch (step) {
    case kReferenceStep:
    case kImplantsStep:
      return getToolbarPictures(edition.isFaltrumEdition() ? name + "_FQ" : name);
    case kWaxupStep:
      return symbol("tooth-symbol-whitegrey");
    case kModelStep:
      return symbol("modell-symbol");
    case kTemplateStep:
      return getToolbarPictures("Stent");
    case kVolumeEditStep:
      return getToolbarPictures("VolumeEdit");
    case kPlusStep:
      return symbol("tooth-modell-symbol-whitegrey");
    default:
      return getToolbarPictures(name);
  }
}

// The exceptions come first. Entry 2 of the Plus step borrows the picture of the Model step's
// entry 2; the general rule would ask for "P12_2".
ButtonPictures getEntryPictures(StepPosition at, int processType) {
  if (at == StepPosition{kWaxupStep, 1}) return symbol("tooth-symbol-whitegrey-plus");
  if (at == StepPosition{kModelStep, 1}) return symbol("modell-symbol-plus");
  if (at == StepPosition{kPlusStep, 1}) return symbol("tooth-modell-symbol-whitegrey-plus");
  if (at == StepPosition{kPlusStep, 2}) return getToolbarPictures("P9_2");
  return getToolbarPictures(QString("P%1_%2").arg(at.step).arg(at.entry) + suffixOf(processType));
}
