#pragma once

#include <algorithm>
#include <cstdint>

/// A colour of 8 bits a channel, opaque black by default. Alpha is transparency: 0 is opaque.
class ON_Color {
 public:
  constexpr ON_Color() = default;
  /// Channels are limited to 0..255.
  constexpr ON_Color(int red, int green, int blue, int alpha = 0)
      : m_value(channel(red) | channel(green) << 8 | channel(blue) << 16 | channel(alpha) << 24) {}

  /// From fractions between 0 and 1, rounded to the nearest step.
  static constexpr ON_Color FromFractions(double red, double green, double blue) {
    return {step(red), step(green), step(blue)};
  }
  static constexpr ON_Color Unset() { return {255, 255, 255, 255}; }

  constexpr int Red() const { return m_value & 255; }
  constexpr int Green() const { return m_value >> 8 & 255; }
  constexpr int Blue() const { return m_value >> 16 & 255; }
  constexpr int Alpha() const { return m_value >> 24; }
  constexpr double FractionRed() const { return Red() / 255.0; }
  constexpr double FractionGreen() const { return Green() / 255.0; }
  constexpr double FractionBlue() const { return Blue() / 255.0; }
  constexpr double FractionAlpha() const { return Alpha() / 255.0; }

  /// The stored form: red in the lowest byte.
  constexpr std::uint32_t value() const { return m_value; }

  friend constexpr bool operator==(ON_Color, ON_Color) = default;

 private:
  static constexpr std::uint32_t channel(int value) { return std::clamp(value, 0, 255); }
  static constexpr int step(double fraction) {
    return fraction > 0 ? static_cast<int>(std::min(fraction, 1.0) * 255 + 0.5) : 0;
  }

  std::uint32_t m_value = 0;
};
