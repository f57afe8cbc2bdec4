#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "kernel/archive/archive_storage.h"
#include "support/settings/settings.h"

namespace test {

/// `count` characters that the record scrambler turns into zero bytes when they stand `at`
/// characters into the text: the key's own characters at their places.
inline std::string scramblesToZeros(std::size_t at, std::size_t count) {
  const std::string key = kRecordScramblerKey.utf8();
  std::string text;
  for (std::size_t i = at; i < at + count; ++i) text += key[i % key.size()];
  return text;
}

/// The object as its record stores it, which must hold a run of zero bytes, and read back.
template <class Record>
std::unique_ptr<ON_Object> writtenAndReadBack(const Record& record, std::string* bytes = nullptr) {
  ON_BinaryBuffer out;
  EXPECT_TRUE(out.WriteObject(record));
  EXPECT_NE(out.Bytes().find(std::string(20, '\0')), std::string::npos);
  if (bytes) *bytes = out.Bytes();
  ON_BinaryBuffer in(out.Bytes());
  std::unique_ptr<ON_Object> read;
  EXPECT_TRUE(in.ReadObject(read));
  EXPECT_NE(Record::Cast(read.get()), nullptr);
  return read;
}

/// Whether an object reads a record of version 2, one later than those that it knows.
template <class Record>
bool readsALaterVersion() {
  ON_BinaryBuffer later;
  EXPECT_TRUE(later.WriteInt(2) && later.WriteString(std::string_view("{}")));
  ON_BinaryBuffer in(later.Bytes());
  Record record;
  return record.Read(in);
}

}  // namespace test
