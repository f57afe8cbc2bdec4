#include "implants/scanbodies/scan_body_seat.h"

#include <vtkPolyData.h>

#include <QRegularExpression>
#include <QString>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "casefile/meshes/mesh_conversions.h"
#include "catalogue/database/database.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/lines.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/meshes_along_axis.h"
#include "kernel/mesh/tools/transform_mesh.h"

namespace {

/// Below this tilt the abutment counts as straight. Where two axes nearly parallel cross is no
/// seat: a tenth of a millimetre beside the implant's axis moves the crossing 1.1 mm along it at 5
/// degrees, and 17 mm below the abutment at 1 degree and 0.3 mm, deep in the implant.
constexpr double kStraightAxisAngle = 5 * std::numbers::pi / 180;

/// How a rule reads the abutment's order code. A rule that matches replaces the offset of those
/// before it; `AfterNoArticle` only applies where no `Article` rule matched.
enum class Match { WholeCode, Article, AfterNoArticle };

struct SeatRule {
  Match match;
  double offset;  ///< Along the abutment's axis, in millimetres.
};

/// The makers' article numbers are their catalogue data: a lab enters each rule's pattern as the
/// entry "ScanBodySeatRule<n>" of the list ":/CAD/ScanBodySeatRules". A rule without one matches
/// nothing.
const std::vector<SeatRule>& seatRules() {
  static const std::vector<SeatRule> rules{
      {Match::WholeCode, 0.25},    {Match::WholeCode, 1.35}, {Match::WholeCode, 1.03},
      {Match::WholeCode, 1.5},     {Match::WholeCode, 1.0},  {Match::WholeCode, 0.64},
      {Match::WholeCode, 0.94},    {Match::WholeCode, 1.35}, {Match::WholeCode, 0.99},
      {Match::WholeCode, 1.09},    {Match::Article, 3.8},    {Match::Article, 3.8},
      {Match::AfterNoArticle, 1.8}};
  return rules;
}

double seatOffset(const std::string& abutmentCode) {
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  const QString code = QString::fromStdString(abutmentCode);
  double offset = 0;
  bool articleFound = false;
  for (std::size_t k = 0; k < seatRules().size(); ++k) {
    const SeatRule& rule = seatRules()[k];
    const QString pattern = environment.getCatalogText(
        QStringLiteral("ScanBodySeatRule%1").arg(k + 1), QStringLiteral("pattern"));
    if (pattern.isEmpty()) continue;
    bool matches = false;
    if (rule.match == Match::WholeCode) {
      const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
      matches = whole.isValid() && whole.match(code).hasMatch();
    } else if (rule.match == Match::Article || !articleFound) {
      matches = code.contains(pattern);
    }
    if (!matches) continue;
    offset = rule.offset;
    if (rule.match == Match::Article) articleFound = true;
  }
  return offset;
}

/// The polygons that face straight down at the lowest height, in whole micrometres.
std::vector<int> seatingFacets(const CFlatMesh& mesh) {
  std::map<int, std::vector<int>> byHeight;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const Vec3f normal = mesh.getPolygonNormal(polygon);
    if (normal == Vec3f() || (normal - Vec3f(0, 0, -1)).length() >= 0.001f) continue;
    const float microns = 1000.0f * mesh.getPolygonCentroid(polygon).z();
    const int key = static_cast<int>(std::floor(microns * 10 + 0.5f) / 10);
    byHeight[key].push_back(polygon);
  }
  return byHeight.empty() ? std::vector<int>() : byHeight.begin()->second;
}

/// The gap, in micrometres along the facets' normal `n`, between the seating facets and the faces
/// of the abutment that look back at them; positive where the body floats. 0 when none answer.
int seatingGap(const CFlatMesh& body, const std::vector<int>& facets, const CFlatMesh& abutment,
               Vec3f& n) {
  std::map<int, int> classes;
  for (const int facet : facets) {
    n = body.getPolygonNormal(facet);
    if (n == Vec3f()) continue;
    const Point3f centre = body.getPolygonCentroid(facet);
    for (const Mesh::CBaseHitInfo& hit : abutment.findLineHits(centre, n)) {
      if ((hit.normal + n).length() > 0.05f) continue;
      int key = static_cast<int>(std::floor(1000 * hit.t + 0.5));
      if (key != 0 && dot(hit.position() - centre, n) < 0) key = -key;
      ++classes[key];
    }
  }
  int best = 0, count = 0;
  for (const auto& [key, hits] : classes) {
    if (hits > count) std::tie(best, count) = std::pair(key, hits);
  }
  return best;
}

