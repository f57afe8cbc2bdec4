/*
 * Stores small texts and numbers under one settings group and asks the user for numbers, proposing
 * the stored one. Numbers are kept as text, so the number functions convert and leave storage to
 * the text functions. Each call opens its own settings object, so no state is shared between calls
 * here.
 */
#include "support/settings/planning_values.h"

#include <QSettings>
#include <cmath>

#include "support/prompts/user_prompts.h"

namespace {

// Part of every stored key: with another name, values from earlier runs would read as absent.
constexpr char kGroup[] = "ZarnImplantPlanningValues";

}  // namespace

bool writePlanningValue(const QString& key, const QString& text) {
  QSettings settings;
  settings.beginGroup(kGroup);
  settings.setValue(key, text);
  return true;
}

bool writePlanningValueNumber(const QString& key, double value) {
  const QString text = QString::number(value, 'g', 6);
  return !text.isEmpty() && writePlanningValue(key, text);
}

bool readPlanningValue(const QString& key, QString& text) {
  QSettings settings;
  settings.beginGroup(kGroup);
  // Tells a missing key from a stored empty text, which counts as found.
  if (!settings.contains(key)) return false;
  text = settings.value(key).toString();
  return true;
}

bool readPlanningValueNumber(const QString& key, double& value) {
  QString text;
  if (!readPlanningValue(key, text)) return false;
  bool number = false;
  const double read = text.toDouble(&number);
  if (number) value = read;
  return number;
}

bool promptStoredNumber(UserPrompts& prompts, const QString& key, const QString& prompt,
                        double& value) {
  // A copy, so that a stored number can replace the proposal while a cancel still leaves `value`
  // as it was.
  double proposal = value;
  readPlanningValueNumber(key, proposal);
  for (;;) {
    const std::optional<QString> answer = prompts.askText(
        {.question = prompt, .proposal = QString::number(proposal, 'g', 6), .title = prompt});
    if (!answer || answer->trimmed().isEmpty()) return false;
    bool isNumber = false;
    const double entered = answer->trimmed().toDouble(&isNumber);
    if (isNumber && std::isfinite(entered)) {
      value = entered;
      // Keeps the digits as typed, where writePlanningValueNumber would cut them to six.
      writePlanningValue(key, answer->trimmed());
      return true;
    }
  }
}
