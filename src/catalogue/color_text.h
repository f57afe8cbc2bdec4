#pragma once

#include <string>

#include "kernel/archive/color.h"

namespace catalogue {

/// Reads red, green and blue from a text such as "187,17,206", in which any one character parts the
/// numbers. What cannot be read is 0.
ON_Color parseColor(const std::string& text);

}  // namespace catalogue
