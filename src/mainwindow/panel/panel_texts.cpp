/*
 * Builds the panel's wording: the texts of the implant's labels, keyed by label id, and the icon,
 * number and title at its head. `implantPanelValues` copies what is needed out of the implant into
 * a plain struct, and `implantPanelTexts` formats that struct without seeing the implant itself.
 * `panelHeader` works from its own snapshot: it narrows the kinds, returns early where a step
 * names the panel, and otherwise lets helpers overwrite one header in a fixed order. The keys of
 * the text map are bare numbers that must agree with the label ids in `panel_model.cpp`.
 */
#include "mainwindow/panel/panel_texts.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/scanbodies/scan_body.h"
#include "support/dental/dental.h"

namespace {

// The context string is part of the lookup key. Qt returns the source text unchanged where it
// finds no translation under it.
QString tr(const char* text) { return QCoreApplication::translate("ToolbarMid_Button", text); }

// Six significant digits without trailing zeros: 4.10 gives "4.1" and 12.3456789 gives "12.3457".
QString number(double value) { return QString::number(value, 'g', 6); }

QString captioned(const QString& caption, double value) { return caption + '\n' + number(value); }

QString toothNumber(const ImplantPanelValues& v, int scheme) {
  switch (scheme) {
    case 1:
      // The digits are joined, not added: quadrant 3 and position 6 give "36".
      return QString::number(v.quadrant) + QString::number(v.position);
    case 2:
      return QString::number(fdiToUniversalToothNumber(v.quadrant, v.position));
    default:
      return "0";
  }
}

}  // namespace

// Entries are first written for the general case, then extended or replaced by the options, so the
// order of the blocks matters. Keys 45 and 54 exist only under a condition, and a caller must
// expect them to be absent.
std::map<int, QString> implantPanelTexts(const ImplantPanelValues& v,
                                         const ImplantTextOptions& options) {
  std::map<int, QString> texts;
  texts[2] = toothNumber(v, options.notationScheme);
  texts[3] = v.company + ' ' + v.series;
  texts[4] = v.diameterText;
  texts[5] = v.lengthText;
  texts[7] = v.kitName == "VELSA_Kit" ? "2VELSA_Kit" : v.kitName;
  // The values hold radii while the label shows a diameter: 1.5 is written as 3.
  texts[9] = tr("Inner") + " Ø\n" + number(2 * v.innerRadius);
  texts[10] = tr("Outer") + " Ø\n" + number(2 * v.outerRadius);
  QString length = captioned(tr("Length"), v.sleeveLength);
  // Rounds to one decimal, halves upwards: 1.26 becomes 12.6, then 13.1, is cut to 13 and shown as
  // "(+1.3)". The test looks at the unrounded value, so 0.04 still adds "(+0)".
  if (v.drillOffset != 0) length += " (+" + number(std::floor(10 * v.drillOffset + 0.5) / 10) + ')';
  texts[11] = length;
  texts[12] = captioned(tr("Distance"), v.distance);
  if (v.drillingLength) texts[45] = captioned(tr("Drilling"), *v.drillingLength);
  texts[15] = captioned(tr("Angle 1"), v.angle1);
  texts[16] = captioned(tr("Angle 2"), v.angle2);
  texts[17] = captioned(tr("Length 1"), v.length1);
  texts[18] = captioned(tr("Length 2"), v.length2);
  texts[56] = options.travex ? QCoreApplication::translate("ToolbarBot", "Scan Post")
                             : QCoreApplication::translate("Drill", "ScanBody");
  // The name goes on a second line under the caption. The remarks below also require a name, so an
  // implant without a scan body shows the caption alone.
  if (!v.scanBodyName.isEmpty()) texts[56] += '\n' + v.scanBodyName;
  // The choice stays, but nothing stands on the implant: the label must not read as if it did.
  if (!v.scanBodyName.isEmpty() && v.scanBodyUnread) texts[56] += ' ' + tr("(not loaded)");
  // Its file named vertices that it does not hold: the body stands with holes.
  if (!v.scanBodyName.isEmpty() && v.scanBodyHoles > 0) texts[56] += ' ' + tr("(damaged)");
  texts[53] = QCoreApplication::translate("Abutment", "Abutment cap");
  if (!v.addOnCode.isEmpty()) texts[53] += ' ' + v.addOnCode;
  // Replaces entries 4, 5 and 12 written above, so it must stay below them. A guide number of 4
  // with a drill length of 14 gives 4 for the gingiva and the remaining 10 for the bone.
  if (options.faltrum) {
    texts[4] = captioned(tr("Gingiva"), v.guideNumber);
    texts[5] = captioned(tr("Bone"), v.guideDrillLength - v.guideNumber);
    texts[12] = QString("GN:%2").replace("%2", QString::number(v.guideDrillLength));
  }
  // Depends on the implant's maker, not on the edition: `faltrum` only chooses the caption, so the
  // entry can appear in either.
  if (options.faltrumImplant) {
    texts[54] = options.faltrum ? QString::fromUtf8("GC Ø")
                                : QCoreApplication::translate("Drill", "Drill Diameter");
    if (!v.drillDiameter.isEmpty()) texts[54] += ':' + v.drillDiameter;
  }
  return texts;
}

