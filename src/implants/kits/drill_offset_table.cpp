/*
 * Builds for each known implant length a list of the offsets its drills allow, then serves two
 * lookups from it: one snaps an offset to a listed value, the other moves along the list and needs
 * a listed value to start from, so snapping comes first.
 */
#include "implants/kits/drill_offset_table.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/base/log.h"

DrillLength_Offset_Table::DrillLength_Offset_Table() {
  constexpr int kLeastOffset = 8000;
  for (const int implant : {6000, 7500, 9000, 10500, 12000, 15000, 18000}) {
    for (const int drill : {17000, 21000, 24000, 28000}) {
      // Drills run upwards, which keeps each row sorted. For 10500 the 17000 drill falls out
      // (6500), leaving 10500, 13500 and 17500; for 18000 only 10000 remains.
      if (drill - implant >= kLeastOffset) m_offsets[implant].push_back(drill - implant);
    }
  }
}

void DrillLength_Offset_Table::findBestOffset(int implantLength, int* offset) const {
  const auto row = m_offsets.find(implantLength);
  if (row == m_offsets.end()) {
    logfile::diagnostics() << " DrillLength_Offset_Table::findBestOffset length not found.\n";
    return;
  }
  *offset = std::ranges::min(row->second, {}, [&](int each) { return std::abs(each - *offset); });
}

bool DrillLength_Offset_Table::stepOffset(int implantLength, int* offset, int direction) const {
  const auto row = m_offsets.find(implantLength);
  if (row == m_offsets.end()) return false;
  const std::vector<int>& offsets = row->second;
  const auto current = std::ranges::find(offsets, *offset);
  // Any direction moves at most one place; 0 succeeds and leaves a listed offset unchanged.
  const auto next = current - offsets.begin() + std::clamp(direction, -1, 1);
  if (current == offsets.end() || next < 0 || next >= std::ssize(offsets)) return false;
  *offset = offsets[next];
  return true;
}
