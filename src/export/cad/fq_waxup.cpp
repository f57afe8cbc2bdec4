#include "export/cad/fq_waxup.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "casefile/meshes/mesh_conversions.h"
#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/approximation/re_interpolation.h"
#include "kernel/nurbs/foreign/archive_curves.h"
#include "kernel/nurbs/projection/arch_frame.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

constexpr int kSearchSamples = 200;

Point3f toPoint(const Vector& v) { return Point3f(Point3d(v[0], v[1], v[2])); }

double middleOf(const CParametricGeometry& spline) {
  return 0.5 * (spline.getStartU() + spline.getEndU());
}

// The foot of the point on the spline: projection searches downhill, so it starts from the
// nearest of many samples, not from the middle, which on an arch may lie on the wrong slope.
double footOn(const CParametricGeometry& spline, const Vector& point) {
  const double t0 = spline.getStartU(), t1 = spline.getEndU();
  double best = t0, nearest = std::numeric_limits<double>::max();
  for (int i = 0; i <= kSearchSamples; ++i) {
    const double t = t0 + (t1 - t0) * i / kSearchSamples;
    const double d = (spline.pointAt(t) - point).norm();
    if (d < nearest) {
      nearest = d;
      best = t;
    }
  }
  projectPointOnCurve(spline, point, best);
  return std::clamp(best, t0, t1);
}

}  // namespace

std::string WaxupToothParams::text() const {
  std::ostringstream out;
  out << quadrant << ' ' << position << ' ' << splineParameter << "\n\n";
  return out.str();
}

WaxupToothParams makeWaxupToothParams(const CFlatMesh& tooth, const CParametricGeometry& spline) {
  WaxupToothParams params;
  Vec3d sum(0, 0, 0);
  for (const Point3f& vertex : tooth.vertices()) sum += Point3d(vertex) - Point3d(0, 0, 0);
  params.centroid = Point3f(Point3d(0, 0, 0) + sum / std::max(tooth.getNumberOfVertices(), 1));
  std::set<int> rim;
  for (const int edge : tooth.boundaryEdges()) {
    rim.insert(tooth.polygonEdges()[edge].from);
    rim.insert(tooth.polygonEdges()[edge].to);
  }
  Vec3d rimSum(0, 0, 0);
  for (const int vertex : rim) rimSum += Point3d(tooth.getVertex(vertex)) - Point3d(0, 0, 0);
  params.boundaryCentre =
      Point3f(Point3d(0, 0, 0) + rimSum / std::max(static_cast<int>(rim.size()), 1));
  params.lowerJaw = params.centroid.z() - params.boundaryCentre.z() >= 0;
  const Vector centroid(Point3d(params.centroid));
  params.splineParameter = footOn(spline, centroid);
  params.splineTangent = Vec3f(toPoint(spline.getTangent(params.splineParameter)));
  const double side =
      spline.pointAt(params.splineParameter)[0] - spline.pointAt(middleOf(spline))[0];
  params.quadrant = side > 0 ? (params.lowerJaw ? 3 : 2) : (params.lowerJaw ? 4 : 1);
  return params;
}

void numberWaxupTeeth(std::vector<WaxupToothParams>& teeth) {
  std::map<int, std::vector<WaxupToothParams*>> quadrants;
  for (WaxupToothParams& tooth : teeth) quadrants[tooth.quadrant].push_back(&tooth);
  for (auto& [quadrant, members] : quadrants) {
    std::ranges::stable_sort(members, {}, &WaxupToothParams::splineParameter);
    const int count = static_cast<int>(members.size());
    for (int i = 0; i < count; ++i)
      members[i]->position = quadrant == 1 || quadrant == 4 ? count - i : i + 1;
  }
}

FqWaxupModel buildFqWaxupModel(const CParametricGeometry& biteSpline, const CFlatMesh* waxup) {
  FqWaxupModel result;
  std::unique_ptr<iTorv::NurbsSurf> spline = reInterpolate(biteSpline, 0.01, 3, true);
  if (!spline) {
    result.failure =
        QCoreApplication::translate("FqWaxup", "The bite spline cannot be written as a curve.");
    return result;
  }
  if (runsFromPatientsLeft(*spline)) spline->reverseDir(kDirU);
  const Vector middle = spline->pointAt(middleOf(*spline));
  const ON_Xform toOrigin = ON_Xform::Translation(ON_3dVector(-middle[0], -middle[1], -middle[2]));

  result.model = std::make_unique<ONX_Model>();
  ONX_Model& model = *result.model;
  model.AddLayer(u"Default");
  std::unique_ptr<ON_NurbsCurve> curve = nurbsCurveToOnCurve(spline.get(), true);
  if (!curve) {
    result.failure =
        QCoreApplication::translate("FqWaxup", "The bite spline cannot be written as a curve.");
    result.model.reset();
    return result;
  }
  curve->Transform(toOrigin);
  model.AddObject(std::move(curve), 0, u"BiteSplineCurve");
  if (!waxup) return result;

  std::vector<std::shared_ptr<ON_Mesh>> meshes;
  for (std::unique_ptr<CFlatMesh>& tooth : waxup->splitIntoComponents()) {
    tooth->mergeDuplicateVertices(1e-8);
    result.teeth.push_back(makeWaxupToothParams(*tooth, *spline));
    std::shared_ptr<ON_Mesh> mesh = flatMeshToOnMesh(tooth.get());
    mesh->Transform(toOrigin);
    meshes.push_back(std::move(mesh));
  }
  numberWaxupTeeth(result.teeth);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const std::string text = result.teeth[i].text();
    meshes[i]->SetUserString(u"ToothParams", std::u16string(text.begin(), text.end()));
    model.AddObject(std::move(meshes[i]), 0);
  }
  return result;
}
