#pragma once

#include "kernel/archive/object.h"

/// An ordered list of keys and values: the user data behind an object's user strings, and a value
/// of its own. Keys are compared without regard to ASCII case.
class ON_UserStringList : public ON_UserData {
  ON_OBJECT_DECLARE(ON_UserStringList);

  ON_UserStringList();

  /// An empty value removes the key. False for an empty key.
  bool Set(std::u16string_view key, std::u16string_view value);
  /// False, leaving `value` alone, if the key is missing.
  bool Get(std::u16string_view key, ON_wString& value) const;
  std::span<const ON_UserString> Entries() const { return m_entries; }

  ON_wString GetDescription() const override { return u"User text"; }
  bool Archive() const override { return !m_entries.empty(); }
  bool Write(ON_BinaryArchive& archive) const override;
  bool Read(ON_BinaryArchive& archive) override;

 private:
  // These would reach a second list hanging on this one.
  using ON_Object::GetUserString;
  using ON_Object::SetUserString;

  std::vector<ON_UserString> m_entries;
};
