#pragma once

#include <filesystem>
#include <ios>
#include <string_view>

#include "kernel/base/vertex.h"

class CGeoObject;
class CParametricGeometry;

/// Writes an object's header and text to a file, whether or not logging is on. False for null and
/// when writing fails; a file that was to be replaced then stays as it was.
bool writeGeometryFile(const std::filesystem::path& path, const CGeoObject* geometry, bool append);

namespace logfile {

/// Writes the segment to a debug file as a NURBS line. False while logging is off.
bool dumpSegment(std::string_view name, const Point3d& p, const Point3d& q,
                 std::ios::openmode mode = std::ios::trunc);

/// Writes any curve to a debug file as a NURBS within `tolerance` of it. False while logging is
/// off, for null and for a surface.
bool dumpCurve(std::string_view name, const CParametricGeometry* curve, double tolerance,
               std::ios::openmode mode = std::ios::trunc);

}  // namespace logfile
