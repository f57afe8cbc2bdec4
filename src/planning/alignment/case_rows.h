#pragma once

#include <optional>

#include "anatomy/jaw_split.h"
#include "kernel/base/box.h"

class CTarveluneDoc;

/// The case's rows about its arch (`caseJawSplitRegion`), read once for each CT, change of its
/// voxels and region looked in, not for every implant of a chart. They are read on a thread of
/// their own: the window goes on drawing meanwhile, though it takes no clicks or keys until they
/// are read, and shows the busy cursor.
class CaseRowsSearch {
 public:
  explicit CaseRowsSearch(const CTarveluneDoc& doc) : m_doc(doc) {}

  /// The rows of the CT and the arch as they are now; none without a CT, or before an arch is
  /// placed.
  const RowsOfTeeth* now();

 private:
  struct Read {
    const void* ct = nullptr;
    unsigned long long modified = 0;
    Box3d region;
    RowsOfTeeth rows;
  };
  const CTarveluneDoc& m_doc;
  std::optional<Read> m_read;
};
