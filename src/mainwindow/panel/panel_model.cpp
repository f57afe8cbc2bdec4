/*
 * Works out which labels and buttons of a toolbar panel are shown and enabled, and writes the
 * result into two maps keyed by id. `updateInfoPanel` first narrows the snapshot to `Terms`, then
 * either returns early for a situation that decides the whole panel, such as an emptied one or a
 * note, or runs the helpers one after another. The helpers write to the same maps, so the last
 * write to an id wins and the order of the calls is part of the logic. An id that no helper writes
 * keeps its value from the refresh before.
 */
#include "mainwindow/panel/panel_model.h"

#include <initializer_list>

namespace {

using enum oxaGuiCommand;

// Label ids, by what they show.
enum : int {
  kSymbol = 1,
  kObjectNumber = 2,
  kObjectSeries = 3,
  kImplantDiam = 4,
  kImplantLength = 5,
  kSleeveSymbol = 6,
  kSurgicalKit = 7,
  kSleeveType = 8,
  kSleeveInnerDiam = 9,
  kSleeveOuterDiam = 10,
  kSleeveLength = 11,
  kSleeveDist = 12,
  kAbutmentSymbol = 13,
  kAbutmentType = 14,
  kAbutmentSetParallel = 19,
  kShowHide = 20,
  kLock = 21,
  kColourSwatch = 22,
  kShowImplants = 29,
  kTrimSleeveSupport = 43,
  kSleeveSupportOvality = 44,
  kDrillLength = 45,
  kTrimMesial = 46,
  kTrimDistal = 47,
  kFootDistance = 48,
  kVolumeNew = 49,
  kVolumeNext = 50,
  kVolumeNextLine = 51,
  kVolumeHideShow = 52,
  kAbutmentCap = 53,
  kDrillDiameter = 54,
  kVolumeHideShowCurve = 55,
  kScanBody = 56,
  kLingualCutOut = 57,
  kBuccalCutOut = 58,
};

constexpr std::initializer_list<int> kNoteLabels{23, 24, 25, 26, 27};
// `hideAll` reaches only the ids listed here. 41 and 42 are not among them, and a new label has to
// be added or it stays visible when the panel is emptied.
constexpr std::initializer_list<int> kAllLabels{
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};
constexpr int kDelete = 28;

// Writes straight through to the caller's model. Nothing is buffered, so an early return leaves
// standing whatever was written up to then.
class Panel {
 public:
  explicit Panel(PanelModel& model) : m(model) {}

  void show(int id, bool on = true) { m.shown[id] = on; }
  void hide(int id) { m.shown[id] = false; }
  void show(std::initializer_list<int> ids, bool on = true) {
    for (int id : ids) show(id, on);
  }
  void hide(std::initializer_list<int> ids) { show(ids, false); }
  void enable(int id, bool on = true) { m.enabled[id] = on; }
  void enable(std::initializer_list<int> ids) {
    for (int id : ids) enable(id);
  }

  // Turns the min/max button on, whatever the `editState` test in `updateInfoPanel` wrote before.
  // The add-implant button and the enabled map are not touched.
  void hideAll() {
    show(kMinMaxButton);
    hide({kColourSwatch, kOpacitySlider, kProgressBar});
    hide(kAllLabels);
  }

  PanelModel& m;
};

// The situation's terms, narrowed to the step in which the panel is shown.
struct Terms {
  PanelObjectKinds k;
  bool current = false;
  bool implant = false;
  bool implantActive = false;
  bool noteActive = false;
  bool element = false;
  bool on = false;
  oxaGuiCommand step = NoGuiCommand;

