#pragma once

#include <QPixmap>

#include "support/settings/edition.h"

/// The edition's own splash where the resources have it, else the program's.
QPixmap splashPicture(int splashType);
/// Null for an edition that has no such logo.
QPixmap editionLogo(Edition edition, bool poweredBy);
