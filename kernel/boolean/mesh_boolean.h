#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/mesh/flat_mesh.h"

/// The operations of `meshBoolean`. Outside is the side that a mesh's normals point to.
enum BooleanCode {
  kUnion = 1,
  kDifference = 2,         ///< A minus B.
  kReverseDifference = 4,  ///< B minus A.
  kCommonPart = 8,
  kInvertedUnion = 16,
  kInvertedCommonPart = 32,
  kSplit = 64,  ///< A outside B, left open; the other pieces are handed out as side meshes.
  kTrim = 128,  ///< A outside B, left open.
};

/// When the surfaces cross, what becomes of the connected parts that have no share in that. With
/// `kKeepStrays` those of more than ten triangles stay, if they lie on a side that is kept.
enum StrayMode { kDropStrays = 1, kKeepStrays = 2 };

using MeshList = std::vector<std::unique_ptr<CFlatMesh>>;

namespace csg {
struct Operand;
}

/// A mesh made ready to be operand B of `meshBoolean` ahead of the operation, on another thread or
/// before A is made: welded and measured as the operation would do it, with the same result. It
/// keeps what it needs of the mesh, which may change or go after.
class BooleanOperand {
 public:
  explicit BooleanOperand(const Mesh::CBaseMesh& mesh);
  /// With `partsUncrossed` the caller knows that the mesh's parts do not cross one another, as
  /// those of a boolean's result: the operation searches it against itself only where the cut
  /// shows the need.
  BooleanOperand(const Mesh::CBaseMesh& mesh, bool partsUncrossed);

  const csg::Operand& operand() const { return *m_operand; }

 private:
  std::shared_ptr<const csg::Operand> m_operand;
};

/// Combines two meshes into a new one of welded triangles; A and B stay as they are.
///
/// Operands may be open, overlap themselves, and touch in faces, edges or points. A sheet cuts
/// away what lies behind it. Holes of fewer than ten edges are closed; larger ones remain where an
/// open rim passes through the other operand. There the result need not be manifold either: a cut
/// line that ends at the rim may part neither surface, and the open operand's piece then hangs on
/// the other's as a fin. Two closed operands give a closed, manifold mesh, which is empty when
/// nothing is left, or else a failure.
///
/// Null means one of two things. The operation failed, or an operand is missing or empty: then
/// `failure` receives the reason. Or the meshes are apart and `op` is none of union, difference,
/// split and trim: then `failure` is emptied.
///
/// With `kSplit`, `sideMeshes` receives those that are not empty of: A inside B, B inside A, and B
/// outside A, the last two reversed. `tolerance` has no effect.
std::unique_ptr<CFlatMesh> meshBoolean(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b, int op,
                                       MeshList* sideMeshes = nullptr, double tolerance = 1.75,
                                       int strayMode = kKeepStrays, std::string* failure = nullptr);

/// The same with B made ready already. Where `closed` is given, it tells whether the result is
/// known to be closed, every side of it meeting another: `cleanMesh` then has nothing to do.
std::unique_ptr<CFlatMesh> meshBoolean(const Mesh::CBaseMesh* a, const BooleanOperand& b, int op,
                                       MeshList* sideMeshes = nullptr, int strayMode = kKeepStrays,
                                       std::string* failure = nullptr, bool* closed = nullptr);

/// The same with A made ready too, as for an A that is made ready while B is still on its way.
std::unique_ptr<CFlatMesh> meshBoolean(const BooleanOperand& a, const BooleanOperand& b, int op,
                                       MeshList* sideMeshes = nullptr, int strayMode = kKeepStrays,
                                       std::string* failure = nullptr, bool* closed = nullptr);
