#include "mainwindow/panel/panel_texts.h"

#include <QCoreApplication>
#include <cmath>

#include "casefile/user_strings.h"
#include "implants/implant.h"
#include "support/dental.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("ToolbarMid_Button", text); }

QString number(double value) { return QString::number(value, 'g', 6); }

QString captioned(const QString& caption, double value) { return caption + '\n' + number(value); }

QString toothNumber(const ImplantPanelValues& v, int scheme) {
  switch (scheme) {
    case 1:
      return QString::number(v.quadrant) + QString::number(v.position);
    case 2:
      return QString::number(fdiToUniversalToothNumber(v.quadrant, v.position));
    default:
      return "0";
  }
}

}  // namespace

std::map<int, QString> implantPanelTexts(const ImplantPanelValues& v, int notationScheme) {
  std::map<int, QString> texts;
  texts[2] = toothNumber(v, notationScheme);
  texts[3] = v.company + ' ' + v.series;
  texts[4] = v.diameterText;
  texts[5] = v.lengthText;
  texts[7] = v.kitName == "VELSA_Kit" ? "2VELSA_Kit" : v.kitName;
  texts[9] = tr("Inner") + " Ø\n" + number(2 * v.innerRadius);
  texts[10] = tr("Outer") + " Ø\n" + number(2 * v.outerRadius);
  QString length = captioned(tr("Length"), v.sleeveLength);
  if (v.drillOffset != 0) length += " (+" + number(std::floor(10 * v.drillOffset + 0.5) / 10) + ')';
  texts[11] = length;
  texts[12] = captioned(tr("Distance"), v.distance);
  if (v.drillingLength) texts[45] = captioned(tr("Drilling"), *v.drillingLength);
  return texts;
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
  // TODO(getKitSleeveLength): the drilling length is the smaller of the sleeve's own dimension and
  // the kit's sleeve length; until the kit gives it, the label stays as it is.
  v.locked = intAttributeOr(&implant.mesh, "LockPosition", 0) == 1;
  return v;
}
