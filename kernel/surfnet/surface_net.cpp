/*
 * Keeps faces in step with the loops that the grid's point lists enclose. A topology update marks
 * the loops stale, lets the search refresh or create faces, and drops what is still marked, except
 * Ribbon faces. Removing a point or a list changes the grid, then the topology, and then the
 * patches if a topology is kept. Reading follows a like path: the text's lists are adopted, the
 * topology is made from them, and saved states are matched to the faces by their nodes. Co-edges
 * refer to loops stored inside the faces, so they are pruned or cleared when faces go.
 */
#include "kernel/surfnet/surface_net.h"

#include <fstream>
#include <set>

#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/transform.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/loop_detection.h"
#include "kernel/surfnet/net_overlay.h"
#include "kernel/surfnet/net_text.h"

namespace Qsn {
namespace {

bool runsAlong(const Loop& loop, const COffset_PointList* list) {
  return std::ranges::count(loop.halfEdges, list, &LoopEdge::polyline) > 0;
}

// Corners must agree in order and starting point. The edges are tested one way only: each list of
// the found loop must occur in the known one, in whatever order.
bool isSameLoop(const Loop& known, const Loop& found) {
  return std::ranges::equal(known.corners, found.corners) &&
         std::ranges::all_of(found.halfEdges,
                             [&](const LoopEdge& edge) { return runsAlong(known, edge.polyline); });
}

// The search need not find a Ribbon face's loop, so its mark is ignored here; such a face goes
// with its list in removePointList.
bool isStale(const std::unique_ptr<Face>& face) {
  return face->loop.stale && face->state != FaceState::Ribbon;
}

void reportDeletedLoop(const Loop& loop, const COffset_Grid& grid) {
  auto log = logfile::diagnostics();
  log << "deleted loop=";
  for (const LoopEdge& edge : loop.halfEdges) {
    log << ' ' << edge.target->serial << '(' << grid.indexOf(edge.polyline) << ")next,";
  }
  log << '\n';
}

/// Whether the loop runs through these nodes in this order, from whichever of them.
bool hasNodes(const Loop& loop, const MK::List<GridPointPtr>& nodes, bool withoutLast) {
  MK::List<GridPointPtr> own = loop.getNodePoints();
  // The steps below take the front or drop the back, which an empty list does not have.
  if (own.empty() || nodes.empty()) return false;
  if (withoutLast) {
    own.pop_back();
  } else {
    // Starts the loop at the saved first node: own 3 7 9 against saved 7 9 3 becomes 7 9 3 and
    // matches. If that node is not in the loop, nothing turns and the comparison fails. The other
    // branch does not turn, so there the start must agree too.
    std::ranges::rotate(own, std::ranges::find(own, nodes.front()));
  }
  return own == nodes;
}

/// A patch is rebuilt rather than restored, except from the oldest texts.
/// Gives the saved face's state to the face that now has its loop, and adds that face to `placed`.
/// Returns how many of its loops found none.
int relocate(SavedFace& saved, const std::vector<std::unique_ptr<Face>>& faces, bool isOldest,
             std::set<const Face*>& placed) {
  int unplaced = 0;
  for (const MK::List<GridPointPtr>& nodes : saved.loops) {
    const auto found = std::ranges::find_if(
        faces, [&](const auto& face) { return hasNodes(face->loop, nodes, isOldest); });
    if (found == faces.end()) {
      ++unplaced;
      continue;
    }
    Face& face = **found;
    placed.insert(&face);
    face.state = saved.state;
    face.builtState = saved.builtState;
    face.nu = saved.nu;
    face.nv = saved.nv;
    // Moved, not copied: of several saved loops, the first that finds a face takes it, while the
    // states and counts above go to each.
    if (saved.trimmedFace) face.trimmedFace = std::move(saved.trimmedFace);
    if (!isOldest || !saved.surface) continue;
    face.surface = std::move(saved.surface);
    face.surface->markSpecialBoundaries();
  }
  return unplaced;
}

}  // namespace

CSurfaceNet::CSurfaceNet() { drawables.add(std::make_unique<CNetOverlay>(*this), true); }
// Defined here because the header only declares Face, and destroying the vector of unique_ptr
// needs the complete type.
CSurfaceNet::~CSurfaceNet() = default;

bool CSurfaceNet::hasFacePatches() const {
  return std::ranges::any_of(m_faces, [](const auto& face) { return face->surface != nullptr; });
}

// The drawable goes first, since its name is made from the face, which the erase destroys. The
// caller's pointer dangles after a true return; null matches no face and gives false.
bool CSurfaceNet::deleteFace(const Face* face) {
  if (face) drawables.removeByName(drawableName(*face));
  const bool deleted =
      std::erase_if(m_faces, [&](const auto& own) { return own.get() == face; }) > 0;
  pruneCoEdges();
  return deleted;
}

void CSurfaceNet::resetFacePatches(int patchMode, bool update) {
  patches.setPatchMode(patchMode);
  // Only the record of what was built is reset. The old surfaces stay in place until an update
  // replaces them.
  for (const auto& face : m_faces) face->builtState = FaceState::Naked;
  if (update && withTopology) {
    updateFaces(patches.surfaceMode == PatchSettings::kDraftUpdates, false);
  }
}

// A change of mode also puts the patch mode to kFromMesh. No update is asked for, so the patches
// wait for the next updateFaces; setting the same mode again resets nothing.
void CSurfaceNet::setTrimmedFitMode(int mode) {
  if (mode != patches.trimmedFitMode) resetFacePatches(PatchSettings::kFromMesh);
  patches.trimmedFitMode = mode;
}

bool CSurfaceNet::updateTopology(MK::List<MK::List<int>>* cycleNodeLists) {
  if (progress) progress->setText("Update topology");
  recountPointUses();
  if (cycleNodeLists) cycleNodeLists->clear();
  if (!withTopology) return false;

  modified = false;
  // The first half of a mark and sweep: findOrCreateLoop clears the mark of each loop the search
  // reports, and what keeps it is swept below.
  for (const auto& face : m_faces) face->loop.stale = true;
  for (const Loop& loop : detectLoops(*this, cycleNodeLists)) findOrCreateLoop(loop);
  // A cancelled search has not looked for every loop: the faces it missed, with their states and
  // patches, stay until a search runs to its end.
  std::size_t deleted = 0;
  if (progress && progress->isCancelled()) {
    modified = true;
  } else {
    // The report and the drawable's name need the face alive, so both are dealt with inside the
    // predicate, which runs once per face before the erase destroys it.
    deleted = std::erase_if(m_faces, [&](const auto& face) {
      if (!isStale(face)) return false;
      reportDeletedLoop(face->loop, *this);
      drawables.removeByName(drawableName(*face));
      return true;
    });
    pruneCoEdges();
  }
  if (progress) {
    progress->setText("update done.");
    progress->setRange(0, 0);
  }
  if (logfile::isLogging()) {
    logfile::diagnostics() << "_logging:: Qsn::CSurfaceNet deleted " << deleted << " Loops\n"
                           << "_logging:CSurfaceNet::model has " << m_faces.size() << " loops\n";
  }
  // True says that the net keeps a topology, not that something changed; a cancelled search
  // returns it as well.
  return true;
}

bool CSurfaceNet::findOrCreateLoop(const Loop& found) {
  auto face =
      std::ranges::find_if(m_faces, [&](const auto& own) { return isSameLoop(own->loop, found); });
  const bool isNew = face == m_faces.end();
  // Inserting invalidates iterators, so the one returned is used from here on, and isNew is
  // settled beforehand. The faces themselves do not move, as the vector holds pointers.
  if (isNew) face = m_faces.insert(m_faces.begin(), std::make_unique<Face>());
  (*face)->loop.halfEdges = found.halfEdges;
  (*face)->loop.corners = found.corners;
  (*face)->loop.stale = false;
  return isNew;
}

bool CSurfaceNet::removePointList(COffset_PointList* list, bool updatePatches) {
  // Ribbon faces along the list must go here, because updateTopology spares them even when stale.
  // The other faces are left to that call.
  std::erase_if(m_faces, [&](const auto& face) {
    return face->state == FaceState::Ribbon && runsAlong(face->loop, list);
  });
  pruneCoEdges();
  const bool removed = COffset_Grid::removePointList(list, updatePatches);
  if (updateTopology() && removed && updatePatches) updateFaces(true, true);
  return removed;
}

int CSurfaceNet::deleteAll() {
  for (const auto& face : m_faces) drawables.removeByName(drawableName(*face));
  m_coEdges.clear();
  m_faces.clear();
  return COffset_Grid::deleteAll();
}

void CSurfaceNet::transform(const ON_Xform& matrix) {
  COffset_Grid::transform(matrix);
  for (const auto& face : m_faces) {
    if (face->surface) iTorv::transform(*face->surface, matrix);
  }
}

// More than a query: unless the net is locked, it brings topology and patches up to date before
// asking the base class.
bool CSurfaceNet::canEdit() {
  if (locked) return false;
  if (updateTopology()) updateFaces(patches.surfaceMode == PatchSettings::kDraftUpdates, true);
  return COffset_Grid::canEdit();
}

bool CSurfaceNet::deletePointAtRay(const Point3f& rayPoint, const Vec3f& rayDirection,
                                   double viewWidth) {
  if (locked) return false;
  const bool deleted = COffset_Grid::deletePointAtRay(rayPoint, rayDirection, viewWidth);
  if (deleted && updateTopology()) {
    updateFaces(patches.surfaceMode == PatchSettings::kDraftUpdates, true);
  }
  return deleted;
}

// Writing alters the net itself: without keepSinglePointLists those lists are removed from it, not
// just left out of the text.
bool CSurfaceNet::write(std::ostream& out, bool keepSinglePointLists) {
  if (!keepSinglePointLists) removeSinglePointLists();
  if (currentList()) currentList()->rollbackTentative();
  return writeNetText(out, *this);
}

bool CSurfaceNet::read(std::istream& in) {
  std::optional<SavedNet> saved = readNetText(in, *this);
  if (!saved) return false;
  // Taken before the lists are adopted, since afterwards the count includes them and could not
  // tell whether a failed read may clear the net.
  const bool wasEmpty = listCount() == 0;
  for (auto& list : saved->lists) adoptPointList(std::move(list));
  modified = true;
  recountPointUses();
  if (!saved->hasTopology()) return true;

  // Without a progress the search cannot be cancelled. A cancelled one could miss loops, and sound
  // saved faces would then count as unplaced.
  CProgress* const reporter = std::exchange(progress, nullptr);
  updateTopology();
  progress = reporter;
  patches = saved->patches;
  // This includes faces that were in the net before the read; those that a saved loop matches get
  // their state in the loop below.
  for (const auto& face : m_faces) face->state = FaceState::Initial;
  // The oldest writer's loops may not match the topology made now; any other's must.
  const bool isOldest = saved->version == 3;
  int unplaced = 0;
  int loops = 0;
  // A set counts a face once however many loops land on it. If five saved loops all match but only
  // four faces are in it, one counts as unplaced.
  std::set<const Face*> placed;
  for (SavedFace& face : saved->faces) {
    unplaced += relocate(face, m_faces, isOldest, placed);
    loops += static_cast<int>(face.loops.size());
  }
  // Two saved faces in one place leave another face without its state.
  unplaced = std::max(unplaced, loops - static_cast<int>(placed.size()));
  if (unplaced > 0 && !isOldest) {
    logfile::diagnostics() << "The text of a surface net is damaged: " << unplaced
                           << " of its saved faces find no place in its net.\n";
    if (wasEmpty) deleteAll();
    return false;
  }
  return true;
}

bool CSurfaceNet::open(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return file && read(file);
}

}  // namespace Qsn
