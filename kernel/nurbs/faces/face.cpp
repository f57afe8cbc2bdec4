/*
 * Keeps a surface together with the loops of parameter curves that trim it, and prepares both for
 * display. The loop at index 0 is the outer boundary and the later ones are holes; bridges join
 * them into one boundary polygon. The curves hold plain pointers to the surface that the face
 * owns, so they must be redirected whenever it is replaced. Facetting runs once and its result is
 * kept until invalidateDisplay drops it, which changes to surface, loops or sense therefore call.
 */
#include "kernel/nurbs/faces/face.h"

#include "kernel/base/log.h"
#include "kernel/base/solvers/rbf.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

/// The degree-1 line from (u0, v0) to (u1, v1) in the parameter plane, over the range of the
/// parameter that changes along it.
std::unique_ptr<iTorv::NurbsSurf> parameterLine(double u0, double v0, double u1, double v1,
                                                const Interval& range) {
  auto line = std::make_unique<iTorv::NurbsSurf>(knots(1, 1, range.start, range.end));
  line->setCtrlPt(0, 0, Vector(u0, v0, 0.0));
  line->setCtrlPt(1, 0, Vector(u1, v1, 0.0));
  return line;
}

// Reaches the trimming loops only; whoever must also treat the free curves loops over them
// separately.
template <class Visit>
void forEachEdge(const MK::List<std::unique_ptr<CLoop>>& loops, const Visit& visit) {
  for (const auto& loop : loops) {
    for (const auto& curve : loop->curves) visit(*curve);
  }
}

}  // namespace

CFace::CFace() = default;

CFace::CFace(std::unique_ptr<CParametricGeometry> surface) : m_surface(std::move(surface)) {
  if (!m_surface) return;
  makeDefaultOuterLoop();
  updateBoundingBox();
}

CFace::CFace(std::unique_ptr<CParametricGeometry> surface, std::unique_ptr<CLoop> loop)
    : m_surface(std::move(surface)) {
  // The loop is taken as it stands: unlike setOuterLoop, this neither closes nor orients it and
  // builds no boundary polygon.
  if (loop) {
    for (const auto& curve : loop->curves) curve->setBaseSurface(m_surface.get());
    adoptLoop(*loop);
    m_loops.push_back(std::move(loop));
  }
  if (m_surface) updateBoundingBox();
}

CFace::~CFace() = default;

iTorv::NurbsSurf* CFace::getNurbsSurface() const { return asNurbsSurf(m_surface.get()); }

bool CFace::setBaseSurface(std::unique_ptr<CParametricGeometry> surface) {
  if (!surface) logfile::diagnostics() << "warning: set NULL pointer in setBaseSurface\n";
  // Two owners of one object would delete it while the face still uses it, so the argument gives
  // up its claim.
  if (surface && surface.get() == m_surface.get()) {
    (void)surface.release();  // The same object again: it stays ours once.
    return true;
  }
  // The curves are redirected before the assignment below destroys the old surface, so none is
  // left pointing to it.
  forEachEdge(m_loops, [&](CParCurve& curve) { curve.setBaseSurface(surface.get()); });
  for (const auto& curve : m_freeCurves) curve->setBaseSurface(surface.get());
  m_surface = std::move(surface);
  invalidateDisplay();
  return true;
}

void CFace::updateBoundingBox() {
  if (!m_surface) return;
  Vector min;
  Vector max;
  m_surface->getBoundingBox(min, max);
  m_box = Box3d(min.toVertex(), max.toVertex());
}

bool CFace::evaluate(double u, double v, Vector& point, Vector& normal) const {
  if (!m_surface) return false;
  const DerivTable derivatives = m_surface->evalDerivatives(1, u, v);
  point = derivatives[0][0];
  // The normal is the u derivative crossed with the v derivative, turned round for a reversed
  // face.
  normal = cross(derivatives[1][0], derivatives[0][1]).normalized();
  if (senseReversed) normal.scale(-1);
  return true;
}

Vector CFace::normalAt(double u, double v) const {
  if (!m_surface) return {};
  Vector normal = m_surface->getNormal(u, v);
  if (senseReversed) normal.scale(-1);
  return normal;
}

Vector CFace::pointAt(double u, double v) const {
  return m_surface ? m_surface->pointAt(u, v) : Vector();
}

void CFace::adoptLoop(CLoop& loop) { loop.owner = this; }

// Needs a surface. The four lines run round the parameter rectangle, each starting where the last
// ended. The third goes from u1 back to u0, though its own parameter still rises over the u range.
void CFace::makeDefaultOuterLoop() {
  const Interval uRange = m_surface->getRange(kDirU);
  const Interval vRange = m_surface->getRange(kDirV);
  const double u0 = uRange.start;
  const double u1 = uRange.end;
  const double v0 = vRange.start;
  const double v1 = vRange.end;
  auto loop = std::make_unique<CLoop>();
  const auto add = [&](std::unique_ptr<iTorv::NurbsSurf> line) {
    loop->append(std::make_unique<CParCurve>(std::move(line), m_surface.get(), true));
  };
  add(parameterLine(u0, v0, u1, v0, uRange));
  add(parameterLine(u1, v0, u1, v1, vRange));
  add(parameterLine(u1, v1, u0, v1, uRange));
  add(parameterLine(u0, v1, u0, v0, vRange));
  setOuterLoop(std::move(loop), 0.05);
}

