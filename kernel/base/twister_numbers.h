#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

/// The numbers of `std::mt19937_64` for a seed, made a whole state at a time: the standard engine
/// decides at every call whether its state is used up, which costs several times the number.
class TwisterNumbers {
 public:
  explicit TwisterNumbers(std::uint64_t seed) {
    m_state[0] = seed;
    for (int i = 1; i < kSize; ++i) {
      m_state[i] = 6364136223846793005ULL * (m_state[i - 1] ^ (m_state[i - 1] >> 62)) +
                   static_cast<std::uint64_t>(i);
    }
  }

  /// The numbers that a state holds: calls for whole states continue each other's numbers.
  static constexpr int kStateNumbers = 312;

  /// The next `numbers.size()` numbers. Only the first call starts where the engine starts.
  void fill(std::span<std::uint64_t> numbers) {
    fillUntempered(numbers);
    for (std::uint64_t& number : numbers) number = tempered(number);
  }

  /// The same before `tempered`, which takes half the time and does not depend on the order: the
  /// numbers' users can temper them on all cores.
  void fillUntempered(std::span<std::uint64_t> numbers) {
    for (std::size_t done = 0; done < numbers.size(); done += kSize) {
      twist();
      const std::size_t count = std::min<std::size_t>(kSize, numbers.size() - done);
      std::copy_n(m_state.begin(), count, numbers.begin() + done);
    }
  }

  static std::uint64_t tempered(std::uint64_t z) {
    z ^= (z >> 29) & 0x5555555555555555ULL;
    z ^= (z << 17) & 0x71D67FFFEDA60000ULL;
    z ^= (z << 37) & 0xFFF7EEE000000000ULL;
    return z ^ (z >> 43);
  }

 private:
  static constexpr int kSize = kStateNumbers;
  static constexpr int kShift = 156;
  static constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31;

  static std::uint64_t mixed(std::uint64_t high, std::uint64_t low) {
    const std::uint64_t y = (high & kUpper) | (low & ~kUpper);
    return (y >> 1) ^ ((0 - (y & 1)) & 0xB5026F5AA96619E9ULL);
  }

  void twist() {
    for (int k = 0; k < kSize - kShift; ++k)
      m_state[k] = m_state[k + kShift] ^ mixed(m_state[k], m_state[k + 1]);
    for (int k = kSize - kShift; k < kSize - 1; ++k)
      m_state[k] = m_state[k + kShift - kSize] ^ mixed(m_state[k], m_state[k + 1]);
    m_state[kSize - 1] = m_state[kShift - 1] ^ mixed(m_state[kSize - 1], m_state[0]);
  }

  std::array<std::uint64_t, kSize> m_state;
};
