#pragma once

#include <QString>
#include <vector>

#include "catalogue/catalogue_policy.h"

// Which of the makers' series and lengths are offered for planning.
namespace catalogue {

bool isSeriesOffered(const QString& company, const QString& series, const CataloguePolicy& policy);

bool isLengthOffered(const QString& series, double length, int kit);

/// The labels of Faltrum's ten size classes, each empty unless one of `series` belongs to the
/// class. Without any series there are none.
std::vector<QString> faltrumSizeClasses(const std::vector<QString>& series);

}  // namespace catalogue
