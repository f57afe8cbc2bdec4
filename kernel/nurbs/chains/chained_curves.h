#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "kernel/nurbs/geometry/parametric_geometry.h"

class Canvas;

/// Curves that are walked one after the other, each forwards or backwards, with one parameter: it
/// begins where the first member's does and gives each member a piece as long as its own range.
///
/// After adding members, call `sortCurves`, or `updateIntervals` if they are in order already.
class CChainedCurves {
 public:
  virtual ~CChainedCurves() = default;

  /// Borrows a curve, which must outlive the chain, or owns it. Null is skipped.
  void addCurve(CParametricGeometry* curve, bool reversed = false);
  void addCurve(std::unique_ptr<CParametricGeometry> curve, bool reversed = false);

  int getNumCurves() const { return static_cast<int>(m_members.size()); }
  CParametricGeometry& member(int i) const { return *m_members[i].curve; }
  bool isMemberReversed(int i) const { return m_members[i].reversed; }

  /// Orders and orients the members by their nearest ends, from the first on. `reverseInPlace`
  /// reverses the curves themselves where the chain would walk them backwards. `bridgeGaps` puts an
  /// arc into each gap; `trimOverlaps` trims members that overshoot a join to where they meet.
  void sortCurves(bool reverseInPlace, bool bridgeGaps, bool trimOverlaps);
  /// Gives the members their pieces anew, and undoes a trim. Returns whether the chain is closed.
  bool updateIntervals();
  /// Rotates the members so that the one that starts nearest to `point` comes first. False if it
  /// does already.
  bool startAtNearestCurve(const Vector& point);

  const Interval& fullRange() const { return m_fullRange; }
  /// Whether the two ends are nearer than `tolerance`.
  bool isClosed(double tolerance) const;

  struct LocalParameter {
    const CParametricGeometry* curve;
    double t;  ///< Where to evaluate it: a reversal is allowed for.
    bool reversed;
  };
  /// Beyond the ends, a chain that closes within 0.1 goes round again and another stands still.
  /// None before the pieces are given.
  std::optional<LocalParameter> getlocalParameter(double t) const;
  DerivTable evalDerivatives(int order, double t) const;
  /// The unit normal of the member at t, if it has one.
  virtual std::optional<Vector> getNormalAt(double t) const;

  /// What meets at join i: the end of member i and the start of the next, as the chain walks them.
  using JoinSides = std::array<Vector, 2>;
  JoinSides getJoinPoints(int i) const;
  JoinSides getJoinTangents(int i) const;
  /// The parameters of the joins, without the ends of the chain.
  MK::List<double> getJoinParams() const;

  // The following count the end of a chain that closes within 1 as a join too.

  /// The joins that turn by more than `minDegrees`.
  MK::List<double> getCornerParams(double minDegrees) const;
  /// The four sharpest joins in ascending order, the first of equals; empty if there are fewer.
  MK::List<double> getFourCorners() const;

  struct JoinStatistics {
    struct Worst {
      double value = 0;  ///< ROUNDED to a whole number.
      double parameter = 0;
    };
    Worst lateralGap;
    Worst gapAlongTangent;
    Worst degrees;
  };
  JoinStatistics getJoinStatistics() const;

  void render(Canvas& canvas, double dTol, bool withColour) const;
  void setColour(double red, double green, double blue);

 protected:
  const std::vector<Interval>& pieces() const { return m_pieces; }
  /// Drops the members and the pieces.
  void reset(const Interval& fullRange);

  Interval m_range{0, 0};  ///< The part of `fullRange` in use.

 private:
  struct Member {
    CParametricGeometry* curve;
    bool reversed;
    std::unique_ptr<CParametricGeometry> owned;

    /// The curve's own parameters at which the chain enters and leaves it.
    double entry() const { return reversed ? curve->getEndU() : curve->getStartU(); }
    double exit() const { return reversed ? curve->getStartU() : curve->getEndU(); }
    Vector tangentAt(double t) const { return (reversed ? -1 : 1) * curve->getTangent(t); }
  };

  void orderMembers(bool reverseInPlace);
  std::unique_ptr<CParametricGeometry> mendJoin(int i, bool bridgeGap, bool trimOverlap);
  int joinCount() const;
  double turnAt(int join) const;

  std::vector<Member> m_members;
  std::vector<Interval> m_pieces;
  Interval m_fullRange{0, 0};
  bool m_closed = false;
};
