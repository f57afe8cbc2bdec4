#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/nurbs/faces/par_curve.h"
#include "kernel/nurbs/planar/vertex_list.h"

class CFace;

/// A closed chain of edges, in their running order, with a cached polygon of the chain in (u, v).
/// Whoever changes `curves` empties `polygon`.
class CLoop {
 public:
  CLoop() = default;
  virtual ~CLoop() = default;
  CLoop(const CLoop&) = delete;
  CLoop& operator=(const CLoop&) = delete;

  void append(std::unique_ptr<CParCurve> curve);

  /// With `reorder`, chains the edges end to end, turning those that run against the chain, and
  /// drops those without a uv curve. Then bridges every gap of `tolerance` or more with a straight
  /// edge in (u, v), unless the next edge starts just behind the end of its predecessor. False only
  /// for an empty loop.
  bool close(bool reorder, double tolerance);
  /// Whether every gap in space between an edge's end and the next edge's start is below
  /// `tolerance`.
  bool checkGaps(double tolerance) const;
  /// Reverses every edge and their order.
  void invert();
  /// Whether the first edge starts within 1e-6 of where the last ends, in space.
  bool isClosed() const;
  double length() const;
  /// Wraps the index; null for an empty loop.
  CParCurve* curveAt(int index) const;
  /// Appends the (u, v, 0) polygon of the edges' samples, sampling afresh the edges that have none
  /// with `tolerance`. Each joint appears once. True when `out` is not empty.
  bool buildPolygon(CVertexList& out, double tolerance);

  MK::List<std::unique_ptr<CParCurve>> curves;
  CFace* owner = nullptr;
  CVertexList polygon;
};
