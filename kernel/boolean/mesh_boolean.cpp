/*
 * Carries out boolean operations on two meshes by turning an operation code into a recipe for
 * `csg::combine`. `getKeepDirection` says which side of each operand's surface to keep and whether
 * to reverse it, `makeRecipe` adds the stray limit and the side meshes, and `answerOf` turns the
 * combination into the returned mesh or a failure text. The overloads differ in how the operands
 * are made ready: from plain meshes both are prepared at once, while a `BooleanOperand` holds a
 * finished one that can serve many calls.
 */
#include "kernel/boolean/mesh_boolean.h"

#include <algorithm>
#include <future>
#include <limits>
#include <optional>

#include "kernel/base/log.h"
#include "kernel/base/parallel.h"
#include "kernel/boolean/engine/combine.h"
#include "kernel/boolean/engine/conversion.h"

namespace {

using csg::Keep;

constexpr int kSmallestStray = 11;

constexpr csg::KeepDirection kNothing{Keep::Nothing};
constexpr csg::KeepDirection kOutside{Keep::Outside};
constexpr csg::KeepDirection kInside{Keep::Inside};
constexpr csg::KeepDirection kOutsideReversed{Keep::Outside, true};
constexpr csg::KeepDirection kInsideReversed{Keep::Inside, true};

std::optional<csg::Selection> getKeepDirection(int op) {
  switch (op) {
    case kUnion:
      return {{kOutside, kOutside}};
    case kDifference:
      // The part of B inside A becomes the wall of the hollow, so it is reversed to face out of
      // the remaining solid.
      return {{kOutside, kInsideReversed}};
    case kReverseDifference:
      return {{kInsideReversed, kOutside}};
    case kCommonPart:
      return {{kInside, kInside}};
    case kInvertedUnion:
      return {{kOutsideReversed, kOutsideReversed}};
    case kInvertedCommonPart:
      return {{kInsideReversed, kInsideReversed}};
    case kSplit:
    case kTrim:
      // Nothing of B is kept, so A is left open where B cut it.
      return {{kOutside, kNothing}};
    default:
      return std::nullopt;
  }
}

csg::Recipe makeRecipe(const csg::Selection& selection, int strayMode, bool withSideMeshes) {
  // Where faces are flush, A's gives way to B's, so that no skin of either is left.
  csg::Recipe recipe{selection[0].side == Keep::Outside,
                     strayMode == kKeepStrays ? kSmallestStray : std::numeric_limits<int>::max(),
                     {selection}};
  if (withSideMeshes) {
    // The order matters: `answerOf` takes mesh 0 as the result and the later ones as side meshes,
    // here A inside B, then B inside A and B outside A, both reversed.
    recipe.selections.push_back({kInside, kNothing});
    recipe.selections.push_back({kNothing, kInsideReversed});
    recipe.selections.push_back({kNothing, kOutsideReversed});
  }
  return recipe;
}

csg::Operand prepare(const Mesh::CBaseMesh* mesh) {
  return csg::prepareMeshForIntersection(csg::trianglesOf(*mesh));
}

// The threads that a boolean of operands of up to `triangles` triangles takes. One of some 25,000
// triangles an operand is some 70 loops of tens of microseconds each, a few microseconds apart,
// and every thread that they take waits awake through the gaps: on six cores it took twice the CPU
// that it takes on one, on two 1.4 times, still 1.8 times quicker than one. From some 50,000 the
// loops are long enough for every core.
int booleanThreads(int triangles) {
  // The larger operand decides: 32,767 triangles still take two threads, 32,768 lift the limit.
  constexpr int kFewThreadsBelow = 32'768;
  return triangles < kFewThreadsBelow ? 2 : std::numeric_limits<int>::max();
}

csg::Combination prepareAndCombine(const Mesh::CBaseMesh& a, const Mesh::CBaseMesh& b,
                                   const csg::Recipe& recipe) {
  const int threads = booleanThreads(std::max(a.getNumberOfPolygons(), b.getNumberOfPolygons()));
  const LoopThreadsAtMost held(threads);
  // The task holds the limit again for the thread that it runs on. Should preparing A throw, the
  // future's destructor waits for a running task, so the reference to `b` stays valid. If the task
  // was deferred, B is prepared in `second.get()`.
  std::future<csg::Operand> second = std::async([&b, threads] {
    const LoopThreadsAtMost held(threads);
    return prepare(&b);
  });
  const csg::Operand first = prepare(&a);
  return csg::combine(first, second.get(), recipe);
}

void announceStrays(const csg::Combination& combination) {
  for (int operand = 0; operand < 2; ++operand) {
    for (const int size : combination.strays[operand]) {
      logfile::diagnostics() << "adding a stray component of "
                             << "AB"[operand] << " with " << size << " polys to the result\n";
    }
  }
}

// Operands that do not overlap still have an answer here, such as A unchanged for a difference.
// For the other operations, `kReverseDifference` among them, `answerOf` returns null and leaves
// the failure text empty.
bool answersWhenApart(int op) {
  return op == kUnion || op == kDifference || op == kSplit || op == kTrim;
}

// The result of the combination, and the side meshes that `op` asks for.
std::unique_ptr<CFlatMesh> answerOf(const csg::Combination& combination, int op,
                                    MeshList* sideMeshes, std::string* failure) {
  // No meshes at all means that the combination failed. This must be told apart from operands that
  // lie apart, which is no failure.
  if (combination.meshes.empty()) {
    if (failure) *failure = combination.failure;
    return nullptr;
  }
  if (!combination.overlap && !answersWhenApart(op)) return nullptr;

  announceStrays(combination);
  // `sideMeshes` needs no null check, since `makeRecipe` asks for more than one selection only
  // when it is given. Empty meshes are left out, so a place in the list does not tell which
  // selection a mesh came from: if A has nothing inside B, B's inner part comes first.
  for (std::size_t side = 1; combination.overlap && side < combination.meshes.size(); ++side) {
    const auto& [points, triangles] = combination.meshes[side];
    if (!triangles.empty()) sideMeshes->push_back(std::make_unique<CFlatMesh>(points, triangles));
  }
  return csg::resultOf(combination);
}

}  // namespace

