/*
 * Converts a nerve command to bytes and back. A record of fixed size comes first, then the
 * previous and the present position, the path with its count, and the uncertain stretches with
 * theirs. The reader also accepts a message that ends right after the record or after the path;
 * one cut short elsewhere gives no command. Numbers are copied as they lie in memory, so both ends
 * must share byte order and floating-point format.
 */
#include "app/remote/nerve_message.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kRecordBytes = 120;

/// The offsets of the record's fields.
enum Offset : std::size_t {
  // Both directions use these offsets, and moving one breaks the exchange with a partner that has
  // the old layout. The bytes between the fields are sent as zeros.
  kViewType = 0,
  kMarkerIndex = 8,
  kSide = 16,
  kForce = 72,
  kKind = 76,
  kInsertIndex = 80,
  kTolerance = 104,
  kExactFit = 112,
};

// The type named at the call sets the width written, so a bool put as `std::uint8_t` takes one
// byte. The field must lie within the string, as nothing is appended here.
template <class Value>
void put(std::string& bytes, std::size_t offset, Value value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// Copies rather than casts, since a value may lie at an unaligned address. The length is not
// checked here: callers do that first.
template <class Value>
Value get(std::string_view bytes, std::size_t offset) {
  Value value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

void append(std::string& bytes, const Point3d& point) {
  for (int i = 0; i < 3; ++i) {
    const double value = point[i];
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
}

/// Reads a point at `offset` and moves past it; false where the bytes end first.
bool take(std::string_view bytes, std::size_t& offset, Point3d& point) {
  // `offset` must not exceed the size, or the unsigned difference would wrap to a huge number. The
  // reader keeps to this by moving only past bytes it has checked.
  if (bytes.size() - offset < 3 * sizeof(double)) return false;
  for (int i = 0; i < 3; ++i) point[i] = get<double>(bytes, offset + i * sizeof(double));
  offset += 3 * sizeof(double);
  return true;
}

}  // namespace

std::string nerveCommandBytes(const RCNerveCommand& command) {
  std::string bytes(kRecordBytes, '\0');
  put<std::int32_t>(bytes, kViewType, command.viewType);
  put<std::int32_t>(bytes, kMarkerIndex, command.markerIndex);
  put<std::int32_t>(bytes, kSide, command.side);
  put<std::uint8_t>(bytes, kForce, command.force);
  put<std::int32_t>(bytes, kKind, command.kind);
  put<std::int32_t>(bytes, kInsertIndex, command.insertIndex);
  put<double>(bytes, kTolerance, command.tolerance);
  put<std::uint8_t>(bytes, kExactFit, command.exactFit);
  append(bytes, command.previousPosition);
  append(bytes, command.position);
  // The count takes 4 bytes and each point 24. A path of two points and one stretch make 120 + 48
  // + 4 + 48 + 4 + 56 = 280 bytes in all.
  const auto count = static_cast<std::uint32_t>(command.path.size());
  bytes.append(reinterpret_cast<const char*>(&count), sizeof count);
  for (const Point3d& point : command.path) append(bytes, point);
  const auto stretches = static_cast<std::uint32_t>(command.uncertain.size());
  bytes.append(reinterpret_cast<const char*>(&stretches), sizeof stretches);
  for (const UncertainStretch& stretch : command.uncertain) {
    append(bytes, stretch.from);
    append(bytes, stretch.to);
    bytes.append(reinterpret_cast<const char*>(&stretch.length), sizeof stretch.length);
  }
  return bytes;
}

std::optional<RCNerveCommand> readNerveCommand(std::string_view bytes) {
  if (bytes.size() < kRecordBytes) return std::nullopt;
  RCNerveCommand command;
  command.viewType = get<std::int32_t>(bytes, kViewType);
  command.markerIndex = get<std::int32_t>(bytes, kMarkerIndex);
  command.side = get<std::int32_t>(bytes, kSide);
  command.force = get<std::uint8_t>(bytes, kForce) != 0;
  command.kind = get<std::int32_t>(bytes, kKind);
  command.insertIndex = get<std::int32_t>(bytes, kInsertIndex);
  command.tolerance = get<double>(bytes, kTolerance);
  command.exactFit = get<std::uint8_t>(bytes, kExactFit) != 0;
  std::size_t offset = kRecordBytes;
  // A bare record is a whole command; positions, path and stretches then keep their defaults.
  if (offset == bytes.size()) return command;
  if (!take(bytes, offset, command.previousPosition) || !take(bytes, offset, command.position) ||
      bytes.size() - offset < sizeof(std::uint32_t))
    return std::nullopt;
  const auto count = get<std::uint32_t>(bytes, offset);
  offset += sizeof count;
  // The count is checked against the bytes that are left before anything is made of it.
  if ((bytes.size() - offset) / (3 * sizeof(double)) < count) return std::nullopt;
  command.path.resize(count);
  // The result of `take` needs no check, as the count was already measured against the remaining
  // bytes.
  for (Point3d& point : command.path) take(bytes, offset, point);
  // A partner of a release without the uncertain stretches ends here.
  if (offset == bytes.size()) return command;
  if (bytes.size() - offset < sizeof(std::uint32_t)) return std::nullopt;
  const auto stretches = get<std::uint32_t>(bytes, offset);
  offset += sizeof stretches;
  // Two points and a length, 56 bytes. With 100 bytes left the division gives 1, so a count of 2
  // is refused; multiplying the count instead could overflow where `std::size_t` has 32 bits.
  constexpr std::size_t kStretchBytes = 7 * sizeof(double);
  if ((bytes.size() - offset) / kStretchBytes < stretches) return std::nullopt;
  command.uncertain.resize(stretches);
  for (UncertainStretch& stretch : command.uncertain) {
    take(bytes, offset, stretch.from);
    take(bytes, offset, stretch.to);
    stretch.length = get<double>(bytes, offset);
    offset += sizeof(double);
  }
  // Bytes behind the last stretch are left unread and do not make the message fail.
  return command;
}
