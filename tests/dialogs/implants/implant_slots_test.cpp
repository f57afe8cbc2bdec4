/*
 * Checks the tooth numbering, the slot maps of the two jaws and the table model that lists a
 * quadrant's implants. The numbering comes first: the maps are keyed by the chart number, 1 to 16
 * above and 17 to 32 below, and the lookups and the table order rest on it. The table test fills
 * slots through a lookup and then reads them back through ImplantModel, as a view would.
 */
#include <gmock/gmock.h>

#include "dialogs/implants/implant_model.h"
#include "dialogs/implants/implant_slots.h"

namespace {

using testing::ElementsAre;

TEST(ToothSlots, KeysWalkEachQuadrantFromItsBackOrFromTheMidline) {
  const auto keys = makeToothKeys(32);
  ASSERT_EQ(keys.size(), 32u);
  // Each case gives the chart number, then the key: number, quadrant, tooth counted from the
  // midline. The count falls from 8 to 1 in quadrants 1 and 3 and rises from 1 to 8 in quadrants 2
  // and 4.
  const std::pair<int, SlotKey> cases[] = {{1, {1, 1, 8}},   {8, {8, 1, 1}},   {9, {9, 2, 1}},
                                           {16, {16, 2, 8}}, {17, {17, 3, 8}}, {24, {24, 3, 1}},
                                           {25, {25, 4, 1}}, {32, {32, 4, 8}}};
  for (const auto& [number, key] : cases) EXPECT_EQ(keys[number - 1], key) << number;

  const auto teeth = makeImplantSlots(32);
  // Index 11 is chart number 12, the fourth tooth of quadrant 2, hence "24" in the picture names.
  EXPECT_EQ(teeth[11].normalPicture, ":/insertImplantsDlg/tooth24_normal");
  EXPECT_EQ(teeth[11].fixedPicture, ":/insertImplantsDlg/tooth24_fixed");
  EXPECT_TRUE(teeth[11].free);
  EXPECT_FALSE(teeth[11].hasImplant);
  EXPECT_EQ(teeth[11].company + teeth[11].diameter, "");
  EXPECT_EQ(teeth[11].quadrant + teeth[11].tooth, 0);
}

TEST(ToothSlots, LookupsFindTheToothOfTheirJawOnly) {
  auto [upper, lower] = makeSlotMaps();
  EXPECT_EQ(upper.size(), 16u);
  EXPECT_EQ(lower.begin()->first, 17);
  // FDI "36" is quadrant 3, tooth 6. Number 24 is tooth 1 there, so tooth 6 is 24 - 5 = 19.
  EXPECT_EQ(findSlotByFdiLabel(lower, "36")->first, 19);
  EXPECT_EQ(findSlotByAmericanLabel(lower, "19")->first, 19);
  // A tooth of the other jaw gives end(), so callers must compare before they dereference.
  EXPECT_EQ(findSlotByFdiLabel(upper, "36"), upper.end());
  EXPECT_EQ(findSlotByAmericanLabel(upper, "19"), upper.end());
  EXPECT_EQ(findSlotByPosition(upper, 2, 8)->first, 16);
  EXPECT_EQ(findSlotByButtonName(upper, ""), upper.end());
  upper[3].second.buttonName = "rightFirstMolarToolButton";
  EXPECT_EQ(findSlotByButtonName(upper, "rightFirstMolarToolButton")->first, 3);
}

// Reads the display role, which data() takes by default; a model without rows gives an empty list.
QStringList column(const QAbstractItemModel& model, int column) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(); ++row)
    texts << model.index(row, column).data().toString();
  return texts;
}

TEST(ImplantTable, ListsTheOccupiedTeethOfItsQuadrantInChartOrder) {
  auto lower = makeSlotMaps().second;
  // Tooth 4 is filled before tooth 6, yet the table lists 6 first: rows follow the map's keys, 19
  // before 21, not the order of filling.
  for (const int tooth : {4, 6}) {
    ImplantSlot& slot = findSlotByPosition(lower, 3, tooth)->second.second;
    slot.free = false;
    slot.company = "Maker";
    slot.diameter = QString::number(tooth);
  }
  // The slot has a company but stays free, so quadrant 4 still has no rows: the free flag decides
  // what is listed.
  findSlotByPosition(lower, 4, 2)->second.second.company = "Free, not listed";

  const ImplantModel fdi(&lower, 3, false, nullptr);
  EXPECT_THAT(column(fdi, 0), ElementsAre("36", "34"));
  EXPECT_THAT(column(fdi, 3), ElementsAre("6", "4"));
  EXPECT_THAT(column(ImplantModel(&lower, 3, true, nullptr), 0), ElementsAre("19", "21"));
  EXPECT_EQ(ImplantModel(&lower, 4, false, nullptr).rowCount(), 0);

  EXPECT_EQ(fdi.headerData(0, Qt::Horizontal, Qt::DisplayRole), "Num");
  EXPECT_FALSE(fdi.headerData(5, Qt::Horizontal, Qt::DisplayRole).isValid());
  EXPECT_FALSE(fdi.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  // A column past the last yields an invalid index, whose data is an invalid QVariant.
  EXPECT_FALSE(fdi.index(0, 5).data().isValid());
  EXPECT_EQ(fdi.index(0, 1).data(Qt::TextAlignmentRole), int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(fdi.index(0, 0).data(Qt::TextAlignmentRole), int(Qt::AlignCenter));

  ImplantModel editable(&lower, 3, false, nullptr);
  EXPECT_FALSE(editable.setData(editable.index(0, 1), "Other", Qt::EditRole));
  EXPECT_EQ(editable.index(0, 1).data(), "Maker");

  const ImplantModel none(nullptr, 3, false, nullptr);
  EXPECT_EQ(none.rowCount() + none.columnCount(), 0);
}

}  // namespace
