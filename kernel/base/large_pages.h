#pragma once

#include <cstddef>

/// Tells the system that a large block will be used whole, so that it maps it in large pages:
/// filling a volume then takes a few hundred page faults where it took tens of thousands, and
/// handing the block back is as quick.
void adviseLargePages(void* begin, std::size_t bytes);
