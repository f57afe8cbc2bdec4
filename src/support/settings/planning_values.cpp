#include "support/settings/planning_values.h"

#include <QSettings>

namespace {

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
