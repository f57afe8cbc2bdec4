#pragma once

#include <QUndoCommand>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "guide/design/design_points.h"
#include "kernel/archive/xform.h"

class CFlatMesh;
class oxaStent;

/// Limits of the design that a pick enforces.
inline constexpr int kMaxClamps = 12;
inline constexpr int kMaxWirePoints = 28;
inline constexpr int kMaxMucosaPoints = 73;
inline constexpr int kMaxArches = 32;
/// A clamp is refused where the scan leans more than 50 degrees from the up direction.
inline constexpr double kClampSlopeCosine = 0.6427876;
/// A new point that would extend an arch by more than this begins a new arch.
inline constexpr double kArchGrowthLimit = 15;

/// What a pick on the model scan needs of the case, taken anew for every pick: a scan that has
/// been replaced or moved is seen by the next pick.
struct ModelPickContext {
  /// The model scan in its own coordinates; null without one.
  std::shared_ptr<const CFlatMesh> model;
  /// From the scan's coordinates into the case's; none when it is not linear.
  std::optional<ON_Xform> placement;
  /// The bite spline of the current jaw, densely sampled in the case's coordinates; empty when
  /// the jaw has none.
  std::vector<Point3d> biteSpline;
  bool lowerJaw = true;
  bool altHeld = false;
  /// The pick lies on the arch being built: it goes into the arch's nearest segment.
  bool onCurrentArch = false;
};

/// One change of the design as the undo stack holds it. The design text and the state of the work
/// are recorded before and after the change, so that undo and redo give back exactly the design of
/// that moment, an element's own values included.
class UndoStentOp final : public QUndoCommand {
 public:
  using Change = std::function<bool(oxaStent&)>;
  UndoStentOp(oxaStent& stent, Change change, const QString& text);

  void redo() override;
  void undo() override;
  /// Whether the first application changed the design.
  bool changed() const { return m_changed; }

 private:
  struct State {
    QByteArray design;
    int kind = 0;
    QString currentType;
  };
  static State record(oxaStent& stent);
  static void restore(oxaStent& stent, const State& state);

  oxaStent& m_stent;
  Change m_change;
  State m_before;
  State m_after;
  bool m_applied = false;
  bool m_changed = false;
};

/// The result of a pick on the model.
enum class PickOutcome {
  Nothing,  ///< Nothing was hit or the pick was not accepted.
  Added,    ///< A point or a clamp was added.
  Refused,  ///< A limit held; the message was posted.
};

/// Where a pick can go in an element's points: after the returned position, -1 for the front;
/// none when the pick lies too far beyond an end (arches only).
std::optional<int> computeInsertIndex(const std::vector<DesignPoint>& points,
                                      const DesignPoint& pick, bool arch);

/// The undo command that a pick on the model makes in the current design state, or the outcome
/// without one. The command is not applied: pushing it applies it.
struct PickResult {
  PickOutcome outcome = PickOutcome::Nothing;
  std::unique_ptr<UndoStentOp> command;
};
/// The position of the first point of the segment nearest to the pick among those whose foot
/// point lies between their ends; 0 when none does.
int nearestSegmentIndex(const std::vector<DesignPoint>& points, const DesignPoint& pick);

PickResult pickOnModel(oxaStent& stent, const DesignPoint& pick, const ModelPickContext& context);

/// The nearest point where the line through `point` along `direction` meets the model, from
/// `reach` behind to twice as far ahead, with the normal of its triangle. In the scan's
/// coordinates.
std::optional<std::pair<Point3d, Vec3d>> intersectModel(const CFlatMesh& model,
                                                        const Point3d& point,
                                                        const Vec3d& direction, double reach);
