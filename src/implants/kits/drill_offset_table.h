#pragma once

#include <map>
#include <vector>

/// How far above the shoulder BioHorizons' pilot drills can stop, by the implant's length. All is
/// in micrometres.
class DrillLength_Offset_Table {
 public:
  DrillLength_Offset_Table();

  /// Replaces the offset by the nearest one, of two the smaller. Leaves it for an unknown length.
  void findBestOffset(int implantLength, int* offset) const;
  /// To the next longer or shorter drill. False, changing nothing, if there is none or the offset
  /// is not listed.
  bool stepOffset(int implantLength, int* offset, int direction) const;

 private:
  /// Ascending, and never empty.
  std::map<int, std::vector<int>> m_offsets;
};