  // A step counts only while its button is on. `step` alone is merely the last step chosen, which
  // may have been switched off since.
  bool inStep(oxaGuiCommand c) const { return step == c && on; }
  bool designStep() const { return inStep(StentDesign); }
  bool nerveSideStep() const { return inStep(NerveLeftDetection) || inStep(NerveRightDetection); }
};

// Process type 2 is tested first and so is never emptied, not even by request -1. For the other
// types the last clause empties a panel that nothing holds open: with request 0, process type 0,
// no step on, no forced refresh, no partner object and no implant it is emptied, and one existing
// implant is enough to keep it.
bool panelIsEmptied(const PanelSituation& s, bool implantExists) {
  if (s.processType == 2) return false;
  return s.request == -1 || (s.lastStep == StentDesign && s.designStepState != 0) ||
         s.processType == 5 ||
         !(s.stepOn || s.forceRefresh || s.kinds.partnerObject || implantExists);
}

// Fills the terms from the snapshot and then only takes away. The later lines rely on the earlier
// ones, so a new term must be set before the narrowing starts.
Terms termsOf(const PanelSituation& s, bool emptied) {
  Terms t;
  t.on = s.stepOn;
  t.step = s.lastStep;
  // An emptied panel has neither object nor implant. `updateInfoPanel` still reads these terms
  // before it returns, and this is what hides the drill diameter there.
  t.current = s.hasCurrent && !emptied;
  t.implant = s.hasImplant && !emptied;
  if (t.current) t.k = s.kinds;
  // The implant must be the current object, and no other step may be in the way. With the wax-up
  // step on and export off this is false; switching that step off, or export on, makes it true. In
  // the `Implants` step the button's state does not matter.
  t.implantActive =
      t.implant && s.implantIsCurrent && (s.lastStep == Implants || !s.stepOn || s.exportOn);
  t.noteActive = t.current && s.currentIsNote && s.forceRefresh;
  // Kinds 1 to 9 and 11 count as elements; 0 and 10 do not.
  t.element = (s.elementKind >= 1 && s.elementKind <= 9) || s.elementKind == 11;

  if (t.designStep()) t.k.reference = t.k.brick = t.k.analysis = t.k.comparison = false;
  if (!t.inStep(PRWaxup)) t.k.waxup = t.k.digitalWaxup = false;
  if (!t.inStep(PRCommon)) t.k.model = false;
  // Unlike the wax-up and model kinds above, this one needs only the last step, whether or not its
  // button is on.
  if (s.lastStep != PlusButton) t.k.userStl = false;
  if (t.element) t.k.brick = t.implantActive = false;
  // Segmentation is matched by the last step alone, while the other steps here must be switched
  // on.
  if (t.inStep(Occlusion) || s.lastStep == Segmentation || s.editingActiveObject ||
      t.nerveSideStep() || t.designStep()) {
    t.implantActive = t.k.reference = t.k.brick = t.k.waxup = t.k.model = t.noteActive = false;
    // The design step keeps these three kinds, because `isDeleteAllowed` looks at `stent` in that
    // very step.
    if (!t.designStep()) t.k.templateScan = t.k.checkSurface = t.k.stent = false;
  }
  return t;
}

// The scans' swatch and slider, from the active object's own kind rather than the narrowed one.
void updateOpacityControls(const PanelSituation& s, Panel& p) {
  const bool designOn = s.lastStep == StentDesign && s.stepOn;
  const auto& k = s.kinds;
  const bool current = s.hasCurrent;
  const bool analysisHere = current && k.analysis && !designOn;
  const bool comparisonHere = current && k.comparison && !designOn && !analysisHere;
  const bool waxupHere = current && k.waxup && s.lastStep == PRWaxup && s.stepOn;
  const bool modelHere = current && k.model && s.lastStep == PRCommon && s.stepOn;
  const bool stlHere = current && s.lastStep == PlusButton && k.userStl;
  if (waxupHere || modelHere || stlHere || comparisonHere || analysisHere) {
    p.show({kSymbol, kObjectSeries, kColourSwatch, kOpacitySlider, kLock, kDelete});
    p.enable(kObjectSeries);
    p.m.readOpacity = true;
    return;
  }
  const bool stentCurrent = current && k.stent;
  // The stent gets the swatch and slider alone; title, lock and delete stay as the earlier calls
  // left them. It qualifies as the current object with no step on, or in the design step while no
  // element is chosen.
  if (s.stentObjectExists && s.stentShown &&
      ((stentCurrent && !s.stepOn) || (designOn && s.elementKind == 0))) {
    p.show({kColourSwatch, kOpacitySlider});
    p.m.readOpacity = true;
    return;
  }
  p.hide({kColourSwatch, kOpacitySlider, kDelete, kObjectSeries});
}

void showImplantAndSleeve(const PanelSituation& s, const Terms& t, Panel& p) {
  const auto& k = t.k;
  p.show(kObjectNumber, t.implantActive || k.reference || k.brick || k.comparison || k.analysis ||
                            t.element || k.digitalWaxup);
  p.show({kImplantDiam, kImplantLength}, t.implantActive);
  if (t.implantActive && s.sleevesShown) {
    p.show(kSleeveSymbol);
    if (s.faltrum) {
      p.hide({kSurgicalKit, kSleeveInnerDiam, kSleeveOuterDiam, kSleeveLength});
    } else {
      p.show(kSurgicalKit);
      // `show` with a false condition hides, so a read-only case loses these values while the
      // sleeve symbol and the kit stay visible.
      p.show({kSleeveInnerDiam, kSleeveLength}, s.editable);
      p.show(kSleeveOuterDiam, s.editable && s.sleeveDefinitionFlag);
    }
    if (s.editable) p.show(kSleeveDist);
    // Must follow the line above, which shows the distance for any editable implant; the pin then
    // takes it away again.
    if (s.pifFixationPin) p.hide(kSleeveDist);
    p.show(kDrillLength, !s.faltrum && s.editable);
  } else {
    p.hide({kSleeveSymbol, kSurgicalKit, kSleeveInnerDiam, kSleeveOuterDiam, kSleeveLength,
            kSleeveDist, kDrillLength});
  }
  p.hide(kSleeveType);
  // The count leaves out fixation pins and minis, so one implant beside one fixation pin counts as
  // 1 and the button stays hidden.
  p.show(kAbutmentSetParallel,
         t.implantActive && s.implantCount >= 2 && s.abutmentValid && s.editable);
  p.show(kAbutmentCap, t.implantActive && s.hasPifAbutments);
  // Only ever shows the label. The caller hides it just before, or the scan body of the last
  // implant would remain on the panel.
  if (t.implantActive && s.hasScanBody) p.show(kScanBody);
  p.show(kShowHide, k.comparison || k.analysis);
  p.show(kLock, s.editable && (t.implantActive || k.brick || k.reference || k.comparison ||
                               k.waxup || k.templateScan || k.model || k.checkSurface ||
                               k.userStl || k.partnerObject || k.digitalWaxup));
}

// Hides the labels of all element kinds first and then opens those of the current one, so that
// switching from one kind to another leaves nothing behind.
void showElementLabels(const PanelSituation& s, const Terms& t, Panel& p) {
  p.hide({30,
          31,
          32,
          33,
          34,
          35,
          36,
          37,
          38,
          39,
          40,
          kTrimSleeveSupport,
          kSleeveSupportOvality,
          kTrimMesial,
          kTrimDistal,
          kFootDistance,
          kLingualCutOut,
          kBuccalCutOut,
          59,
          60,
          61,
          62,
          kProgressBar});
  const auto showWithSeries = [&](std::initializer_list<int> ids) {
    p.show(ids);
    p.show(kObjectSeries);
  };
  switch (s.elementKind) {
    case 1:
      showWithSeries({30, 31, kFootDistance});
      break;
    case 2:
      showWithSeries({33, 34, kFootDistance});
      break;
    case 3:
      showWithSeries({35, 36, kFootDistance});
      break;
    case 4:
      showWithSeries({37});
      break;
    case 5:
      showWithSeries({32});
      break;
    case 6:
      showWithSeries({38, 39, kTrimSleeveSupport, kSleeveSupportOvality, kTrimMesial, kTrimDistal});
      p.hide(kScanBody);
      p.show({59, 60, 61, 62}, s.elementImplantGlue);
      p.show({kLingualCutOut, kBuccalCutOut}, s.elementSleeveDefinition);
      break;
    case 9:
      showWithSeries({40});
      break;
    case 11:
      showWithSeries({kProgressBar});
      break;
    default:
      break;
  }
  // Kinds 7 and 8 have no case above and get their title here, except in the finish submenu. The
  // other element kinds have already shown it in the switch.
  if (t.element && s.submenu != StentFinish) p.show(kObjectSeries);
}

// Separates three outcomes for an active implant in process type 0 or 1 with abutments switched on
// and `faltrum` off. Not anchored and editable gives the symbol and labels 15 to 18; anchored
// gives the symbol alone; not anchored and read-only gives nothing.
void showAbutmentLabels(const PanelSituation& s, const Terms& t, Panel& p) {
  p.hide(kAbutmentSymbol);
  const bool planning = s.processType == 0 || s.processType == 1;
  const bool abutmentsShown = !s.abutmentAnchored && !s.faltrum && s.abutmentsShown;
  if (planning && !t.implantActive) {
    p.hide({kAbutmentSymbol, kAbutmentType, 15, 16, 17, 18});
  } else if (planning && s.elementKind != 11 && abutmentsShown && s.editable) {
    p.show(kAbutmentSymbol);
    p.hide(kAbutmentType);
    p.show({15, 16, 17, 18});
  } else {
    // Other process types arrive here without the implant test of the first branch, so it is
    // repeated in the condition.
    p.show(kAbutmentSymbol,
           t.implantActive && s.abutmentAnchored && !s.faltrum && s.abutmentsShown && !t.k.userStl);
    p.hide({kAbutmentType, 15, 16, 17, 18});
  }
}

// What the delete button may take: the active object, the drawn nerve's points or the design.
bool isDeleteAllowed(const PanelSituation& s, const Terms& t, bool nerveDrawing) {
  const auto& k = t.k;
  // A stent object can be deleted in any submenu of the design step. Without one, the design flag
  // and a jaw model are both needed, and the finish submenu rules it out.
  const bool designDelete =
      t.designStep() &&
      (k.stent || (t.on && s.templateDesignFlag && s.jawModelExists && s.submenu != StentFinish));
  return s.editable && (t.implantActive || k.reference || k.comparison || k.analysis || k.waxup ||
                        k.templateScan || k.model || k.checkSurface || nerveDrawing ||
                        k.digitalWaxup || k.userStl || k.partnerObject || designDelete);
}

// A scan's opacity slider, but not in the steps that draw on it; true where it shows.
bool showScanOpacity(const Terms& t, Panel& p) {
  const auto& k = t.k;
  const bool nerveSteps =
      t.inStep(NerveDetection) || t.nerveSideStep() || t.inStep(PRTemplate) || t.designStep();
  if ((k.comparison || k.analysis || k.waxup || k.templateScan || k.model || k.checkSurface ||
       k.userStl || k.partnerObject || k.stent) &&
      !t.element && !nerveSteps) {
    p.show(kOpacitySlider);
    p.show(kSymbol);
    return true;
  }
  p.hide({kColourSwatch, kOpacitySlider});
  return false;
}

// The volume editor's buttons for its point clouds.
void showVolumeEditorLabels(const PanelSituation& s, Panel& p) {
  p.show({kVolumeNew, kVolumeNext, kVolumeNextLine});
  // Volume index 0 leaves this button visible but disabled; from 1 on it can be used.
  p.enable(kVolumeNext, s.volumeIndex > 0);
  p.enable(kVolumeNew, s.pointCloudHasCurve);
  p.enable(kVolumeNextLine, s.pointCloudHasCurve);
  p.hide({kVolumeHideShow, kVolumeHideShowCurve, kProgressBar});
  if (s.editable) {
    p.show(kDelete);
    p.enable(kDelete);
  }
}

// `hideAll` has to come first, since it hides the note labels too.
void showNoteLabels(const Terms& t, Panel& p) {
  p.hideAll();
  p.show(kNoteLabels);
  p.show({kObjectNumber, kSymbol});
  p.show(kShowImplants, t.implantActive);
  p.show(kDelete);
  p.enable(kDelete);
}

// In the step of one nerve the delete button takes that nerve's points while they are drawn.
void showNerveSideLabels(const PanelSituation& s, const Terms& t, bool nerveDrawing,
                         bool deleteAllowed, Panel& p) {
  p.show({kSymbol, kObjectSeries});
  p.hide(kLock);
  if (!nerveDrawing) {
    if (deleteAllowed) p.show(kDelete);
  } else {
    // Replaces the visibility that `updateInfoPanel` has just set, but not the enabled state. With
    // only right nerve points in the left nerve's step the button is hidden; in a read-only case
    // it can be visible but stays disabled.
    p.show(kDelete, (t.inStep(NerveLeftDetection) && s.leftNervePoints) ||
                        (t.inStep(NerveRightDetection) && s.rightNervePoints));
  }
}

}  // namespace