// Replaces the loop at index 0 and keeps the holes. An empty loop is refused before anything
// changes.
bool CFace::setOuterLoop(std::unique_ptr<CLoop> loop, double tolerance) {
  if (!loop || loop->curves.empty()) return false;
  adoptLoop(*loop);
  invalidateDisplay();
  if (!m_loops.empty()) m_loops.erase(m_loops.begin());
  // The order matters: the orientation is read from the polygon, and the polygon is built from the
  // closed loop.
  loop->close(true, tolerance);
  if (loop->polygon.empty()) loop->buildPolygon(loop->polygon, 0.1);
  // Outer loops get orientation -1 and holes 1. Turning opposite ways, they keep the face on the
  // same side all along the joined boundary polygon.
  if (!loop->polygon.empty() && loop->polygon.getOrientation() != -1) loop->invert();
  m_loops.insert(m_loops.begin(), std::move(loop));
  m_boundaryPolygon.clear();
  buildBoundaryPolygon(m_boundaryPolygon, 0.1);
  return true;
}

// The outer loop should be set first, since a hole added to a face without loops would land at
// index 0 and be treated as the outer one.
bool CFace::addInnerLoop(std::unique_ptr<CLoop> loop, double tolerance) {
  if (!loop || loop->curves.empty()) return false;
  adoptLoop(*loop);
  loop->close(true, tolerance);
  if (loop->polygon.empty()) loop->buildPolygon(loop->polygon, 0.1);
  if (!loop->polygon.empty() && loop->polygon.getOrientation() != 1) loop->invert();
  m_loops.push_back(std::move(loop));
  invalidateDisplay();
  m_boundaryPolygon.clear();
  buildBoundaryPolygon(m_boundaryPolygon, 0.1);
  return true;
}

// The pointers stay owned by the face and last only as long as its curves. Links join neighbours
// within one loop, never across loops or to free curves.
MK::List<CCONS*> CFace::getBoundaryCurves(bool withFreeCurves, bool link) const {
  MK::List<CCONS*> curves;
  for (const auto& loop : m_loops) {
    for (int i = 0; i < loop->curves.count(); ++i) {
      CParCurve* curve = loop->curves[i].get();
      if (link) {
        curve->setLinkA(loop->curveAt(i + 1));
        curve->setLinkB(loop->curveAt(i - 1));
      }
      curves.push_back(curve);
    }
  }
  if (withFreeCurves) {
    for (const auto& curve : m_freeCurves) curves.push_back(curve.get());
  }
  return curves;
}

void CFace::addCurveOnSurface(std::unique_ptr<CParametricGeometry> uvCurve) {
  auto curve = std::make_unique<CParCurve>(std::move(uvCurve), m_surface.get(), true);
  curve->setColour(0.4, 0, 0.5);
  m_freeCurves.push_back(std::move(curve));
  // A free curve trims nothing, so the facets and the edge samples stay valid and only the display
  // is dropped.
  m_display.clear();
  m_hasDisplay = false;
}

// Callers clear `out` first. Each hole is spliced into the polygon built so far, so a later hole
// may be bridged to an earlier one.
int CFace::buildBoundaryPolygon(CVertexList& out, double tolerance) {
  if (m_loops.empty() || m_loops.front()->curves.empty()) return 0;
  if (!m_loops.front()->buildPolygon(out, tolerance)) return 0;
  for (int i = 1; i < m_loops.count(); ++i) {
    CVertexList hole;
    m_loops[i]->buildPolygon(hole, tolerance);
    if (hole.empty()) {
      logfile::diagnostics() << "tempList.getCard()==0\n";
      return out.count();
    }
    int outer = 0;
    int inner = 0;
    double best = 1e10;
    for (int c = 0; c < out.count(); ++c) {
      for (int k = 0; k < hole.count(); ++k) {
        const double distance = distanceBetween(out[c], hole[k]);
        if (distance < best) {
          best = distance;
          outer = c;
          inner = k;
        }
      }
    }
    // In at the closest pair, once round the hole, and out again along the same bridge.
    CVertexList spliced;
    // The index runs past the end and relies on the list to wrap round. For an outer A B C D and a
    // hole p q r with closest pair B and r, the result is A B r p q r B C D.
    for (int k = 0; k < hole.count(); ++k) spliced.append(hole[inner + k]);
    spliced.append(hole[inner]);
    spliced.append(out[outer]);
    out.insertVertices(spliced, outer, 0);
  }
  return m_loops.count();
}

bool CFace::rebuildBoundaryPolygon() {
  invalidateDisplay();
  m_boundaryPolygon.clear();
  buildBoundaryPolygon(m_boundaryPolygon, 0.1);
  return true;
}

// Dropping the faceter is what lets the next call of facet do its work again.
void CFace::invalidateDisplay() {
  m_faceter.reset();
  m_display.clear();
  m_hasDisplay = false;
  resetEdgeSamples();
}

void CFace::resetEdgeSamples() {
  forEachEdge(m_loops, [](CParCurve& curve) { curve.uvPoints.clear(); });
}

void CFace::flipSense() {
  senseReversed = !senseReversed;
  invalidateDisplay();
}

void CFace::facet(bool outlines) {
  if (m_faceter) return;
  m_faceter = std::make_unique<CFaceter>();
  m_boundaryPolygon.clear();
  if (meshType == kMeshIsoLines) {
    m_faceter->facetIsoLines(*this, outlines);
    return;
  }
  // Iso-lines step in only when both figures are below 10: a result of 4 with 12 triangles is
  // kept.
  if (m_faceter->facetFaceQuads(*this) < 10 && m_faceter->triangles.count() < 10)
    m_faceter->facetIsoLines(*this, outlines);
}
