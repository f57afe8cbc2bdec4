#pragma once

#include <cstddef>

#include "kernel/mesh/base_mesh.h"

namespace test {

/// What CGAL finds in a mesh that has been through an STL file: its exact test of triangles that
/// cross each other, and whether the welded triangles close up. Link `tl_cgal_judge`.
struct CgalVerdict {
  std::size_t triangles = 0;
  std::size_t crossingPairs = 0;
  bool closed = false;
};

CgalVerdict judgeWithCgal(const Mesh::CBaseMesh& mesh);

}  // namespace test
