#include "catalogue/database/size_table.h"

#include <vtkPolyData.h>

#include <algorithm>

namespace {

template <class Entry>
Entry& entryOfSize(std::vector<Entry>& entries, int Entry::*size, int micrometres) {
  auto entry = std::ranges::lower_bound(entries, micrometres, {}, size);
  if (entry == entries.end() || (*entry).*size != micrometres) {
    entry = entries.emplace(entry);
    (*entry).*size = micrometres;
  }
  return *entry;
}

}  // namespace

CLenList& CDiamList::findOrInsert(int length) {
  return entryOfSize(lengths, &CLenList::length, length);
}

CDiamList& SizeTable::findOrInsert(int diameter) {
  return entryOfSize(diameters, &CDiamList::diameter, diameter);
}
