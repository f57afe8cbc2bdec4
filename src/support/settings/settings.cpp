/*
 * Looks up the stored text at each call, falling back to the default when the key is absent.
 */
#include "support/settings/settings.h"

#include <QSettings>

QString TextSetting::value() const { return QSettings().value(key, defaultValue).toString(); }
