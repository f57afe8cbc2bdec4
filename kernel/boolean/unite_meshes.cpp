#include "kernel/boolean/unite_meshes.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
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

// A body of one closed piece has no pieces that could cross.
bool isWhole(const csg::Operand& body) { return body.partCount == 1 && body.closed(); }

// The union by groups of bodies apart; none where any step fails, which one body at a time tells.
// `uncrossed` tells whether the union's pieces are known not to cross, `closed` whether the union
// is known to be closed.
std::unique_ptr<CFlatMesh> uniteInGroups(const std::vector<const CFlatMesh*>& meshes,
                                         bool& uncrossed, bool& closed) {
  std::vector<int> bodies;
  for (int index = 0; index < std::ssize(meshes); ++index) {
    if (isUsable(meshes[index])) bodies.push_back(index);
  }
  if (bodies.size() < 2) return nullptr;
  // Each body is prepared once, on a core of its own.
  std::vector<csg::Operand> prepared(meshes.size());
  parallelFor(
      static_cast<int>(bodies.size()),
      [&](int k) { prepared[bodies[k]] = prepareBody(*meshes[bodies[k]]); }, 1);
  if (std::ranges::any_of(bodies, [&](int body) { return !prepared[body].flaw.empty(); })) {
    return nullptr;
  }
  std::vector<Box3f> boxes(meshes.size());
  for (const int body : bodies) boxes[body] = meshes[body]->getBoundingBox();
  const auto groups = groupsApart(boxes, bodies);
  if (groups.empty()) return nullptr;
  // The parts of a group cross nowhere unless a body's own pieces do.
  const auto operandOf = [&](const std::vector<int>& group) {
    std::vector<csg::Operand> parts;
    for (const int body : group) parts.push_back(std::move(prepared[body]));
    const bool whole = std::ranges::all_of(parts, isWhole);
    csg::Operand operand = csg::joinOperands(std::move(parts));
    operand.partsUncrossed = whole;
    return operand;
  };
  const csg::Recipe recipe{.selections = {{{{csg::Keep::Outside}, {csg::Keep::Outside}}}}};
  // The first group is a union as it stands.
  csg::Operand united = operandOf(groups.front());
  if (groups.size() == 1) {
    uncrossed = united.partsUncrossed;
    return std::make_unique<CFlatMesh>(united.mesh.points, united.mesh.triangles);
  }
  std::unique_ptr<CFlatMesh> result;
  for (std::size_t group = 1; group < groups.size(); ++group) {
    const csg::Operand operand = operandOf(groups[group]);
    const csg::Combination combination = csg::combine(united, operand, recipe);
    if (combination.meshes.empty() || combination.meshes.front().triangles.empty()) return nullptr;
    result = csg::resultOf(combination);
    if (group + 1 == groups.size()) {
      closed = csg::resultIsClosed(combination);
      break;
    }
    // A boolean's result has no pieces that cross.
    united = prepareBody(*result);
    united.partsUncrossed = true;
  }
  uncrossed = true;
  return result;
}

MeshUnion uniteOneByOne(const std::vector<const CFlatMesh*>& meshes) {
  MeshUnion united;
  for (int index = 0; index < std::ssize(meshes); ++index) {
    if (!isUsable(meshes[index])) continue;
    try {
      // A body alone is taken as it comes; after a boolean the union's pieces cannot cross.
      united.partsUncrossed = united.mesh != nullptr;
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
  bool closed = false;
  try {
    united.mesh = uniteInGroups(meshes, united.partsUncrossed, closed);
  } catch (const std::exception& error) {
    logfile::diagnostics() << "uniteMeshes: the union by groups failed: " << error.what() << '\n';
  }
  if (!united.mesh) {
    closed = false;
    united = uniteOneByOne(meshes);
  }
  // A union known to be closed has no boundary for the cleaning to mend.
  if (!closed) cleanMesh(united.mesh.get());
  return united;
}

MeshUnion uniteMeshList(const MeshList& meshes) {
  std::vector<const CFlatMesh*> pointers;
  for (const auto& mesh : meshes) pointers.push_back(mesh.get());
  return uniteMeshes(pointers);
}
