#pragma once

#include <map>
#include <utility>

#include "kernel/mesh/base_mesh.h"

/// The boundary as closed loops that pass no vertex twice. Boundary sides that are in no loop, as
/// at a fin, are left out.
MK::List<Mesh::EdgeList> findSimpleLoops(const Mesh::CBaseMesh& mesh);

/// The same for all sides that no opposite one cancels, which leaves none out: the loops whose
/// closing would make the mesh enclose a volume.
MK::List<Mesh::EdgeList> findRimLoops(const Mesh::CBaseMesh& mesh);

/// Adds triangles along the boundary of a mesh, never one without area or at an edge that has two.
/// While it lives, nothing else may change the polygons.
class LoopFiller {
 public:
  explicit LoopFiller(Mesh::CBaseMesh& mesh);

  /// Cuts off the corners of a chain of boundary sides whose outer angle is below `factor` times π,
  /// the sharpest first. A factor above 1 on a closed loop asks to close it: then other corners go
  /// as needed, but the rim of a flat sheet, which could only get a back, stays as it is.
  void fill(const Mesh::EdgeList& chain, bool closed, double factor);

  /// Closes the corner between the boundary sides from `p` to `q` and from `q` to `r`. False if
  /// that would not be sound.
  bool closeCorner(int p, int q, int r);

  /// The polygon with the side from `from` to `to`, both on the boundary, and its normal.
  int polygonAt(int from, int to) const { return m_sides.at({from, to}); }
  Vec3d normalAt(int from, int to) const;

  /// Whether two vertices of the boundary share an edge.
  bool areLinked(int a, int b) const {
    return m_sides.contains({a, b}) || m_sides.contains({b, a});
  }

  void addTriangle(int a, int b, int c);

  Point3d point(int vertex) const { return Point3d(m_mesh.getVertex(vertex)); }

 private:
  bool splitSide(int from, int to, int middle);

  Mesh::CBaseMesh& m_mesh;
  /// The polygon of every side between boundary vertices. The mesh itself would rebuild its edges
  /// after each triangle.
  std::map<std::pair<int, int>, int> m_sides;
};
