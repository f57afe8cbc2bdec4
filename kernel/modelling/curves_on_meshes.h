#pragma once

#include <memory>

#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

// Between meshes and NURBS geometry.

struct CurveProjectionOptions {
  double tolerance = 0.01;  ///< Of the facetting that gives the samples.
  bool closed = false;
  /// Projects along this direction; otherwise along the mean normal of the mesh nearby.
  const Vector* direction = nullptr;
  /// Gives a narrow ribbon along the projected curve, facing as the mesh does, in its place.
  bool makeRibbon = false;
  /// Samples a NURBS at its Greville abscissae in u rather than by facetting.
  bool surfaceParameters = false;
};

/// The cubic through the first hits with the mesh of lines from samples of the geometry. Samples
/// without a hit are left out, so the curve spans holes. Null when fewer than two hit.
std::unique_ptr<iTorv::NurbsSurf> projectCurveOntoMesh(const Mesh::CBaseMesh& mesh,
                                                       const CParametricGeometry& geometry,
                                                       const CurveProjectionOptions& options);

/// The polyline through the listed vertices, on uniform knots over [0, 1]. Null for fewer than
/// two.
std::unique_ptr<iTorv::NurbsSurf> makeNurbsFromVertexPath(const Mesh::CBaseMesh& mesh,
                                                          std::span<const int> vertices);

/// Moves each control point (i, j) by the interpolant's value at the unchanged surface's point on
/// the middle of v at the i-th Greville abscissa of u. False when the interpolant has no centres
/// or is not solved.
bool deformByInterpolant(iTorv::NurbsSurf& surface, const iPolScatteredDataRBF& interpolant);

struct PointAndNormal {
  Vector point;
  Vector normal;
};
/// The surface's points and normals along the middle of v, at its Greville abscissae in u and
/// halfway between them.
bool sampleMiddleIsoLine(const iTorv::NurbsSurf& surface, std::vector<PointAndNormal>& samples);

/// Appends the corners of a triangle and rows of points across it about `spacing` apart. True
/// when the list is not empty.
bool sampleTrianglePoints(const Mesh::CBaseMesh& mesh, int polygon, double spacing,
                          std::vector<Point3f>& points);

/// The turn of a boundary loop at the corner between two of its sides, measured against the mean
/// normal of their polygons.
struct OuterAngleCorner {
  Mesh::CPolygonEdge before;  ///< Ends at the corner.
  Mesh::CPolygonEdge after;   ///< Starts there.
  static constexpr double kNotComputed = 100 * 3.141592653589793;
  double angle = kNotComputed;

  /// False, with a diagnostic, when a side lacks its far vertex.
  bool update(const Mesh::CBaseMesh& mesh);
};
