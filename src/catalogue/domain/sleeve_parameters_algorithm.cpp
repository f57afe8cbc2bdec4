#include "catalogue/domain/sleeve_parameters_algorithm.h"

#include <iterator>
#include <locale>
#include <sstream>

#include "catalogue/sizes.h"

namespace zarn {

using catalogue::isSameSize;

bool SleeveParametersAlgorithm::Before::operator()(double a, double b) const {
  return a < b && !isSameSize(a, b);
}

SleeveParametersAlgorithm::SleeveParametersAlgorithm(const std::vector<ImplantSleeveRow>& rows,
                                                     double distance, double implantLength,
                                                     double sleeveLength)
    : m_distance(distance), m_implantLength(implantLength), m_sleeveLength(sleeveLength) {
  for (const ImplantSleeveRow& row : rows) {
    const Drill drill{row.increment, row.drillLength};
    if (isSameSize(row.minDistance, row.maxDistance)) {
      m_table.emplace(row.minDistance, drill);
      continue;
    }
    // Whether a range includes its maximum depends on the rounding of this very sum, and existing
    // catalogues are written for it.
    for (double allowed = row.minDistance; allowed < row.maxDistance; allowed += 0.1) {
      m_table.emplace(allowed, drill);
    }
  }
  if (m_table.empty()) m_table.emplace(distance, Drill{});
}

auto SleeveParametersAlgorithm::currentEntry() const -> Table::const_iterator {
  const auto entry = m_table.lower_bound(m_distance);
  return entry == m_table.end() ? std::prev(entry) : entry;
}

bool SleeveParametersAlgorithm::canIncreaseDistance() const {
  return Before{}(m_distance, getMaxDistance());
}

bool SleeveParametersAlgorithm::canDecreaseDistance() const {
  return Before{}(getMinDistance(), m_distance);
}

double SleeveParametersAlgorithm::getMaxDistance() const {
  const auto entry = currentEntry();
  const auto next = std::next(entry);
  const bool standsOnEntry = entry == m_table.begin() || isSameSize(entry->first, m_distance);
  return standsOnEntry && next != m_table.end() ? next->first : entry->first;
}

double SleeveParametersAlgorithm::getMinDistance() const {
  const auto entry = currentEntry();
  return entry == m_table.begin() ? entry->first : std::prev(entry)->first;
}

double SleeveParametersAlgorithm::getTableDistance() const { return currentEntry()->first; }

double SleeveParametersAlgorithm::getDrillLength() const {
  const Drill& drill = currentEntry()->second;
  if (drill.length != ImplantSleeveRow::kComputedDrillLength) return drill.length;
  return m_implantLength + m_distance + m_sleeveLength + drill.increment;
}

double SleeveParametersAlgorithm::getDrillOffset() const {
  return currentEntry()->second.increment;
}

namespace {

std::string printed(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << value;
  return text.str();
}

}  // namespace

// The number after " = " is always the sum of the terms before it. A kit's fixed drill that is
// longer or shorter follows it, so that the plan shows both. A length of 0 is no drill at all: the
// catalogue has no row for the pair.
std::string SleeveParametersAlgorithm::getDrillLengthFormula() const {
  const Drill& drill = currentEntry()->second;
  std::string text = printed(m_implantLength) + " + " + printed(m_sleeveLength);
  if (drill.increment != 0) text += " (+" + printed(drill.increment) + ")";
  const std::string sum = printed(m_implantLength + m_distance + m_sleeveLength + drill.increment);
  text += " + " + printed(m_distance) + " = " + sum;
  const double length = getDrillLength();
  if (const std::string fixed = printed(length); length != 0 && fixed != sum) {
    text += ", fixed drill " + fixed;
  }
  return text;
}

}  // namespace zarn
