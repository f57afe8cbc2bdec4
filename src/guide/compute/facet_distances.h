#pragma once

#include <optional>
#include <span>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;
namespace Mesh {
class PolygonTree;
}

/// A facet of the scan near a point: the point of it nearest and how far that lies.
struct NearFacet {
  int polygon = -1;
  Point3d at;
  double distance = 0;
};

/// The distances of points to the facets of one scan, capped at `within`, for many queries: what
/// a query looks through is worked out once and kept with the scan, which must outlive it and not
/// change meanwhile.
class FacetDistances {
 public:
  FacetDistances(const CFlatMesh& scan, double within);
  /// Of each vertex of `points`; see `vertexDistances`.
  std::vector<double> of(const CFlatMesh& points, std::vector<Point3d>* nearest = nullptr,
                         std::vector<int>* polygons = nullptr) const;
  /// Of each vertex of `points`, the facets that lie no farther than `band` beyond the nearest one,
  /// nearer than `within`; nearest first, and in the order of the scan's polygons where they lie
  /// as far. Where two facets meet at the nearest point, both are among them, whichever way
  /// rounding tips their distances.
  std::vector<std::vector<NearFacet>> nearFacets(const CFlatMesh& points, double band) const;
  /// Of each segment from `from[k]` to `to[k]`, how far along it, in millimetres, it first passes
  /// from in front of a facet to behind it, into the scan: farther than `after` from its start,
  /// so that the facets it starts on do not count. Nothing where it does not.
  std::vector<std::optional<double>> entries(std::span<const Point3d> from,
                                             std::span<const Point3d> to, double after) const;

 private:
  const CFlatMesh& m_scan;
  double m_within;
  const Mesh::PolygonTree* m_tree;  ///< The scan's, which it keeps.
};

/// The distance of each vertex of `mesh` to the scan's surface, capped at `within`; with `nearest`
/// and `polygons`, also the scan's point and polygon nearest to each vertex nearer than that (-1
/// for the others).
std::vector<double> vertexDistances(const CFlatMesh& mesh, const CFlatMesh& scan, double within,
                                    std::vector<Point3d>* nearest = nullptr,
                                    std::vector<int>* polygons = nullptr);

/// The least distance of the template's vertices to the scan's surface, or `within` when none
/// comes nearer than that. A template that entered the scan would meet it where it crosses, at 0.
double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within);
