#pragma once

#include <optional>
#include <string>
#include <string_view>

/// The code units of a UTF-16LE byte stream, wherever its reads end.
///
/// A byte lost or added on the way would pair every later byte wrongly, for good. The pipe's text
/// is mostly ASCII, which wrongly paired has a zero low byte and an ASCII high byte; after a few
/// such units in a row the bytes are paired anew, from the unit before them, which the stray byte
/// spoilt.
class Utf16LeStream {
 public:
  /// The units that `bytes` completes. Sets `realigned` when the pairing was changed: the message
  /// that was being read then is damaged.
  std::u16string decode(std::string_view bytes, bool& realigned);

 private:
  static constexpr std::size_t kMisalignedRun = 4;

  /// Bytes not yet paired: one at most, unless a realignment put some back.
  std::string m_bytes;
  /// Units that look wrongly paired, held back until the run breaks or is long enough to tell.
  std::u16string m_held;
  /// Of the last unit given out; with the bytes of a misaligned run it makes the right pairs.
  std::optional<char> m_lastHighByte;
};
