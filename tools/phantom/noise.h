#pragma once

#include <cstdint>

#include "tools/phantom/shaping.h"

// Repeatable noise for the phantom's grey values: the same seed or point gives the same value.
namespace phantom {

/// Near to normal, with mean 0 and deviation 1: the sum of four uniform numbers.
double whiteNoise(std::uint64_t seed);

/// Blotches about one unit across.
double smoothNoise(const Vec3& p);

}  // namespace phantom
