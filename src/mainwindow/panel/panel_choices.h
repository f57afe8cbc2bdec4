#pragma once

#include <QStringList>
#include <functional>
#include <optional>

/// A tooth position: FDI quadrant 1 to 4 and tooth 1 to 8 from the midline.
struct ToothPosition {
  int quadrant = 0;
  int tooth = 0;

  bool operator==(const ToothPosition&) const = default;
};

struct ToothChoiceSetting {
  bool lowerJaw = false;
  /// The case holds both jaws, as a CT vendor's case export does.
  bool bothJaws = false;
  /// The case writes tooth numbers in the Universal scheme, else in FDI.
  bool universal = false;
};

/// The tooth numbers to which an implant can be moved, in the order of the arch: its own and every
/// position that `takenByOther` does not claim.
QStringList freeToothNumbers(const ToothChoiceSetting& setting,
                             const std::function<bool(ToothPosition)>& takenByOther);

/// The position of a chosen tooth number; none for a text that names no tooth.
std::optional<ToothPosition> toothFromChoice(const QString& text, bool universal);

/// The values from `lower` while below `upper`, `step` apart, with `decimals` decimals.
QStringList valueChoices(double lower, double upper, double step, int decimals);
/// The groups by integer part under which `valueChoices` are offered: "0." to "45.".
QStringList valueChoiceGroups();
/// The entry that stands for the current value: highlighted only where it equals a choice.
QString currentValueChoice(double value);
