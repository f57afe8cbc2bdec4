/*
 * Writes geometry to files. A replacement is first written in full to a temporary file and then
 * renamed over its target, while appending goes straight to the target. The dump functions make a
 * NURBS of their input first.
 */
#include "kernel/nurbs/text/geometry_file.h"

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

bool writeTo(const std::filesystem::path& path, const CGeoObject& geometry,
             std::ios::openmode mode) {
  std::ofstream file(path, mode);
  const bool written = geometry.write(file) && file << '\n';
  // Closing flushes the buffer, so a full disk may show only now; the state is tested afterwards.
  file.close();
  return written && !file.fail();
}

}  // namespace

bool writeGeometryFile(const std::filesystem::path& path, const CGeoObject* geometry, bool append) {
  if (path.empty() || !geometry) return false;
  if (append) return writeTo(path, *geometry, std::ios::app);

  // Gives "a.txt.tmp" for "a.txt", in the same directory, so the rename need not cross file
  // systems.
  const auto temporary = std::filesystem::path(path) += ".tmp";
  std::error_code error;
  if (writeTo(temporary, *geometry, std::ios::trunc)) {
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
  }
  std::filesystem::remove(temporary, error);
  return false;
}

bool logfile::dumpSegment(std::string_view name, const Point3d& p, const Point3d& q,
                          std::ios::openmode mode) {
  // The temporary line lives until the whole expression is done, so its raw pointer stays valid
  // during the call.
  return isLogging() && dumpGeometry(name, makeNurbsLineFromVertices(p, q).get(), mode);
}

bool logfile::dumpCurve(std::string_view name, const CParametricGeometry* curve, double tolerance,
                        std::ios::openmode mode) {
  if (!isLogging() || !curve || curve->isSurface()) return false;
  const auto spline = reInterpolate(*curve, tolerance, 5, true);
  return spline && dumpGeometry(name, spline.get(), mode);
}
