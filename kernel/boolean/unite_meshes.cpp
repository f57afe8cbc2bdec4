#include "kernel/boolean/unite_meshes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>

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

// Bodies whose boxes lie apart cannot meet, so that a group of them is one operand of several
// parts, added to the union at once, and the first group is their union as it stands. Each body
// joins the first group whose boxes all lie apart from its own. Empty where no group would hold
// two.
std::vector<std::vector<int>> groupsApart(const std::vector<Box3f>& boxes,
                                          const std::vector<int>& bodies) {
  std::vector<std::vector<int>> groups;
  for (const int body : bodies) {
    const auto apart = [&](const std::vector<int>& group) {
      return std::ranges::none_of(group,
                                  [&](int other) { return boxes[other].intersects(boxes[body]); });
    };
    const auto group = std::ranges::find_if(groups, apart);
    if (group == groups.end()) {
      groups.push_back({body});
    } else {
      group->push_back(body);
    }
  }
  if (groups.size() == bodies.size()) groups.clear();
  return groups;
}

// The bodies of a group, each prepared and turned the right way out, in one mesh; none where one
// has a flaw.
std::optional<csg::TriangleMesh> partsOf(const std::vector<const CFlatMesh*>& meshes,
                                         const std::vector<int>& group) {
  csg::TriangleMesh parts;
  for (const int body : group) {
    const csg::Operand part = prepareBody(*meshes[body]);
    if (!part.flaw.empty()) return std::nullopt;
    if (group.size() == 1) return std::move(part.mesh);
    const int first = static_cast<int>(parts.points.size());
    parts.points.insert(parts.points.end(), part.mesh.points.begin(), part.mesh.points.end());
    for (const csg::Triangle& triangle : part.mesh.triangles) {
      parts.triangles.push_back({first + triangle[0], first + triangle[1], first + triangle[2]});
    }
  }
  return parts;
}

// The union by groups of bodies apart; none where any step fails, which one body at a time tells.
std::unique_ptr<CFlatMesh> uniteInGroups(const std::vector<const CFlatMesh*>& meshes) {
  std::vector<int> bodies;
  for (int index = 0; index < std::ssize(meshes); ++index) {
    if (isUsable(meshes[index])) bodies.push_back(index);
  }
  if (bodies.size() < 2) return nullptr;
  std::vector<Box3f> boxes(meshes.size());
  for (const int body : bodies) boxes[body] = meshes[body]->getBoundingBox();
  const auto groups = groupsApart(boxes, bodies);
  if (groups.empty()) return nullptr;
  const csg::Recipe recipe{.selections = {{{{csg::Keep::Outside}, {csg::Keep::Outside}}}}};
  std::unique_ptr<CFlatMesh> united;
  for (const auto& group : groups) {
    std::optional<csg::TriangleMesh> parts = partsOf(meshes, group);
    if (!parts) return nullptr;
    // The first group is a union as it stands.
    if (!united) {
      united = std::make_unique<CFlatMesh>(parts->points, parts->triangles);
      continue;
    }
    const csg::Operand operand = csg::prepareMeshForIntersection(std::move(*parts));
    if (!operand.flaw.empty() || operand.inverted) return nullptr;
    const csg::Combination combination = csg::combine(prepareBody(*united), operand, recipe);
    if (combination.meshes.empty() || combination.meshes.front().triangles.empty()) return nullptr;
    united = csg::resultOf(combination);
  }
  return united;
}

MeshUnion uniteOneByOne(const std::vector<const CFlatMesh*>& meshes) {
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
  return united;
}

}  // namespace

MeshUnion uniteMeshes(const std::vector<const CFlatMesh*>& meshes) {
  if (!meshes.empty() && logfile::isLogging()) dumpInputs(meshes);
  MeshUnion united;
  try {
    united.mesh = uniteInGroups(meshes);
  } catch (const std::exception& error) {
    logfile::diagnostics() << "uniteMeshes: the union by groups failed: " << error.what() << '\n';
  }
  if (!united.mesh) united = uniteOneByOne(meshes);
  cleanMesh(united.mesh.get());
  return united;
}

MeshUnion uniteMeshList(const MeshList& meshes) {
  std::vector<const CFlatMesh*> pointers;
  for (const auto& mesh : meshes) pointers.push_back(mesh.get());
  return uniteMeshes(pointers);
}
