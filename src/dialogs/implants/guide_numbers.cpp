/*
 * Derives the depths on offer and the order code of a guide-number cylinder from the text of the
 * kit name alone. The functions keep no state and recognise a kit by its prefix or by a mark
 * within its name. They tell kits apart by their short stored names, so a listed name goes through
 * guideKitName first.
 */
#include "dialogs/implants/guide_numbers.h"

#include <algorithm>
#include <vector>

namespace {

// Both ends are included; the step must be positive, and a last below first gives an empty list.
QStringList numbers(int first, int last, int step = 1) {
  QStringList texts;
  for (int number = first; number <= last; number += step) texts << QString::number(number);
  return texts;
}

bool startsWithAny(const QString& kit, const QStringList& prefixes) {
  return std::ranges::any_of(prefixes,
                             [&](const QString& prefix) { return kit.startsWith(prefix); });
}

// The untapered kit is known here by its stored name "Lp (4.5-6.0)" only. Under its listed name it
// would count as "Large " in boneDepths.
bool isLargePosterior(const QString& kit) {
  return startsWithAny(kit, {"Lp ", "Large Posterior Tapered"});
}

struct SizeClass {
  QStringList marks;
  QString shortName;
};

// The first whose mark the kit's name contains.
SizeClass sizeClassOf(const QString& kit) {
  static const std::vector<SizeClass> classes = {
      {{"S (", "Small ("}, "S"},
      {{"M (", "Medium ("}, "Medium"},
      {{"L (", "Large ("}, "Large"},
      {{"Lp ("}, "Lp"},
      {{"S T", "Small T"}, "Small Tapered"},
      {{"M T", "Medium T"}, "Medium Tapered"},
      {{"L T", "Large T"}, "Large Tapered"},
      {{"Lp T", "Large Posterior T"}, "Lp Tapered"},
  };
  // Fixation and Mini are matched first and in any case of letters, whereas the marks below are
  // case-sensitive.
  if (kit.contains("Fixation", Qt::CaseInsensitive)) return {{}, "Fixation"};
  if (kit.contains("Mini (", Qt::CaseInsensitive)) return {{}, "Mini"};
  for (const SizeClass& size : classes) {
    if (std::ranges::any_of(size.marks, [&](const QString& mark) { return kit.contains(mark); }))
      return size;
  }
  return {};
}

}  // namespace

QString guideKitName(const QString& listedName) {
  if (listedName.contains("Small (3.0-3.5)")) return "S (3.0-3.5)";
  if (listedName.contains("Large Posterior (4.5-6.0)")) return "Lp (4.5-6.0)";
  return listedName;
}

QStringList gingivalDepths(const QString& kit) {
  if (startsWithAny(kit, {"Mini ", "Fixation "})) return numbers(2, 2);
  return numbers(1, isLargePosterior(kit) ? 3 : 4);
}

QStringList boneDepths(const QString& kit, int gingivalDepth) {
  // Gingival and bone depth together reach at most 16 and, where shallowest applies, at least 11,
  // with no bone depth below 8. Gingival depth 2 gives 9 to 14, and 4 gives 8 to 12 rather than 7
  // to 12.
  const int deepest = 16 - gingivalDepth;
  const int shallowest = std::max(11 - gingivalDepth, 8);
  if (kit.startsWith("Mini ")) return numbers(7, 7);
  // The step of 4 leaves just the depths 4 and 8.
  if (kit.startsWith("Fixation ")) return numbers(4, 8, 4);
  if (isLargePosterior(kit)) return numbers(shallowest, shallowest + 1);
  return numbers(startsWithAny(kit, {"Large ", "Medium ", "S "}) ? shallowest : 8, deepest);
}

QString guideOrderCode(const QString& kit, const QString& gingivalDepth, const QString& boneDepth) {
  // Kit "S (3.0-3.5)" with depths 2 and 9 gives "Faltrum S-2-9".
  return QString("Faltrum %1-%2-%3").arg(sizeClassOf(kit).shortName, gingivalDepth, boneDepth);
}
