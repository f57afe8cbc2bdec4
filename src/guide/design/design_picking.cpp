/*
 * Turns a click on the model into an undoable change of the design. pickOnModel checks the limits
 * of the current kind, works out where among the element's points the pick belongs, and returns a
 * command without running it. The command's first redo makes the change through insertElementPoint
 * or createClamp. Undo and later redos neither reverse nor repeat that change: they read back the
 * whole design, recorded as text before and after it.
 */
#include "guide/design/design_picking.h"

#include <tinyxml2.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <limits>

#include "guide/design/design_values.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "kernel/archive/placing.h"
#include "kernel/base/log.h"
#include "kernel/base/stopwatch.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

double distance(const Point3d& a, const Point3d& b) { return (a - b).length(); }

// The squared distance from p to the segment, with the parameter of its foot.
std::pair<double, double> segmentDistance(const Point3d& p, const Point3d& a, const Point3d& b) {
  const Vec3d ab = b - a;
  const double length2 = dot(ab, ab);
  // Returned unclamped, so that a caller can tell a foot beyond the ends: on a segment from 0 to
  // 10, p at 12 gives u = 1.2, while the distance is taken to the end.
  const double u = length2 > 0 ? dot(p - a, ab) / length2 : 0;
  const Point3d foot = a + std::clamp(u, 0.0, 1.0) * ab;
  return {dot(p - foot, p - foot), u};
}

// How a pick lies to the bite spline. `molarPos` is 0 in the middle of the arch and 1 at either
// end: at 20 along a length of 100 it is |50 - 20| / 50 = 0.6.
struct SplineFrame {
  Vec3d tangent;
  Vec3d up;
  Vec3d offset;  ///< From the pick to the spline, across the up direction.
  double length = 0;
  double molarPos = 0;
};

// The frame of the bite spline at the sample nearest to the pick.
SplineFrame splineFrame(const std::vector<Point3d>& spline, const Point3d& p,
                        std::optional<Vec3d> workingDirection, bool lowerJaw) {
  SplineFrame frame;
  std::vector<double> along(spline.size(), 0);
  for (std::size_t i = 1; i < spline.size(); ++i) {
    along[i] = along[i - 1] + distance(spline[i - 1], spline[i]);
  }
  // The spline needs at least two points, here and for spline[best + 1] below; placeClamp sees to
  // that.
  frame.length = along.back();
  std::size_t best = 0;
  double bestU = 0, bestD = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i + 1 < spline.size(); ++i) {
    const auto [d, u] = segmentDistance(p, spline[i], spline[i + 1]);
    if (d < bestD) bestD = d, best = i, bestU = std::clamp(u, 0.0, 1.0);
  }
  const Vec3d step = spline[best + 1] - spline[best];
  const Point3d nearest = spline[best] + bestU * step;
  const double t = along[best] + bestU * step.length();
  frame.molarPos = frame.length > 0 ? std::abs(frame.length / 2 - t) / (frame.length / 2) : 0;
  frame.tangent = step.normalized();
  const Point3d& mid = spline[spline.size() / 2];
  // Without a working direction, the normal of the plane through the two ends and the middle
  // sample serves. Its sign depends on which way the spline runs, so the jaw decides it below.
  Vec3d up = workingDirection ? *workingDirection
                              : cross(spline.front() - mid, spline.back() - mid).normalized();
  if (dot(up, Vec3d{0, 0, lowerJaw ? 1.0 : -1.0}) < 0) up = -up;
  frame.up = up;
  Vec3d offset = nearest - p;
  // The part along `up` is taken out, so that a pick high above or far below the spline does not
  // count as far from the arch.
  offset = offset - dot(offset, up) * up;
  frame.offset = offset;
  return frame;
}

PickResult refused(oxaStent& stent, const char* text) {
  stent.postDesignMessage(text);
  return {PickOutcome::Refused, nullptr};
}

// Fills `number` in for %1. Without a host no text is shown, but the pick is refused all the same.
PickResult refused(oxaStent& stent, const char* text, int number) {
  if (IStentHost* host = stent.host()) {
    host->postDesignMessage(QCoreApplication::translate("StentDesign", text).arg(number));
  }
  return {PickOutcome::Refused, nullptr};
}

std::unique_ptr<UndoStentOp> insertion(oxaStent& stent, const DesignPoint& pick, int index,
                                       const QString& text) {
  // The lambda holds copies, as it runs only when the command is first done, after this call has
  // returned.
  return std::make_unique<UndoStentOp>(
      stent,
      [pick, index](oxaStent& design) {
        design.insertElementPoint(pick, index);
        design.setCurrentPoint(static_cast<int>(design.getCurrentPoints().size()) - 1);
        return true;
      },
      text);
}

