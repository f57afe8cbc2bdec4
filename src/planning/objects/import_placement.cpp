/*
 * Writes a scan's placement as text into one of its attributes and later compares that text with
 * the scan's present transform, so no move has to report itself. Writer and reader share the
 * format: sixteen numbers, row by row, parted by spaces.
 */
#include "planning/objects/import_placement.h"

#include <QStringList>
#include <cmath>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"

namespace {

constexpr const char* kImportPlacement = "ImportPlacement";
// Far below any move that a user or a fit makes; a placement read back from the case file is the
// same to the last digit.
constexpr double kSamePlacement = 1e-9;

QString placementText(const ON_Xform& placement) {
  QStringList numbers;
  for (int row = 0; row < 4; ++row) {
    // Seventeen significant digits are enough to read the same double back.
    for (int column = 0; column < 4; ++column)
      numbers << QString::number(placement[row][column], 'g', 17);
  }
  return numbers.join(' ');
}

}  // namespace

void rememberImportPlacement(oxaPolyData& scan) {
  setAttribute(&scan, placementText(getObjectUserDataXform(&scan)), kImportPlacement);
}

void forgetImportPlacement(oxaPolyData& scan) { setAttribute(&scan, {}, kImportPlacement); }

bool isPlacedByImportOnly(const oxaPolyData* scan) {
  QString text;
  if (!scan || !getStringAttribute(scan, text, kImportPlacement)) return false;
  const QStringList numbers = text.split(' ', Qt::SkipEmptyParts);
  if (numbers.size() != 16) return false;
  const ON_Xform placement = getObjectUserDataXform(scan);
  for (int index = 0; index < 16; ++index) {
    bool read = false;
    const double imported = numbers[index].toDouble(&read);
    // The negated comparison also rejects a NaN, which a plain "greater than" would let pass.
    // Index 7 is row 1, column 3: the y translation.
    if (!read || !(std::abs(imported - placement[index / 4][index % 4]) <= kSamePlacement))
      return false;
  }
  return true;
}
