/*
 * Translates enumerations into words and back. Each table lists its words in the order of the
 * enumeration's values, so a value serves as the index for writing, and the index of a found word
 * is cast back for reading. A new enumerator therefore needs its word at the matching place, and
 * moving words would change the meaning of texts already written.
 */
#include "kernel/nurbs/text/keys.h"

#include <istream>
#include <optional>
#include <span>
#include <string_view>

#include "kernel/base/log.h"
#include "kernel/nurbs/text/tokens.h"

namespace {

using Keys = std::span<const std::string_view>;

constexpr std::string_view kKindKeys[] = {"boundary",           "ij_region",  "weights",
                                          "ij_relation",        "single_cp",  "knot_continuity",
                                          "is_simple_geometry", "all_normals"};
constexpr std::string_view kPositionKeys[] = {
    "undefinedPosition", "uvSouth",     "uvNorth",     "uvWest",     "uvEast",
    "uvSouthWest",       "uvSouthEast", "uvNorthEast", "uvNorthWest"};
constexpr std::string_view kContinuityKeys[] = {"inPlane",  "orthoPlane", "C0Fix",
                                                "C1Fix",    "epsG1Fix",   "C2Fix",
                                                "symmetry", "normal",     "normalDirection"};
constexpr std::string_view kWeightsKeys[] = {"fixAllWeights", "fixCornerWeights"};
constexpr std::string_view kSingleKeys[] = {"inPlane", "inLine", "fixed"};

template <class Enum>
std::ostream& writeKey(std::ostream& out, Keys keys, Enum value) {
  // A negative value becomes a huge index here, so the one comparison below catches both ends.
  // Outside the table no word is written, and the stream stays good.
  const auto index = static_cast<std::size_t>(value);
  if (index < keys.size()) return out << keys[index] << ' ';
  logfile::diagnostics() << "unknown enum on write!\n";
  return out;
}

template <class Enum>
std::optional<Enum> valueOf(Keys keys, std::string_view word) {
  // Only the whole word matches, and only in the given table: "inPlane" stands in both the
  // continuity and the single-point table.
  const auto found = std::ranges::find(keys, word);
  if (found == keys.end()) return std::nullopt;
  return static_cast<Enum>(found - keys.begin());
}

template <class Enum>
Enum readReportedKey(std::istream& in, Keys keys) {
  const std::string word = readWord(in);
  const std::optional<Enum> value = valueOf<Enum>(keys, word);
  // On a failed stream the word is missing rather than unknown, so nothing is reported.
  if (in && !value) logfile::diagnostics() << "unknown enum key on read!\n'" << word << "'\n";
  return value.value_or(Enum());
}

}  // namespace

std::ostream& writeConstraintKindKey(std::ostream& out, ConstraintKind kind) {
  return writeKey(out, kKindKeys, kind);
}

std::ostream& writeBoundaryPositionKey(std::ostream& out, BoundaryPosition position) {
  // Positions beyond the last word are written as "undefinedPosition", so they never reach the
  // report in writeKey.
  return writeKey(out, kPositionKeys, position <= uvNorthWest ? position : undefinedPosition);
}

std::ostream& writeContinuityKey(std::ostream& out, ContinuityKind continuity) {
  return writeKey(out, kContinuityKeys, continuity);
}

std::ostream& writeWeightsModeKey(std::ostream& out, CFixWeightsConstraint::Mode mode) {
  return writeKey(out, kWeightsKeys, mode);
}

std::ostream& writeSingleModeKey(std::ostream& out, CIJSingleConstraint::Mode mode) {
  return writeKey(out, kSingleKeys, mode);
}

ConstraintKind readConstraintKindKey(std::istream& in) {
  return readReportedKey<ConstraintKind>(in, kKindKeys);
}

BoundaryPosition readBoundaryPositionKey(std::istream& in) {
  // Unlike the kind and the continuity, an unknown position is not reported.
  return valueOf<BoundaryPosition>(kPositionKeys, readWord(in)).value_or(undefinedPosition);
}

ContinuityKind readContinuityKey(std::istream& in) {
  return readReportedKey<ContinuityKind>(in, kContinuityKeys);
}

CFixWeightsConstraint::Mode readWeightsModeKey(std::istream& in) {
  using enum CFixWeightsConstraint::Mode;
  const std::string word = readWord(in);
  // Only the beginning has to match, so a word with something stuck to its end, such as
  // "fixCornerWeights2", still counts.
  if (word.starts_with(kWeightsKeys[fixCornerWeights])) return fixCornerWeights;
  if (in && !word.starts_with(kWeightsKeys[fixAllWeights])) {
    logfile::diagnostics() << "unknown weights-String:" << word << '\n';
  }
  return fixAllWeights;
}

CIJSingleConstraint::Mode readSingleModeKey(std::istream& in) {
  // The fallback is named because the enumeration's zero value, which the other readers fall back
  // to, would be the mode written as "inPlane".
  return valueOf<CIJSingleConstraint::Mode>(kSingleKeys, readWord(in))
      .value_or(CIJSingleConstraint::fixed);
}
