#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace test {

/// The damage that a disk or a transfer does to a text file, for one reader's seeded trials: what
/// bytes it changes or adds, and how long the runs that it loses or writes twice may be.
struct TextDamage {
  /// A lost run is up to `shortLoss` bytes long, one in four times up to `longLoss`.
  std::size_t shortLoss, longLoss;
  std::string_view changedTo, added;
  std::size_t repeated;
  /// A count or an index may also turn into the largest int, as a flipped bit makes it.
  bool largestCount = false;
};

/// `text` with one seeded change of the kinds that `damage` allows. The draws come one after the
/// other, never two in one expression, whose order would be the compiler's: a seed gives the same
/// damage everywhere.
inline std::string damagedOnce(std::string text, std::mt19937& random, const TextDamage& damage) {
  const std::size_t at = random() % text.size();
  switch (random() % (damage.largestCount ? 5 : 4)) {
    case 0: {
      const bool longRun = random() % 4 == 0;
      text.erase(at, 1 + random() % (longRun ? damage.longLoss : damage.shortLoss));
      break;
    }
    case 1:
      text[at] = damage.changedTo[random() % damage.changedTo.size()];
      break;
    case 2:
      text.insert(at, 1, damage.added[random() % damage.added.size()]);
      break;
    case 3:
      if (damage.largestCount) {
        const std::size_t digit = text.find_first_of("0123456789", at);
        if (digit != std::string::npos) text.replace(digit, 1, "2147483647");
        break;
      }
      [[fallthrough]];
    default: {
      const std::size_t length =
          std::min<std::size_t>(1 + random() % damage.repeated, text.size() - at);
      text.insert(at, text.substr(at, length));
    }
  }
  return text;
}

}  // namespace test
