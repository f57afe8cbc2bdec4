#pragma once

#include <QWidget>
#include <span>

#include "dialogs/implants/implant_selection.h"

namespace ImplantConsistencyCheck {

/// Whether all are of one company, and all but the fixation pins of one series.
bool checkImplants(std::span<const PlacedImplant> implants);
/// Lists implants that are not, and returns whether the user approves them all the same.
bool showDialog(std::span<const PlacedImplant> implants, bool universalNotation, QWidget* parent);

}  // namespace ImplantConsistencyCheck
