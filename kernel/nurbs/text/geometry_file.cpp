#include "kernel/nurbs/text/geometry_file.h"

#include <fstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

bool writeTo(const std::filesystem::path& path, const CGeoObject& geometry,
             std::ios::openmode mode) {
  std::ofstream file(path, mode);
  const bool written = geometry.write(file) && file << '\n';
  file.close();
  return written && !file.fail();
}

}  // namespace

bool writeGeometryFile(const std::filesystem::path& path, const CGeoObject* geometry, bool append) {
  if (path.empty() || !geometry) return false;
  if (append) return writeTo(path, *geometry, std::ios::app);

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
  return isLogging() && dumpGeometry(name, makeNurbsLineFromVertices(p, q).get(), mode);
}
