#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "widgets/nerves/nerve_command.h"

/// The payload of "RCNerveCommand=": the record of 120 bytes in its fixed layout, whose three slots
/// of values held elsewhere stay zero, then those values themselves: the previous position and the
/// position (three doubles each), the number of the path's points (32 bits) and the points, then
/// the number of the uncertain stretches (32 bits) and each one's two points and length.
std::string nerveCommandBytes(const RCNerveCommand& command);

/// None for fewer than the record's 120 bytes, and for values after it that are cut short. A
/// partner that sends the record alone gives a command without positions and path, one that ends
/// after the path a command without uncertain stretches.
std::optional<RCNerveCommand> readNerveCommand(std::string_view bytes);
