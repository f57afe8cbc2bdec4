#pragma once

#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "kernel/base/containers.h"
#include "kernel/base/interval.h"
#include "kernel/base/vector.h"
#include "kernel/base/vertex.h"

class CCONS;
class CDataPointList;
class CFace;
class CLoop;
class CParametricGeometry;
class CProgress;
struct CDataPointSubset;
struct SurfaceCorrectionOptions;
namespace iTorv {
class NurbsSurf;
}

namespace ITORV_SKIN {

/// A corner of the skin, where the ends of curves meet.
class CTopoV : public CVertex<double, 3> {
 public:
  struct Neighbour {
    CTopoV* vertex;
    CParametricGeometry* curve;
  };

  explicit CTopoV(const CVertex<double, 3>& point) : CVertex(point) {}

  int valence() const { return static_cast<int>(neighbours.size()); }
  /// The curve of each neighbour, in the order they were recorded.
  MK::List<CParametricGeometry*> getCurves() const;

  /// The first curve recorded towards `other`, other than `curve`, that runs along the piece
  /// `range` of `curve`: three inner samples of each lie within `tol` of the other. Null if none.
  CParametricGeometry* findDuplicateCurve(const CTopoV& other, const CParametricGeometry& curve,
                                          const Interval& range, double tol) const;

  /// One for every curve that ends here.
  MK::List<Neighbour> neighbours;
};

/// One line of the value, " f=" and its count for every entry, in ascending value.
void printHistogram(std::ostream& out, const std::map<int, int>& histogram);

/// The range start when the start point is strictly nearer to `point` than the end point, else the
/// range end.
double closestEndParam(const CParametricGeometry& curve, const Vector& point);

/// A watertight layout of surface patches over a network of curves on surfaces: curve ends merged
/// into vertices, and one half edge per curve, partnered with the half edge of the coincident curve
/// of the neighbouring face. It borrows its faces and its curves; it owns its vertices, its half
/// edges and the pieces into which curves are split.
class CSkinTopology {
 public:
  struct CHalfEdge {
    /// 1 when the healing of its face took points from the healed neighbour across it.
    int fixed = 0;
    /// The next half edge round its face, set by the healing.
    CHalfEdge* next = nullptr;
    CHalfEdge* partner = nullptr;
    CTopoV* origin = nullptr;
    CTopoV* other = nullptr;
    CParametricGeometry* curve = nullptr;
    /// 0 on a border edge, 1 on an inner edge, 2 or more on a non-manifold edge.
    int partnerCount = 0;
    Interval range;

    /// Counts every partner set; reports overwriting one. Each side's `other` becomes the origin
    /// of the opposite side.
    void setPartner(CHalfEdge* newPartner);
    /// The partner curve's end nearest to the end (start) point of this curve. False without a
    /// partner or a curve on either side.
    bool partnerEndPoint(Vector& point) const;
    bool partnerStartPoint(Vector& point) const;
  };

  /// `progress` (not owned, may be null) serves connection and healing when they are given none.
  /// While logging is on, the skin keeps a log in the debug folder.
  explicit CSkinTopology(CProgress* progress = nullptr);
  CSkinTopology(const CSkinTopology&) = delete;
  CSkinTopology& operator=(const CSkinTopology&) = delete;

  /// The faces stay their owner's.
  void addFace(CFace* face) { m_faces.push_back(face); }
  const MK::List<CFace*>& faces() const { return m_faces; }
  /// The first face whose base surface is that very object, or null.
  CFace* findFace(const CParametricGeometry* surface) const;

  /// Drops the vertices and half edges; the split pieces live on, since curve lists hold them.
  void reset();

  CTopoV& addVertex(const CVertex<double, 3>& point);
  const std::deque<CTopoV>& vertices() const { return m_vertices; }
  /// Keeps a curve made from the borrowed ones for as long as the skin lives.
  CParametricGeometry* adoptCurve(std::unique_ptr<CParametricGeometry> curve);

  /// The half edge of that origin and curve, or null.
  CHalfEdge* findHalfEdge(const CTopoV* origin, const CParametricGeometry* curve) const;
  /// The first half edge of the curve, whatever its origin, or null.
  CHalfEdge* findHalfEdgeOfCurve(const CParametricGeometry* curve) const;
  /// The existing half edge of that origin and curve, or a new one over `range`.
  CHalfEdge& insertHalfEdge(CTopoV* origin, CParametricGeometry* curve, const Interval& range);
  /// In the order they were made.
  const std::deque<CHalfEdge>& halfEdges() const { return m_halfEdges; }

  /// The curves of the manifold inner half edges, once per half edge.
  MK::List<CParametricGeometry*> getPairedCurves() const;
  /// For every half edge that is not a manifold inner one and starts where more than two curves
  /// meet, all the curves of its origin (repeats possible).
  MK::List<CParametricGeometry*> getBranchCurves() const;
  /// Half edges without a partner.
  int countOuterEdges() const;
  /// Pairs of manifold half edges. Prints the histogram of the origins' valences.
  int countInnerEdges() const;

