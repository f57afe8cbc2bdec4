/*
 * Keeps whole numbers per user by putting the user's id before the group: user "356" and group "G"
 * store key "K" as "356 G/K".
 */
#include "support/settings/user_counters.h"

#include <QSettings>

int UserCounters::readUserSetting(const QString& group, const QString& key) const {
  // A missing entry and a text that is no whole number both give 0.
  return key.isEmpty() ? 0 : QSettings().value(userId + " " + group + "/" + key).toInt();
}

void UserCounters::writeUserSetting(const QString& group, const QString& key, int value) const {
  if (group.isEmpty() || key.isEmpty()) return;
  QSettings settings;
  settings.beginGroup(userId + " " + group);
  // A missing entry reads as 0 anyway, so removing it loses nothing.
  value == 0 ? settings.remove(key) : settings.setValue(key, QString::number(value));
}
