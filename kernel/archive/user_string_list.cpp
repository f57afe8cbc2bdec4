/*
 * Keeps user strings in a flat vector in insertion order and stores them as nested versioned
 * chunks: an outer one with the count, then one for each entry. Set and Get share one linear key
 * search, so both treat keys alike.
 */
#include "kernel/archive/user_string_list.h"

#include "kernel/archive/binary_archive.h"

namespace {

// Letters outside A to Z stay as they are, so "Ä" and "ä" are different keys.
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

auto findKey(auto& entries, std::u16string_view key) {
  return std::ranges::find_if(entries, [key](const ON_UserString& entry) {
    return std::ranges::equal(entry.m_key, key, {}, folded, folded);
  });
}

}  // namespace

ON_OBJECT_IMPLEMENT(ON_UserStringList, ON_UserData, "ce28de29-f4c5-4faa-a50a-c3a6849b6329");

ON_UserStringList::ON_UserStringList()
    : ON_UserData(classId.Uuid(), ON_UuidFromString("17b3ecda-17ba-4e45-9e67-a2b8d9be520d")) {}

bool ON_UserStringList::Set(std::u16string_view key, std::u16string_view value) {
  if (key.empty()) return false;
  const auto found = findKey(m_entries, key);
  if (found == m_entries.end()) {
    // An empty value for a missing key stores nothing, yet the call still succeeds.
    if (!value.empty()) m_entries.push_back({ON_wString(key), ON_wString(value)});
  } else if (value.empty()) {
    m_entries.erase(found);
  } else {
    // The key keeps its first spelling and place: after "Name", setting "NAME" changes only the
    // value.
    found->m_string_value = value;
  }
  return true;
}

bool ON_UserStringList::Get(std::u16string_view key, ON_wString& value) const {
  const auto found = findKey(m_entries, key);
  if (found == m_entries.end()) return false;
  value = found->m_string_value;
  return true;
}

bool ON_UserStringList::Write(ON_BinaryArchive& archive) const {
  const auto writeEntry = [&](const ON_UserString& entry) {
    return archive.WriteVersionedChunk(
        1, 0, [&] { return archive.WriteFields(entry.m_key, entry.m_string_value); });
  };
  return archive.WriteVersionedChunk(1, 0, [&] {
    return archive.WriteCount(m_entries.size()) && std::ranges::all_of(m_entries, writeEntry);
  });
}

bool ON_UserStringList::Read(ON_BinaryArchive& archive) {
  m_entries.clear();
  const auto readEntry = [&](int) {
    ON_UserString& entry = m_entries.emplace_back();
    return archive.ReadFields(entry.m_key, entry.m_string_value);
  };
  return archive.ReadVersionedChunk(1, 0, [&](int) {
    std::size_t count = 0;
    if (!archive.ReadCount(count, 1)) return false;
    // Entries are appended without Set, so repeated keys in an archive all stay and Get finds the
    // first. The loop counts by the list's size, which is why it is cleared beforehand.
    while (m_entries.size() < count) {
      if (!archive.ReadVersionedChunk(1, 0, readEntry)) return false;
    }
    return true;
  });
}
