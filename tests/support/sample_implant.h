#pragma once

#include "dialogs/implants/implant_selection.h"

/// The maker of the sample catalogue's implants, as the catalogue names it.
inline constexpr char kSample[] = "Sample (not for clinical use)";

/// The sample catalogue's straight implant of 4 x 10 mm.
inline const ImplantSelection kSampleImplant{.company = kSample,
                                             .series = "Straight",
                                             .diameter = "4.0",
                                             .length = "10.0",
                                             .orderCode = "SMP-ST-40-100"};
