#pragma once

#include "kernel/boolean/mesh_boolean.h"

struct MeshUnion {
  /// Null after a failure, and when there was nothing to unite.
  std::unique_ptr<CFlatMesh> mesh;
  /// After a failure: the place in the list of the mesh that could not be added, and why.
  int failedIndex = -1;
  std::string failure;
  /// Whether its pieces are known not to cross one another: so after a boolean, and where its
  /// bodies lie apart, each of one piece.
  bool partsUncrossed = false;

  bool failed() const { return failedIndex >= 0; }
};

/// The union of all the bodies, repaired by `cleanMesh`, as a new mesh. Null and empty entries are
/// passed over, and a closed body that is inside out is turned. No body is ever left out: if one
/// cannot be added, there is no result.
MeshUnion uniteMeshes(const std::vector<const CFlatMesh*>& meshes);
MeshUnion uniteMeshList(const MeshList& meshes);
