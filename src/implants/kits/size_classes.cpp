/*
 * Derives drills, guide numbers and sleeve codes from the words in a series name. The series leads
 * to a size class, and the implant's drill, chosen or assumed from the series, then picks the
 * final drill within that class. The guide number comes from the sleeve distance and the rounded
 * length, and the sleeve code builds on it.
 */
#include "implants/kits/size_classes.h"

#include "catalogue/sizes.h"
#include "implants/catalogue_text.h"
#include "implants/implant.h"
#include "implants/kits/kit_table.h"
#include "kernel/base/log.h"
#include "support/texts/strings.h"

namespace {

// Stands in FinalDrill::afterDrill for whichever drill came before. Being negative, it can't be
// mistaken for a real diameter.
constexpr int kAnyDrill = -1;

struct FinalDrill {
  int afterDrill;  // In micrometres.
  double diameter;
  double tipHeight;
};

struct SizeClass {
  QStringList words;
  QStringList drills;
  QString usualDrill;
  std::vector<FinalDrill> finalDrills;
};

// The first class with a word in the name wins, and case counts. The bracket or T in a word keeps
// the two lines apart: "Medium (3.7-4.3)" finds the class with four drills, "Medium T" the one
// with two.
const SizeClass* findSizeClass(const std::string& series) {
  static const SizeClass classes[] = {
      {{"S (", "Small ("}, {"2.8", "3.0"}, "3.0", {{2800, 2.8, 0.8}, {kAnyDrill, 3.0, 0.9}}},
      {{"M (", "Medium ("},
       {"2.8", "3.0", "3.2", "3.4"},
       "3.4",
       {{2800, 2.8, 0.8}, {3000, 3.0, 0.9}, {3200, 3.2, 0.9}, {3400, 3.4, 1.0}}},
      {{"L (", "Large (", "Lp ("}, {"3.8", "4.2"}, "4.2", {{3800, 3.8, 1.1}, {4200, 4.2, 1.2}}},
      {{"S T", "Small T"}, {"3.0"}, "3.0", {{kAnyDrill, 2.0, 1.1}}},
      {{"M T", "Medium T"}, {"3.2", "3.4"}, "3.2", {{3200, 2.8, 0.8}, {3400, 2.8, 1.0}}},
      {{"L T", "Large T", "Lp T", "Large Posterior T"}, {"4.2"}, "4.2", {{kAnyDrill, 3.2, 0.9}}},
  };
  const QString name = QString::fromStdString(series);
  for (const SizeClass& sizeClass : classes) {
    for (const QString& word : sizeClass.words) {
      if (name.contains(word)) return &sizeClass;
    }
  }
  return nullptr;
}

// The tolerance keeps a size that is a hair above a whole number from going up: 10.5 becomes 11,
// while 10 with a rounding error stays 10. The clamp comes before the cast because converting a
// double beyond the range of int is undefined.
int roundedUp(double size) {
  return static_cast<int>(std::clamp(std::ceil(size - catalogue::kSizeTolerance), -1e6, 1e6));
}

}  // namespace

bool isFaltrumImplant(const oxaImplant& implant) {
  return isFaltrumKit(implant.getSurgicalKitEnum()) || implant.getCompany() == "Faltrum";
}

bool isLargeSeries(const oxaImplant& implant) {
  return CatalogueText(implant.getSeries()).has("Large", "L ", "Lp ");
}

// Its values are separate from usualDrill: "Medium (" gives 3.2 here, but setFaltrumDrillDiameter
// stores 3.4.
double sizeClassToDiameter(const QString& series) {
  constexpr std::pair<const char*, double> kDiameters[] = {
      {"S (", 3.0},    {"Medium (", 3.2}, {"Large (", 4.2}, {"Lp (", 4.2}, {"Fixation", 2.0},
      {"Mini (", 2.8}, {"S T", 2.8},      {"M T", 3.2},     {"L T", 4.2}};
  for (const auto& [word, diameter] : kDiameters) {
    if (series.contains(word, Qt::CaseInsensitive)) return diameter;
  }
  return 3.3;
}

QStringList getSizeClassDrillDiameters(const std::string& series) {
  const SizeClass* sizeClass = findSizeClass(series);
  return sizeClass ? sizeClass->drills : QStringList();
}

bool setFaltrumDrillDiameter(oxaImplant& implant) {
  if (!isFaltrumImplant(implant)) return false;
  if (const SizeClass* sizeClass = findSizeClass(implant.getSeries())) {
    implant.setImplantDrillDiameter(sizeClass->usualDrill);
  }
  return true;
}

void getSizeClassDrillValues(const std::string& series, int drillDiameter, double& finalDiameter,
                             double& tipHeight) {
  const SizeClass* sizeClass = findSizeClass(series);
  if (!sizeClass) return;
  for (const FinalDrill& drill : sizeClass->finalDrills) {
    // The first fitting row wins, so a kAnyDrill row must come last in its class. In "S (", 2800
    // gives 2.8 and 0.8, and 3000 falls through to 3.0 and 0.9.
    if (drill.afterDrill != drillDiameter && drill.afterDrill != kAnyDrill) continue;
    finalDiameter = drill.diameter;
    tipHeight = drill.tipHeight;
    return;
  }
}

bool getImplantSizeClassDrillValues(const oxaImplant& implant, double& finalDiameter,
                                    double& tipHeight) {
  if (!isFaltrumImplant(implant)) return false;
  getSizeClassDrillValues(implant.getSeries(), implant.getDrillDiameterMicrons(), finalDiameter,
                          tipHeight);
  return true;
}

int oxaImplant::getLengthRounded() const { return roundedUp(getLength()); }

int oxaImplant::getGuideNumber() const {
  const CatalogueText series(getSeries());
  if (series.has("Fixation ")) return 2;
  const int planned = std::clamp(roundedUp(getDistSleeve()), 1, 4);
  if (series.has("Mini (")) return planned;

  // The drills are 11 to 16 mm long.
  const int guide = std::clamp(planned, 11 - getLengthRounded(), 16 - getLengthRounded());
  if (guide != planned && logfile::isLogging()) logfile::diagnostics() << "changing g !\n";
  return std::clamp(guide, 1, 4);
}

int oxaImplant::getFaltrumSleeveCode() const {
  const bool isNarrow = getSurgicalKitEnum() == oxaSurgicalKit::FQ_Kit_Narrow ||
                        CatalogueText(getSeries()).has("S ", "Small T");
  // Guide numbers run from 1 to 4, so narrow sleeves have the codes 14 to 17 and the two sets
  // never overlap.
  return getGuideNumber() + (isNarrow ? 13 : 0);
}

int oxaImplant::getDrillDiameterMicrons() const {
  const QString chosen = getImplantDrillDiameter();
  return catalogue::toMicrometres(chosen.isEmpty()
                                      ? sizeClassToDiameter(QString::fromStdString(getSeries()))
                                      : toDoubleCLocaleQString(chosen));
}
