/*
 * Maps a label, a step direction and a snapshot of the case to one GUI command, without side
 * effects. Labels whose command depends on the direction alone are looked up in two tables; the
 * rest go through a switch to helpers that weigh the active object, the active command and the
 * design element. The tables are searched first, so a label entered there never reaches the
 * switch. `NoGuiCommand` stands for no effect throughout.
 */
#include "mainwindow/panel/label_commands.h"

#include <array>
#include <utility>

namespace {

using enum oxaGuiCommand;
using enum PanelObject;

// One row of the lookup tables. A label without a direction names the same command twice, so that
// a minus step runs it too.
struct StepPair {
  int label;
  oxaGuiCommand up;  // a click or a plus step
  oxaGuiCommand down;
};

// Labels whose command depends on nothing but the direction.
constexpr std::array kFixed{
    StepPair{4, ImplNextDiameter, ImplPrevDiameter},
    StepPair{5, ImplNextLength, ImplPrevLength},
    StepPair{7, ChangeSurgicalKit, ChangeSurgicalKit},
    StepPair{8, ChangeSleeveType_UNUSED, ChangeSleeveType_UNUSED},
    StepPair{9, SleeveNextRadius, SleevePrevRadius},
    StepPair{10, SleeveNextRadiusOuter, SleevePrevRadiusOuter},
    StepPair{11, SleeveNextLength, SleevePrevLength},
    StepPair{12, SleeveNextDist, SleevePrevDist},
    StepPair{13, ChangeAbutmentType, ChangeAbutmentType},
    StepPair{14, ChangeAbutmentType, ChangeAbutmentType},
    StepPair{15, AbutmentNextAngle, AbutmentPrevAngle},
    StepPair{16, AbutmentNextAngle2, AbutmentPrevAngle2},
    StepPair{17, AbutmentNextLength1, AbutmentPrevLength1},
    StepPair{18, AbutmentNextLength2, AbutmentPrevLength2},
    StepPair{19, ImplantSetParallel, ImplantSetParallel},
    StepPair{20, ShowVCSurfaceActive, ShowVCSurfaceActive},
    StepPair{22, eSetObjectColor, eSetObjectColor},
    StepPair{23, Notes, Notes},
    StepPair{24, Notes, Notes},
    StepPair{25, Notes, Notes},
    StepPair{26, Notes, Notes},
    StepPair{27, Notes, Notes},
    StepPair{29, ToolbarMGoToImplant, ToolbarMGoToImplant},
    StepPair{30, StentClampFootDiamNext, StentClampFootDiamPrev},
    StepPair{31, StentClampTubeDiamNext, StentClampTubeDiamPrev},
    StepPair{32, StentMucosaSupportThicknessNext, StentMucosaSupportThicknessPrev},
    StepPair{33, StentBuccalWireFootDiamNext, StentBuccalWireFootDiamPrev},
    StepPair{34, StentBuccalWireTubeDiamNext, StentBuccalWireTubeDiamPrev},
    StepPair{35, StentLingualWireFootDiamNext, StentLingualWireFootDiamPrev},
    StepPair{36, StentLingualWireTubeDiamNext, StentLingualWireTubeDiamPrev},
    StepPair{37, StentArcDiamNext, StentArcDiamPrev},
    StepPair{40, StentNameDepthNext, StentNameDepthPrev},
    StepPair{43, StentSleeveSupportTrimFlag, StentSleeveSupportTrimFlag},
    StepPair{46, StentSleeveSupportTrimMesial, StentSleeveSupportTrimMesial},
    StepPair{47, StentSleeveSupportTrimDistal, StentSleeveSupportTrimDistal},
    StepPair{48, StentFootDistanceNext, StentFootDistancePrev},
    StepPair{49, VolumeEditNewVolume, VolumeEditNewVolume},
    StepPair{50, VolumeEditNextVolume, VolumeEditNextVolume},
    StepPair{51, VolumeEditNextLineInVolume, VolumeEditNextLineInVolume},
    StepPair{52, VolumeEditHideShow, VolumeEditHideShow},
    StepPair{53, ChangeAbutmentAddOn, ChangeAbutmentAddOn},
    StepPair{55, VolumeEditHideShowCurve, VolumeEditHideShowCurve},
    StepPair{57, StentSleeveSupportLingualCutOut, StentSleeveSupportLingualCutOut},
    StepPair{58, StentSleeveSupportBuccalCutOut, StentSleeveSupportBuccalCutOut},
};

// The thickness labels step only through the plus-minus box: a click runs nothing.
constexpr std::array kStepOnly{
    StepPair{38, StentSleeveSupportTopThicknessNext, StentSleeveSupportTopThicknessPrev},
    StepPair{39, StentSleeveSupportBottomThicknessNext, StentSleeveSupportBottomThicknessPrev},
};

// Looks at the active command, not at the last step that the click planning uses; the two are
// separate fields and need not agree.
bool isTemplateDesignStep(const LabelCommandContext& c) { return c.activeCommand == StentDesign; }

// The objects that share the general lock and delete commands. Implants, bricks, references and
// note markers are left out because the helpers below treat them separately.
bool isSurfaceLike(PanelObject o) {
  switch (o) {
    case kDigitalWaxupTooth:
    case kWaxup:
    case kTemplate:
    case kModel:
    case kComparisonSurface:
    case kAnalysisSurface:
    case kCheckSurface:
    case kStentObject:
    case kUserStl:
      return true;
    default:
      return false;
  }
}

// A plain click counts as forward: step 0 and +1 both activate the next object, -1 the previous
// one.
oxaGuiCommand activateOther(int step, const LabelCommandContext& c) {
  const bool next = step >= 0;
  const int element = c.elementType;
  // Only these element types step through the design's elements, and they win over whatever object
  // is active. The other types go on to the checks below.
  if (element == 1 || element == 4 || element == 5 || element == 6)
    return next ? StentDesignActivateNext : StentDesignActivatePrev;
  // Stands before the check for the design step, so that a digital wax-up tooth can be stepped
  // forward there as well.
  if (c.active == kDigitalWaxupTooth)
    return next ? ActivateNextDigitalWaxup : ActivatePrevDigitalWaxup;
  if (next && isTemplateDesignStep(c)) return NoGuiCommand;
  switch (c.active) {
    case kNoteMarker:
      return next ? NoteActivateNext : NoteActivatePrev;
    case kAnalysisSurface:
      return next ? VCSurfaceAnalyseActivateNext : VCSurfaceAnalyseActivatePrev;
    case kComparisonSurface:
      return next ? VCSurfaceActivateNext : VCSurfaceActivatePrev;
    case kReference:
    case kBrick:
      return next ? RefMarkerActivateNext : RefMarkerActivatePrev;
    default:
      break;
  }
  // Reached only when the active object's kind has no stepping of its own.
  if (c.activeIsActiveImplant) return next ? ImplActivateNext : ImplActivatePrev;
  return NoGuiCommand;
}

// The design's lock comes first, even when a surface or an implant is active. Only references and
// bricks have separate commands for locking and unlocking, so only they read `locked`.
oxaGuiCommand lockCommand(const LabelCommandContext& c) {
  if (isDesignMode(c)) return StentLock;
  if (isSurfaceLike(c.active)) return ObjectLock;
  if (c.active == kReference || c.active == kBrick)
    return c.locked ? eUnLockReference : eLockReference;
  if (c.activeIsActiveImplant) return ImplantLock;
  return NoGuiCommand;
}

// The order of the checks decides what is lost: the volume editor and nerve detection come before
// the active object, so that a click there removes part of that work and not the object.
oxaGuiCommand deleteCommand(const LabelCommandContext& c) {
  if (c.activeCommand == VolumeEdit) return VolumeEditDelete;
  const bool design = isDesignMode(c);
  // While a nerve is being detected, a current design element still draws the deletion to its own
  // last point.
  if (c.activeCommand == NerveLeftDetection || c.activeCommand == NerveRightDetection)
    return design ? StentDeleteLastPoint : NerveDeletePoint;
  if (!design && (isSurfaceLike(c.active) || c.active == kNoteMarker)) return DeleteObject_GUI;
  // In the design step with no current element there is no point to take back, so the object goes.
  // With element type 3, say, the next line removes the last point instead.
  if (isTemplateDesignStep(c) && c.elementType == 0) return DeleteObject_GUI;
  if (design) return StentDeleteLastPoint;
  if (c.activeIsActiveImplant) return ImplantDelete;
  // A brick is not covered here, although it shares the lock and stepping commands with the
  // reference.
  if (c.active == kReference) return SafetyPinDelete;
  return NoGuiCommand;
}

// A click changes the ovality only with Alt; the half of the label that was hit replaces the
// direction that a click lacks.
oxaGuiCommand ovalityClick(const LabelCommandContext& c) {
  if (!c.altRecorded) return NoGuiCommand;
  return c.clickInLeftHalf ? StentSleeveSupportOvalityPrev : StentSleeveSupportOvalityNext;
}

}  // namespace

