#pragma once

#include <iosfwd>
#include <limits>
#include <string>
#include <string_view>

// The PC1 stream cipher, written as two letters from "a" to "p" a byte. It keeps names from a
// casual look into a case file and no more: nothing detects a wrong pass phrase. The first 14
// characters of the pass phrase count, and its length up to 16.

std::string cipherString(std::string_view plain, std::string_view passPhrase);
/// An odd last letter is ignored.
std::string decipherString(std::string_view letters, std::string_view passPhrase);

namespace TextScrambler {

/// As `cipherString` and `decipherString`, but a short pass phrase is padded differently.
std::string encipher(std::string_view plain, std::string_view passPhrase);
std::string decipher(std::string_view letters, std::string_view passPhrase);

/// Under `kScramblerPassPhrase`, up to the first zero byte. False for an empty text.
bool encipherInPlace(std::string& text);
bool decipherInPlace(std::string& text);

inline constexpr int kNoLineBreaks = std::numeric_limits<int>::max();

/// Base64 with the URL alphabet and "." for padding. False after a write error.
bool encodeBase64(std::istream& in, std::ostream& out, int lineLength = kNoLineBreaks);

/// Skips control characters and drops an incomplete last group. False at a character outside the
/// alphabet, with the groups before it written.
bool decodeBase64(std::istream& in, std::ostream& out);

}  // namespace TextScrambler
