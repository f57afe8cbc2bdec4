/*
 * Cuts a box down to the region under study and returns its connected pieces with their volumes.
 * The box loses the cutting geometry, is limited to the study surface, is split by the clip
 * surface where that meets it, and is then taken apart into components. Each step works on the
 * result of the one before, and the first that fails ends the run with a text and no pieces.
 */
#include "analysis/velk_volumes.h"

#include <QCoreApplication>
#include <string>

#include "kernel/boolean/intersection.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"

namespace {

constexpr double kSmallestVolume = 0.001;

QString tr(const char* text) { return QCoreApplication::translate("VelkStudy", text); }

QString failureOf(const QString& baseName, const char* step, const std::string& reason) {
  // The three texts go in with one call, so a percent sign and digit within the name or the reason
  // is not taken for a place marker.
  return tr("%1: %2 failed (%3).").arg(baseName, tr(step), QString::fromStdString(reason));
}

}  // namespace

std::unique_ptr<CFlatMesh> makeVelkBoxMesh(const VelkBox& box) {
  auto mesh = makeBoxMesh(box.size);
  // Deriving the third axis as n × w keeps the frame right-handed, so the placement is a rotation
  // and the triangles go on facing outwards.
  const Vec3d z = cross(box.n, box.w).normalized();
  for (int v = 0; v < mesh->getNumberOfVertices(); ++v) {
    const Point3d p(mesh->getVertex(v));
    // The vertex's coordinates about the origin serve as distances along the three axes: for a
    // size of (10, 6, 4), the corner (5, 3, 2) lands at centre + 5n + 3w + 2z.
    mesh->setVertex(v, Point3f(box.centre + p.x() * box.n + p.y() * box.w + p.z() * z));
  }
  return mesh;
}

VelkVolumes computeVelkStudyVolumes(const CFlatMesh& box, const CFlatMesh& studySurface,
                                    const CFlatMesh& cutting, const CFlatMesh* clip,
                                    const QString& baseName) {
  VelkVolumes result;
  CFlatMesh fine = box;
  // Points inside every face, for the surfaces to cut through.
  for (int i = 0; i < 3; ++i) fine.subdivide(true);
  std::string failure;
  const std::unique_ptr<CFlatMesh> beside =
      meshBoolean(&fine, &cutting, kDifference, nullptr, 1.75, kKeepStrays, &failure);
  if (!beside) {
    result.failure = failureOf(baseName, "taking the cutting geometry away", failure);
    return result;
  }
  std::unique_ptr<CFlatMesh> region =
      meshBoolean(beside.get(), &studySurface, kCommonPart, nullptr, 1.75, kKeepStrays, &failure);
  if (!region) {
    // A null result without a reason is told as the surface missing the box, not as a failed
    // boolean.
    result.failure = failure.empty()
                         ? tr("%1: the study surface does not pass through the box, which so has "
                              "no piece.")
                               .arg(baseName)
                         : failureOf(baseName, "the cut by the study surface", failure);
    return result;
  }
  std::vector<std::unique_ptr<CFlatMesh>> sides;
  if (clip && meshesIntersect(region.get(), clip)) {
    // Taking a surface away keeps what lies on one side of it. With its polygons flipped it keeps
    // the other side, so the two runs together yield both halves.
    CFlatMesh reversed = *clip;
    reversed.flipAllPolygons();
    for (const CFlatMesh* knife : {clip, static_cast<const CFlatMesh*>(&reversed)}) {
      std::unique_ptr<CFlatMesh> side =
          meshBoolean(region.get(), knife, kDifference, nullptr, 1.75, kKeepStrays, &failure);
      if (!side) {
        result.failure = failureOf(baseName, "the split by the clip surface", failure);
        return result;
      }
      if (side->getNumberOfPolygons() > 0) sides.push_back(std::move(side));
    }
  }
  // Reached with the region still whole when there is no clip, when the clip misses it, or when
  // neither run left any polygons.
  if (sides.empty()) sides.push_back(std::move(region));
  for (const std::unique_ptr<CFlatMesh>& side : sides) {
    std::vector<std::unique_ptr<CFlatMesh>> parts = side->splitIntoComponents();
    if (parts.empty()) parts.push_back(std::make_unique<CFlatMesh>(*side));
    for (std::unique_ptr<CFlatMesh>& part : parts) {
      // An open part has no volume to tell: the study surface ends inside the box.
      if (!part->isClosed()) {
        result.failure = tr("%1: the study surface ends inside the box, so a part of it is open "
                            "and has no volume.")
                             .arg(baseName);
        // Pieces from earlier parts may already be stored; they go too, so a failure never comes
        // with a partial list.
        result.pieces.clear();
        return result;
      }
      const double volume = meshVolume(*part);
      // Slivers are skipped without a failure text, so a box that leaves nothing but slivers
      // returns neither pieces nor a reason.
      if (volume < kSmallestVolume) continue;
      // Four significant digits turn 1234.56 into 1235 and 0.0123456 into 0.01235; from 10000 on
      // the number takes an exponent, as 1.235e+04 for 12346.
      result.pieces.push_back(
          {baseName + QString::asprintf(": %.4g mm^3", volume), std::move(part), volume});
    }
  }
  return result;
}
