/*
 * Turns a jaw setting or a value range into the texts of a chooser, and a chosen tooth text back
 * into a position; the functions keep no state.
 */
#include "mainwindow/panel/panel_choices.h"

#include <cmath>

#include "support/dental/dental.h"

namespace {

// Positions 1 to 32 run along the arch: 18 to 11, 21 to 28, 38 to 31, 41 to 48.
ToothPosition positionAlongArch(int i) {
  // For example 8 gives tooth 11, 9 gives 21, 17 gives 38 and 25 gives 41.
  if (i <= 8) return {1, 9 - i};
  if (i <= 16) return {2, i - 8};
  if (i <= 24) return {3, 25 - i};
  return {4, i - 24};
}

}  // namespace

QStringList freeToothNumbers(const ToothChoiceSetting& setting,
                             const std::function<bool(ToothPosition)>& takenByOther) {
  // The upper jaw is 1 to 16 and the lower 17 to 32; `bothJaws` overrides `lowerJaw`.
  const int first = setting.bothJaws || !setting.lowerJaw ? 1 : 17;
  const int last = setting.bothJaws || setting.lowerJaw ? 32 : 16;
  QStringList numbers;
  for (int i = first; i <= last; ++i) {
    const ToothPosition p = positionAlongArch(i);
    if (takenByOther(p)) continue;
    const int number = setting.universal ? fdiToUniversalToothNumber(p.quadrant, p.tooth)
                                         : 10 * p.quadrant + p.tooth;
    numbers << QString::number(number);
  }
  return numbers;
}

std::optional<ToothPosition> toothFromChoice(const QString& text, bool universal) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  if (universal) {
    if (n < 1 || n > 32) return std::nullopt;
    // Universal numbers run in this same order, so 17 is quadrant 3, tooth 8.
    return positionAlongArch(n);
  }
  // 48 splits into 4 and 8; 19 is refused for its tooth 9.
  const ToothPosition p{n / 10, n % 10};
  if (p.quadrant < 1 || p.quadrant > 4 || p.tooth < 1 || p.tooth > 8) return std::nullopt;
  return p;
}

QStringList valueChoices(double lower, double upper, double step, int decimals) {
  QStringList values;
  // Written as a negation so that NaN is refused as well as zero and negative steps, which would
  // never reach `upper`.
  if (!(step > 0)) return values;
  // Counted in steps, not summed, so that no rounding drift adds or loses the last value.
  const double tolerance = step * 1e-6;
  for (int i = 0;; ++i) {
    const double value = lower + i * step;
    // From 3 to 4 by 0.25 the last value is 3.75.
    if (value >= upper - tolerance) break;
    values << QString::number(value, 'f', decimals);
  }
  return values;
}

QStringList valueChoiceGroups() {
  QStringList groups;
  for (int i = 0; i <= 45; ++i) groups << QString::number(i) + '.';
  return groups;
}

QString currentValueChoice(double value) { return QString::number(value, 'g'); }