std::optional<double> drillingLengthOf(const oxaImplant& implant) {
  // The smaller length wins, and a zero in either one means none: 18 and 15 give 15, while 18 and
  // 0 give no value.
  const double length = std::min(implant.getDrillLength(), implant.getPlanDrillLength());
  return length > 0 ? std::optional(length) : std::nullopt;
}

ImplantPanelValues implantPanelValues(const oxaImplant& implant, const QString& kitName) {
  ImplantPanelValues v;
  v.company = QString::fromStdString(implant.getCompany());
  v.series = QString::fromStdString(implant.getSeries());
  v.diameterText = QString::fromStdString(implant.getDiameterText());
  v.lengthText = QString::fromStdString(implant.getLengthText());
  v.kitName = kitName;
  v.quadrant = implant.quadrant;
  v.position = implant.position;
  v.innerRadius = implant.getInnerRadiusSleeve();
  v.outerRadius = implant.getSleeveOuterRadius();
  v.sleeveLength = implant.getLengthSleeve();
  v.distance = implant.getDistSleeve();
  v.drillOffset = implant.getDrillOffset();
  v.drillingLength = drillingLengthOf(implant);
  // The lock is read from the implant's mesh, not from the implant, with 0 as the fallback. Only
  // the value 1 counts as locked.
  v.locked = intAttributeOr(&implant.mesh, "LockPosition", 0) == 1;
  v.angle1 = implant.getAngleAbutment();
  v.angle2 = doubleAttributeOr(&implant, "angleBetweenAbutmentRotAndSplineTangent", 0);
  v.length1 = implant.getLength1Abutment();
  v.length2 = implant.getLength2Abutment();
  v.addOnCode = QString::fromStdString(implant.getOrderCodeAbutmentAddOn());
  v.drillDiameter = implant.getImplantDrillDiameter();
  // Without a scan body the three fields keep their defaults, and the empty name is what tells
  // `implantPanelTexts` that there is none.
  if (const auto& body = implant.getScanBody()) {
    v.scanBodyName = QString::fromStdString(body->getName());
    v.scanBodyUnread = !body->hasModel();
    v.scanBodyHoles = body->leftOutPolygons();
  }
  v.guideNumber = implant.getGuideNumber();
  v.guideDrillLength = implant.getGuideDrillLength();
  return v;
}

namespace {

// The head of the panel in the steps that draw the anatomy.
struct StepHeader {
  const char* icon;
  const char* title;
};

// Takes the unlocked name first and the locked one second; swapping them would still compile and
// show the wrong picture.
QString lockedOr(const PanelHeaderSituation& s, const char* unlocked, const char* locked) {
  return QString::fromUtf8(s.locked ? locked : unlocked);
}

// The scans; of two kinds the later one names the object.
void headScans(PanelHeader& h, const PanelHeaderSituation& s, const PanelObjectKinds& k) {
  const QString glued = s.modelGluedToWaxup ? tr(" (simultaneous movement)") : QString();
  if (k.waxup) {
    h.icon = lockedOr(s, "waxup.png", "waxup_locked.png");
    h.title = tr("Wax up") + glued;
  }
  // Editing alone is enough to get here, without the kind being set. The locked icon still
  // requires the kind, and the number falls back to "5" where no tooth is given.
  if (k.digitalWaxup || s.editing) {
    h.icon = k.digitalWaxup && s.locked ? "digital-waxup_locked.png" : "digital-waxup.png";
    h.number = s.digitalWaxupTooth.isEmpty() ? "5" : s.digitalWaxupTooth;
    h.title = tr("Virtual Wax up");
  }
  if (k.templateScan) {
    h.icon = lockedOr(s, "template.png", "template_locked.png");
    h.title = tr("Template");
  }
  if (k.model) {
    h.icon = lockedOr(s, "model.png", "model_locked.png");
    h.title = tr("Model") + glued;
  }
  if (k.userStl) {
    h.icon = lockedOr(s, "user-defined-stl-x1.png", "user-defined-stl-locked-x1.png");
    h.title = s.userDataName;
  }
  if (k.checkSurface) {
    h.icon = "check.png";
    h.title = tr("Check Template");
  }
}

// The implant, the brick, a safety pin, and the fixation pins and screws that are implants.
void headImplantsAndReferences(PanelHeader& h, const PanelHeaderSituation& s,
                               const PanelObjectKinds& k, bool implantActive) {
  // Sets only the icon; `panelHeader` has already filled in the implant's number and title.
  if (implantActive) {
    h.icon = s.faltrum ? lockedOr(s, ":FQ_unlocked", ":FQ_locked")
                       : lockedOr(s, "implant.png", "implant_locked.png");
  }
  if (k.brick) {
    h.icon = s.faltrum ? lockedOr(s, ":FQ_Pyramid_On", ":FQ_Pyramid_Locked")
                       : lockedOr(s, "lego.png", "lego_locked.png");
    h.number = "0";
    h.title = s.faltrum ? tr("Reference") : tr("Brick");
  }
  if (k.reference) {
    h.icon = lockedOr(s, "safety-pin.png", "safety-pin_locked.png");
    h.number = QString::number(s.referenceNumber);
    h.title = tr("Safety Pin");
  }
  // Stands last so that a pin or screw replaces the implant's number and title while keeping its
  // icon.
  if (implantActive && s.pifFixationPin) {
    h.number = "FP:" + QString::number(s.fixationIndex);
    h.title = tr("fixation pins");
  } else if (implantActive && s.faltrumFixationScrew) {
    // Turns the index into a letter: 1 gives 65, which is "A", and 2 gives "B".
    h.number = "Fix: " + QString(QChar(64 + s.fixationIndex));
    h.title = tr("Fixation Screw");
  }
}

void headComparison(PanelHeader& h, const PanelHeaderSituation& s, const PanelObjectKinds& k) {
  if (!k.comparison && !k.analysis) return;
  h.icon = lockedOr(s, "template.png", "template_locked.png");
  // Comparison goes before analysis where both hold. A number below 1 matches neither title, so
  // the title set earlier stays.
  if (k.comparison) {
    h.number = QString::number(s.userDataNumber);
    if (s.userDataNumber == 1) h.title = tr("Volume Compare Reference Surface");
    if (s.userDataNumber >= 2) h.title = tr("Volume Compare Surface");
  } else {
    h.number = QString::number(s.userDataLastNumber);
    h.title = tr("Analyse Volume");
  }
}

}  // namespace

