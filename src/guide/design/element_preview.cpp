/*
 * Builds the meshes that preview elements. Elements with points go through a snapshot and
 * `buildElementGeometry` in non-final mode; a stored sleeve support is computed from its implant
 * instead and moved to where that stands. For the element being edited,
 * `buildCurrentElementPreview` falls back to `markPoints`, which draws plain tubes through the
 * picked points, when the geometry gives no mesh. A null result means there is nothing to show.
 */
#include "guide/design/element_preview.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/implant.h"
#include "kernel/base/data_point.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

// The marks of points that give no preview of their own.
constexpr double kMarkRadius = 1.36;
constexpr double kMarkFoot = 0.85;
constexpr double kMarkLift = 1.7;
constexpr double kMarkCorner = 50;

Vector toVector(const Vec3d& v) { return {v[0], v[1], v[2]}; }

// A zero length counts as cosine 0 and so as 90 degrees, above `kMarkCorner`: two equal
// neighbouring centres make a corner. The clamp keeps rounding from giving `acos` a value beyond
// 1, which would yield NaN.
double turnDegrees(const Vec3d& a, const Vec3d& b) {
  const double la = a.length(), lb = b.length();
  const double cosine = la > 0 && lb > 0 ? std::clamp(dot(a, b) / (la * lb), -1.0, 1.0) : 0.0;
  return std::acos(cosine) * 180 / std::numbers::pi;
}

void addTube(CFlatMesh& mesh, const iTorv::NurbsSurf* curve, double radius) {
  if (!curve) return;
  if (const auto tube = tubeSurface(curve, radius, true, true)) {
    meshFromNurbsSurfPerSpan(tube.get(), mesh, 3, 3);
  }
}

void addRun(CFlatMesh& mesh, const std::vector<Vec3d>& run, double radius) {
  CDataPointList list;
  for (const Vec3d& p : run) list.append(CDataPoint(toVector(p)));
  const auto curve = interpolPoints(CDataPointSubset(list), kCentripetalParams, 3, false, false);
  addTube(mesh, curve.get(), radius);
}

std::unique_ptr<CFlatMesh> markPoints(int kind, const std::vector<DesignPoint>& points) {
  if (points.empty()) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  std::vector<Vec3d> centres;
  for (const DesignPoint& point : points) {
    Vec3d p(point.worldPosition);
    const Vec3d& n = point.worldNormal;
    // A point without a normal gets no foot and is not lifted, but its centre still takes part in
    // the tube.
    if (n.length() > 0) {
      const auto foot = makeNurbsLine(toVector(p), toVector(p + kMarkFoot * n));
      if (const auto tube = tubeSurface(foot.get(), kMarkRadius, true, false)) {
        meshFromNurbsSurfPerSpan(tube.get(), *mesh, 3, 3);
      }
      p += kMarkLift * n;
    }
    centres.push_back(p);
  }
  if (centres.size() >= 2) {
    std::vector<std::size_t> corners;
    // A mucosal support stays one run however sharp its turns are.
    if (kind != MucosaSupport && centres.size() >= 3) {
      for (std::size_t i = 1; i + 1 < centres.size(); ++i) {
        if (turnDegrees(centres[i] - centres[i - 1], centres[i + 1] - centres[i]) > kMarkCorner) {
          corners.push_back(i);
        }
      }
    }
    if (corners.empty()) {
      addRun(*mesh, centres, kMarkRadius);
    } else {
      // Neighbouring runs differ a little in radius, so that they cross where they meet.
      std::size_t start = 0, run = 0;
      // The last centre closes the final run. With five centres and a corner at 2, the runs are 0
      // to 2 and 2 to 4; both contain the corner, so they meet there.
      corners.push_back(centres.size() - 1);
      for (const std::size_t corner : corners) {
        const double radius = kMarkRadius * (run++ % 2 == 0 ? 1.02 : 0.98);
        addRun(*mesh, {centres.begin() + start, centres.begin() + corner + 1}, radius);
        start = corner;
      }
    }
  }
  mesh->mergeDuplicateVertices(1e-8);
  // A single point without a normal draws neither foot nor tube and ends here.
  if (mesh->getNumberOfPolygons() == 0) return nullptr;
  return mesh;
}

// The support as the template will carry it, where the implant stands.
std::unique_ptr<CFlatMesh> sleeveSupportPreview(const oxaStent& stent, const oxaImplant& implant,
                                                const tinyxml2::XMLElement* node) {
  const SleeveBodyOptions options = stent.readSleeveSupportRecord(node);
  auto support = std::make_unique<CFlatMesh>();
  // The call fills the bore as well, which the preview leaves out.
  CFlatMesh bore;
  if (!computeSleeveBodies(implant, *support, bore, options).ok()) return nullptr;
  if (support->getNumberOfPolygons() == 0) return nullptr;
  // The bodies come in the implant's own coordinates, so the placement is applied afterwards,
  // handed over row by row.
  const ON_Xform placement = implant.getPlacement();
  double rows[16];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) rows[4 * row + column] = placement[row][column];
  }
  transformMesh(*support, C3DTransformation(rows));
  return support;
}

}  // namespace

std::unique_ptr<CFlatMesh> buildElementPreview(const oxaStent& stent, int kind,
                                               const tinyxml2::XMLElement* node,
                                               const std::vector<DesignPoint>& points) {
  if (points.empty()) return nullptr;
  const GuideElementSnapshot element = takeElementSnapshot(stent, kind, node, points);
  ElementBuildOptions options{.final = false};
  // Passes on whether a reduction surface exists, not the surface itself.
  options.reductionSurface = stent.getReductionSurface() != nullptr;
  return std::move(buildElementGeometry(element, options).mesh);
}

std::unique_ptr<CFlatMesh> buildElementPreview(const oxaStent& stent, const StentElement& element) {
  const int kind = oxaStent::getElementKindOfType(element.type);
  const tinyxml2::XMLElement* node =
      stent.findElementNode(kind, getElementIndexFromType(element.type));
  // Comes before the path for points, which returns null when an element has none; a sleeve
  // support needs its implant instead.
  if (kind == SleeveSupport) {
    return element.implant ? sleeveSupportPreview(stent, *element.implant, node) : nullptr;
  }
  // The group node holds the kind's defaults, so an element without a node of its own is still
  // previewed.
  if (!node) node = stent.findGroupNode(kind);
  return buildElementPreview(stent, kind, node, element.points);
}

std::unique_ptr<CFlatMesh> buildCurrentElementPreview(const oxaStent& stent) {
  const int kind = stent.currentKind;
  const tinyxml2::XMLElement* node = stent.findElementNode(kind, stent.getCurrentElementIndex());
  if (!node) node = stent.findGroupNode(kind);
  // Without a current element, the stent's pending points are drawn with the same settings.
  const StentElement* current = stent.getCurrentElement();
  const std::vector<DesignPoint>& points = current ? current->points : stent.pendingPoints();
  if (auto mesh = buildElementPreview(stent, kind, node, points)) return mesh;
  return markPoints(kind, points);
}
