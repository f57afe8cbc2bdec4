/*
 * Looks up the article number and description of the kit and the sleeve for one implant. Both
 * lookups choose by the kit number and share the fixed article table and `answer`, which turns a
 * missing article into two empty strings. They are independent: an implant may have a sleeve
 * article without a kit article.
 */
#include "export/report/travex_articles.h"

#include <cmath>
#include <optional>

namespace {

struct Article {
  const char* code;
  const char* description;
};

// The kits' enums.
constexpr int kUniversalPilotKit = 62;
constexpr int kSleeveKit = 20;
constexpr int kNarrowSleeveKit = 54;
constexpr int kLongDrillsKit = 270;

// Matched exactly after rounding. The measured values exceed the figures in the descriptions: 4500
// selects an "H 4mm" sleeve, 7500 an "H 7mm" one, and an outer diameter of 5000 a "dia.4" one.
constexpr int kShortSleeve = 4500;  // micrometres
constexpr int kLongSleeve = 7500;
constexpr int kNarrowSleeveDiameter = 5000;

constexpr Article kUniversalPilotKitArticle{"TX-P103", "Travex kit for universal pilot drills"};
constexpr Article kFenwaSet{"TX-P101", "Travex set for Fenwa implant procedure"};
constexpr Article kConicalSet{"TX-P104", "Travex set for coni. con. implant procedure"};
constexpr Article kLongDrills{"TX-PD16",
                              "Travex 16 mm drills kit for coni. con. implant procedure"};
constexpr Article kFenwaNarrowKit{"TX-P102",
                                  "Travex kit for Fenwa implant procedure, narrow sleeve"};
constexpr Article kConicalNarrowKit{"TX-P105",
                                    "Travex kit for coni. con. implant procedure, narrow sleeve"};

constexpr Article kFixationSleeve{"TX-H120", "Travex fixation sleeve dia.2mm"};
constexpr Article kPilotSleeve{"TX-H224", "Travex universal pilot sleeve dia.2.40 H 4mm"};
constexpr Article kNarrowShort{"TX-H340", "Travex narrow sleeve dia.4 H 4mm"};
constexpr Article kNarrowLong{"TX-H370", "Travex narrow sleeve dia.4 H 7mm"};
constexpr Article kWideShort{"TX-H441", "Travex sleeve dia.5.5 H 4mm"};
constexpr Article kWideLong{"TX-H471", "Travex sleeve dia.5.5 H 7mm"};

// Rounds to whole micrometres so that lengths compare exactly as integers: 4.4996 becomes 4500 and
// matches the short sleeve, 4.4994 becomes 4499 and does not.
int micrometres(double millimetres) {
  return static_cast<int>(std::floor(millimetres * 1000 + 0.5));
}

bool isConicalConnection(const QString& series) {
  for (const char* code : kConicalConnectionLineCodes) {
    if (series.contains(QLatin1String(code))) return true;
  }
  return false;
}

// Overwrites the description even when there is no article, so no text from an earlier lookup
// remains in it.
QString answer(const std::optional<Article>& article, QString& description) {
  description = article ? QString::fromUtf8(article->description) : QString();
  return article ? QString::fromUtf8(article->code) : QString();
}

// The series matters only for the two sleeve kits, where FENWA is tested first and wins if a
// conical code is present too.
std::optional<Article> kitOf(const TravexImplantFacts& implant) {
  const bool fenwa = implant.series.contains(QLatin1String("FENWA"));
  const bool conical = isConicalConnection(implant.series);
  switch (implant.kit) {
    case kUniversalPilotKit:
      return kUniversalPilotKitArticle;
    case kSleeveKit:
      if (fenwa) return kFenwaSet;
      if (conical) return kConicalSet;
      return std::nullopt;
    case kLongDrillsKit:
      return kLongDrills;
    case kNarrowSleeveKit:
      if (fenwa) return kFenwaNarrowKit;
      if (conical) return kConicalNarrowKit;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::optional<Article> sleeveOf(const TravexImplantFacts& implant) {
  // Comes before the kit, so a pin gets its sleeve whatever kit it has.
  if (implant.fixationPin) return kFixationSleeve;
  const int length = micrometres(implant.sleeveLength);
  // The facts hold a radius, the constant is a diameter: 2.5 mm gives 5000.
  const int diameter = micrometres(2 * implant.sleeveOuterRadius);
  switch (implant.kit) {
    case kUniversalPilotKit:
      return kPilotSleeve;
    case kLongDrillsKit: {
      // Every length but the short one is the long sleeve; the narrow one has 5 mm outside.
      const bool narrow = diameter == kNarrowSleeveDiameter;
      if (length == kShortSleeve) return narrow ? kNarrowShort : kWideShort;
      return narrow ? kNarrowLong : kWideLong;
    }
    case kSleeveKit:
    case kNarrowSleeveKit: {
      // Here the kit decides the width and the measured diameter is ignored. A length such as 6 mm
      // finds no sleeve, while the long drills kit would give the long one.
      const bool narrow = implant.kit == kNarrowSleeveKit;
      if (length == kShortSleeve) return narrow ? kNarrowShort : kWideShort;
      if (length == kLongSleeve) return narrow ? kNarrowLong : kWideLong;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

QString getTravexKit(const TravexImplantFacts& implant, QString& description) {
  return answer(kitOf(implant), description);
}

QString getTravexSleeve(const TravexImplantFacts& implant, QString& description) {
  return answer(sleeveOf(implant), description);
}
