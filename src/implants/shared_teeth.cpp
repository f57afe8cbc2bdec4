/*
 * Finds implants of the current version that stand at the same tooth and words them for the user.
 * `getImplantsSharingTeeth` does the grouping, and `describeImplantsSharingTeeth` turns each group
 * into a line, using the other two functions for the tooth number and the articles.
 */
#include "implants/shared_teeth.h"

#include <QCoreApplication>
#include <QStringList>
#include <map>

#include "casefile/document/document.h"
#include "implants/implant.h"
#include "support/dental/dental.h"

QString describeImplantArticle(const oxaImplant& implant) {
  const QString sizes = QCoreApplication::translate("ObjectImplant", "%1 × %2 mm")
                            .arg(QString::fromStdString(implant.getDiameterText()),
                                 QString::fromStdString(implant.getLengthText()));
  // `simplified()` closes the gap that an empty part leaves: company "A", no series and sizes 4.3
  // and 11 give "A 4.3 × 11 mm" with single spaces.
  return QStringList{QString::fromStdString(implant.getCompany()),
                     QString::fromStdString(implant.getSeries()), sizes}
      .join(' ')
      .simplified();
}

int toothNumberOf(const oxaImplant& implant, bool universalNotation) {
  return universalNotation ? fdiToUniversalToothNumber(implant.quadrant, implant.position)
                           : implant.getFdiNumber();
}

std::vector<std::vector<oxaImplant*>> getImplantsSharingTeeth(const oxaDocument& document) {
  std::map<std::pair<int, int>, std::vector<oxaImplant*>> byTooth;
  for (oxaImplant* implant : document.objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    // Keyed by universal number first: the order of the plans.
    byTooth[{implant->getUniversalToothNumber(), implant->getFdiNumber()}].push_back(implant);
  }
  std::vector<std::vector<oxaImplant*>> shared;
  // The vectors are moved out, which is fine as the map ends here. The pointers in them own
  // nothing.
  for (auto& [tooth, implants] : byTooth) {
    if (implants.size() > 1) shared.push_back(std::move(implants));
  }
  return shared;
}

QString describeImplantsSharingTeeth(const oxaDocument& document, bool universalNotation) {
  QStringList lines;
  for (const std::vector<oxaImplant*>& group : getImplantsSharingTeeth(document)) {
    QStringList names;
    for (const oxaImplant* implant : group) names << describeImplantArticle(*implant);
    // The number goes in first and the names last, so a "%1" within a maker's text is not taken
    // for a placeholder. `front()` is valid because each group holds at least two implants.
    lines << QCoreApplication::translate("ObjectImplant", "Tooth %1: %2")
                 .arg(toothNumberOf(*group.front(), universalNotation))
                 .arg(names.join(QStringLiteral("; ")));
  }
  return lines.join('\n');
}
