#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "kernel/base/box.h"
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

/// A place of the template and its distance to the scan's surface.
struct ScanApproach {
  Point3d at;
  double distance;
  Point3d onScan;  ///< The scan's point nearest to it.
};

/// The places of `guide` nearer to the scan than `nearer`: its vertices and points spread over its
/// facets at most `spacing` apart, so that a facet that dips towards the scan between its corners
/// is seen. Places within `rimZone` of the scan's open rim are left out.
std::vector<ScanApproach> placesNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                           double nearer, double spacing, double rimZone);

/// The boxes of the facets of the scan's fins. A fin is a patch of at
/// most 50 facets, joined across edges of two facets, that meets the rest of the scan only at edges
/// of more than two and stands out of it there, a sheet of no thickness, as where a scanner left
/// a flap. Its open sides end no surface: they are not the scan's open rim, and the clearance is
/// measured and kept from a fin as from the rest of the scan.
std::vector<Box3f> finFacets(const CFlatMesh& scan);

/// A facet of the template and where it comes nearest to the scan.
struct FacetApproach {
  int polygon;
  ScanApproach place;
};

/// The facets of `guide` that come nearer than `nearer` to the scan's facets anywhere, facet
/// measured against facet, but for those that do so within `rimZone` of the scan's open rim.
std::vector<FacetApproach> facetsNearerThan(const CFlatMesh& guide, const CFlatMesh& scan,
                                            double nearer, double rimZone);

/// The least distance of the triangles to the scan's facets, measured as `facetsNearerThan`
/// measures each facet, where that is less than `nearer`; `nearer` where none comes so near. For
/// a few triangles at a time, as a change of the template's facets puts in.
double nearestOfTriangles(std::span<const std::array<Point3f, 3>> triangles, const CFlatMesh& scan,
                          double nearer, double rimZone);

/// The least distance of the template's vertices to the scan's surface, or `within` when none
/// comes nearer than that. A template that entered the scan would meet it where it crosses, at 0.
double nearestApproach(const CFlatMesh& guide, const CFlatMesh& scan, double within);
