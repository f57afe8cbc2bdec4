/*
 * Builds the table of colours on first use and looks colours up in it. The id ranges are spelled
 * out into names, each name gets a fixed or a computed colour, the rows are sorted by name as
 * text, and "Orange" is put in front. Lookups read that one table, which does not change
 * afterwards, so references into it hold until the program ends.
 */
#include "controls/named_colors.h"

#include <algorithm>
#include <map>

namespace {

// An inclusive range: {1205, 1265, 10} stands for 1205, 1215 and so on to 1265, and {1788},
// through the default of `last`, for that id alone.
struct IdRange {
  int first;
  int last = first;
  int step = 1;
};

// clang-format off
constexpr IdRange kIds[] = {
    {100, 194}, {196, 406}, {408, 492}, {494, 567}, {569, 587}, {600, 732}, {801, 814},
    {1205, 1265, 10}, {1345, 1405, 10}, {1485, 1505, 10}, {1525, 1685, 10}, {1765, 1805, 10},
    {1767, 1817, 10}, {1788}, {1810}, {1895, 1955, 10}, {2365, 2425, 10}, {2562, 2622, 10},
    {2563, 2623, 10}, {2567, 2627, 10}, {2635, 2665, 10}, {2685, 2695, 10}, {2705, 2708},
    {2715, 2718}, {2725, 2728}, {2735, 2736}, {2738}, {2745, 2748}, {2755, 2758}, {2765, 2768},
    {2905, 3035, 10}, {3105, 3165, 10}, {3242, 3302, 10}, {3245, 3305, 10}, {3248, 3308, 10},
    {3375, 3435, 10}, {3935, 3995, 10}, {4485, 4545, 10}, {4625, 4755, 10}, {4975, 5035, 10},
    {5115, 5315, 10}, {5395, 5455, 10}, {5463, 5523, 10}, {5467, 5527, 10}, {5535, 5665, 10},
    {5743, 5803, 10}, {5747, 5807, 10}, {5815, 5875, 10}};
constexpr IdRange kIdsWithDeeperShade[] = {
    {116}, {130}, {165}, {185}, {239}, {299}, {306}, {320}, {327}, {368}, {375}, {382}, {433},
    {452}, {464}, {471}, {485}, {801, 814}, {1788}, {2592}};
// clang-format on

/// Those without a fixed value are spread over the hues, so that neighbours differ.
QColor colorOf(const std::string& name, int id, bool deeper) {
  static const std::map<std::string, QColor> kFixed{
      {"100", {244, 237, 124}},  {"109", {249, 214, 22}},   {"151", {247, 127, 0}},
      {"194", {153, 33, 53}},    {"370", {86, 142, 20}},    {"1235", {252, 181, 20}},
      {"1788", {239, 43, 45}},   {"2915", {96, 175, 221}},  {"3255", {71, 214, 193}},
      {"5517", {201, 206, 196}}, {"814 2X", {112, 63, 175}}};
  if (const auto fixed = kFixed.find(name); fixed != kFixed.end()) return fixed->second;
  // Neighbouring ids lie 137 degrees apart in hue. Id 101 gets the hue 101 * 137 % 360 = 157, the
  // saturation 120 + 3 * 20 = 180 and the value 250 - 1 * 15 = 235.
  return QColor::fromHsv(id * 137 % 360, 120 + id % 7 * 20, deeper ? 160 : 250 - id % 5 * 15)
      .toRgb();
}

void addRows(std::vector<NamedColor>& rows, const IdRange& range, bool deeper) {
  for (int id = range.first; id <= range.last; id += range.step) {
    const std::string name = std::to_string(id) + (deeper ? " 2X" : "");
    rows.push_back({name, colorOf(name, id, deeper)});
  }
}

}  // namespace

const std::vector<NamedColor>& colorTable() {
  static const std::vector<NamedColor> table = [] {
    std::vector<NamedColor> rows;
    for (const IdRange& range : kIds) addRows(rows, range, false);
    for (const IdRange& range : kIdsWithDeeperShade) addRows(rows, range, true);
    std::ranges::sort(rows, {}, &NamedColor::name);
    // Inserted after the sort, which puts digits before letters and would make "Orange" the last
    // row; findColorTableEntry falls back on the front one.
    rows.insert(rows.begin(), {"Orange", {255, 165, 0}});
    return rows;
  }();
  return table;
}

const NamedColor& findColorTableEntry(int id) {
  // Compares whole names, so 116 finds "116" and not "116 2X".
  const auto row = std::ranges::find(colorTable(), std::to_string(id), &NamedColor::name);
  return row == colorTable().end() ? colorTable().front() : *row;
}