/// The abutment where it sits on the implant: the one shown, or else the catalogue's, lifted by the
/// seat that the implant keeps for it, as the abutment's axis is.
std::unique_ptr<CFlatMesh> abutmentMeshOf(const oxaImplant& implant) {
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  if (vtkPolyData* shown = environment.abutmentMeshOf(implant)) return polyDataToFlatMesh(shown);
  db::IDatabase* database = environment.database();
  if (!database) return nullptr;
  const auto geometry =
      database->getAbutmentGeometry(implant.getCompany(), implant.getOrderCodeAbutment());
  auto mesh = geometry && geometry->model ? polyDataToFlatMesh(geometry->model) : nullptr;
  if (const double lift = implant.getAbutmentHeightOffset(); mesh && lift != 0)
    transformMesh(*mesh, C3DTransformation(Matrix3(), Vector(0, 0, lift), {}));
  return mesh;
}

ON_Xform toXform(const C3DTransformation& transformation) {
  return ON_Xform(transformation.getMatrix4x4().data());
}

}  // namespace

C3DTransformation transformationFromAxis(const Vector& axis, const Vector& origin) {
  const Vec3d z = axis.toVertex();
  if ((z - Vec3d(0, 0, 1)).length() < 1e-12) return C3DTransformation(Matrix3(), origin, {});
  const Vec3d a = Vec3d(orthogonalVector(Point3d(z))).normalized();
  const Vec3d b = cross(z, a);
  const Matrix3 columns(a, b, z);
  return C3DTransformation(columns.transposed(), origin, {});
}

ON_Xform matchOrderCodePatterns(const Mesh::CBaseMesh* scanBodyMesh, const oxaImplant& implant,
                                bool correct) {
  const auto axisPoints = implant.getAbutmentAxisPoints();
  if (!axisPoints) return ON_Xform::Identity();
  const auto& [p1, p2] = *axisPoints;
  const Vec3d along(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
  const Vec3d axis = along / std::max(along.length(), 2.2e-16);

  // Where the abutment's axis meets the implant's; on (nearly) parallel axes the implant's point
  // level with the axis's start, which is where a straight abutment's axis begins.
  const ClosestPoints closest =
      closestPointsOfLines(Ray3D(Vector(0, 0, 0), Vector(0, 0, 1)),
                           Ray3D(Vector(p1.x, p1.y, p1.z), Vector(axis.x(), axis.y(), axis.z())));
  const bool straight = closest.parallel || std::abs(axis.z()) > std::cos(kStraightAxisAngle);
  const Vector base = straight ? Vector(0, 0, p1.z) : closest.point;
  const double offset = seatOffset(implant.getOrderCodeAbutment());
  const Vector axisVector(axis.x(), axis.y(), axis.z());
  const C3DTransformation seat = transformationFromAxis(axisVector, base + offset * axisVector);
  ON_Xform result = toXform(seat);
  if (!scanBodyMesh || !correct) return result;

  CFlatMesh body;
  body.appendMesh(*scanBodyMesh);
  const std::vector<int> facets = seatingFacets(body);
  if (facets.empty()) return result;
  transformMesh(body, seat);
  const auto abutment = abutmentMeshOf(implant);
  if (!abutment) return result;
  Vec3f n;
  const int gap = seatingGap(body, facets, *abutment, n);
  if (gap == 0) return result;
  const Vec3f move = gap / 1000.0f * n;
  return ON_Xform::Translation(ON_3dVector(move.x(), move.y(), move.z())) * result;
}

double compareMeshWithImplantAlongAxis(const Mesh::CBaseMesh* mesh, const oxaImplant& implant) {
  const auto model = implant.mesh.getMesh() ? polyDataToFlatMesh(implant.mesh.getMesh()) : nullptr;
  if (!model) return 0.0;
  return compareMeshesAlongAxis(mesh, model.get(), -1, -1);
}
