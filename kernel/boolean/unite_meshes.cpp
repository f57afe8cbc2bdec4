#include "kernel/boolean/unite_meshes.h"

#include <atomic>
#include <cstdlib>

#include "kernel/base/log.h"
#include "kernel/boolean/engine/conversion.h"
#include "kernel/boolean/repair/clean_mesh.h"

namespace {

bool isUsable(const CFlatMesh* mesh) { return mesh && mesh->getNumberOfPolygons() > 0; }

void dumpInputs(const std::vector<const CFlatMesh*>& meshes) {
  static std::atomic<int> unionCount = 0;
  const std::string prefix = "umesh-" + std::to_string(++unionCount) + "-";
  CFlatMesh all;
  for (std::size_t index = 0; index < meshes.size(); ++index) {
    if (!isUsable(meshes[index])) {
      logfile::diagnostics() << "skipping empty mesh in meshlist \n";
      continue;
    }
    all.appendMesh(*meshes[index]);
    meshes[index]->writePolFile(logfile::debugPath(prefix + std::to_string(index) + ".pol"));
  }
  all.writePolFile(logfile::debugPath(prefix + "all.pol"));
}

// Taken at its word, a body that is inside out would swallow all the others.
csg::Operand prepareBody(const CFlatMesh& mesh) {
  csg::Operand body = csg::prepareMeshForIntersection(csg::trianglesOf(mesh));
  if (!body.inverted) return body;
  for (csg::Triangle& triangle : body.mesh.triangles) std::swap(triangle[1], triangle[2]);
  return csg::prepareMeshForIntersection(std::move(body.mesh));
}

// Returns the reason of a failure, or else nothing.
std::string addBody(std::unique_ptr<CFlatMesh>& sum, const CFlatMesh& mesh) {
  const csg::Operand body = prepareBody(mesh);
  if (!body.flaw.empty()) return body.flaw;
  if (!sum) {
    sum = std::make_unique<CFlatMesh>(body.mesh.points, body.mesh.triangles);
    return {};
  }
  const csg::Recipe recipe{.selections = {{{{csg::Keep::Outside}, {csg::Keep::Outside}}}}};
  const csg::Combination combination = csg::combine(prepareBody(*sum), body, recipe);
  if (combination.meshes.empty()) return combination.failure;
  if (combination.meshes.front().triangles.empty()) return "nothing is left of the union";
  sum = csg::resultOf(combination);
  return {};
}

}  // namespace

MeshUnion uniteMeshes(const std::vector<const CFlatMesh*>& meshes) {
  if (!meshes.empty() && logfile::isLogging()) dumpInputs(meshes);
  MeshUnion united;
  for (int index = 0; index < std::ssize(meshes); ++index) {
    if (!isUsable(meshes[index])) continue;
    try {
      std::string failure = addBody(united.mesh, *meshes[index]);
      if (!failure.empty()) return {nullptr, index, std::move(failure)};
    } catch (const std::exception& error) {
      logfile::diagnostics() << "uniteMeshes::caught an exception\n";
      return {nullptr, index, error.what()};
    }
  }
  cleanMesh(united.mesh.get());
  return united;
}

MeshUnion uniteMeshList(const MeshList& meshes) {
  std::vector<const CFlatMesh*> pointers;
  for (const auto& mesh : meshes) pointers.push_back(mesh.get());
  return uniteMeshes(pointers);
}
