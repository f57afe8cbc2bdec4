/*
 * Turns the tessellation of a face into an area, a mesh, sample points and a lookup from space
 * back to (u, v). The facets are stored as uv corners, and each use evaluates the surface there
 * anew. Appending to a mesh and sampling only read a tessellation that is already there, whereas
 * the area and the lookup change the face's mesh settings and tessellate by themselves. The lookup
 * is built on the other two: its mesh comes from the appended facets, its interpolant from the
 * sampled wireframe.
 */
#include <random>

#include "kernel/base/canvas.h"
#include "kernel/base/data_point.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/sampling.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/facetting/render.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

double triangleArea(const Point3f& a, const Point3f& b, const Point3f& c) {
  return 0.5 * cross(Vec3f(b - a), Vec3f(c - a)).length();
}

/// The surface's point, in single precision, as the area and the meshes use it.
Point3f cornerOf(const CFace& face, double u, double v) {
  Vector point;
  Vector normal;
  // The result is not tested here; the callers make sure beforehand that the face has a surface.
  face.evaluate(u, v, point, normal);
  return point.toVertex<float>();
}

/// Weights in [0, 1] that sum to 1, for `count` corners, from `start` on round them.
template <std::size_t N>
std::array<double, N> randomWeights(std::mt19937& generator) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::array<double, N> weights{};
  // Each weight is a random share of what is left, so the first corner served gets half on
  // average. Starting a quad at a random corner spreads that preference over all four. With start
  // 2 the corners are served in the order 2, 3, 0, and corner 1 takes the rest.
  const int start = N == 4 ? std::uniform_int_distribution<int>(0, 3)(generator) : 0;
  double rest = 1;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    // Draws of 0.5 each time give 0.5, 0.25 and 0.125 for a quad, and leave 0.125 for the last
    // corner.
    const double weight = unit(generator) * rest;
    weights[(start + k) % N] = weight;
    rest -= weight;
  }
  weights[(start + N - 1) % N] = std::max(rest, 0.0);
  return weights;
}

template <std::size_t N>
Vector weightedCorner(const double (&u)[N], const double (&v)[N],
                      const std::array<double, N>& weights) {
  double su = 0;
  double sv = 0;
  for (std::size_t k = 0; k < N; ++k) {
    su += weights[k] * u[k];
    sv += weights[k] * v[k];
  }
  return Vector(su, sv, 0.0);
}

}  // namespace

double CFace::getArea() {
  // The settings come before the call of facet, which reads them when it tessellates.
  meshArcTol = 0.25;
  meshType = kMeshByDistance;
  if (m_faceter && m_faceter->triangles.empty()) invalidateDisplay();
  facet(true);
  if (!m_faceter || !m_surface) return 0;
  double area = 0;
  for (const quadDataType& quad : m_faceter->quads) {
    std::array<Point3f, 4> p;
    for (int k = 0; k < 4; ++k) p[k] = cornerOf(*this, quad.u[k], quad.v[k]);
    // The quad is cut along the diagonal from corner 0 to corner 2, so its four corners need not
    // lie in one plane. A unit square gives 0.5 + 0.5 = 1.
    area += triangleArea(p[0], p[1], p[2]) + triangleArea(p[2], p[3], p[0]);
  }
  for (const triDataType& triangle : m_faceter->triangles) {
    area += triangleArea(cornerOf(*this, triangle.u[0], triangle.v[0]),
                         cornerOf(*this, triangle.u[1], triangle.v[1]),
                         cornerOf(*this, triangle.u[2], triangle.v[2]));
  }
  return area;
}

int CFace::appendToMesh(CFlatMesh& mesh, bool splitQuads) const {
  if (!m_faceter || !m_surface) return 0;
  for (const quadDataType& quad : m_faceter->quads) {
    std::array<int, 4> i;
    for (int k = 0; k < 4; ++k) i[k] = mesh.addVertex(cornerOf(*this, quad.u[k], quad.v[k]));
    if (!reverseFacets) {
      if (splitQuads) {
        mesh.addPolygon({i[0], i[1], i[2]});
        mesh.addPolygon({i[0], i[2], i[3]});
      } else {
        mesh.addPolygon({i[0], i[1], i[2], i[3]});
      }
    } else if (splitQuads) {
      // Reversed quads are cut from corner 3 to corner 1, the others from corner 0 to corner 2, so
      // a quad that is not flat takes a slightly different shape when reversed.
      mesh.addPolygon({i[3], i[2], i[1]});
      mesh.addPolygon({i[3], i[1], i[0]});
    } else {
      mesh.addPolygon({i[3], i[2], i[1], i[0]});
    }
  }
  for (const triDataType& triangle : m_faceter->triangles) {
    std::array<int, 3> i;
    for (int k = 0; k < 3; ++k)
      i[k] = mesh.addVertex(cornerOf(*this, triangle.u[k], triangle.v[k]));
    if (reverseFacets) {
      mesh.addPolygon({i[2], i[1], i[0]});
    } else {
      mesh.addPolygon({i[0], i[1], i[2]});
    }
  }
  // A split quad still counts once: three quads and two triangles return 5, though eight polygons
  // were added.
  return m_faceter->quads.count() + m_faceter->triangles.count();
}

