#include "kernel/modelling/scan_body_fit_mesh.h"

#include <vector>

#include "kernel/boolean/mesh_boolean.h"
#include "kernel/nurbs/shapes/planes.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

std::unique_ptr<CFlatMesh> tessellated(const iTorv::NurbsSurf* surface, int perU, int perV) {
  if (!surface) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  if (meshFromNurbsSurfPerSpan(surface, *mesh, perU, perV) == 0) return nullptr;
  mesh->mergeDuplicateVertices(1e-6);
  return mesh;
}

/// The body minus what lies behind the plane. A difference, not a trim, so that the cut face
/// closes the body again.
std::unique_ptr<CFlatMesh> cutByPlane(std::unique_ptr<CFlatMesh> body, const Vector& centre,
                                      const Vector& normal, double halfSize) {
  if (!body) return nullptr;
  const auto plane = tessellated(planeSurface(centre, normal, halfSize).get(), 5, 5);
  if (!plane) return nullptr;
  auto result = meshBoolean(body.get(), plane.get(), kDifference, nullptr, 1.75, kKeepStrays);
  if (!result || result->getNumberOfPolygons() == 0) return nullptr;
  return result;
}

}  // namespace

std::unique_ptr<CFlatMesh> makeScanBodyFitMesh(double a, double b, double c, double d,
                                               bool chamfered) {
  const bool twoDiameters = b != a;
  std::vector<double> profile;
  if (twoDiameters && chamfered) profile.insert(profile.end(), {b / 2.5, d - 0.02});
  profile.insert(profile.end(), {a / 2, d - 0.02, a / 2, c + d});
  profile.insert(profile.end(), {twoDiameters ? b / 3.1 : b / 3, c + d});

  const bool capped = !chamfered;
  const auto turned = coneSurfaceMulti(profile, capped, capped, false);
  std::unique_ptr<CFlatMesh> body = tessellated(turned.get(), 5, 2);
  if (!body) return nullptr;
  if (b < a) {
    // The anti-rotation flat: the patch faces -x, so what lies beyond x = b - a / 2 goes.
    body = cutByPlane(std::move(body), Vector(b - a / 2, 0, (c + d) / 2), Vector(-1, 0, 0), c);
  }
  return cutByPlane(std::move(body), Vector(0, 0, d + 1.5), Vector(0, 0, 1), c / 2);
}
