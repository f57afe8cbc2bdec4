/*
 * Turns the current element of a template design into the captions of its toolbar labels, in two
 * steps. templatePanelValues copies the numbers and switches out of the stent, and
 * templatePanelTexts builds the texts from that copy alone, so it needs no stent.
 */
#include "mainwindow/panel/template_panel_texts.h"

#include <QCoreApplication>

#include "guide/stent.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ToolbarMid_Button", text); }

// Format 'g' with 6 significant digits drops trailing zeros and turns to exponents for large
// values: 2.50 gives "2.5", 1234567 gives "1.23457e+06".
QString number(double value) { return QString::number(value, 'g', 6); }

QString captioned(const char* caption, double value) { return tr(caption) + '\n' + number(value); }

QString yesNo(bool yes) { return yes ? tr("Yes") : tr("No"); }

QString switched(const char* caption, bool yes) { return tr(caption) + '\n' + yesNo(yes); }

}  // namespace

TemplatePanelValues templatePanelValues(oxaStent& stent) {
  TemplatePanelValues v;
  v.footRadius = stent.getFootRadius();
  v.tubeRadius = stent.getTubeRadius();
  v.height = stent.getHeight();
  v.topThickness = stent.getTopThickness();
  v.bottomThickness = stent.getBotThickness();
  v.footDistance = stent.getFootDistance();
  v.ovality = stent.getOvality();
  v.sleeveRotation = stent.getElementDouble("dSleeveRotation");
  v.labelDepth = stent.getLabelDepth();
  v.glueVertical = stent.getGlueVert();
  v.glueHorizontal = stent.getGlueHoriz();
  v.glueCount = stent.getNumGlue();
  v.glueDiameter = stent.getGlueDiam();
  v.trimWithModel = stent.getTrimWithModel();
  v.catchSleeveBelow = stent.getCatchSleeveBelow();
  v.trimMesial = stent.getTrimMesial();
  v.trimDistal = stent.getTrimDistal();
  // The argument picks the side: false reads the oral cut-out, true the buccal one.
  v.cutOutOral = stent.getCutOut(false);
  v.cutOutBuccal = stent.getCutOut(true);
  return v;
}

std::map<int, QString> templatePanelTexts(const TemplatePanelValues& v) {
  // Built once because several labels share it: 30, 33 and 35 show the foot, 31, 34, 36 and 37 the
  // tube. A foot radius of 1.25 reads 2.5.
  const QString foot = tr("Foot") + " Ø\n" + number(2 * v.footRadius);
  const QString tube = tr("Tube") + " Ø\n" + number(2 * v.tubeRadius);
  std::map<int, QString> texts{
      {30, foot},
      {31, tube},
      {32, captioned("Thickness", v.height)},
      {33, foot},
      {34, tube},
      {35, foot},
      {36, tube},
      {37, tube},
      {38, captioned("Thickness top", v.topThickness)},
      {39, captioned("Thickness bottom", v.bottomThickness)},
      {40, captioned("Depth", v.labelDepth)},
      {59, v.glueVertical ? tr("Vertical glue channel ON") : tr("Vertical glue channel OFF")},
      {60, v.glueHorizontal ? tr("Horizontal glue channel ON") : tr("Horizontal glue channel OFF")},
      {61, tr("Glue channels") + '\n' + QString::number(v.glueCount)},
      {62, captioned("Glue channel diameter", v.glueDiameter)},
      {46, switched("Trim mesial", v.trimMesial)},
      {47, switched("Trim distal", v.trimDistal)},
      {48, captioned("Foot Distance", v.footDistance)},
      {57, tr("insert from oral") + '\n' + yesNo(v.cutOutOral)},
      {58, tr("insert from buccal") + '\n' + yesNo(v.cutOutBuccal)},
  };
  // Labels 43 and 44 are filled in after the map is made, since each may get a suffix.
  texts[43] = switched("Trim Sleeve", v.trimWithModel);
  if (v.catchSleeveBelow) texts[43] += tr(", stop rim:yes");
  texts[44] = captioned("Ovality", v.ovality);
  // Ovality 1.5 with a rotation of 30 reads "1.5, 30 deg"; a rotation of exactly 0 is left out.
  if (v.sleeveRotation != 0) texts[44] += ", " + number(v.sleeveRotation) + tr(" deg");
  return texts;
}