int CFace::samplePoints(MK::List<Vector>& out, bool uvOnly, int quadSamples, int triangleSamples,
                        double maxChordLength, Canvas* canvas) const {
  if (!m_faceter || !m_surface) return 0;
  const auto emit = [&](const Vector& uv) {
    out.push_back(uvOnly ? Vector(uv[0], uv[1], 0.0) : m_surface->pointAt(uv[0], uv[1]));
  };
  std::mt19937 generator(1);
  // A value of 2 gives 9 points, 0 gives one. The test matters below -1, where the square would be
  // positive again: -3 would give 4.
  const int perQuad = quadSamples < 0 ? 0 : (quadSamples + 1) * (quadSamples + 1);
  for (const quadDataType& quad : m_faceter->quads) {
    for (int s = 0; s < perQuad; ++s)
      emit(weightedCorner(quad.u, quad.v, randomWeights<4>(generator)));
  }
  const int perTriangle = triangleSamples < 0 ? 0 : (triangleSamples + 1) * (triangleSamples + 1);
  for (const triDataType& triangle : m_faceter->triangles) {
    for (int s = 0; s < perTriangle; ++s)
      emit(weightedCorner(triangle.u, triangle.v, randomWeights<3>(generator)));
  }
  if (canvas) setGLColour(*m_surface, *canvas);
  forEachWireSegment(*m_faceter, [&](const UVPointF& a, const UVPointF& b) {
    const CCONS segment(makeNurbsLineFromVertices({a[0], a[1], 0.0f}, {b[0], b[1], 0.0f}),
                        m_surface.get());
    const FacetOptions options{.dTol = 0.1, .checkChord = false, .maxChordLength = maxChordLength};
    for (const double t : facetCurve(segment, options)) emit(segment.getUV(t));
  });
  for (const UVPointF& crossing : m_faceter->crossPoints)
    emit(Vector(crossing[0], crossing[1], 0.0));
  // Points that were in the list before the call are counted too: 10 there and 5 added return 15.
  return out.count();
}

void CFace::buildLookup(bool asMesh, double distance) {
  // Both lookups go first, so at most one of them exists afterwards, and none when there is no
  // surface.
  m_pLookupMesh.reset();
  m_lookupInterpolant.reset();
  if (!m_surface) return;
  if (asMesh) {
    // A negative distance stands for 2 here; the interpolant below passes it on unchanged.
    meshDistance = distance < 0 ? 2 : distance;
    meshType = kMeshByCurvature;
    meshArcTol = 0.005;
    // The old tessellation has to go, since facet does nothing while one exists and the new
    // settings would have no effect.
    invalidateDisplay();
    facet(true);
    auto mesh = std::make_unique<CFlatMesh>();
    appendToMesh(*mesh, false);
    // Every facet came with its own vertices, so neighbours are joined only by this step: two
    // quads with a common side go from eight vertices to six. It precedes the hash and the derived
    // data, which are built from the merged mesh.
    mesh->mergeDuplicateVertices(1e-8);
    mesh->buildSpatialHash(350, -1);
    mesh->buildDerivedData();
    m_pLookupMesh = std::move(mesh);
    return;
  }
  meshType = kMeshIsoLines;
  invalidateDisplay();
  facet(true);
  MK::List<Vector> samples;
  // The two -1 switch off the random points inside the facets, which leaves the wireframe and its
  // crossings, as uv values.
  samplePoints(samples, true, -1, -1, distance);
  CDataPointList points;
  for (const Vector& uv : samples)
    points.append(CDataPoint(m_surface->pointAt(uv[0], uv[1]), Vector(uv[0], uv[1], 0.0)));
  // Each point pairs a position in space with its (u, v), the input and the output of the
  // interpolant. Only those left in the subset after the sampling are handed to it.
  CDataPointSubset kept(points);
  sampleEquispaced(kept, 500, 0.001);
  auto interpolant = std::make_unique<iPolScatteredDataRBF>();
  for (const CDataPoint& point : kept.points()) interpolant->addPoint(point.Point, point.uv);
  interpolant->setKernelType(0);
  // An interpolant that does not reproduce its samples would send points to (0, 0).
  if (interpolant->compute()) m_lookupInterpolant = std::move(interpolant);
}
