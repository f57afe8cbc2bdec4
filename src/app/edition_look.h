#pragma once

#include <QPixmap>

#include "support/edition.h"

QPixmap splashPicture();
/// Null for an edition that has no such logo.
QPixmap editionLogo(Edition edition, bool poweredBy);