bool isDesignMode(const LabelCommandContext& context) {
  // Either condition is enough: element type 4 means design mode during another command, and the
  // design step means it with element type 0.
  return (context.elementType >= 1 && context.elementType <= 9) || isTemplateDesignStep(context);
}

// Negative steps go down. What step 0 does depends on the table: for label 4 it gives
// ImplNextDiameter, as +1 does, but for label 38 nothing.
oxaGuiCommand labelCommand(int labelId, int step, const LabelCommandContext& context) {
  for (const auto& pair : kFixed)
    if (pair.label == labelId) return step >= 0 ? pair.up : pair.down;
  for (const auto& pair : kStepOnly)
    if (pair.label == labelId) return step > 0 ? pair.up : step < 0 ? pair.down : NoGuiCommand;
  switch (labelId) {
    case 1:
      return context.active == kNoteMarker ? Notes : NoGuiCommand;
    case 2:
      return activateOther(step, context);
    case 3:
      // In design mode label 3 must not exchange the implant, even if one is active.
      return context.activeIsActiveImplant && !isDesignMode(context) ? ChangeImplant : NoGuiCommand;
    case 21:
      return lockCommand(context);
    case 28:
      return deleteCommand(context);
    case 44:
      // Plus and minus work without Alt; only a click asks for it.
      return step > 0   ? StentSleeveSupportOvalityNext
             : step < 0 ? StentSleeveSupportOvalityPrev
                        : ovalityClick(context);
    // Labels such as 54, 56, 59 and 60 end here; `planLabelClick` handles them as edits before it
    // asks for a command.
    default:
      return NoGuiCommand;
  }
}
