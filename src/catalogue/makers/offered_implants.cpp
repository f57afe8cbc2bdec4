/*
 * Decides by name patterns and limits which implant series and lengths can be planned. A series
 * passes the rules tied to its maker, then the fixation pin limit and the policy's black list, and
 * the first rule that objects hides it. Lengths are judged apart from that, by series and kit. The
 * Faltrum size classes are derived from the prefixes of the series names given.
 */
#include "catalogue/makers/offered_implants.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "support/dental/surgical_kits.h"

namespace catalogue {
namespace {

struct SizeClass {
  const char* seriesPrefix;
  const char* label;
};

// The order here is the order of the labels returned. Prefixes are compared with case and must
// stay distinct: "S (" and "S T" tell the straight small class from the tapered one.
constexpr SizeClass kFaltrumSizeClasses[] = {
    {"Fixation ", "Fixation Screw (2.0)"},
    {"Mini ", "Mini (2.4-3.2)"},
    {"S (", "Small (3.0-3.5)"},
    {"Medium ", "Medium (3.7-4.3)"},
    {"Large ", "Large (4.5-6.0)"},
    {"Lp (4", "Large Posterior (4.5-6.0)"},
    {"S T", "Small Tapered (3.0-3.5)"},
    {"M T", "Medium Tapered (3.7-4.3)"},
    {"L T", "Large Tapered (4.5-6.0)"},
    {"Lp T", "Large Posterior Tapered (4.5-6.0)"},
};

bool mentions(const QString& text, const char* word) {
  return text.contains(word, Qt::CaseInsensitive);
}

// The three length marks count anywhere in the name, whereas the listed names must match as a
// whole: "ZYGAN" is hidden, a longer name that merely contains it is not.
bool isSouthernImplantsHiddenSeries(const QString& series) {
  return series.contains(QRegularExpression("(12D|24D|36D)")) ||
         QStringList{"IT ITST", "ZYGAN", "ZYGOMATIC", "ONCOLOGY"}.contains(series);
}

bool isDentiumExtraSeries(const QString& series) {
  return mentions(series, "NRLine") || mentions(series, "Slim Line");
}

// The blank after "Guide" matters: "Guided X" is hidden, while "Guide X" stays. Names with
// "guide/screw-mounted" stay too.
bool isVortalHiddenSeries(const QString& series) {
  return mentions(series, "Guide") && !mentions(series, "guide/screw-mounted") &&
         !series.startsWith("Guide ", Qt::CaseInsensitive);
}

}  // namespace

bool isSeriesOffered(const QString& company, const QString& series, const CataloguePolicy& policy) {
  if (company == "Southern Implants" && isSouthernImplantsHiddenSeries(series)) return false;
  if (mentions(company, "Vortal") && isVortalHiddenSeries(series)) return false;
  if (mentions(company, "Dentium") && isDentiumExtraSeries(series) &&
      !policy.hasAllDentiumSeries()) {
    return false;
  }
  if (policy.fixationPinLimitReached && series == "Fixation pin") return false;
  return !policy.blackList.isSeriesBlackListed(series.toStdString());
}

bool isLengthOffered(const QString& series, double length, int kit) {
  // The limits lie a thousandth below 16 and 17, so that a length stored slightly under its whole
  // number still counts as that number. With this kit 16 is refused, unless the series is a
  // fixation one.
  if (kit == oxaSurgicalKit::Travex_Tandel && length >= 15.999 && !series.contains("Fixation"))
    return false;
  return length < 16.999 || !series.contains("OsseoSpeed EV");
}

std::vector<QString> faltrumSizeClasses(const std::vector<QString>& series) {
  std::vector<QString> labels;
  if (series.empty()) return labels;
  for (const SizeClass& sizeClass : kFaltrumSizeClasses) {
    const bool present = std::ranges::any_of(
        series, [&](const QString& name) { return name.startsWith(sizeClass.seriesPrefix); });
    // An absent class still takes its place as an empty text, so an index into the result always
    // means the same class.
    labels.emplace_back(present ? sizeClass.label : "");
  }
  return labels;
}

}  // namespace catalogue