// A clamp is placed round the tooth; none where the pick is far from the arch or too steep.
std::optional<PickResult> placeClamp(oxaStent& stent, const DesignPoint& pick,
                                     const ModelPickContext& context) {
  if (stent.countElementsOfType(Clamp) >= kMaxClamps) {
    return refused(stent, "It is not possible to create more than 12 clamps in a single template");
  }
  // An empty result sends pickOnModel on to add the pick as a plain point, while a refusal ends
  // the pick.
  if (context.biteSpline.size() < 2) return std::nullopt;
  Vec3d direction;
  std::optional<Vec3d> working;
  if (stent.getWorkingDirection(direction)) working = direction;
  const SplineFrame frame =
      splineFrame(context.biteSpline, pick.worldPosition, working, context.lowerJaw);
  // The limit is a tenth of the arch's length: on an arch of 120 the pick may lie 12 away.
  if (frame.offset.length() > 0.1 * frame.length) {
    return refused(stent, "Pick is too far from bite spline. Please click closer to bite spline");
  }
  if (std::abs(dot(pick.worldNormal, frame.up)) < kClampSlopeCosine) {
    logfile::diagnostics() << "invalid pick (too steep)\n";
    return refused(stent, "The picked position has too much slope. Please pick again.");
  }
  if (!context.placement) return std::nullopt;
  // The placement takes the object to the world, and createClamp wants its directions in the
  // object's coordinates.
  ON_Xform inverse = *context.placement;
  if (!inverse.Invert()) return std::nullopt;
  const Vec3d side = placeDirection(inverse, cross(frame.up, frame.tangent).normalized());
  const Vec3d up = placeDirection(inverse, frame.up);
  const double molarPos = frame.molarPos;
  auto command = std::make_unique<UndoStentOp>(
      stent,
      [pick, side, up, molarPos, context](oxaStent& design) {
        return design.createClamp(pick, side, up, molarPos, context.model.get(), context.placement);
      },
      getUndoInsertElementText(Clamp));
  return PickResult{PickOutcome::Added, std::move(command)};
}

}  // namespace

// Gives the index of the point after which the pick goes, -1 for the front, or nothing when an
// arch would grow too far. With points at 0, 10 and 20 on a line and a pick at 12, the ends cost
// 12 and 8 and the gaps between cost 4 and 0, so the result is 1.
std::optional<int> computeInsertIndex(const std::vector<DesignPoint>& points,
                                      const DesignPoint& pick, bool arch) {
  if (points.empty()) return -1;
  const Point3d& p = pick.worldPosition;
  // The place that lengthens the path through the points least: between two neighbours, or
  // before the first or after the last.
  const double toFirst = distance(p, points.front().worldPosition);
  const double toLast = distance(p, points.back().worldPosition);
  int best = toFirst < toLast ? -1 : static_cast<int>(points.size()) - 1;
  double bestCost = std::min(toFirst, toLast);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Point3d& a = points[i].worldPosition;
    const Point3d& b = points[i + 1].worldPosition;
    const double cost = distance(a, p) + distance(p, b) - distance(a, b);
    if (cost < bestCost) bestCost = cost, best = static_cast<int>(i);
  }
  const bool atAnEnd = best == -1 || best == static_cast<int>(points.size()) - 1;
  // At an end the cost is the whole distance to the end point. A lone point is exempt, so the
  // second point of an arch may lie at any distance.
  if (arch && points.size() > 1 && atAnEnd && bestCost > kArchGrowthLimit) return std::nullopt;
  return best;
}

// Unlike computeInsertIndex, this gives a place for any pick. Segments whose foot lies beyond
// their ends are passed over; if that leaves none, the result is 0.
int nearestSegmentIndex(const std::vector<DesignPoint>& points, const DesignPoint& pick) {
  int nearest = 0;
  double best = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto [d, u] =
        segmentDistance(pick.worldPosition, points[i].worldPosition, points[i + 1].worldPosition);
    if (u >= 0 && u <= 1 && d < best) best = d, nearest = static_cast<int>(i);
  }
  return nearest;
}

PickResult pickOnModel(oxaStent& stent, const DesignPoint& pick, const ModelPickContext& context) {
  const int kind = stent.currentKind;
  if (kind < Clamp || kind > MucosaSupport) return {};
  if (kind == Clamp) {
    if (auto placed = placeClamp(stent, pick, context)) return std::move(*placed);
  }
  const std::vector<DesignPoint>& points = stent.getCurrentPoints();
  if ((kind == BuccalWire || kind == LingualWire) && std::ssize(points) >= kMaxWirePoints) {
    return refused(stent, "it is not possible to use more than %1 contact points for the wire.",
                   kMaxWirePoints);
  }
  if (kind == MucosaSupport && std::ssize(points) >= kMaxMucosaPoints) {
    return refused(stent, "it is not possible to use more than %1 points for a mucosal support.",
                   kMaxMucosaPoints);
  }
  if (kind == Bridge && stent.countElementsOfType(Bridge) >= kMaxArches && points.size() == 2) {
    return refused(stent, "it is not possible to create more than %1 arches.", kMaxArches);
  }
  // Stays empty when Alt is held or an arch would grow too far. Clamps, and picks on the current
  // arch, get their place whether or not Alt is held.
  std::optional<int> index;
  if (kind == Clamp) {
    index = static_cast<int>(points.size()) - 1;
  } else if (kind == Bridge && context.onCurrentArch && stent.getCurrentElement()) {
    index = nearestSegmentIndex(points, pick);
  } else if (!context.altHeld) {
    index = computeInsertIndex(points, pick, kind == Bridge);
  }
  if (!index) {
    // Only an arch goes on without a place; for the other kinds such a pick adds nothing.
    if (kind != Bridge) return {};
    // The point begins a new arch.
    stent.setCurrentElement(-1);
    // When the command runs, insertElementPoint finds no current arch and creates one, with this
    // as its first point.
    index = -1;
  }
  return {PickOutcome::Added,
          insertion(stent, pick, *index, getUndoInsertElementText(TemplateElement(kind)))};
}

