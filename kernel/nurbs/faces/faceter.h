#pragma once

#include "kernel/base/containers.h"

class CFace;

/// A quad of a tessellation in (u, v): corner k is (u[k], v[k]).
struct quadDataType {
  double u[4];
  double v[4];
};

struct triDataType {
  double u[3];
  double v[3];
};

using UVPointF = iTorv::tuple<float, 2>;

/// The tessellation of a trimmed face, all in its (u, v) plane: whoever shows or meshes it
/// evaluates the surface at the corners. A face makes one when first asked and drops it with its
/// caches; the lists only grow.
class CFaceter {
 public:
  CFaceter() = default;
  virtual ~CFaceter() = default;

  /// Lays a grid of iso-parameter lines over the face: cells wholly inside become quads, and the
  /// cells that the boundary passes through are triangulated. With the face's sense reversed every
  /// facet turns. Returns the number of quads.
  int facetFaceQuads(CFace& face);
  /// The wireframe: about 150 iso-lines each way clipped to the face, their crossings, and with
  /// `withOutlines` one polyline per loop. Returns the number of polylines; for a face without
  /// loops a grid of quads instead, and their number.
  int facetIsoLines(CFace& face, bool withOutlines);

  MK::List<UVPointF> points;  ///< The grid nodes inside the face, each twice.
  MK::List<quadDataType> quads;
  MK::List<triDataType> triangles;
  /// Points 2k and 2k + 1 of each are the ends of one segment.
  MK::List<MK::List<UVPointF>> polylines;
  MK::List<UVPointF> crossPoints;  ///< Where wireframe segments of the two directions cross.
};

/// Calls `visit(a, b)` for every segment of the wireframe longer than 1e-4 in (u, v).
template <class Visit>
void forEachWireSegment(const CFaceter& faceter, const Visit& visit) {
  for (const MK::List<UVPointF>& polyline : faceter.polylines) {
    for (int k = 1; k < polyline.count(); k += 2) {
      const UVPointF& a = polyline[k - 1];
      const UVPointF& b = polyline[k];
      const float du = a[0] - b[0];
      const float dv = a[1] - b[1];
      if (du * du + dv * dv > 1e-8f) visit(a, b);
    }
  }
}

/// Appends where the segments of `vLine` cross those of the first `uLineCount` polylines, taken as
/// u lines. Returns the number appended.
int collectHatchCrossings(const MK::List<MK::List<UVPointF>>& polylines, int uLineCount,
                          const MK::List<UVPointF>& vLine, MK::List<UVPointF>& crossPoints);
