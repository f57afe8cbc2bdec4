/*
 * Cuts a label to the characters that an arch has room for, and finds the arch for a whole label
 * by trying that same cut at growing lengths.
 */
#include "guide/compute/guide_label.h"

#include <cmath>

std::optional<QString> composeGuideLabel(const QString& label, const QString& caseId,
                                         std::optional<int> printerOffset, double archLength) {
  if (archLength < 8) return std::nullopt;
  // About 0.8 mm a character, and eight of them go to the case id.
  const int characters = static_cast<int>(std::trunc(std::trunc(archLength) / 0.8)) - 8;
  // An arch of 9.6 leaves 11 - 8 = 3 characters.
  QString text = label.size() > characters ? label.left(std::max(characters, 0)) : label;
  text += "(" + caseId + ")";
  if (printerOffset) text += QString::number(*printerOffset);
  return text;
}

int archLengthForWholeLabel(const QString& label, const QString& caseId) {
  // Shorter arches give no text to dereference.
  int length = 8;
  while (!composeGuideLabel(label, caseId, std::nullopt, length)->startsWith(label)) ++length;
  return length;
}
