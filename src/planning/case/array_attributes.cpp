/*
 * Stores and reads lists of numbers as attribute text of a case.
 */
#include "planning/case/array_attributes.h"

#include <QStringList>

#include "casefile/document/document.h"

bool setCaseDoubleArrayAttribute(oxaDocument& model, std::span<const double> values,
                                 const AttributeKey& key) {
  QStringList numbers;
  for (const double value : values) numbers << QString::number(value, 'e', 6);
  // Only the first number is padded, to 20 characters: {1, 2} gives the count 2, a blank, eight
  // more blanks, 1.000000e+00 and then 2.000000e+00. An empty span gives the count 0 and two
  // blanks.
  if (!numbers.isEmpty()) numbers.front() = numbers.front().rightJustified(20);
  return model.setCaseAttribute(QString::number(values.size()) + ' ' + numbers.join(' ') + ' ',
                                key);
}

std::optional<Point3d> getCaseTriple(const oxaDocument& model, const AttributeKey& key) {
  Point3d triple;
  int count = 0;
  if (!model.getDoubleArrayAttribute({triple.data(), 3}, count, key) || count != 3) return {};
  return triple;
}
