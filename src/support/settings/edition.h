#pragma once

/// Which edition of the program is running, and the rules that follow from it.
class Edition {
 public:
  constexpr Edition() = default;
  /// Codes run from 1 to 10.
  constexpr explicit Edition(int code) : m_code(code) {}

  constexpr int code() const { return m_code; }
  constexpr bool isEditionCodeOne() const { return m_code == 1; }
  constexpr bool isTravexEdition() const { return m_code == 2; }
  constexpr bool isEditionCodeThree() const { return m_code == 3; }
  constexpr bool isFaltrumEdition() const { return m_code == 8; }

  constexpr bool showsAbutments() const { return !isFaltrumEdition(); }
  /// Whether an export of a lower jaw asks for approved nerves.
  constexpr bool expectsNerves() const { return !isFaltrumEdition(); }

 private:
  int m_code = 4;
};
