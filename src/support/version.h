#pragma once

#include <string>

/// The program's version as the user sees it, without a final ".0".
std::string getVersionString();