// Finds where the line through the point meets the model nearest to it, looking both ways but
// farther ahead than behind: a `reach` of 5 admits hits from -5 to 10. The normal returned is that
// of the hit, not the direction.
std::optional<std::pair<Point3d, Vec3d>> intersectModel(const CFlatMesh& model,
                                                        const Point3d& point,
                                                        const Vec3d& direction, double reach) {
  const double started = elapsedWallSeconds();
  const Mesh::HitList hits =
      model.findLineHits(Point3f(point), Vec3f(direction), {.bothSides = true});
  logfile::diagnostics() << "pick obb used " << elapsedWallSeconds() - started << " secs \n";
  const Mesh::CBaseHitInfo* nearest = nullptr;
  for (const Mesh::CBaseHitInfo& hit : hits) {
    if (hit.substitute || hit.signedT < -reach || hit.signedT > 2 * reach) continue;
    if (!nearest || std::abs(hit.signedT) < std::abs(nearest->signedT)) nearest = &hit;
  }
  if (!nearest) return std::nullopt;
  const Point3d at(nearest->position());
  Vec3d normal(nearest->normal);
  if (normal.length() > 0) normal = normal.normalized();
  logfile::diagnostics() << "NewNormal=" << normal[0] << ' ' << normal[1] << ' ' << normal[2]
                         << '\n';
  return std::pair{at, normal};
}

// Nothing is changed yet: `change` runs at the first redo().
UndoStentOp::UndoStentOp(oxaStent& stent, Change change, const QString& text)
    : QUndoCommand(text), m_stent(stent), m_change(std::move(change)) {}

// The current element is recorded by name, since its position in the list may differ once the
// design has been parsed again.
UndoStentOp::State UndoStentOp::record(oxaStent& stent) {
  const StentElement* current = stent.getCurrentElement();
  return {stent.writeDesignText(), stent.currentKind, current ? current->type : QString()};
}

// The order matters: the design is parsed, lost sleeve supports are added, and only then is the
// recorded element looked up, so that its position still holds. If it is not found, nothing is
// current.
void UndoStentOp::restore(oxaStent& stent, const State& state) {
  stent.readDesignText(state.design);
  stent.parseDesign();
  stent.currentKind = static_cast<oxaListOfStentConstructionSubProcesses>(state.kind);
  stent.setCurrentElement(-1);
  // A sleeve support has no points, so reading the design does not give its element back; without
  // it the support went from the views at any undo of the design.
  for (tinyxml2::XMLElement* node = stent.findFirstElementNode(SleeveSupport); node;
       node = stent.findNextElementNode(SleeveSupport, node)) {
    const QString type = QString::fromUtf8(node->Name());
    // Supports already in the list are passed over, so that none is doubled. The index counts from
    // 0 and the number from 1.
    if (!stent.findElementByType(type))
      stent.rebuildSleeveSupport(node, getElementIndexFromType(type) + 1);
  }
  if (StentElement* element = stent.findElementByType(state.currentType)) {
    stent.setCurrentElement(static_cast<int>(element - stent.elements().data()));
  }
  stent.setCurrentPoint(-1);
  if (stent.host()) stent.host()->refreshDesignViews();
}

// QUndoStack calls this when the command is pushed, so the first call makes the change; later ones
// restore its recorded outcome, and `change` runs only once.
void UndoStentOp::redo() {
  if (m_applied) {
    restore(m_stent, m_after);
    return;
  }
  // Must be recorded before the change runs, as undo() has nothing else to go back to.
  m_before = record(m_stent);
  m_changed = m_change(m_stent);
  m_after = record(m_stent);
  m_applied = true;
  // The stack drops an obsolete command, so a change that reports failure leaves no undo step
  // behind.
  if (!m_changed) {
    setObsolete(true);
  } else if (m_stent.host()) {
    // A point added by a click was not drawn until something else redrew the view.
    m_stent.host()->refreshDesignViews();
  }
}

void UndoStentOp::undo() { restore(m_stent, m_before); }
