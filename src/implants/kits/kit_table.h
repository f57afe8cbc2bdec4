#pragma once

#include <algorithm>
#include <vector>

#include "support/dental/surgical_kits.h"

// Kits that only a catalogue describes, but for which the rules make an exception.
namespace oxaSurgicalKit {
inline constexpr int MegaGen_R2Gate_First = 222;
inline constexpr int MegaGen_R2Gate_FirstLimited = 224;
inline constexpr int MegaGen_R2Gate_Last = 225;
inline constexpr int Sleeve_Subtracted_First = 237;
inline constexpr int Sleeve_Subtracted_Last = 242;
inline constexpr int Travex_Long = 270;
}  // namespace oxaSurgicalKit

/// One kit number, or all from one to another.
struct KitRange {
  constexpr KitRange(int kit) : first(kit), last(kit) {}
  constexpr KitRange(int first, int last) : first(first), last(last) {}

  constexpr bool contains(int kit) const { return first <= kit && kit <= last; }

  int first;
  int last;
};

inline constexpr KitRange kStecoInnerKits{oxaSurgicalKit::Steco_inner_350_150L6,
                                          oxaSurgicalKit::Steco_inner_stop_235L5};
inline constexpr KitRange kDentiumKits{oxaSurgicalKit::Dentium_sleeve,
                                       oxaSurgicalKit::Dentium_open_sleeve};
inline constexpr KitRange kFixationKits{oxaSurgicalKit::Fix_2mm, oxaSurgicalKit::Fix_3mm};

class KitSet {
 public:
  KitSet(std::initializer_list<KitRange> ranges) : m_ranges(ranges) {}

  bool contains(int kit) const {
    return std::ranges::any_of(m_ranges, [kit](KitRange range) { return range.contains(kit); });
  }

 private:
  std::vector<KitRange> m_ranges;
};

/// Rules, which are plain functions, by the kits that they hold for.
template <class Signature>
class KitTable {
 public:
  struct Row {
    KitSet kits;
    Signature* rule;
  };

  KitTable(std::initializer_list<Row> rows) : m_rows(rows) {}

  /// Null for a kit without a row.
  Signature* find(int kit) const {
    const auto row =
        std::ranges::find_if(m_rows, [kit](const Row& each) { return each.kits.contains(kit); });
    return row == m_rows.end() ? nullptr : row->rule;
  }

 private:
  std::vector<Row> m_rows;
};

/// These two count from drill stops of their own, whatever sleeves the catalogue has for them.
constexpr bool isMerrowinKit(int kit) {
  return kit == oxaSurgicalKit::Merrowin || kit == oxaSurgicalKit::Merrowin_pilot;
}

constexpr bool isFaltrumKit(int kit) {
  return kit == oxaSurgicalKit::FQ_Kit || kit == oxaSurgicalKit::FQ_Kit_Narrow;
}

constexpr bool isVersahKit(int kit) {
  return kit == oxaSurgicalKit::Versah_TeleStop_Kit || kit == oxaSurgicalKit::Versah_C_Guide_Kit;
}