  /// A face's boundary curves in the order of its ring of links, from the first half edge on its
  /// surface on; empty when no half edge lies on it.
  MK::List<CCONS*> makePatch(const CFace& face) const;
  /// 1 for the face healed first, 2 for the next, and so on; 0 for a face not ranked.
  int rankOf(const CFace* face) const;

  /// Where the curve `curve` of a face meets a corner of a face healed before it (and not beside
  /// it), adds two points at `step` and 3 × `step` along each of that face's two curves there to
  /// `fitSet` and `edges`, and gives the corner. False where there is no such corner.
  bool addCornerConstraints(const CParametricGeometry* curve, Vector& corner,
                            CDataPointSubset& fitSet, CDataPointSubset& edges, double step) const;

  /// Puts the curves of `loop` in place of the ring of curves that runs from `start`'s curve along
  /// their links, curve for curve in that order, in the half edges and the vertices' neighbours;
  /// the loop's curves are linked into a ring first. False, with no half edge changed, when the
  /// counts differ. The old curves stay their owner's.
  bool replaceLoopCurves(CHalfEdge* start, CLoop* loop);

  /// The surface fit of the healing, replaceable: it corrects `surface` until the fit set (and the
  /// edge set, where given) lie within the tolerance. False where it did not.
  using SurfaceFit =
      std::function<bool(iTorv::NurbsSurf& surface, double tol, CDataPointSubset& fitSet,
                         CDataPointSubset* edges, const SurfaceCorrectionOptions& options)>;
  void setSurfaceFit(SurfaceFit fit) { m_surfaceFit = std::move(fit); }

  /// Ranks the faces that meet others by decreasing area and bends each one's surface, in that
  /// order, through the edges of its healed neighbours within `dTol`, and between them along its
  /// own boundary bent to meet their ends. `fixedFaces` (may be null) keep their surfaces and come
  /// first; `offsetRows` (0 to 2) rows of points beside each healed neighbour carry its slope
  /// across. A face that no healed face borders or touches at a corner when its turn comes has
  /// nothing to be bent to: it keeps its surface, and those healed after it meet it as it is. A
  /// face whose fit fails keeps its former surface, and the result is false, as it is on a cancel,
  /// where the half edges of a face are damaged and where its boundary does not close. With
  /// `rebuildTrims` the outer loop of each healed face is rebuilt through its fitted boundary, so
  /// that it meets its neighbours' edges; the face's former boundary curves are deleted then, and
  /// curve lists that held them must no longer be read. A face whose loop cannot be rebuilt keeps
  /// its former one, and the result is false.
  bool Heal_V2(double dTol, const MK::List<CFace*>* fixedFaces, int offsetRows, bool rebuildTrims);

  /// Empty while logging is off.
  std::ofstream& log() { return m_log; }
  /// (Re)opens the log in the debug folder, while logging is on.
  void openLog();

  /// The surface that the skin as a whole lies on, which it keeps; null for none, as it starts.
  void setGlobal(std::unique_ptr<CParametricGeometry> surface);
  const CParametricGeometry* globalSurface() const { return m_pGlobalSurface.get(); }

  /// The connection tolerance of the last `connectEdges`.
  double m_dTol = std::numeric_limits<float>::max();
  CProgress* m_pProgress = nullptr;

 private:
  MK::List<CFace*> m_faces;
  std::deque<CTopoV> m_vertices;
  std::deque<CHalfEdge> m_halfEdges;
  // Looked up only, never walked: the half edges are walked in the order they were made.
  std::map<std::pair<const CTopoV*, const CParametricGeometry*>, CHalfEdge*> m_halfEdgeIndex;
  std::vector<std::unique_ptr<CParametricGeometry>> m_adoptedCurves;
  std::ofstream m_log;
  std::unique_ptr<CParametricGeometry> m_pGlobalSurface;
  std::vector<const CFace*> m_ranking;
  SurfaceFit m_surfaceFit;
};

/// The side points of a corner chain: the curves of `side` sampled from corner `from` to corner
/// `to`, each moved onto `surface` by the share of the corners' distances from it that its place
/// along the side gives. They join `boundary`, and away from the corners `fitSet` and `middle`;
/// `tags` gets one plus the curve's index in `ring` for each. True when a point was added.
bool addSidePoints(const MK::List<CSkinTopology::CHalfEdge*>& side, CDataPointList& points,
                   std::vector<int>& tags, CDataPointSubset& fitSet, MK::List<int>& boundary,
                   MK::List<int>& middle, const iTorv::NurbsSurf& surface, const Vector& from,
                   const Vector& to, double tol, const MK::List<CCONS*>& ring);

}  // namespace ITORV_SKIN
