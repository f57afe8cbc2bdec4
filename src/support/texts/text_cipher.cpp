/*
 * Enciphers bytes into letter pairs with a keyed stream cipher, and separately converts streams to
 * and from Base64. Each cipher call builds its own key state from the pass phrase, since that
 * state moves on with every byte. Two pairs of functions pad a short pass phrase differently, so a
 * text must be deciphered by the counterpart of the function that enciphered it.
 */
#include "support/texts/text_cipher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

#include "kernel/base/log.h"
#include "support/settings/settings.h"

namespace {

class Pc1 {
 public:
  /// Key byte k past the pass phrase is the padding's character k - `paddingLag`.
  Pc1(std::string_view passPhrase, size_t paddingLag) {
    constexpr size_t kPhraseBytes = 14;
    const size_t length = std::min(passPhrase.size(), m_key.size());
    std::copy_n(passPhrase.begin(), length, m_key.begin());
    // A phrase of 5 characters takes key byte 5 from padding character 4 with a lag of 1, and from
    // character 5 with a lag of 0.
    if (length < kPhraseBytes) {
      std::string padding = std::string(paddingLag, '\0') + kPassPhrasePadding.utf8();
      padding.resize(kPhraseBytes);
      std::copy(padding.begin() + length, padding.end(), m_key.begin() + length);
    }
    // The last two key bytes hold the length as decimal digits, '0' and '5' for 5. They overwrite
    // characters 15 and 16 of a longer phrase, which count through the length alone.
    m_key[14] = '0' + length / 10;
    m_key[15] = '0' + length % 10;
  }

  std::string encipher(std::string_view plain) {
    std::string letters;
    for (const std::uint8_t byte : plain) {
      // The mask must be drawn before the plain byte enters the key, since `decipher` knows that
      // byte only after unmasking it. A hidden 0x4F becomes "ep".
      const std::uint8_t hidden = byte ^ nextMask();
      mixIntoKey(byte);
      letters += static_cast<char>('a' + (hidden >> 4));
      letters += static_cast<char>('a' + (hidden & 15));
    }
    return letters;
  }

  std::string decipher(std::string_view letters) {
    std::string plain;
    for (size_t i = 0; i + 1 < letters.size(); i += 2) {
      const std::uint8_t hidden = (letters[i] - 'a') * 16 + (letters[i + 1] - 'a');
      const std::uint8_t byte = hidden ^ nextMask();
      mixIntoKey(byte);
      plain += static_cast<char>(byte);
    }
    return plain;
  }

 private:
  // Runs eight rounds over the key's byte pairs, high byte first, and folds the 16-bit result into
  // one byte. Wrapping at 16 bits is part of the cipher, and `m_sum` must take the old `m_carry`
  // before that is replaced; changing either makes stored texts unreadable.
  std::uint8_t nextMask() {
    std::uint16_t word = 0;
    std::uint16_t mask = 0;
    for (size_t i = 0; i < 8; ++i) {
      word ^= m_key[2 * i] << 8 | m_key[2 * i + 1];
      const std::uint16_t product = word * 0x015Au;
      m_sum = m_carry + (m_sum + i) * 0x4E35u + product;
      m_carry = product;
      word = word * 0x4E35u + 1;
      mask ^= word ^ m_sum;
    }
    return mask >> 8 ^ (mask & 255);
  }

  void mixIntoKey(std::uint8_t plain) {
    for (auto& byte : m_key) byte ^= plain;
  }

  std::array<std::uint8_t, 16> m_key{};
  std::uint16_t m_sum = 0;
  std::uint16_t m_carry = 0;
};

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool readGroup(std::istream& in, std::array<char, 4>& group) {
  for (char& character : group) {
    do {
      // The cast below keeps bytes above 127 from counting as control characters where `char` is
      // signed, so they reach the alphabet check.
      if (!in.get(character)) return false;
    } while (static_cast<unsigned char>(character) < ' ');
  }
  return true;
}

}  // namespace

std::string cipherString(std::string_view plain, std::string_view passPhrase) {
  return Pc1(passPhrase, 1).encipher(plain);
}

std::string decipherString(std::string_view letters, std::string_view passPhrase) {
  return Pc1(passPhrase, 1).decipher(letters);
}

namespace TextScrambler {

std::string encipher(std::string_view plain, std::string_view passPhrase) {
  return Pc1(passPhrase, 0).encipher(plain);
}

std::string decipher(std::string_view letters, std::string_view passPhrase) {
  return Pc1(passPhrase, 0).decipher(letters);
}

bool encipherInPlace(std::string& text) {
  if (text.empty()) return false;
  text = encipher(text.c_str(), kScramblerPassPhrase.utf8());
  return true;
}

bool decipherInPlace(std::string& text) {
  if (text.empty()) return false;
  text = decipher(text.c_str(), kScramblerPassPhrase.utf8()).c_str();
  return true;
}

bool encodeBase64(std::istream& in, std::ostream& out, int lineLength) {
  const bool breaksLines = lineLength != kNoLineBreaks;
  std::int64_t column = 0;
  while (out && in.peek() != EOF) {
    // Tested between groups of four, so a length of 10 gives lines of 12 characters.
    if (breaksLines && column > 0 && column >= lineLength) {
      out << '\n';
      column = 0;
    }
    unsigned char bytes[3] = {};
    const auto count = in.read(reinterpret_cast<char*>(bytes), 3).gcount();
    const unsigned bits = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
    // A group of n bytes fills n + 1 characters and the rest is padding: the single byte 0x41
    // gives "QQ..", as missing bytes count as zero bits.
    for (int i = 0; i < 4; ++i) out << (i <= count ? kAlphabet[bits >> (18 - 6 * i) & 63] : '.');
    column += 4;
  }
  if (breaksLines) out << '\n';
  if (!out) logfile::diagnostics() << "write error at " << out.tellp() << '\n';
  return static_cast<bool>(out);
}

bool decodeBase64(std::istream& in, std::ostream& out) {
  size_t written = 0;
  for (std::array<char, 4> group; readGroup(in, group);) {
    // The padding tells how many bytes come out: "QQ.." holds one, three characters and a "." hold
    // two.
    const int count = group[2] == '.' ? 1 : group[3] == '.' ? 2 : 3;
    unsigned bits = 0;
    for (int i = 0; i <= count; ++i) {
      const size_t value = kAlphabet.find(group[i]);
      if (value == kAlphabet.npos) {
        logfile::diagnostics() << "encdec: not in base 64 "
                               << " at pos=" << written << " c[j]=" << static_cast<int>(group[i])
                               << '\n';
        return false;
      }
      bits |= value << (18 - 6 * i);
    }
    for (int i = 0; i < count; ++i) out.put(static_cast<char>(bits >> (16 - 8 * i)));
    written += count;
  }
  return true;
}

}  // namespace TextScrambler
