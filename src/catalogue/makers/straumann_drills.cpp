/*
 * Picks a guided drill from a fixed table by whole millimetres of implant length and sleeve
 * distance. The free function at the end rounds the sizes, hands them to a builder with the
 * translated names and unpacks the drill it returns. The builder first selects name and symbol,
 * then copies both into a new drill. The name passes through a virtual setter, which is where the
 * Qt wrapper puts the translation in place of the English text; the symbol is passed on unchanged.
 */
#include "catalogue/makers/straumann_drills.h"

#include <QCoreApplication>
#include <map>

#include "catalogue/sizes.h"

namespace zarn {
namespace {

struct Drill {
  const char* name = "";
  const char* symbol = "";
};

// These names are also the keys by which the Qt wrapper finds its translation. The symbols show
// one, two and three bars.
constexpr Drill kShort{"Short drill", "&ndash;"};
constexpr Drill kMedium{"Medium drill", "&equals;"};
constexpr Drill kLong{"Long drill", "&#x02261;"};

// Only exact pairs match: 10 and 4 give the medium drill, while 9 and 4 or 16 and 4 give empty
// texts, as nothing is interpolated.
Drill drillFor(int implantLength, int sleeveDistance) {
  // clang-format off
  static const std::map<std::pair<int, int>, Drill> table = {
                          {{4, 4}, kShort},   {{4, 6}, kShort},
      {{6, 2}, kShort},   {{6, 4}, kShort},   {{6, 6}, kMedium},
      {{8, 2}, kShort},   {{8, 4}, kMedium},  {{8, 6}, kMedium},
      {{10, 2}, kMedium}, {{10, 4}, kMedium}, {{10, 6}, kLong},
      {{12, 2}, kMedium}, {{12, 4}, kLong},   {{12, 6}, kLong},
      {{14, 2}, kLong},   {{14, 4}, kLong},
      {{16, 2}, kLong},
  };
  // clang-format on
  const auto entry = table.find({implantLength, sleeveDistance});
  return entry == table.end() ? Drill{} : entry->second;
}

}  // namespace

std::unique_ptr<IStraumannGuidedDrill> StraumannDrillBuilder::build() {
  // Must run before createDrill(), which copies the members set here. Both are overwritten on
  // every build, so a reused builder keeps nothing of its previous drill.
  selectDrill();
  return createDrill();
}

void StraumannDrillBuilder::selectDrill() {
  const Drill drill = drillFor(m_implantLength, m_sleeveDistance);
  setDrillName(drill.name);
  setDrillSymbol(drill.symbol);
}

std::unique_ptr<IStraumannGuidedDrill> StraumannDrillBuilder::createDrill() const {
  auto drill = std::make_unique<StraumannGuidedDrill>();
  drill->setName(m_name);
  drill->setSymbol(m_symbol);
  return drill;
}

StraumannDrillBuilderQtWrapper::StraumannDrillBuilderQtWrapper(QString shortName,
                                                               QString mediumName, QString longName)
    : m_shortName(std::move(shortName)),
      m_mediumName(std::move(mediumName)),
      m_longName(std::move(longName)) {}

void StraumannDrillBuilderQtWrapper::setDrillName(const std::string& name) {
  // Stays empty for the empty name of a pair without a drill.
  QString translated;
  if (name == kShort.name) translated = m_shortName;
  if (name == kMedium.name) translated = m_mediumName;
  if (name == kLong.name) translated = m_longName;
  // The qualified call stores the text in the base class; an unqualified one would call this
  // method again without end.
  StraumannDrillBuilder::setDrillName(translated.toStdString());
}

}  // namespace zarn

std::pair<QString, QString> getStraumannDrillNameAndSymbol(double implantLength,
                                                           double sleeveDistance) {
  zarn::StraumannDrillBuilderQtWrapper builder(
      QCoreApplication::translate("SurgicalHTML", "Short drill"),
      QCoreApplication::translate("SurgicalHTML", "Medium drill"),
      QCoreApplication::translate("SurgicalHTML", "Long drill"));
  // A distance that was summed up from tenths may lie just below its whole number.
  builder.setImplantLength(catalogue::toMicrometres(implantLength) / 1000);
  // For example 3.9999999 becomes 4000 micrometres and then 4; cutting it off directly would give
  // 3, which the table lacks. A true 4.5 also ends as 4.
  builder.setSleeveDistance(catalogue::toMicrometres(sleeveDistance) / 1000);
  const auto drill = builder.build();
  return {QString::fromStdString(drill->getName()), QString::fromStdString(drill->getSymbol())};
}
