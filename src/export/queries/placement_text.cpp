/*
 * Puts an object's placement into text, as a checksum for comparing and as numbers for reading.
 * The checksum runs over the full doubles, while the printed numbers have the stream's six
 * significant digits, so two placements can read alike and still differ in checksum.
 */
#include "export/queries/placement_text.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <locale>
#include <numbers>
#include <sstream>

#include "casefile/objects/user_data.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the checksum runs over raw doubles");

// Unlike Qt's numbers, these keep the sign of a zero.
std::string triple(double first, double second, double third) {
  std::ostringstream text;
  // A stream starts with the program's global locale, which could bring a decimal comma; the
  // classic one keeps the point.
  text.imbue(std::locale::classic());
  text << first << ", " << second << ", " << third;
  return text.str();
}

double degrees(double y, double x) { return std::atan2(y, x) * (180 / std::numbers::pi); }

}  // namespace

std::string placementCrcText(const ON_Object* object) {
  uLong crc = 0xf3f77cff;
  const ON_Xform placement = getObjectUserDataXform(object);
  for (int row = 0; object && row < 3; ++row) {
    // The translation goes in before the rotation part of the row. The order decides the result,
    // so changing it changes the checksums. For a null object the loop is skipped and the start
    // value is printed.
    for (const int column : {3, 0, 1, 2}) {
      const double value = placement[row][column];
      crc = crc32(crc, reinterpret_cast<const Bytef*>(&value), sizeof value);
    }
  }
  return "crc:" + std::to_string(crc);
}

std::string placementText(const ON_Object* object) {
  if (!object) return {};
  // A quarter turn about z has m[1][0] = 1 and m[0][0] = 0, which gives a yaw of 90 degrees.
  const ON_Xform m = getObjectUserDataXform(object);
  return placementCrcText(object) + " (x,y,z)" + triple(m[0][3], m[1][3], m[2][3]) +
         " (Roll,Pitch,Yaw)" +
         triple(degrees(m[2][1], m[2][2]), degrees(-m[2][0], std::hypot(m[2][1], m[2][2])),
                degrees(m[1][0], m[0][0]));
}
