#pragma once

#include <QString>
#include <map>
#include <utility>
#include <vector>

/// Where a tooth stands: its universal number, 1 to 32, and its FDI quadrant and position.
struct SlotKey {
  int slotNumber = 0;
  /// 1 upper right, 2 upper left, 3 lower left, 4 lower right (the patient's sides).
  int quadrant = 0;
  /// 1 (central incisor) to 8 (third molar), from the midline.
  int tooth = 0;

  friend bool operator==(const SlotKey&, const SlotKey&) = default;
};

/// What the chart shows at one tooth.
struct ImplantSlot {
  QString company = {};
  QString diameter = {};
  QString fixedPicture = {};
  bool hasImplant = false;
  QString length = {};
  /// Those of the key, on the copies that a table takes.
  int quadrant = 0;
  int tooth = 0;
  /// A free slot is not listed among the implants.
  bool free = true;
  QString series = {};
  QString surface = {};
  QString normalPicture = {};
  /// The chart's button that shows the slot; empty until the chart is first drawn.
  QString buttonName = {};

  const QString& picture() const { return hasImplant ? fixedPicture : normalPicture; }
};

/// Slots by universal number: 1 to 16 for the upper jaw, 17 to 32 for the lower.
using SlotMap = std::map<int, std::pair<SlotKey, ImplantSlot>>;

/// Quadrants 1 and 3 from tooth 8 down to 1, quadrants 2 and 4 from 1 up to 8; `count` of 32 walks
/// all four quadrants, so that slot i + 1 is the i-th key.
std::vector<SlotKey> makeToothKeys(int count);
/// In the order of the keys, each with its pictures.
std::vector<ImplantSlot> makeImplantSlots(int count);
/// The upper and the lower jaw's slots of all 32 teeth.
std::pair<SlotMap, SlotMap> makeSlotMaps();

/// "36".
QString fdiLabel(const SlotKey& key);
/// "19".
QString americanLabel(const SlotKey& key);

// The first entry, by universal number, that matches exactly; else the map's end.
SlotMap::iterator findSlotByPosition(SlotMap& map, int quadrant, int tooth);
SlotMap::iterator findSlotByFdiLabel(SlotMap& map, const QString& label);
SlotMap::iterator findSlotByAmericanLabel(SlotMap& map, const QString& label);
/// An empty name finds nothing.
SlotMap::iterator findSlotByButtonName(SlotMap& map, const QString& name);
