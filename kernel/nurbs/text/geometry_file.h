#pragma once

#include <filesystem>

class CGeoObject;

/// Writes an object's header and text to a file, whether or not logging is on. False for null and
/// when writing fails; a file that was to be replaced then stays as it was.
bool writeGeometryFile(const std::filesystem::path& path, const CGeoObject* geometry, bool append);