bool PanelModel::isShown(int id) const {
  const auto found = shown.find(id);
  return found != shown.end() && found->second;
}

// An id never written counts as enabled, whereas `isShown` treats it as hidden. Helpers can
// therefore show a label without enabling it, as long as no earlier refresh disabled it.
bool PanelModel::isEnabled(int id) const {
  const auto found = enabled.find(id);
  return found == enabled.end() || found->second;
}

void updateInfoPanel(const PanelSituation& s, PanelModel& model) {
  // Leaves before the first write, so `cleared` and `readOpacity` also keep their old values.
  if (s.toolbarsMinimised) return;
  Panel p(model);
  // Reset on each refresh because several returns below never set it, and a request left from the
  // last object would stand.
  model.readOpacity = false;
  const bool emptied = panelIsEmptied(s, s.hasImplant);
  const Terms t = termsOf(s, emptied);
  const auto& k = t.k;
  // The drill diameter is the partner implant's own: it goes when another object is shown.
  p.show(kDrillDiameter, t.implantActive && s.faltrumImplant);

  // Kind 0 is not excluded, so in the design step the number is clickable with no element chosen.
  // Kind 2 is clickable in any step, kind 6 in none.
  model.objectNumberClickable =
      (t.designStep() || t.element) &&
      !(s.elementKind == 1 || s.elementKind == 4 || s.elementKind == 5 || s.elementKind == 6);
  p.show(kMinMaxButton, s.editState != 0);
  // Where the user places implants, an implant can also be set where the slices cross: at a site
  // that the chart refuses (short bone under a sinus, a gap between standing teeth) the user still
  // places it there to judge, shorten or tilt it. The button stays whatever the panel shows.
  p.show(kAddImplantButton, s.lastStep == Implants && s.stepOn && s.editable);
  model.cleared = emptied;
  if (emptied) {
    p.hideAll();
    return;
  }

  if (s.activeCommand == VolumeEdit) {
    showVolumeEditorLabels(s, p);
    return;
  }

  const bool nerveDrawing = t.nerveSideStep() && s.nerveWidgetPoints;
  const bool deleteAllowed = isDeleteAllowed(s, t, nerveDrawing);

  if (t.noteActive) {
    showNoteLabels(t, p);
    return;
  }
  p.hide(kNoteLabels);
  p.hide({kObjectNumber, kSymbol, kShowImplants, kDelete});
  // Another step's object is named by its title; an implant there, by its tooth as well.
  const bool titled = t.on && s.lastStep != Implants && s.lastStep != PlusButton &&
                      !t.inStep(PRWaxup) && !t.inStep(PRCommon);
  if (titled) p.show({kSymbol, kObjectSeries});

  model.readOpacity = showScanOpacity(t, p);
  p.hide(kScanBody);
  showImplantAndSleeve(s, t, p);
  updateOpacityControls(s, p);
  // The scans' controls hide the title where they have no slider to show, not the step's name.
  if (titled) p.show(kObjectSeries);
  // Where the step's header does not name the object itself.
  const bool implantNamed = titled && t.implant && s.implantIsCurrent && !t.nerveSideStep() &&
                            !t.designStep() && s.lastStep != Segmentation && !s.editingActiveObject;
  if (implantNamed) p.show(kObjectNumber);

  // The term survives `termsOf` only in the wax-up step with its button on. `hideAll` drops what
  // the helpers above have shown, and the few labels needed are then set afresh.
  if (k.digitalWaxup) {
    p.hideAll();
    p.show({kSymbol, kObjectNumber, kObjectSeries, kLock, kDelete});
    p.enable(kDelete);
    return;
  }
  if (t.inStep(PRCommon) && !t.implantActive && !k.model) {
    p.hideAll();
    return;
  }
  // Comes after `updateOpacityControls`, which shows or hides the delete button by the scan alone;
  // this line settles it by `deleteAllowed`.
  p.show(kDelete, deleteAllowed);
  p.enable(kDelete, deleteAllowed);
  if (t.inStep(NerveDetection)) {
    p.hideAll();
    p.show({kSymbol, kObjectSeries});
    // The enabled map outlives this refresh: the title stays disabled until a later one enables
    // it, as the scan and implant branches do.
    p.enable(kObjectSeries, false);
    return;
  }
  if (t.nerveSideStep()) showNerveSideLabels(s, t, nerveDrawing, deleteAllowed, p);
  if (t.inStep(Occlusion)) {
    p.hideAll();
    p.show({kSymbol, kObjectSeries});
    return;
  }
  // Shows lock and delete even in a read-only case. Delete is then still disabled, since
  // `deleteAllowed` requires an editable one.
  if (t.implantActive) {
    p.show({kSymbol, kObjectNumber, kObjectSeries, kImplantDiam, kImplantLength, kLock, kDelete});
    p.enable({kSymbol, kObjectNumber, kObjectSeries, kImplantDiam, kImplantLength});
  }
  showElementLabels(s, t, p);
  showAbutmentLabels(s, t, p);
}