BooleanOperand::BooleanOperand(const Mesh::CBaseMesh& mesh)
    : m_operand(std::make_shared<const csg::Operand>(prepare(&mesh))) {}

BooleanOperand::BooleanOperand(const Mesh::CBaseMesh& mesh, bool partsUncrossed) {
  csg::Operand operand = prepare(&mesh);
  // Set before the operand is moved into its const, shared form, after which it cannot change. The
  // caller vouches for the value; it is not checked here.
  operand.partsUncrossed = partsUncrossed;
  m_operand = std::make_shared<const csg::Operand>(std::move(operand));
}

std::unique_ptr<CFlatMesh> meshBoolean(const Mesh::CBaseMesh* a, const Mesh::CBaseMesh* b, int op,
                                       MeshList* sideMeshes, double /*tolerance*/, int strayMode,
                                       std::string* failure) {
  const auto nothing = [failure](std::string reason) {
    if (failure) *failure = std::move(reason);
    return nullptr;
  };
  // Cleared first, so that text left from an earlier call is not taken for a failure of this one.
  // `splitIntoFitBlocks` tells a failed cell from an empty one by it.
  if (failure) failure->clear();
  const std::optional<csg::Selection> selection = getKeepDirection(op);
  if (!selection) return nothing("the operation is unknown");
  if (!a || !b) return nothing("a mesh is missing");
  if (logfile::isLogging()) {
    a->writePolFile(logfile::debugPath("AmeshIn.pol"));
    b->writePolFile(logfile::debugPath("BmeshIn.pol"));
  }

  return answerOf(
      prepareAndCombine(*a, *b, makeRecipe(*selection, strayMode, op == kSplit && sideMeshes)), op,
      sideMeshes, failure);
}

namespace {

void logOperand(const BooleanOperand& operand, const char* name) {
  // Writes the operand as `prepare` left it, since the mesh that it came from is not at hand.
  CFlatMesh(operand.operand().mesh.points, operand.operand().mesh.triangles)
      .writePolFile(logfile::debugPath(name));
}

// The operation with B made ready, and A too where `preparedA` is given; else A is `a`.
std::unique_ptr<CFlatMesh> combinePrepared(const Mesh::CBaseMesh* a,
                                           const BooleanOperand* preparedA, const BooleanOperand& b,
                                           int op, MeshList* sideMeshes, int strayMode,
                                           std::string* failure, bool* closed) {
  if (failure) failure->clear();
  // False from the start, so that each early return reports an unclosed result.
  if (closed) *closed = false;
  const std::optional<csg::Selection> selection = getKeepDirection(op);
  if (!selection) {
    if (failure) *failure = "the operation is unknown";
    return nullptr;
  }
  if (!a && !preparedA) {
    if (failure) *failure = "a mesh is missing";
    return nullptr;
  }
  if (logfile::isLogging()) {
    if (preparedA) {
      logOperand(*preparedA, "AmeshIn.pol");
    } else {
      a->writePolFile(logfile::debugPath("AmeshIn.pol"));
    }
    logOperand(b, "BmeshIn.pol");
  }
  std::optional<csg::Operand> own;
  // `own` is declared outside the expression so that A's operand outlives it: `first` only refers
  // to it. A prepared A is used in place, without a copy.
  const csg::Operand& first = preparedA ? preparedA->operand() : own.emplace(prepare(a));
  const csg::Combination combination = csg::combine(
      first, b.operand(), makeRecipe(*selection, strayMode, op == kSplit && sideMeshes));
  auto result = answerOf(combination, op, sideMeshes, failure);
  // A null result counts as not closed, whatever the combination holds.
  if (closed) *closed = result && csg::resultIsClosed(combination);
  return result;
}

}  // namespace

std::unique_ptr<CFlatMesh> meshBoolean(const Mesh::CBaseMesh* a, const BooleanOperand& b, int op,
                                       MeshList* sideMeshes, int strayMode, std::string* failure,
                                       bool* closed) {
  return combinePrepared(a, nullptr, b, op, sideMeshes, strayMode, failure, closed);
}

std::unique_ptr<CFlatMesh> meshBoolean(const BooleanOperand& a, const BooleanOperand& b, int op,
                                       MeshList* sideMeshes, int strayMode, std::string* failure,
                                       bool* closed) {
  return combinePrepared(nullptr, &a, b, op, sideMeshes, strayMode, failure, closed);
}
