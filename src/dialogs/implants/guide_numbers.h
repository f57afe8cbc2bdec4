#pragma once

#include <QStringList>

// The Faltrum edition plans guide-number cylinders in place of implants. What it offers follows
// from the name of the guide kit, which stands where a series would.

/// The name under which a kit of the catalogue's list is stored.
QString guideKitName(const QString& listedName);
QStringList gingivalDepths(const QString& kit);
QStringList boneDepths(const QString& kit, int gingivalDepth);
QString guideOrderCode(const QString& kit, const QString& gingivalDepth, const QString& boneDepth);