PanelHeader panelHeader(const PanelHeaderSituation& s) {
  using enum oxaGuiCommand;
  // Reads the active command and requires a planning, whereas the panel's own `inStep` goes by the
  // last step and its button.
  const auto inStep = [&s](oxaGuiCommand c) { return s.planning && s.activeCommand == c; };
  const bool occlusion = inStep(Occlusion), segmentation = inStep(Segmentation),
             nerve = inStep(NerveDetection), left = inStep(NerveLeftDetection),
             right = inStep(NerveRightDetection), design = inStep(StentDesign);

  PanelObjectKinds k = s.kinds;
  bool implantActive = s.implantActive, note = s.note;
  // `NerveDetection` is not in this list, so a note or an active implant survives that step.
  if (occlusion || segmentation || left || right || design || s.editing) {
    implantActive = k.reference = k.brick = k.waxup = k.model = note = false;
    if (!design) k.stent = k.templateScan = k.checkSurface = false;
  }

  PanelHeader h;
  // Filled in before the step rows below, which replace the title but not the number. In the
  // `NerveDetection` step an active implant's number therefore stands beside the title "Nerve".
  if (implantActive) {
    h.number = s.implantNumber;
    h.title = s.implantTitle;
  }
  if (occlusion) {
    h.icon = "occlusion.png";
    h.title = tr("Reference plane and spline");
    h.seriesClickable = false;
    return h;
  }
  // A note that is still standing skips the step's title and is named at the end instead.
  if ((segmentation || nerve || left || right) && !note) {
    const StepHeader rows[] = {{"lego.png", "Segmentation"},
                               {"nerve.png", "Nerve"},
                               {"left_nerve.png", "Left Nerve"},
                               {"right_nerve.png", "Right Nerve"}};
    // The order of this chain must match the order of the rows above.
    const StepHeader& row = rows[segmentation ? 0 : nerve ? 1 : left ? 2 : 3];
    h.icon = row.icon;
    h.title = tr(row.title);
    return h;
  }
  // Where an object is of several kinds, the later one names it.
  headScans(h, s, k);
  const bool element = (s.elementKind >= 1 && s.elementKind <= 9) || s.elementKind == 11;
  // The design step gets here without an element too: kind 0 then gives the title "Template". The
  // index counts from 0 and the number from 1, so index 0 is shown as "1".
  if (k.stent || element || design) {
    h.icon = "stent.png";
    h.number = QString::number(s.elementIndex + 1);
    h.title = s.elementKind != 0 ? s.elementName : tr("Template");
    if (s.elementKind == 9) h.title += "\n'" + s.imprintText + '\'';
  }
  headImplantsAndReferences(h, s, k, implantActive);
  headComparison(h, s, k);
  // Comes last, so a note overrides the icon, number and title of any kind that its object also
  // has.
  if (note) {
    h.icon = "note.png";
    h.number = QString::number(s.noteIndex);
    h.title = tr("Note");
  }
  return h;
}
