#pragma once

#include <string>

/// The screw radius of a kit by its name, mm: by the diameter and the system that the name holds,
/// else by the maker's line it names.
double screwAxisRadius(const std::string& kitName);
