/*
 * Builds the slots of the teeth in chart order and finds them again by position, label or button
 * name. Keys and slots are made as two lists in the same order, which makeSlotMaps() joins by
 * index and splits by jaw. The lookups are linear scans that share findSlot().
 */
#include "dialogs/implants/implant_slots.h"

#include <algorithm>

namespace {

template <class Matches>
SlotMap::iterator findSlot(SlotMap& map, Matches matches) {
  return std::ranges::find_if(map, [&](const SlotMap::value_type& entry) {
    return matches(entry.second.first, entry.second.second);
  });
}

}  // namespace

std::vector<SlotKey> makeToothKeys(int count) {
  const int perQuadrant = count / 4;
  std::vector<SlotKey> keys;
  int quadrant = 1;
  // One counter serves all quadrants: with 32 teeth it falls from 8 to 0 in quadrant 1, climbs
  // back to 8 in quadrant 2, and so on. Index 18 falls in quadrant 3 with tooth 6, so universal 19
  // is FDI 36.
  int tooth = perQuadrant;
  for (int index = 0; index < count; ++index) {
    // A count below 4 makes `perQuadrant` 0, which must not reach the modulo.
    if (index > 0 && perQuadrant > 0 && index % perQuadrant == 0) ++quadrant;
    // Odd quadrants walk towards the midline, even ones away from it.
    const int position = quadrant % 2 == 1 ? tooth-- : ++tooth;
    keys.push_back({index + 1, quadrant, position});
  }
  return keys;
}

std::vector<ImplantSlot> makeImplantSlots(int count) {
  std::vector<ImplantSlot> teeth;
  for (const SlotKey& key : makeToothKeys(count)) {
    const QString stem = ":/insertImplantsDlg/tooth" + fdiLabel(key);
    teeth.push_back({.fixedPicture = stem + "_fixed", .normalPicture = stem + "_normal"});
  }
  return teeth;
}

std::pair<SlotMap, SlotMap> makeSlotMaps() {
  constexpr int kTeeth = 32;
  const auto keys = makeToothKeys(kTeeth);
  const auto teeth = makeImplantSlots(kTeeth);
  std::pair<SlotMap, SlotMap> maps;
  for (int index = 0; index < kTeeth; ++index) {
    // Indexes 0 to 15 carry the universal numbers 1 to 16, the upper jaw.
    SlotMap& map = index < kTeeth / 2 ? maps.first : maps.second;
    map.emplace(keys[index].slotNumber, std::pair(keys[index], teeth[index]));
  }
  return maps;
}

QString fdiLabel(const SlotKey& key) { return QString::number(10 * key.quadrant + key.tooth); }

QString americanLabel(const SlotKey& key) { return QString::number(key.slotNumber); }

SlotMap::iterator findSlotByPosition(SlotMap& map, int quadrant, int tooth) {
  return findSlot(map, [&](const SlotKey& key, const ImplantSlot&) {
    return key.quadrant == quadrant && key.tooth == tooth;
  });
}

SlotMap::iterator findSlotByFdiLabel(SlotMap& map, const QString& label) {
  return findSlot(map,
                  [&](const SlotKey& key, const ImplantSlot&) { return fdiLabel(key) == label; });
}

SlotMap::iterator findSlotByAmericanLabel(SlotMap& map, const QString& label) {
  return findSlot(
      map, [&](const SlotKey& key, const ImplantSlot&) { return americanLabel(key) == label; });
}

SlotMap::iterator findSlotByButtonName(SlotMap& map, const QString& name) {
  // Slots that no button shows yet have an empty name, so an empty search would match the first of
  // them.
  if (name.isEmpty()) return map.end();
  return findSlot(map,
                  [&](const SlotKey&, const ImplantSlot& slot) { return slot.buttonName == name; });
}
