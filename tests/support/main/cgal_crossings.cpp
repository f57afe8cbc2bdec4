/*
 * Checks a mesh with CGAL as an independent judge: the mesh goes through a binary STL file in a
 * scratch folder, comes back as loose triangles, is welded into a surface mesh and is then tested
 * for crossing faces and for closedness. A file CGAL cannot read fails the running test and gives
 * a default verdict.
 */
#include "tests/support/cgal_crossings.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "tests/support/test_files.h"

namespace test {

CgalVerdict judgeWithCgal(const Mesh::CBaseMesh& mesh) {
  using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
  using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
  namespace pmp = CGAL::Polygon_mesh_processing;
  const ScratchFolder folder;
  EXPECT_TRUE(mesh.writeBinaryStl(folder / "mesh.stl"));
  std::vector<Kernel::Point_3> points;
  std::vector<std::vector<std::size_t>> triangles;
  if (!CGAL::IO::read_polygon_soup((folder / "mesh.stl").string(), points, triangles)) {
    ADD_FAILURE() << "CGAL cannot read the mesh";
    return {};
  }
  CgalVerdict verdict;
  verdict.triangles = triangles.size();
  // STL repeats the corners for each triangle, so equal points must be merged before neighbours
  // share vertices and edges; the count above is taken earlier, from the triangles as read.
  // Orienting then makes the soup fit for a surface mesh.
  pmp::merge_duplicate_points_in_polygon_soup(points, triangles);
  pmp::orient_polygon_soup(points, triangles);
  SurfaceMesh welded;
  pmp::polygon_soup_to_polygon_mesh(points, triangles, welded);
  std::vector<std::pair<SurfaceMesh::Face_index, SurfaceMesh::Face_index>> crossings;
  pmp::self_intersections(welded, std::back_inserter(crossings));
  verdict.crossingPairs = crossings.size();
  verdict.closed = CGAL::is_closed(welded);
  return verdict;
}

}  // namespace test
